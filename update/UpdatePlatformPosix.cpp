// The update service off Windows: files and folders work, so the settings and the
// decision logic run as they do on Windows; there is no network, shell or panel.
#include "update/UpdatePlatform.h"
#include "update/UpdaterSignature.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace OrvaneUpdate {

namespace {

// Fills the platform table with POSIX calls, so the same callers run here on real files, clocks
// and threads. Paths arrive wide and are turned into UTF-8 bytes just before each file call.
// Transfers, signature reading, program starts and the panel answer with their failure values,
// which sends a caller down its failure branches. systemUpdatePlatform gathers the functions into
// one table; a worker started through it runs detached, and waitPumping polls a flag until it is
// set.
std::string narrowed(const std::wstring& text) {
    std::string out;
    for (wchar_t w : text) {
        const uint32_t c = uint32_t(w);
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            // Two bytes carry 11 bits: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            // Four bytes: 0x1F600 gives F0, 9F, 98 and 80, with six bits in each byte after the
            // first.
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::wstring widened(const char* text) {
    std::wstring out;
    for (; text && *text; ++text)
        out.push_back(wchar_t(static_cast<unsigned char>(*text)));
    return out;
}

std::wstring applicationDataFolder() {
    return widened(std::getenv("APPDATA"));
}

std::wstring moduleFilePath() {
    Dl_info info{};
    // dladdr looks up the module that holds this function's own address, which is the plug-in and
    // not the host program.
    if (!dladdr(reinterpret_cast<void*>(&moduleFilePath), &info) || !info.dli_fname) return {};
    return widened(info.dli_fname);
}

std::wstring hostExecutablePath() {
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink adds no terminator and cuts silently, so a result that fills the buffer is treated
    // as unknown; 4095 bytes is the longest accepted, which leaves room for the zero.
    if (n <= 0 || size_t(n) >= sizeof buffer) return {};
    buffer[n] = 0;
    return widened(buffer);
}

bool pathExists(const std::wstring& path) {
    struct stat info;
    return stat(narrowed(path).c_str(), &info) == 0;
}

bool readFile(const std::wstring& path, size_t limit, std::string& bytes) {
    FILE* file = std::fopen(narrowed(path).c_str(), "rb");
    if (!file) return false;
    bytes.clear();
    char chunk[4096];
    size_t n;
    bool fits = true;
    while (fits && (n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.append(chunk, n);
        // The size is tested after each chunk, so a file over the limit costs at most one chunk
        // too many: with a limit of 99999, the 25th full chunk reaches 102400 and the answer is
        // false, with those bytes left in the output.
        fits = bytes.size() <= limit;
    }
    std::fclose(file);
    return fits;
}

void createFolder(const std::wstring& path) {
    mkdir(narrowed(path).c_str(), 0755);
}

// Anyone but root may write the folder or a parent, or owns one of them.
bool writableByNonAdmins(const std::wstring& folder) {
    std::string path = narrowed(folder);
    while (!path.empty()) {
        struct stat info;
        // A folder that cannot be examined counts as writable, and so does one whose owner is not
        // root, since an owner can change the mode.
        if (stat(path.c_str(), &info) != 0 || info.st_uid != 0 ||
            (info.st_mode & (S_IWGRP | S_IWOTH)))
            return true;
        const size_t cut = path.find_last_of('/');
        // /opt/a/b is followed by /opt/a and /opt; there the slash is at index 0 and the walk ends
        // without examining the root folder.
        if (cut == std::string::npos || cut == 0) break;
        path.resize(cut);
    }
    return false;
}

bool folderUserWritable(const std::wstring& folder) {
    return access(narrowed(folder).c_str(), W_OK) == 0;
}

// Group or others may write the folder or a parent.
bool writableByOthers(const std::wstring& folder) {
    std::string path = narrowed(folder);
    while (!path.empty()) {
        struct stat info;
        if (stat(path.c_str(), &info) != 0 || (info.st_mode & (S_IWGRP | S_IWOTH))) return true;
        const size_t cut = path.find_last_of('/');
        if (cut == std::string::npos || cut == 0) break;
        path.resize(cut);
    }
    return false;
}

std::wstring programFilesFolder(bool) {
    return {};
}

bool replaceFile(const std::wstring& from, const std::wstring& to) {
    return std::rename(narrowed(from).c_str(), narrowed(to).c_str()) == 0;
}

void removeFile(const std::wstring& path) {
    std::remove(narrowed(path).c_str());
}

bool fetchText(const std::string&, uint64_t, std::string& body, TransferProgress*) {
    body.clear();
    return false;
}

bool fetchFile(const std::string&, const std::wstring&, uint64_t, TransferProgress*) {
    return false;
}

uint64_t monotonicMs() {
    using namespace std::chrono;
    // The steady clock is not moved by changes to the system time, so deadlines built on it hold.
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint64_t unixSeconds() {
    using namespace std::chrono;
    return uint64_t(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

void* openLocked(const std::wstring&) {
    return nullptr;
}
bool readSignature(void*, const std::wstring&, SignatureFacts&) {
    return false; // nothing here can check a signature, so nothing is ever started
}
void closeLocked(void*) {}
std::wstring finalPath(void*) {
    return {};
}
void* startUpdater(void*, const std::wstring&, bool, const std::wstring&, ShellOutcome& outcome) {
    outcome = ShellOutcome::Failed;
    return nullptr;
}
bool sameImage(void*, void*) {
    return false;
}
void endStart(void*, bool) {}

void* resolveOwner(void* owner) {
    return owner;
}
ShellOutcome shellExecute(void*, const wchar_t*, const std::wstring&, const std::wstring&) {
    return ShellOutcome::Failed;
}
int32_t showUpdatePanel(void*, UpdatePanelSession&, UpdateFlowState&) {
    return -1;
}
void closeUpdatePanel(UpdateFlowState&) {}
int32_t messageBox(void*, const std::wstring&, const std::wstring&, uint32_t) {
    return 2;
}
void startWorker(void (*work)(void*), void* context) {
    // Nobody joins the thread, so the context must stay alive until the work has returned.
    std::thread(work, context).detach();
}
void waitPumping(const std::atomic<bool>& done) {
    while (!done.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

} // namespace

uint32_t lastTransferError() {
    return 0; // no transfers here
}

const UpdatePlatform& systemUpdatePlatform() {
    // The entries are matched to the struct's fields by position: neighbours of the same type,
    // such as writableByOthers and writableByNonAdmins, could change places without a compile
    // error.
    static const UpdatePlatform platform{
        applicationDataFolder,
        moduleFilePath,
        hostExecutablePath,
        pathExists,
        readFile,
        createFolder,
        folderUserWritable,
        writableByOthers,
        writableByNonAdmins,
        programFilesFolder,
        replaceFile,
        removeFile,
        fetchText,
        fetchFile,
        monotonicMs,
        unixSeconds,
        openLocked,
        readSignature,
        closeLocked,
        finalPath,
        startUpdater,
        sameImage,
        endStart,
        resolveOwner,
        shellExecute,
        showUpdatePanel,
        closeUpdatePanel,
        messageBox,
        startWorker,
        waitPumping,
    };
    return platform;
}

} // namespace OrvaneUpdate
