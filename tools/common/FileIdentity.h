#pragma once
// Whether an output would replace a file that must be kept (the input, the plug-in), by the
// files' identity (the volume and the file's index on it), so that other spellings of a
// path, links to it and an output that is the input redirected all count. Each tool fills
// the record from its own platform (GetFileInformationByHandle, stat).
#include <cstdint>
#include <initializer_list>
#include <string>

struct FileIdentity {
    bool exists = false;
    uint64_t volume = 0;
    uint64_t index = 0;
};

// Both files exist and are one.
bool sameFile(const FileIdentity& a, const FileIdentity& b);

// A file the output must not replace, and what it is ("the input file").
struct KeptFile {
    FileIdentity identity;
    const char* what;
};

// "OUTPUT-NAME is the input file" for the first of `kept` that `output` is, or empty.
std::string overwriteRefusal(const FileIdentity& output, const std::string& outputName,
                             std::initializer_list<KeptFile> kept);
