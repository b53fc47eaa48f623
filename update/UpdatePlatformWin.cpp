// The update service on Windows: WinHTTP for the manifest and the updater download,
// WinTrust for the updater's signature, the shell for starting it and for web pages.
#include "shield/HostShield.h"
#include "update/UpdatePanel.h"
#include "update/UpdatePlatform.h"
#include "update/UpdateUrl.h"
#include "update/UpdaterSignature.h"
#include <atomic>
#include <windows.h>
// (windows.h first: the headers below need its types)
#include <aclapi.h>
#include <sddl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <softpub.h>
#include <string>
#include <vector>
#include <wincrypt.h>
#include <winhttp.h>
#include <wintrust.h>

namespace OrvaneUpdate {

namespace {

// Runs the update service's downloads, signature reading and process starts through Windows calls.
// A fetch goes through httpGet, which hands the body to a sink while RequestWatch closes the
// request from a timer at the deadline or on a cancel. A program file is handled through one held
// handle: openLocked, readSignature, startUpdater, sameImage, then endStart to let the process run
// or end it. The handle has to stay open across those steps, or the file compared could differ
// from the one checked.
constexpr DWORD kPathBuffer = MAX_PATH;

// ---- system libraries ----
// winhttp, wintrust and crypt32 are not among Windows' known DLLs: imported at load time
// they would be searched for beside the host first, where a planted copy would be taken.
// They are loaded from System32 alone, when the update service first needs them.

#define ORVANE_HTTP_FUNCTIONS(X)                                                                   \
    X(WinHttpCrackUrl)                                                                             \
    X(WinHttpOpen)                                                                                 \
    X(WinHttpSetTimeouts)                                                                          \
    X(WinHttpConnect)                                                                              \
    X(WinHttpOpenRequest)                                                                          \
    X(WinHttpSetOption)                                                                            \
    X(WinHttpSendRequest)                                                                          \
    X(WinHttpReceiveResponse)                                                                      \
    X(WinHttpQueryHeaders)                                                                         \
    X(WinHttpQueryDataAvailable)                                                                   \
    X(WinHttpReadData)                                                                             \
    X(WinHttpCloseHandle)
#define ORVANE_TRUST_FUNCTIONS(X)                                                                  \
    X(WinVerifyTrust)                                                                              \
    X(WTHelperProvDataFromStateData)                                                               \
    X(WTHelperGetProvSignerFromChain)                                                              \
    X(WTHelperGetProvCertFromChain)
#define ORVANE_CRYPT_FUNCTIONS(X)                                                                  \
    X(CryptDecodeObjectEx)                                                                         \
    X(CryptEncodeObjectEx)

// The field takes its type from the SDK's declaration without importing the function, and its name
// is the one ORVANE_LOAD looks up.
#define ORVANE_DECLARE(name) decltype(&::name) name = nullptr;
// Expects api, module and complete in the scope where it is expanded, and looks the name up in
// whatever library module holds at that point. One name not found turns complete false for good.
#define ORVANE_LOAD(name)                                                                          \
    api.name = reinterpret_cast<decltype(&::name)>(                                                \
        reinterpret_cast<void*>(GetProcAddress(module, #name)));                                   \
    complete = complete && api.name;

struct HttpApi {
    ORVANE_HTTP_FUNCTIONS(ORVANE_DECLARE)
};
struct TrustApi {
    ORVANE_TRUST_FUNCTIONS(ORVANE_DECLARE)
    ORVANE_CRYPT_FUNCTIONS(ORVANE_DECLARE)
};

HMODULE systemLibrary(const wchar_t* name) {
    return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

// Null when the library or one of its functions is missing. Loaded once, kept for the
// process's life.
const HttpApi* httpApi() {
    // The initialiser runs once even when several threads arrive together, and its answer is kept:
    // a failed load stays null for the process and is not tried again.
    static const HttpApi* loaded = []() -> const HttpApi* {
        static HttpApi api;
        HMODULE module = systemLibrary(L"winhttp.dll");
        if (!module) return nullptr;
        bool complete = true;
        ORVANE_HTTP_FUNCTIONS(ORVANE_LOAD)
        return complete ? &api : nullptr;
    }();
    return loaded;
}

const TrustApi* trustApi() {
    static const TrustApi* loaded = []() -> const TrustApi* {
        static TrustApi api;
        bool complete = true;
        HMODULE module = systemLibrary(L"wintrust.dll");
        if (!module) return nullptr;
        // These names must be looked up before module is pointed at crypt32, because the macro
        // reads module anew for each name.
        ORVANE_TRUST_FUNCTIONS(ORVANE_LOAD)
        module = systemLibrary(L"crypt32.dll");
        if (!module) return nullptr;
        ORVANE_CRYPT_FUNCTIONS(ORVANE_LOAD)
        return complete ? &api : nullptr;
    }();
    return loaded;
}

std::wstring widened(const std::string& text) {
    return std::wstring(text.begin(), text.end()); // URLs are ASCII
}

// A module file name, or empty when the buffer cut it: a cut path names some other file.
std::wstring moduleFileName(HMODULE module) {
    wchar_t buffer[kPathBuffer];
    const DWORD n = GetModuleFileNameW(module, buffer, kPathBuffer);
    if (n == 0 || n >= kPathBuffer) return {};
    return std::wstring(buffer, n);
}

std::wstring applicationDataFolder() {
    wchar_t buffer[MAX_PATH];
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer)))
        return {};
    return buffer;
}

std::wstring moduleFilePath() {
    HMODULE module = nullptr;
    // The address of this very function picks out the module that contains it. The reference count
    // is left alone, so there is nothing to release.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&moduleFilePath), &module))
        return {};
    return moduleFileName(module);
}

std::wstring hostExecutablePath() {
    return moduleFileName(nullptr);
}

bool pathExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool readFile(const std::wstring& path, size_t limit, std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    // The size is checked before memory is set aside for it. An empty file passes and skips the
    // loop, giving true with no bytes.
    bool ok = GetFileSizeEx(file, &size) && uint64_t(size.QuadPart) <= limit;
    if (ok) {
        bytes.assign(size_t(size.QuadPart), '\0');
        size_t done = 0;
        while (ok && done < bytes.size()) {
            DWORD read = 0;
            // A read may return less than asked, hence the loop; zero bytes before the expected
            // end, as when the file shrank meanwhile, counts as failure and keeps the loop from
            // spinning.
            ok = ReadFile(file, bytes.data() + done, DWORD(bytes.size() - done), &read, nullptr) &&
                 read > 0;
            done += read;
        }
    }
    CloseHandle(file);
    return ok;
}

void createFolder(const std::wstring& path) {
    CreateDirectoryW(path.c_str(), nullptr);
}

// Whether this user may create files in the folder, asked of the file system itself: a
// probe that vanishes when its handle closes.
bool folderUserWritable(const std::wstring& folder) {
    const std::wstring probe = folder + L"\\~orvane-write-probe-" +
                               std::to_wstring(GetCurrentProcessId()) + L"-" +
                               std::to_wstring(GetTickCount64());
    // CREATE_NEW matters here: opening an existing file of that name with delete-on-close would
    // remove it.
    HANDLE file = CreateFileW(
        probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

std::wstring programFilesFolder(bool common) {
    wchar_t* path = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(common ? FOLDERID_ProgramFilesCommon : FOLDERID_ProgramFiles,
                                       0, nullptr, &path)))
        folder = path;
    CoTaskMemFree(path);
    return folder;
}

// Who may write what an updater is started from: the system, the administrators, the
// installer service and, where `user` is given, this user.
bool trustedWriter(PSID sid, PSID user) {
    // Creator Owner is a placeholder that Windows replaces with the real owner's SID when a child
    // inherits the entry, so the entry as it stands names no account.
    static const WELL_KNOWN_SID_TYPE kinds[] = {WinLocalSystemSid, WinBuiltinAdministratorsSid,
                                                WinCreatorOwnerSid};
    for (WELL_KNOWN_SID_TYPE kind : kinds) {
        BYTE buffer[SECURITY_MAX_SID_SIZE];
        DWORD size = sizeof buffer;
        if (CreateWellKnownSid(kind, nullptr, buffer, &size) && EqualSid(sid, buffer)) return true;
    }
    PSID installer = nullptr;
    bool isInstaller = false;
    if (ConvertStringSidToSidW(L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",
                               &installer)) {
        isInstaller = EqualSid(sid, installer);
        LocalFree(installer);
    }
    return isInstaller || (user && EqualSid(sid, user));
}

// `user` null: this user counts as another writer, and so does an owner (who may always
// rewrite the list) that is not the system or the administrators.
bool folderOpenToOthers(const std::wstring& folder, PSID user) {
    // dacl and owner point into descriptor, so they are not freed themselves and may not be used
    // once it has been freed.
    PACL dacl = nullptr;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION | OWNER_SECURITY_INFORMATION, &owner,
                              nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return true; // unknown counts as open
    // No list at all: everyone may do everything.
    bool open = dacl == nullptr || (!user && (!owner || !trustedWriter(owner, nullptr)));
    // Rights to delete, to change the list or to take ownership count too, since each can lead to
    // the folder's content being replaced. FILE_ADD_FILE is the same bit as FILE_WRITE_DATA, and
    // FILE_ADD_SUBDIRECTORY the same as FILE_APPEND_DATA.
    constexpr DWORD kWriting = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_WRITE_DATA |
                               FILE_APPEND_DATA | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                               WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
    // A list that is present but empty grants nobody access, so the loop finds nothing and the
    // folder is not open on its account.
    for (DWORD i = 0; !open && dacl && i < dacl->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&header))) continue;
        // Deny entries are passed over, so one that would cancel an allow does not make the folder
        // count as closed. Inherit-only entries apply to children and say nothing about this
        // folder.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE))
            continue;
        auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        // Read and execute, mask 0x1200A9, shares no bit with kWriting and passes whoever holds
        // it; modify, 0x1301BF, leaves 0x10006 and then the holder decides.
        if ((ace->Mask & kWriting) && !trustedWriter(&ace->SidStart, user)) open = true;
    }
    LocalFree(descriptor);
    return open;
}

