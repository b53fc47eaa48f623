/*
 * Tells whether two file records name one file on disk, and words the refusal for the first kept
 * file the output matches.
 */
#include "tools/common/FileIdentity.h"

bool sameFile(const FileIdentity& a, const FileIdentity& b) {
    // Without the exists checks, two missing files, both left at volume 0 and index 0, would count
    // as one.
    return a.exists && b.exists && a.volume == b.volume && a.index == b.index;
}

std::string overwriteRefusal(const FileIdentity& output, const std::string& outputName,
                             std::initializer_list<KeptFile> kept) {
    for (const KeptFile& file : kept)
        if (sameFile(output, file.identity)) return outputName + " is " + file.what;
    return std::string();
}
