// POSIX file layer of the session vault (the native Linux build).
#include "plugin/PathBytes.h"
#include "plugin/SessionVault.h"
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The user data folder may not exist yet on a fresh account; the XDG rules ask for it to
// be made, private to the user, before anything is written below it.
std::wstring madeUserDataFolder(const std::string& folder) {
    // Makes each parent in turn, since mkdir creates a single level. For "/home/u/.local/share"
    // the loop makes "/home", "/home/u" and "/home/u/.local", and the call after it makes the full
    // path. The search starts at 1 to pass over the leading slash. Folders that already exist just
    // make mkdir fail, which is ignored.
    for (size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1))
        ::mkdir(folder.substr(0, slash).c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
    return widenBytes(folder);
}

bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    // write may take fewer bytes than offered, so the loop goes on from `done`; a result of 0
    // counts as failure, or the loop could spin forever.
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

constexpr int kTemporaryAttempts = 8;

// Sixteen hexadecimal digits from the system's random source.
std::string unpredictableSuffix() {
    static std::random_device source;
    static std::mutex sourceLock;
    uint64_t value = 0;
    {
        std::lock_guard<std::mutex> hold(sourceLock);
        value = (uint64_t(source()) << 32) ^ uint64_t(source());
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", (unsigned long long)value);
    return text;
}

void syncFolderOf(const std::string& file) {
    const size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash ? slash : 1);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

namespace vaultfs {

std::wstring applicationDataFolder() {
    // A variable that is set but empty counts as missing.
    if (const char* appData = std::getenv("APPDATA"); appData && *appData)
        return widenBytes(appData);
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return madeUserDataFolder(xdg);
    if (const char* home = std::getenv("HOME"); home && *home)
        return madeUserDataFolder(std::string(home) + "/.local/share");
    return std::wstring();
}

void createFolder(const std::wstring& path) {
    ::mkdir(narrowBytes(path).c_str(), 0700); // the user's own files: nobody else's business
}

bool replaceFileAtomically(const std::wstring& path, const std::string& bytes) {
    const std::string target = narrowBytes(path);
    // A new file under a name nobody can guess, made here and nowhere else: never through a
    // link or over a file planted at that name. Private to the user.
    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < kTemporaryAttempts; ++attempt) {
        temp = target + ".tmp." + unpredictableSuffix();
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    // Nobody may have linked the file elsewhere meanwhile: what is renamed is ours alone.
    struct stat info;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1;
    ok = ok && writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    // The rename lasts only once the folder that holds it is on the disk too.
    if (ok) syncFolderOf(target);
    return ok;
}

bool readFileUpTo(const std::wstring& path, size_t limit, std::string& bytes) {
    // Without blocking, so that a pipe planted at the path cannot hold the open (a host
    // loading the plug-in would hang there), and without following a link.
    int fd = ::open(narrowBytes(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    bytes.clear();
    char buffer[4096];
    while (bytes.size() <= limit) {
        const ssize_t n = ::read(fd, buffer, bytesToAsk(sizeof buffer, limit, bytes.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buffer, size_t(n));
    }
    ::close(fd);
    return true;
}

long long fileSize(const std::wstring& path) {
    struct stat info;
    if (::stat(narrowBytes(path).c_str(), &info) != 0) return -1;
    return (long long)info.st_size;
}

void removeStaleTemporaries(const std::wstring& folder, const std::wstring& name,
                            int32_t entryLimit) {
    const std::string path = narrowBytes(folder);
    const bool anyName = !name.empty() && name[0] == L'*';
    const std::string marker = narrowBytes(anyName ? name.substr(1) : name) + ".tmp.";
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return;
    const time_t cutoff = ::time(nullptr) - 60; // a save in progress is never touched
    int32_t seen = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (++seen > entryLimit) break;
        const size_t at = std::string_view(entry->d_name).find(marker);
        if (anyName ? at == std::string_view::npos : at != 0) continue;
        const std::string file = path + "/" + entry->d_name;
        struct stat info; // the entry itself, never what a link there points at
        if (::lstat(file.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) && info.st_mtime < cutoff)
            ::unlink(file.c_str());
    }
    ::closedir(dir);
}

void removeStaleTemporaries(const std::wstring& path) {
    const size_t slash = path.rfind(L'/');
    if (slash == std::wstring::npos) return;
    removeStaleTemporaries(path.substr(0, slash), path.substr(slash + 1), kTemporaryScanLimit);
}

} // namespace vaultfs
