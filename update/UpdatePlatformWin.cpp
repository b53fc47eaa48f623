// The update service on Windows: WinHTTP for the manifest and the updater download,
// WinTrust for the updater's signature, the shell for starting it and for web pages.
#include "update/UpdatePanel.h"
#include "update/UpdatePlatform.h"
#include <windows.h>
// (windows.h first: the headers below need its types)
#include <shellapi.h>
#include <shlobj.h>
#include <softpub.h>
#include <wincrypt.h>
#include <winhttp.h>
#include <wintrust.h>

namespace OrvaneUpdate {

namespace {

constexpr DWORD kPathBuffer = MAX_PATH;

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
    bool ok = GetFileSizeEx(file, &size) && uint64_t(size.QuadPart) <= limit;
    if (ok) {
        bytes.assign(size_t(size.QuadPart), '\0');
        size_t done = 0;
        while (ok && done < bytes.size()) {
            DWORD read = 0;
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
    HANDLE file = CreateFileW(
        probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

bool replaceFile(const std::wstring& from, const std::wstring& to) {
    return MoveFileExW(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

void removeFile(const std::wstring& path) {
    DeleteFileW(path.c_str());
}

uint64_t monotonicMs() {
    return GetTickCount64();
}

uint64_t unixSeconds() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const uint64_t ticks = (uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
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
    virtual bool begin() { return true; }
    virtual bool write(const char* bytes, size_t count) = 0;
    virtual ~BodySink() = default;
};

struct Handles {
    HINTERNET session = nullptr, connection = nullptr, request = nullptr;
    ~Handles() {
        if (request) WinHttpCloseHandle(request);
        if (connection) WinHttpCloseHandle(connection);
        if (session) WinHttpCloseHandle(session);
    }
};

int capped(int ms, uint64_t remaining) {
    return int(std::min<uint64_t>(uint64_t(ms), remaining));
}

// One GET; false on any failure, a status other than 200, a body over the limit or the
// deadline passing. The deadline is also checked between reads, so a server that sends
// one byte a second is dropped when the time is up.
bool httpGet(const std::string& url, const TransferRules& rules, uint64_t deadlineMs,
             BodySink& sink, size_t& received) {
    received = 0;
    const std::wstring wideUrl = widened(url);
    wchar_t host[256] = {}, path[1024] = {}, extra[1024] = {};
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = 256;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = 1024;
    parts.lpszExtraInfo = extra;
    parts.dwExtraInfoLength = 1024;
    if (!WinHttpCrackUrl(wideUrl.c_str(), DWORD(wideUrl.size()), 0, &parts)) return false;
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)
        return false;
    const std::wstring target = std::wstring(path) + extra;
    if (host[0] == 0 || target.size() > 1023) return false;

    const uint64_t now = GetTickCount64();
    if (now >= deadlineMs) return false;
    const uint64_t remaining = deadlineMs - now;

    Handles h;
    h.session = WinHttpOpen(L"OrvaneAudioSuite/1.0", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                            WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (!h.session) return false;
    DWORD receiveMs = DWORD(capped(rules.receiveMs, remaining));
    WinHttpSetTimeouts(h.session, capped(rules.resolveMs, remaining),
                       capped(rules.connectMs, remaining), capped(rules.sendMs, remaining),
                       int(receiveMs));
    h.connection = WinHttpConnect(h.session, host, parts.nPort, 0);
    if (!h.connection) return false;
    const DWORD flags =
        rules.flags | (parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0);
    h.request = WinHttpOpenRequest(h.connection, L"GET", target.c_str(), nullptr,
                                   WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags);
    if (!h.request) return false;
    // The wait for the response headers has a time-out of its own; without it a server
    // that accepts and never answers holds the request until it drops the connection.
    WinHttpSetOption(h.request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &receiveMs,
                     sizeof receiveMs);
    WinHttpSetOption(h.request, WINHTTP_OPTION_RECEIVE_TIMEOUT, &receiveMs, sizeof receiveMs);
    if (!WinHttpSendRequest(h.request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0,
                            0, 0) ||
        !WinHttpReceiveResponse(h.request, nullptr))
        return false;
    DWORD status = 0, size = sizeof status;
    if (!WinHttpQueryHeaders(h.request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                             WINHTTP_NO_HEADER_INDEX) ||
        status != 200)
        return false;
    if (!sink.begin()) return false;

    std::string buffer(rules.chunk, '\0');
    for (;;) {
        if (GetTickCount64() >= deadlineMs) return false;
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(h.request, &available) || available == 0) break;
        const DWORD want = std::min(available, rules.chunk);
        if (received + want > rules.bodyLimit) return false;
        DWORD read = 0;
        if (!WinHttpReadData(h.request, buffer.data(), want, &read) || read == 0) break;
        if (!sink.write(buffer.data(), read)) return false;
        received += read;
    }
    return true;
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
    ~FileSink() override {
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
    bool begin() override {
        file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        return file != INVALID_HANDLE_VALUE;
    }
    bool write(const char* bytes, size_t count) override {
        DWORD written = 0;
        return WriteFile(file, bytes, DWORD(count), &written, nullptr) && written == count;
    }
};

bool fetchText(const std::string& url, uint64_t deadlineMs, std::string& body) {
    body.clear();
    TextSink sink(body);
    size_t received = 0;
    const bool ok = httpGet(url, kManifestRules, deadlineMs, sink, received);
    if (!ok) body.clear();
    return ok && !body.empty();
}

bool fetchFile(const std::string& url, const std::wstring& target, uint64_t deadlineMs) {
    size_t received = 0;
    bool ok;
    {
        FileSink sink(target);
        ok = httpGet(url, kUpdaterRules, deadlineMs, sink, received);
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

// A valid Authenticode signature over the whole chain, made with a certificate whose
// common name is the publisher's.
bool verifySigned(void* lockedFile, const std::wstring& path, const std::wstring& publisher) {
    if (!lockedFile || publisher.empty()) return false;
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof fileInfo;
    fileInfo.pcwszFilePath = path.c_str();
    fileInfo.hFile = static_cast<HANDLE>(lockedFile);
    WINTRUST_DATA trust{};
    trust.cbStruct = sizeof trust;
    trust.dwUIChoice = WTD_UI_NONE;
    trust.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    trust.dwUnionChoice = WTD_CHOICE_FILE;
    trust.pFile = &fileInfo;
    trust.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG verdict = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
    bool accepted = false;
    if (verdict == ERROR_SUCCESS) {
        CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(trust.hWVTStateData);
        CRYPT_PROVIDER_SGNR* signer =
            provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
        CRYPT_PROVIDER_CERT* certificate =
            signer ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
        if (certificate && certificate->pCert) {
            wchar_t name[256] = {};
            CertGetNameStringW(certificate->pCert, CERT_NAME_ATTR_TYPE, 0,
                               const_cast<char*>(szOID_COMMON_NAME), name, 256);
            accepted = publisher == name;
        }
    }
    trust.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
    return accepted;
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

void* beginWait() {
    return SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32514))); // IDC_WAIT
}

void endWait(void* saved) {
    SetCursor(static_cast<HCURSOR>(saved));
}

} // namespace

const UpdatePlatform& systemUpdatePlatform() {
    static const UpdatePlatform platform{
        applicationDataFolder,
        moduleFilePath,
        hostExecutablePath,
        pathExists,
        readFile,
        createFolder,
        folderUserWritable,
        replaceFile,
        removeFile,
        fetchText,
        fetchFile,
        monotonicMs,
        unixSeconds,
        openLocked,
        verifySigned,
        closeLocked,
        resolveOwner,
        shellExecute,
        showUpdatePanel,
        closeUpdatePanelWindow,
        messageBox,
        beginWait,
        endWait,
    };
    return platform;
}

} // namespace OrvaneUpdate
