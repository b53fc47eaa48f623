// POSIX side of the preset folder (the native Linux build).
#include "plugin/PathBytes.h"
#include "plugin/UserPresets.h"
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace presetfs {

std::vector<std::string> filesEndingWith(const std::wstring& folder, std::string_view suffix,
                                         int32_t entryLimit, bool& cut) {
    std::vector<std::string> names;
    cut = false;
    const std::string path = narrowBytes(folder);
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return names;
    int32_t seen = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (++seen > entryLimit) {
            cut = true;
            break;
        }
        const std::string_view name = entry->d_name;
        if (name.size() < suffix.size() || name.substr(name.size() - suffix.size()) != suffix)
            continue;
        // A link is listed as what it names (its read then refuses it); the entry's type
        // saves asking the file system where it is known.
        if (entry->d_type == DT_REG) {
            names.emplace_back(name);
            continue;
        }
        struct stat info;
        const std::string file = path + "/" + entry->d_name;
        if (::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode)) names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

Identity sameFile(const std::wstring& a, const std::wstring& b) {
    struct stat first, second;
    if (::stat(narrowBytes(a).c_str(), &first) != 0 || ::stat(narrowBytes(b).c_str(), &second) != 0)
        return Identity::Unknown;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino ? Identity::Same
                                                                          : Identity::Different;
}

bool removeFile(const std::wstring& path) {
    return ::unlink(narrowBytes(path).c_str()) == 0 || errno == ENOENT;
}

std::wstring pathFromCommandLine(const std::string& path) {
    return widenBytes(path);
}

} // namespace presetfs