// `thisUserTrusted`: whether this user's own write access counts as safe.
bool openToWriters(const std::wstring& folder, bool thisUserTrusted) {
    // user points into this buffer, so it has to live until the walk below ends.
    BYTE buffer[256];
    DWORD size = 0;
    PSID user = nullptr;
    HANDLE token = nullptr;
    // If the token cannot be read, user stays null and this user is counted among the others,
    // which is the stricter answer.
    if (thisUserTrusted && OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size))
            user = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
        CloseHandle(token);
    }
    // The folder and every parent up to the drive: whoever may rename a parent may swap
    // the folder.
    std::wstring path = folder;
    while (!path.empty()) {
        if (folderOpenToOthers(path, user)) return true;
        const size_t cut = path.find_last_of(L"\\/");
        // The drive's root stays out: users may add folders there, not replace this one.
        if (cut == std::wstring::npos || cut < 3) break;
        path.resize(cut);
    }
    return false;
}

// Handing over this user's SID also drops the ownership test in folderOpenToOthers, which applies
// when no user is given.
bool writableByOthers(const std::wstring& folder) {
    return openToWriters(folder, true);
}

bool writableByNonAdmins(const std::wstring& folder) {
    return openToWriters(folder, false);
}

bool replaceFile(const std::wstring& from, const std::wstring& to) {
    // Without the flag that allows copying, a move to another volume fails instead of becoming a
    // copy that could be seen half written. Write-through returns after the move has reached the
    // disk.
    return MoveFileExW(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

void removeFile(const std::wstring& path) {
    DeleteFileW(path.c_str());
}

uint64_t monotonicMs() {
    // httpGet and RequestWatch compare deadlines with this same clock, so a deadline must be built
    // from it and not from unixSeconds.
    return GetTickCount64();
}

uint64_t unixSeconds() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const uint64_t ticks = (uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    // File times count steps of 100 nanoseconds from 1601: subtracting the span to 1970 and
    // dividing by 10,000,000 gives Unix seconds, so ten million ticks past that point is 1.
    return (ticks - 116444736000000000ull) / 10000000ull;
}

// ---- HTTP ----

struct TransferRules {
    int resolveMs;
    int connectMs;
    int sendMs;
    int receiveMs;
    DWORD flags; // WINHTTP_FLAG_SECURE is added for https
    size_t bodyLimit;
    DWORD chunk;
};

constexpr TransferRules kManifestRules{
    2000, 2000, 2000, 2000, WINHTTP_FLAG_REFRESH, kManifestBodyLimit, 4096};
constexpr TransferRules kUpdaterRules{4000, 4000, 10000, 10000, 0, kUpdaterBodyLimit, 65536};

// Where a response body goes; `begin` runs once the status is 200.
struct BodySink {
    // Put off until then so that a redirect or an error page leaves no file behind.
    virtual bool begin() { return true; }
    virtual bool write(const char* bytes, size_t count) = 0;
    virtual ~BodySink() = default;
};

struct Handles {
    const HttpApi& api;
    HINTERNET session = nullptr, connection = nullptr, request = nullptr;
    explicit Handles(const HttpApi& loaded) : api(loaded) {}
    // Children are closed before their parents. httpGet makes one Handles object per hop, so
    // leaving a hop, by return or by redirect, releases what it opened.
    ~Handles() {
        if (request) api.WinHttpCloseHandle(request);
        if (connection) api.WinHttpCloseHandle(connection);
        if (session) api.WinHttpCloseHandle(session);
    }
};

// With 700 ms left, a limit of 2000 becomes 700. remaining must be above zero, because WinHTTP
// takes a time-out of 0 as no limit; httpGet returns before calling this when nothing is left.
int capped(int ms, uint64_t remaining) {
    return int(std::min<uint64_t>(uint64_t(ms), remaining));
}

// Closes the request when the deadline passes or the transfer is cancelled, so that any
// wait inside WinHTTP (connecting, sending, the headers, a read) ends then instead of one
// time-out later.
class RequestWatch {
  public:
    RequestWatch(const HttpApi& api, HINTERNET& request, uint64_t deadlineMs,
                 const TransferProgress* progress)
        : api_(api), request_(request), deadline_(deadlineMs), progress_(progress) {
        // The timer is started last, once the members that tick reads from another thread have
        // their values. Should it fail to start, the checks of expired between steps and the step
        // time-outs remain.
        CreateTimerQueueTimer(&timer_, nullptr, tick, this, kWatchMs, kWatchMs, WT_EXECUTEDEFAULT);
    }
    RequestWatch(const RequestWatch&) = delete;
    RequestWatch& operator=(const RequestWatch&) = delete;
    // Waits for a running tick; afterwards the request is ours alone again.
    ~RequestWatch() {
        if (timer_) DeleteTimerQueueTimer(nullptr, timer_, INVALID_HANDLE_VALUE);
        // The handle was closed by tick, so it is cleared here to keep ~Handles from closing it
        // again. This needs the watch to be declared after the Handles object, since it is then
        // destroyed first.
        if (closed_) request_ = nullptr;
    }
    // Also true in the gap between the deadline or cancel and the next tick, when the handle is
    // still open.
    bool expired() const { return closed_ || GetTickCount64() >= deadline_ || cancelled(); }

  private:
    static constexpr DWORD kWatchMs = 20;
    bool cancelled() const { return progress_ && progress_->cancelled.load(); }
    // Two ticks may run at once on the timer queue's threads: only the one that flips the
    // flag closes the handle.
    static void CALLBACK tick(void* context, BOOLEAN) {
        auto* watch = static_cast<RequestWatch*>(context);
        if (watch->closed_.load() || !(GetTickCount64() >= watch->deadline_ || watch->cancelled()))
            return;
        if (watch->closed_.exchange(true)) return;
        watch->api_.WinHttpCloseHandle(watch->request_);
    }
    const HttpApi& api_;
    HINTERNET& request_;
    uint64_t deadline_;
    const TransferProgress* progress_;
    HANDLE timer_ = nullptr;
    std::atomic<bool> closed_{false};
};

thread_local uint32_t tLastTransferError = 0;

bool isRedirect(DWORD status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One character above 0x7E empties the whole result, so an address with characters dropped from it
// does not come out.
std::string narrowedAscii(const wchar_t* text) {
    std::string out;
    for (; *text; ++text) {
        if (*text > 0x7E) return {};
        out.push_back(char(*text));
    }
    return out;
}

// One GET; false on any failure, a status other than 200, a body over the limit, the
// deadline passing or a cancel. Plain HTTP only to this machine; a redirect is followed
// only within the same scheme, host and port.
bool httpGet(const std::string& url, const TransferRules& rules, uint64_t deadlineMs,
             BodySink& sink, TransferProgress* progress, size_t& received) {
    received = 0;
    tLastTransferError = 0;
    const HttpApi* loaded = httpApi();
    if (!loaded) return false;
    const HttpApi& api = *loaded;
    std::string current = url;
    // Each pass is one complete request. A redirect replaces current and starts over, so the
    // transport rule, the length checks and the remaining time are applied to the new address as
    // well.
    for (int hop = 0;; ++hop) {
        UrlParts parts;
        if (progress && progress->cancelled.load()) return false;
        if (!transportAllowed(current) || !splitUrl(current, parts)) return false;
        const std::wstring host = widened(parts.host), target = widened(parts.target);
        if (host.size() > 255 || target.size() > 1023) return false;
        const uint64_t now = GetTickCount64();
        if (now >= deadlineMs) return false;
        // Measured anew on each hop against the same deadline, so redirects use up the budget and
        // do not extend it.
        const uint64_t remaining = deadlineMs - now;

        Handles h(api);
        // This machine is reached directly: a proxy would see, or answer for, the request.
        const DWORD access = isLoopbackHost(parts.host) ? WINHTTP_ACCESS_TYPE_NO_PROXY
                                                        : WINHTTP_ACCESS_TYPE_DEFAULT_PROXY;
        h.session = api.WinHttpOpen(L"OrvaneAudioSuite/1.0", access, WINHTTP_NO_PROXY_NAME,
                                    WINHTTP_NO_PROXY_BYPASS, 0);
        if (!h.session) return false;
        DWORD receiveMs = DWORD(capped(rules.receiveMs, remaining));
        api.WinHttpSetTimeouts(h.session, capped(rules.resolveMs, remaining),
                               capped(rules.connectMs, remaining), capped(rules.sendMs, remaining),
                               int(receiveMs));
        const bool secure = parts.scheme == "https";
        h.connection = api.WinHttpConnect(h.session, host.c_str(), parts.port, 0);
        if (!h.connection) return false;
        h.request = api.WinHttpOpenRequest(h.connection, L"GET", target.c_str(), nullptr,
                                           WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                           rules.flags | (secure ? WINHTTP_FLAG_SECURE : 0));
        if (!h.request) return false;
        // Redirects are ours to judge; the wait for the headers has a time-out of its own.
        DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
        api.WinHttpSetOption(h.request, WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);
        api.WinHttpSetOption(h.request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &receiveMs,
                             sizeof receiveMs);
        api.WinHttpSetOption(h.request, WINHTTP_OPTION_RECEIVE_TIMEOUT, &receiveMs,
                             sizeof receiveMs);
        // From here on another thread may close the request, which makes a call waiting on it
        // fail.
        RequestWatch watch(api, h.request, deadlineMs, progress);
        if (!api.WinHttpSendRequest(h.request, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                    WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
            !api.WinHttpReceiveResponse(h.request, nullptr)) {
            // Read before the return, because closing the handles on the way out could overwrite
            // the thread's last error.
            tLastTransferError = GetLastError();
            return false;
        }
        if (watch.expired()) return false;
        DWORD status = 0, size = sizeof status;
        if (!api.WinHttpQueryHeaders(
                h.request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
            return false;
        if (isRedirect(status)) {
            wchar_t location[2048] = {};
            // One zeroed character is held back as terminator: 4096 bytes less 2 leaves 4094, and
            // a location that does not fit makes the query fail.
            DWORD bytes = sizeof location - sizeof(wchar_t);
            // With a limit of 2, say, hops 0 and 1 may redirect and a redirect answered to hop 2
            // fails.
            if (hop >= kRedirectLimit ||
                !api.WinHttpQueryHeaders(h.request, WINHTTP_QUERY_LOCATION,
                                         WINHTTP_HEADER_NAME_BY_INDEX, location, &bytes,
                                         WINHTTP_NO_HEADER_INDEX))
                return false;
            current = redirectTarget(current, narrowedAscii(location));
            if (current.empty()) return false;
            // Leaving the pass destroys the watch first and then the handles; the next hop opens
            // its own.
            continue;
        }
        if (status != 200) return false;
        // A body sent without a length leaves expected as it was; the panel's 0 stands for
        // unknown.
        if (progress) {
            DWORD length = 0, lengthSize = sizeof length;
            if (api.WinHttpQueryHeaders(
                    h.request, WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
                    WINHTTP_HEADER_NAME_BY_INDEX, &length, &lengthSize, WINHTTP_NO_HEADER_INDEX))
                progress->expected.store(length);
        }
        if (!sink.begin()) return false;

        std::string buffer(rules.chunk, '\0');
        for (;;) {
            if (watch.expired()) return false;
            DWORD available = 0;
            if (!api.WinHttpQueryDataAvailable(h.request, &available) || available == 0) break;
            const DWORD want = std::min(available, rules.chunk);
            // Tested before the read, so the sink is not handed more than the limit: at 61440
            // received, 4096 more makes exactly 65536 and passes for a manifest, and one further
            // byte fails the transfer.
            if (received + want > rules.bodyLimit) return false;
            DWORD read = 0;
            if (!api.WinHttpReadData(h.request, buffer.data(), want, &read) || read == 0) break;
            if (!sink.write(buffer.data(), read)) return false;
            received += read;
            if (progress) progress->received.store(received);
        }
        // When the watch closes the request, the calls above fail and the loop ends as it does at
        // the end of a body; this check tells the two apart.
        return !watch.expired();
    }
}

struct TextSink : BodySink {
    std::string& body;
    explicit TextSink(std::string& text) : body(text) {}
    bool write(const char* bytes, size_t count) override {
        body.append(bytes, count);
        return true;
    }
};

struct FileSink : BodySink {
    const std::wstring& path;
    HANDLE file = INVALID_HANDLE_VALUE;
    explicit FileSink(const std::wstring& target) : path(target) {}
    // Closes the file after success and failure alike; a partly written file stays on disk.
    ~FileSink() override {
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
    bool begin() override {
        // A new file, made here: never through a reparse point or over a planted file.
        file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        return file != INVALID_HANDLE_VALUE;
    }
    bool write(const char* bytes, size_t count) override {
        DWORD written = 0;
        return WriteFile(file, bytes, DWORD(count), &written, nullptr) && written == count;
    }
};

bool fetchText(const std::string& url, uint64_t deadlineMs, std::string& body,
               TransferProgress* progress) {
    body.clear();
    TextSink sink(body);
    size_t received = 0;
    const bool ok = httpGet(url, kManifestRules, deadlineMs, sink, progress, received);
    if (!ok) body.clear();
    return ok && !body.empty();
}

bool fetchFile(const std::string& url, const std::wstring& target, uint64_t deadlineMs,
               TransferProgress* progress) {
    size_t received = 0;
    bool ok;
    {
        // The inner scope closes the file before the result is returned. It was opened without
        // sharing, so openLocked could not open it while the sink lives.
        FileSink sink(target);
        ok = httpGet(url, kUpdaterRules, deadlineMs, sink, progress, received);
    }
    return ok && received > 1024;
}

// ---- the updater file ----

void* openLocked(const std::wstring& path) {
    // Readers may share; writers and deleters may not, until the start has returned.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

void closeLocked(void* file) {
    if (file) CloseHandle(static_cast<HANDLE>(file));
}

std::wstring finalPath(void* lockedFile) {
    wchar_t buffer[1024];
    const DWORD n = GetFinalPathNameByHandleW(static_cast<HANDLE>(lockedFile), buffer, 1024,
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    // When the buffer is too small the return value is the size needed, not a length written.
    if (n == 0 || n >= 1024) return {};
    // In \\?\C:\a.exe the colon is at index 5, so the four-character prefix goes. \\?\UNC\server
    // has an N there and is kept whole.
    std::wstring path(buffer, n);
    // "\\?\C:\..." names the same file as "C:\..."; the shell takes only the latter.
    if (path.size() > 6 && path.compare(0, 4, L"\\\\?\\") == 0 && path[5] == L':') path.erase(0, 4);
    return path;
}

// Made by startUpdater or startAsUser and freed by endStart, which is due once for each non-null
// result.
struct StartedProcess {
    HANDLE process = nullptr;
    HANDLE thread = nullptr; // set while it waits, created suspended
};

std::wstring systemFolder() {
    wchar_t buffer[MAX_PATH];
    const UINT n = GetSystemDirectoryW(buffer, MAX_PATH);
    // An empty result makes the starts below pass null, and the new process then takes over this
    // process's current folder.
    return n && n < MAX_PATH ? std::wstring(buffer, n) : std::wstring();
}

// Created suspended, so that its image is compared before any of its code runs; System32
// first in its DLL search where the system offers that, and System32 as its current folder.
void* startAsUser(const std::wstring& path, const std::wstring& parameters) {
    // The quotes keep a path with spaces in one piece. No separator is added, so parameters has to
    // bring its own leading space.
    std::wstring commandLine = L"\"" + path + L"\"" + parameters;
    const std::wstring folder = systemFolder();
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    // Backs the attribute list, which refers to policy as well, so both must live until the list
    // is deleted.
    std::string storage(size, '\0');
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    DWORD64 policy = DWORD64(1) << 60; // image loads prefer System32, always on
    const bool withPolicy =
        size && InitializeProcThreadAttributeList(attributes, 1, 0, &size) &&
        UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_MITIGATION_POLICY, &policy,
                                  sizeof policy, nullptr, nullptr);
    PROCESS_INFORMATION info{};
    BOOL started = FALSE;
    if (withPolicy) {
        startup.lpAttributeList = attributes;
        started =
            CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                           CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                           folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &info);
        DeleteProcThreadAttributeList(attributes);
    }
    // Reached after a failed start with the policy too, whatever the reason. The size goes back to
    // the plain structure because the extended flag is not passed.
    if (!started) { // a system without that policy
        startup.StartupInfo.cb = sizeof(STARTUPINFOW);
        started = CreateProcessW(
            path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
            folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &info);
    }
    if (!started) return nullptr;
    return new StartedProcess{info.hProcess, info.hThread};
}

void* startUpdater(void* owner, const std::wstring& path, bool elevated,
                   const std::wstring& parameters, ShellOutcome& outcome) {
    outcome = ShellOutcome::Failed;
    if (!elevated) {
        void* process = startAsUser(path, parameters);
        if (process) outcome = ShellOutcome::Started;
        return process;
    }
    const std::wstring folder = systemFolder();
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // NOCLOSEPROCESS hands back the process that sameImage needs; NOASYNC makes the call finish
    // its work before it returns, whether or not this thread goes on pumping messages.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.hwnd = static_cast<HWND>(owner);
    info.lpVerb = L"runas";
    info.lpFile = path.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.lpDirectory = folder.empty() ? nullptr : folder.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) {
        outcome =
            GetLastError() == ERROR_CANCELLED ? ShellOutcome::Cancelled : ShellOutcome::Failed;
        return nullptr;
    }
    outcome = ShellOutcome::Started;
    // No thread handle: an elevated process is already running here, so endStart can end it but
    // has nothing to resume.
    return new StartedProcess{info.hProcess, nullptr};
}

bool fileIdentity(HANDLE file, BY_HANDLE_FILE_INFORMATION& identity) {
    return file && file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &identity);
}

bool sameImage(void* started, void* lockedFile) {
    auto* process = static_cast<StartedProcess*>(started);
    if (!process || !process->process) return false;
    wchar_t image[1024];
    DWORD size = 1024;
    if (!QueryFullProcessImageNameW(process->process, 0, image, &size)) return false;
    // Asks for no access rights, so the opening gets along with the held handle's refusal to share
    // writing.
    HANDLE file = CreateFileW(image, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    const bool known = fileIdentity(file, a) && fileIdentity(static_cast<HANDLE>(lockedFile), b);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    // Path text can differ for one file, through links or short names, so volume serial and file
    // index are compared. A failed query on either side answers false.
    return known && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

void endStart(void* started, bool terminate) {
    auto* process = static_cast<StartedProcess*>(started);
    if (!process) return;
    // A process still suspended ends without having run its own code.
    if (terminate && process->process) TerminateProcess(process->process, 1);
    if (!terminate && process->thread) ResumeThread(process->thread);
    if (process->thread) CloseHandle(process->thread);
    if (process->process) CloseHandle(process->process);
    delete process;
}

// The signing certificate's common names, each exactly as long as its encoding says (an
// embedded NUL stays part of the name). The decoder gives UTF-8 and BMP strings as UTF-16,
// the other string types as their bytes.
std::vector<std::wstring> commonNames(const TrustApi& api, const CERT_NAME_BLOB& subject) {
    std::vector<std::wstring> names;
    CERT_NAME_INFO* info = nullptr;
    DWORD size = 0;
    // The decoder allocates info as one block, names included, so the one LocalFree below releases
    // it and the names are copied out first.
    if (!api.CryptDecodeObjectEx(X509_ASN_ENCODING, X509_NAME, subject.pbData, subject.cbData,
                                 CRYPT_DECODE_ALLOC_FLAG, nullptr, &info, &size))
        return names;
    for (DWORD r = 0; r < info->cRDN; ++r) {
        const CERT_RDN& rdn = info->rgRDN[r];
        // One RDN may carry several attributes, so a subject can yield several names; the caller
        // gets them in the order in which they are decoded.
        for (DWORD a = 0; a < rdn.cRDNAttr; ++a) {
            const CERT_RDN_ATTR& attr = rdn.rgRDNAttr[a];
            if (!attr.pszObjId || std::string(attr.pszObjId) != szOID_COMMON_NAME) continue;
            const BYTE* bytes = attr.Value.pbData;
            const DWORD count = attr.Value.cbData;
            std::wstring name;
            if (attr.dwValueType == CERT_RDN_UTF8_STRING ||
                attr.dwValueType == CERT_RDN_BMP_STRING) {
                name.assign(reinterpret_cast<const wchar_t*>(bytes), count / sizeof(wchar_t));
            } else {
                for (DWORD i = 0; i < count; ++i)
                    name.push_back(wchar_t(bytes[i]));
            }
            names.push_back(name);
        }
    }
    LocalFree(info);
    return names;
}

std::string encodedKeyInfo(const TrustApi& api, const CERT_PUBLIC_KEY_INFO& key) {
    BYTE* der = nullptr;
    DWORD size = 0;
    if (!api.CryptEncodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, &key,
                                 CRYPT_ENCODE_ALLOC_FLAG, nullptr, &der, &size))
        return {};
    // Copied by length, because DER may contain zero bytes.
    std::string bytes(reinterpret_cast<const char*>(der), size);
    LocalFree(der);
    return bytes;
}

// The Authenticode check over the whole chain, revocation included, on the held file; what
// it found about the signer is handed up for the decision.
bool readSignature(void* lockedFile, const std::wstring& path, SignatureFacts& facts) {
    // Cleared first, so that a failed or repeated check leaves nothing from an earlier file.
    facts = SignatureFacts{};
    const TrustApi* loaded = trustApi();
    if (!lockedFile || !loaded) return false;
    const TrustApi& api = *loaded;
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof fileInfo;
    fileInfo.pcwszFilePath = path.c_str();
    // With the handle given, WinTrust reads the held file and does not open the path again.
    fileInfo.hFile = static_cast<HANDLE>(lockedFile);
    WINTRUST_DATA trust{};
    trust.cbStruct = sizeof trust;
    trust.dwUIChoice = WTD_UI_NONE;
    trust.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    trust.dwUnionChoice = WTD_CHOICE_FILE;
    trust.pFile = &fileInfo;
    // VERIFY keeps the provider's state alive for the queries below; the CLOSE call at the end
    // must run on each path from here, so there is no early return in between.
    trust.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG verdict =
        api.WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
    facts.trusted = verdict == ERROR_SUCCESS;
    // Queried whatever the verdict, so what can be learned about the signer is filled in for a
    // refused signature too. Without a signer the names and the key stay empty.
    CRYPT_PROVIDER_DATA* provider = api.WTHelperProvDataFromStateData(trust.hWVTStateData);
    CRYPT_PROVIDER_SGNR* signer =
        provider ? api.WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    // Index 0 is the signer's own certificate; higher ones lead towards the root.
    CRYPT_PROVIDER_CERT* certificate =
        signer ? api.WTHelperGetProvCertFromChain(signer, 0) : nullptr;
    if (signer && signer->pChainContext) {
        const DWORD unknown =
            CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION;
        facts.revocationUnknown = (signer->pChainContext->TrustStatus.dwErrorStatus & unknown) != 0;
    } else {
        facts.revocationUnknown = true;
    }
    if (certificate && certificate->pCert && certificate->pCert->pCertInfo) {
        const CERT_INFO& info = *certificate->pCert->pCertInfo;
        // Both are copied into facts because the certificate belongs to the state that is closed
        // below.
        facts.subjectNames = commonNames(api, info.Subject);
        facts.signerKeyInfo = encodedKeyInfo(api, info.SubjectPublicKeyInfo);
    }
    trust.dwStateAction = WTD_STATEACTION_CLOSE;
    api.WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
    // True says that the check ran, not that the signature passed; the verdict is in facts.
    return true;
}

// ---- shell and user ----

void* resolveOwner(void* owner) {
    if (owner) return owner;
    HWND active = GetActiveWindow();
    return active ? active : GetForegroundWindow();
}

ShellOutcome shellExecute(void* owner, const wchar_t* verb, const std::wstring& file,
                          const std::wstring& parameters) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.hwnd = static_cast<HWND>(owner);
    info.lpVerb = verb;
    info.lpFile = file.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&info)) return ShellOutcome::Started;
    return GetLastError() == ERROR_CANCELLED ? ShellOutcome::Cancelled : ShellOutcome::Failed;
}

int32_t messageBox(void* owner, const std::wstring& text, const std::wstring& caption,
                   uint32_t flags) {
    return MessageBoxW(static_cast<HWND>(owner), text.c_str(), caption.c_str(), flags);
}

// Belongs to the new thread once CreateThread has succeeded, and to startWorker until then.
struct WorkerStart {
    void (*work)(void*);
    void* context;
    HMODULE module;
};

void workerBody(void* context) {
    auto* start = static_cast<WorkerStart*>(context);
    start->work(start->context);
}

// The worker holds a reference to this module, so a host that unloads the plug-in while
// a transfer is still ending does not pull the code from under it.
DWORD WINAPI workerMain(void* context) {
    // Copied and freed first, because FreeLibraryAndExitThread does not return and nothing after
    // it would run.
    WorkerStart start = *static_cast<WorkerStart*>(context);
    delete static_cast<WorkerStart*>(context);
    static std::atomic<bool> faulted{false};
    runGuarded(kShieldWindow, faulted, workerBody, &start);
    // Releasing the module and ending the thread have to be one call inside Windows: after a plain
    // FreeLibrary the next instruction here could already be unloaded.
    FreeLibraryAndExitThread(start.module, 0);
}

void startWorker(void (*work)(void*), void* context) {
    HMODULE module = nullptr;
    // Unlike in moduleFilePath, the reference count goes up here; workerMain gives it back, or the
    // failure branch below does.
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                           reinterpret_cast<LPCWSTR>(&workerMain), &module)) {
        auto* start = new WorkerStart{work, context, module};
        if (HANDLE thread = CreateThread(nullptr, 0, workerMain, start, 0, nullptr)) {
            CloseHandle(thread);
            return;
        }
        delete start;
        FreeLibrary(module);
    }
    // The caller is blocked until the work has ended, so flags set by the work are already set
    // when startWorker returns.
    work(context); // no thread to be had: the work runs here
}

void waitPumping(const std::atomic<bool>& done) {
    while (!done.load()) {
        // The 20 ms limit lets done be noticed when no message comes in.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // The quit message was taken off the queue, so it is posted again for the outer
                // loop. The return may come before done is set, so a caller may not take the work
                // as finished.
                PostQuitMessage(int(message.wParam));
                return;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

} // namespace

uint32_t lastTransferError() {
    return tLastTransferError;
}

const UpdatePlatform& systemUpdatePlatform() {
    // Filled by position: entries of the same type, such as the three folder checks, must stay in
    // the struct's order, as the compiler would not notice a swap.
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
        closeUpdatePanelWindow,
        messageBox,
        startWorker,
        waitPumping,
    };
    return platform;
}

} // namespace OrvaneUpdate
