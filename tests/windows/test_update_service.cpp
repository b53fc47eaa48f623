// The update service under Wine: real WinHTTP against a loopback server started here,
// the real signature check and panel window, with the shell calls recorded instead of made.
#include "LoopbackServer.h"
#include "TestPaths.h"
#include "drawing/CanvasGdiplus.h"
#include "plugin/PluginInstance.h"
#include "update/OrvaneUpdateClient.h"
#include "update/ReleaseManifest.h"
#include "update/UpdatePanel.h"
#include "update/UpdatePlatform.h"
#include "update/UpdateSettings.h"
#include "update/UpdateUrl.h"
#include "update/UpdaterHandOver.h"
#include "update/UpdaterSignature.h"
#include "vst2/Vst2Plugin.h"
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <shellapi.h>
#include <shlobj.h>
#include <sstream>
#include <thread>
#include <wincrypt.h>
#include <winhttp.h>

using namespace OrvaneUpdate;

namespace {

// What the flow asked the shell to do, in order, as "verb|file|parameters". The replacement
// platform functions capture nothing, so they reach the tests through these globals.
std::vector<std::wstring> shellCalls;
// The scripted panel's answer to a finished check: 6 is the first button, 7 the second, 2 a
// dismissal. SetUp does not reset it, so a test that depends on the answer sets it before running
// the flow.
int32_t scriptedPanel = 2;
int imagesMatched = 0;

std::wstring appData() {
    wchar_t buffer[MAX_PATH];
    SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer);
    return buffer;
}

void writeFile(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// Reads up to 256u << 20 = 268,435,456 bytes. A file that cannot be read gives an empty string,
// the same as an empty file, so tests that must tell the two apart also call exists().
std::string readFile(const std::wstring& path) {
    std::string bytes;
    if (!systemUpdatePlatform().readFile(path, 256u << 20, bytes)) bytes.clear();
    return bytes;
}

bool exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring adminOnlyFolder; // a folder the test's platform takes as the administrators' alone

// Puts another product first, with a comma and a closing brace inside its notes, so a parser that
// cuts entries at the first "}" or takes the first "version" gives a wrong answer. The \\n in the
// notes reaches the manifest as a backslash and an n, a JSON escape and not a line break.
std::string manifestFor(const char* version, uint32_t build) {
    return "{\n  \"schema\": 2,\n  \"plugins\": {\n    \"OrvaneOther\": {\"version\": \"9.0\", "
           "\"build\": 1, \"url\": \"https://x/o.zip\", \"notes\": \"a, } b\"},\n"
           "    \"OrvaneVertexa\": {\"version\": \"" +
           std::string(version) + "\", \"build\": " + std::to_string(build) +
           ", \"url\": \"https://x/v.zip\", \"notes\": \"Chamber retuned.\\nFaster.\"}\n  }\n}\n";
}

// Gives each test its own loopback server, offered to the update code as two sources: the tunnel
// address from the settings file and the default address from the configuration. Their paths begin
// with /tunnel/ and /default/, so the server's request list shows which source was asked and in
// what order.
class UpdateOverHttp : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder has to exist before the settings are written, because CreateFileW creates no
        // missing folders.
        CreateDirectoryW(suiteFolder(appData()).c_str(), nullptr);
        writeFile(settingsFilePath(appData()),
                  "[Updates]\r\nTunnelUrl=" + server.base() + "/tunnel\r\n");
        UpdateConfig config;
        config.manifestUrl = server.base() + "/default/version_manifest.json";
        config.releasePortalUrl = "https://portal.example/releases";
        config.releaseRepositoryUrl = "https://repository.example/suite";
        config.updaterUrl = server.base() + "/default/precompiled/OrvaneUpdater.exe";
        config.updaterPublisher = L"Orvane Audio";
        setUpdateConfig(config);
        // Starting from a copy of the system platform keeps network, file and signature work real;
        // just the functions assigned below are replaced.
        UpdatePlatform platform = systemUpdatePlatform();
        // Reports Started without opening anything, so the flow carries on as if the page had
        // opened.
        platform.shellExecute = [](void*, const wchar_t* verb, const std::wstring& file,
                                   const std::wstring& parameters) {
            shellCalls.push_back(std::wstring(verb) + L"|" + file + L"|" + parameters);
            return ShellOutcome::Started;
        };
        // Updaters do start, for real, and are recorded.
        platform.startUpdater = [](void* owner, const std::wstring& path, bool elevated,
                                   const std::wstring& parameters, ShellOutcome& outcome) {
            // Recorded before the real start is tried, so a start that fails still leaves its
            // entry. The prefix shows whether elevation was asked for.
            shellCalls.push_back((elevated ? L"runas|" : L"open|") + path + L"|" + parameters);
            return systemUpdatePlatform().startUpdater(owner, path, elevated, parameters, outcome);
        };
        // Passes the real answer through and counts the matches, so a test can tell that the
        // started process was compared with the held file and found equal.
        platform.sameImage = [](void* process, void* locked) {
            const bool same = systemUpdatePlatform().sameImage(process, locked);
            imagesMatched += same ? 1 : 0;
            return same;
        };
        // The scripted panel waits for the worker as the real one does, then answers.
        platform.showUpdatePanel = [](void*, UpdatePanelSession& session, UpdateFlowState&) {
            // The stage decides which of the worker's flags to wait for. Answering before that
            // flag is set would let the flow go on without a result, which the real panel's user
            // cannot do while the work is running.
            const bool fetching = session.stage == PanelStage::Fetching;
            while (!(fetching ? session.fetchDone : session.checkDone).load())
                Sleep(5);
            return fetching ? kPanelWorkDone : scriptedPanel;
        };
        setUpdatePlatform(platform);
        shellCalls.clear();
        imagesMatched = 0;
    }
    // The platform is shared by the whole process, so the window tests that follow would otherwise
    // run with the recording functions. The configuration needs no such step here, as SetUp builds
    // it anew.
    void TearDown() override { setUpdatePlatform(systemUpdatePlatform()); }

    // Runs one check as build 20261227 with a new client, so no status from an earlier row carries
    // over. The version and notes are copied out because the client ends with this call.
    int32_t check() {
        OrvaneUpdateClient client;
        client.initUpdateClient();
        checkManifest(client, "OrvaneVertexa", 20261227);
        lastVersion = client.latestVersion;
        lastNotes = client.releaseNotes;
        return client.status.load();
    }

    LoopbackServer server;
    std::string lastVersion, lastNotes;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

TEST_F(UpdateOverHttp, RealManifestsGiveEachStatus) {
    // Rows 1 and 2 are settled by the tunnel. In row 3 the tunnel gives 404 and the default offers
    // "v1.1.2" with the installed build, so the higher version alone makes an update, leading "v"
    // included. Row 4 offers the lower "1.1" and stays up to date. Row 5 has its build as a
    // string, which is refused, and a fallback that is not JSON. Row 6 puts 70 * 1024 = 71,680
    // spaces before a good manifest, which makes the answer too large.
    const struct {
        std::string tunnel;
        int tunnelStatus;
        std::string fallback;
        int32_t expected;
    } cases[] = {
        {manifestFor("1.2.0", 20270110), 200, "", UpdateAvailable},
        {manifestFor("1.1.1", 20261227), 200, "", UpToDate},
        {manifestFor("1.1.1", 20261227), 404, manifestFor("v1.1.2", 20261227), UpdateAvailable},
        {manifestFor("1.1.1", 20261227), 500, manifestFor("1.1", 20261227), UpToDate},
        {"{\"plugins\": {\"OrvaneVertexa\": {\"version\": \"2\", \"build\": \"20270110\", "
         "\"url\": \"u\"}}}",
         200, "not json", CheckFailed},
        {std::string(70 * 1024, ' ') + manifestFor("1.2.0", 20270110), 200, "", CheckFailed},
    };
    for (const auto& row : cases) {
        server.clear();
        server.route("/tunnel/version_manifest.json", row.tunnelStatus, row.tunnel);
        if (!row.fallback.empty())
            server.route("/default/version_manifest.json", 200, row.fallback);
        EXPECT_EQ(check(), row.expected) << row.tunnelStatus << " " << row.fallback;
        const std::vector<std::string> asked = server.requested();
        ASSERT_FALSE(asked.empty());
        // rfind with position 0 tests for a prefix, so whatever value follows "?t=" does not
        // matter.
        EXPECT_EQ(asked[0].rfind("/tunnel/version_manifest.json?t=", 0), 0u) << asked[0];
        // A 200 answer with an unusable body also sends the check to the second source. The last
        // row has no default route, yet the request for it is still made and counted.
        const bool fellThrough = row.expected == CheckFailed || row.tunnelStatus != 200;
        EXPECT_EQ(asked.size(), fellThrough ? 2u : 1u);
    }
    // The last row above ended in CheckFailed, so a good manifest is served once more to look at
    // the values a successful check leaves.
    server.clear();
    server.route("/tunnel/version_manifest.json", 200, manifestFor("1.2.0", 20270110));
    EXPECT_EQ(check(), UpdateAvailable);
    EXPECT_EQ(lastVersion, "1.2.0");
    // The notes keep their escape undecoded: a backslash and an n stand between the sentences, not
    // a line break.
    EXPECT_EQ(lastNotes, "Chamber retuned.\\nFaster.");
}

TEST_F(UpdateOverHttp, RedirectsAreFollowedOnlyToTheSameSchemeAndHost) {
    const std::string port = std::to_string(server.portNumber());
    const struct {
        const char* name;
        std::string location;
        bool followed;
    } cases[] = {
        {"same host, absolute path", "/moved/version_manifest.json", true},
        {"same host, whole address", server.base() + "/moved/version_manifest.json", true},
        {"another host name", "http://localhost:" + port + "/moved/version_manifest.json", false},
        {"another scheme", "https://127.0.0.1:" + port + "/moved/version_manifest.json", false},
        {"another port", "http://127.0.0.1:1/moved/version_manifest.json", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        server.clear();
        server.redirect("/tunnel/version_manifest.json", 302, row.location);
        // The moved manifest is served in the refused rows too. If such a redirect were followed,
        // the check would find 1.2.0 and report an update, so the mistake could not pass as a
        // failed tunnel.
        server.route("/moved/version_manifest.json", 200, manifestFor("1.2.0", 20270110));
        server.route("/default/version_manifest.json", 200, manifestFor("1.1.1", 20261227));
        // Followed: the moved manifest decides; refused: the tunnel failed, the default
        // source decides.
        EXPECT_EQ(check(), row.followed ? UpdateAvailable : UpToDate);
        const std::vector<std::string> asked = server.requested();
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[1].rfind(row.followed ? "/moved/" : "/default/", 0), 0u) << asked[1];
    }
    // A loop of redirects ends.
    server.clear();
    server.redirect("/tunnel/version_manifest.json", 307, "/tunnel/version_manifest.json");
    server.route("/default/version_manifest.json", 200, manifestFor("1.1.1", 20261227));
    EXPECT_EQ(check(), UpToDate);
    // The first request, then kRedirectLimit followed redirects, then the default source. A limit
    // of 3, for instance, would give 1 + 3 + 1 = 5 requests.
    EXPECT_EQ(server.requested().size(), size_t(kRedirectLimit) + 2);
}

namespace {

// Trusts a root in this test's own prefix (its user store), nowhere else.
void trustRoot(const std::string& der) {
    HCERTSTORE store =
        CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    ASSERT_TRUE(store);
    // Replacing an existing entry lets the tests run again in the same prefix, where the root is
    // already in the store.
    ASSERT_TRUE(CertAddEncodedCertificateToStore(
        store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()), DWORD(der.size()),
        CERT_STORE_ADD_REPLACE_EXISTING, nullptr));
    CertCloseStore(store, 0);
}

// The test roots go into the prefix's store before anything builds a chain: the system
// reads the store once and would not see a root added later.
struct TestRoots : ::testing::Environment {
    // A root that was not generated is skipped here, so tests that need no certificates can still
    // run; those that do need one check for its file themselves. The object is registered during
    // static initialisation, which puts this ahead of the first test, and GoogleTest then owns it.
    void SetUp() override {
        const std::wstring roots[] = {windowsPath(ORVANE_TLS_DIR) + L"\\root.der",
                                      windowsPath(ORVANE_SIGNED_DIR) + L"\\root.der",
                                      windowsPath(ORVANE_SIGNED_DIR) + L"\\other-root.der"};
        for (const std::wstring& path : roots) {
            const std::string root = readFile(path);
            if (!root.empty()) trustRoot(root);
        }
    }
};
::testing::Environment* const kTestRoots = ::testing::AddGlobalTestEnvironment(new TestRoots);

} // namespace

TEST(UpdateOverHttps, OnlyACertificateForTheHostFromATrustedRootInItsTimeIsAccepted) {
    const std::wstring folder = windowsPath(ORVANE_TLS_DIR);
    ASSERT_FALSE(readFile(folder + L"\\root.der").empty()) << "tls-servers.sh made no test root";
    std::map<std::string, std::string> ports;
    {
        std::istringstream list(readFile(folder + L"\\servers.txt"));
        std::string name, port, pid;
        while (list >> name >> port >> pid)
            ports[name] = port;
    }
    // Each refusal for its certificate: a name that did not resolve, or a server that did not
    // answer, refuses every row too, with another error. The system names the reason
    // itself, or reports a failed secure channel (Wine does that for each of them).
    const struct {
        const char* name;
        bool accepted;
        uint32_t reason;
    } cases[] = {{"good", true, 0},
                 {"expired", false, ERROR_WINHTTP_SECURE_CERT_DATE_INVALID},
                 {"wrong-host", false, ERROR_WINHTTP_SECURE_CERT_CN_INVALID},
                 {"untrusted", false, ERROR_WINHTTP_SECURE_INVALID_CA}};
    const auto refusedFor = [](uint32_t error, uint32_t reason) {
        return error == reason || error == ERROR_WINHTTP_SECURE_FAILURE ||
               error == ERROR_WINHTTP_SECURE_CHANNEL_ERROR;
    };
    for (const auto& row : cases) {
        ASSERT_TRUE(ports.count(row.name)) << row.name;
        const std::string url = "https://localhost:" + ports[row.name] + "/version_manifest.json";
        std::string body;
        const bool ok =
            systemUpdatePlatform().fetchText(url, GetTickCount64() + 8000, body, nullptr);
        EXPECT_EQ(ok, row.accepted) << row.name;
        const uint32_t error = lastTransferError();
        if (row.accepted)
            EXPECT_EQ(error, 0u) << row.name;
        else
            EXPECT_TRUE(refusedFor(error, row.reason)) << row.name << ": error " << error;
        if (row.accepted) {
            ManifestEntry entry;
            EXPECT_TRUE(parseManifestEntry(body, "OrvaneVertexa", entry)) << body;
        }
    }
}

TEST_F(UpdateOverHttp, ServersThatNeverAnswerOrTrickleCostTheTimeOutsOnly) {
    // Two silent sources at 2 s each take about 4 s, so 3.5 leaves room for coarse timers. A
    // trickling server keeps sending something, so it is the budget for the whole check that ends
    // it. The flood is stopped by its size, however quickly that is reached, hence no lower bound.
    const struct {
        const char* name;
        LoopbackServer::Mode mode;
        double atLeast;
    } cases[] = {
        {"silent", LoopbackServer::Mode::Silent, 3.5},   // two sources, 2 s each
        {"trickle", LoopbackServer::Mode::Trickle, 7.5}, // the whole check's budget
        {"chunks a byte at a time", LoopbackServer::Mode::ChunkedTrickle, 7.5},
        {"chunks without end", LoopbackServer::Mode::ChunkedFlood, 0.0}, // the size limit
    };
    for (const auto& row : cases) {
        server.clear();
        server.route("/tunnel/version_manifest.json", 200, "", row.mode);
        server.route("/default/version_manifest.json", 200, "", row.mode);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(check(), CheckFailed) << row.name;
        const double seconds = secondsSince(start);
        // Not a speed figure: the check must end, and only because its time-outs ran out.
        EXPECT_GE(seconds, row.atLeast) << row.name;
        EXPECT_LT(seconds, 30.0) << row.name;
    }
}

TEST_F(UpdateOverHttp, DownloadsCountOnlyAbove1024BytesAndFromStatus200) {
    const std::wstring target = suiteFolder(appData()) + L"\\fetched.bin";
    // 1024 bytes is refused and 1025 accepted. The two results differ on purpose: a short 200
    // answer returns false but still leaves its bytes in the target, while a 404 writes no file. A
    // caller therefore cannot take the file's presence as success.
    const struct {
        int status;
        size_t size;
        bool ok;
        bool written;
    } cases[] = {{200, 1024, false, true},
                 {200, 1025, true, true},
                 {200, 0, false, true},
                 {404, 5000, false, false}};
    for (const auto& row : cases) {
        // Removes the previous row's file, so that exists() below speaks of this row alone.
        DeleteFileW(target.c_str());
        server.clear();
        server.route("/file", row.status, std::string(row.size, 'z'));
        const uint64_t deadline = GetTickCount64() + 60000;
        EXPECT_EQ(
            systemUpdatePlatform().fetchFile(server.base() + "/file", target, deadline, nullptr),
            row.ok)
            << row.size;
        EXPECT_EQ(exists(target), row.written) << row.status;
        if (row.written) EXPECT_EQ(readFile(target).size(), row.size);
    }
    DeleteFileW(target.c_str());
}

TEST_F(UpdateOverHttp, AnUnsignedUpdaterIsNeverStartedAndTheRepositoryPageOpens) {
    // An unsigned program beside the plug-in (here: the test program's folder), an unsigned
    // download, and an earlier unsigned download that a short answer must not replace.
    const std::wstring beside =
        pluginFolderOf(systemUpdatePlatform().moduleFilePath()) + L"\\OrvaneUpdater.exe";
    const std::wstring downloaded = downloadedUpdaterPath(appData());
    // The running test program serves as the updater: a real executable without a signature, and
    // big enough to pass the download's size rule. That leaves the signature as the reason for
    // refusing it.
    std::string program = readFile(systemUpdatePlatform().hostExecutablePath());
    ASSERT_GT(program.size(), 4096u);
    writeFile(beside, program);
    // The second row serves 1000 bytes, under the 1025 a download needs, while an earlier copy is
    // already in place.
    struct {
        const char* name;
        std::string earlier;
        std::string served;
    } cases[] = {{"unsigned download", "", program},
                 {"short download", "MZ earlier copy", std::string(1000, 'm')}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        shellCalls.clear();
        server.clear();
        server.route("/tunnel/version_manifest.json", 200, manifestFor("1.2.0", 20270110));
        server.route("/default/precompiled/OrvaneUpdater.exe", 200, row.served);
        DeleteFileW(downloaded.c_str());
        if (!row.earlier.empty()) writeFile(downloaded, row.earlier);
        // 6 is the first button, which asks for the updater to be fetched and started.
        scriptedPanel = 6;

        OrvaneUpdateClient client;
        client.initUpdateClient();
        EXPECT_TRUE(runUpdateFlow(client, nullptr));
        EXPECT_EQ(client.status.load(), UpdateAvailable);
        // One call in total: had either program been started, its path would appear here as well.
        ASSERT_EQ(shellCalls.size(), 1u);
        EXPECT_EQ(shellCalls[0], L"open|https://repository.example/suite|");
        const std::vector<std::string> asked = server.requested();
        // The manifest, then the updater from both sources. The tunnel has no route for the
        // updater, so the default source is the one that delivers the bytes.
        ASSERT_EQ(asked.size(), 3u);
        EXPECT_EQ(asked[1], "/tunnel/precompiled/OrvaneUpdater.exe");
        EXPECT_EQ(asked[2], "/default/precompiled/OrvaneUpdater.exe");
        EXPECT_EQ(readFile(downloaded), row.earlier) << "the copy there stays as it was";
        // readFile gives an empty string for a missing file too, so the first row needs this to
        // show that no empty file was left behind.
        EXPECT_EQ(exists(downloaded), !row.earlier.empty());
        // The download goes to a neighbouring name first; a refused one must not leave that file
        // lying there.
        EXPECT_FALSE(exists(downloaded + L".download"));
    }
    DeleteFileW(beside.c_str());
    DeleteFileW(downloaded.c_str());

    shellCalls.clear();
    // 7 is the second button, which opens the portal page and starts no updater.
    scriptedPanel = 7;
    OrvaneUpdateClient client;
    client.initUpdateClient();
    runUpdateFlow(client, nullptr);
    EXPECT_EQ(shellCalls, std::vector<std::wstring>{L"open|https://portal.example/releases|"});
}

// ---- the panel window ----

namespace {

// Has to match the class name the panel registers, or the searches below find nothing and the
// waits run out.
constexpr const wchar_t* kPanelClass = L"OrvaneUpdatePanelModalCls";

HWND findPanel() {
    return FindWindowW(kPanelClass, nullptr);
}

// Up to a minute: under Wine on a busy two-core machine the panel can take seconds to show.
HWND waitForPanel() {
    // 6000 rounds of 10 ms make the minute. A window that exists but is not yet visible does not
    // count, since input and screenshots need the panel on show.
    for (int i = 0; i < 6000; ++i) {
        if (HWND panel = findPanel()) {
            if (IsWindowVisible(panel)) return panel;
        }
        Sleep(10);
    }
    return nullptr;
}

// Saves the panel as a PNG through GDI+ (already started by the panel).
void savePanelShot(HWND panel, const wchar_t* path) {
    RECT r;
    GetClientRect(panel, &r);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // Made compatible with the screen and not with the memory context, whose initial bitmap is a
    // single monochrome pixel and would give a black-and-white picture.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right, r.bottom);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // The window draws itself into the bitmap, so other windows lying over it do not show in the
    // picture.
    PrintWindow(panel, memory, PW_CLIENTONLY);
    // GDI+ must not be given a bitmap that is still selected into a device context, so this comes
    // before the conversion.
    SelectObject(memory, old);
    Gdiplus::GpBitmap* image = nullptr;
    Gdiplus::DllExports::GdipCreateBitmapFromHBITMAP(bitmap, nullptr, &image);
    const CLSID png = {
        0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
    if (image) {
        Gdiplus::DllExports::GdipSaveImageToFile(image, path, &png, nullptr);
        Gdiplus::DllExports::GdipDisposeImage(image);
    }
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

// A session whose check is done, as the panel sees it once the result is in.
struct ShownResult {
    UpdatePanelSession session;
    explicit ShownResult(const UpdatePanelSnapshot& snapshot) {
        session.stage = PanelStage::Result;
        session.snapshot = snapshot;
        // No worker runs in these tests; without this flag the panel would have a result stage
        // whose check still counted as running.
        session.checkDone = true;
    }
};

// The version and build figures are the same for each status, so what the panel offers depends on
// the status passed in and not on the numbers.
UpdatePanelSnapshot snapshotWith(int32_t status) {
    UpdatePanelSnapshot s;
    s.productName = "OrvaneVertexa";
    s.installedVersion = "1.1.1";
    s.installedBuild = 20261227;
    s.latestVersion = "1.2.0";
    s.latestBuild = 20270110;
    s.releaseNotes = "Chamber retuned.\\nFaster knob faces.";
    s.status = status;
    return s;
}

HWND makeHostWindow() {
    WNDCLASSW host{};
    host.lpfnWndProc = DefWindowProcW;
    host.hInstance = GetModuleHandleW(nullptr);
    host.lpszClassName = L"UpdateTestHost";
    // The class stays registered after the first call. Later calls fail here, which does no harm,
    // because the window is created from the earlier registration.
    RegisterClassW(&host);
    HWND window = CreateWindowW(L"UpdateTestHost", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50,
                                50, 1000, 700, nullptr, nullptr, host.hInstance, nullptr);
    return window;
}

} // namespace

TEST(UpdatePanelWindow, ReturnSecondButtonAndEscapeGiveTheirResults) {
    HWND host = makeHostWindow();
    ASSERT_TRUE(host);
    const struct {
        const char* name;
        int32_t status;
        int32_t expected;
        const wchar_t* shot;
    } cases[] = {
        {"Return", UpdateAvailable, 6, L"update-panel-available.png"},
        {"second button", CheckFailed, 7, L"update-panel-failed.png"},
        {"Escape", UpToDate, 2, nullptr},
        {"close box", UpToDate, 2, nullptr},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        bool hostDisabled = false;
        std::thread user([&] {
            HWND panel = waitForPanel();
            if (!panel) return;
            hostDisabled = !IsWindowEnabled(host);
            if (row.shot) savePanelShot(panel, row.shot);
            RECT r;
            GetClientRect(panel, &r);
            const float scale = float(r.right) / kPanelWidth;
            auto press = [&](float x, float y) {
                PostMessageW(panel, WM_LBUTTONDOWN, MK_LBUTTON,
                             MAKELPARAM(int(x * scale), int(y * scale)));
            };
            if (row.expected == 6) PostMessageW(panel, WM_KEYDOWN, VK_RETURN, 0);
            if (row.expected == 7) press(380, 306); // the second button's far corner
            if (std::string(row.name) == "Escape") PostMessageW(panel, WM_KEYDOWN, VK_ESCAPE, 0);
            if (std::string(row.name) == "close box") press(476, 22);
        });
        UpdateFlowState flow;
        ShownResult shown(snapshotWith(row.status));
        EXPECT_EQ(showUpdatePanel(host, shown.session, flow), row.expected);
        user.join();
        EXPECT_TRUE(hostDisabled) << "the host's window is disabled while the panel is open";
        EXPECT_TRUE(IsWindowEnabled(host));
        EXPECT_EQ(findPanel(), nullptr);
        EXPECT_EQ(flow.panelWindow.load(), nullptr);
    }
    DestroyWindow(host);
}

TEST(UpdatePanelWindow, AQuitMessageEndsTheLoopAndIsPostedAgain) {
    // Taken here because inside the lambda the same call would name the helper thread, and the
    // quit message would miss the panel's loop.
    const DWORD thread = GetCurrentThreadId();
    std::thread user([&] {
        if (waitForPanel()) PostThreadMessageW(thread, WM_QUIT, 17, 0);
    });
    UpdateFlowState flow;
    ShownResult shown(snapshotWith(UpToDate));
    EXPECT_EQ(showUpdatePanel(nullptr, shown.session, flow), 2);
    user.join();
    EXPECT_EQ(findPanel(), nullptr);
    MSG message;
    // The panel's loop consumed the message, so finding it again with its exit code 17 shows it
    // was passed on to the host's loop. Removing it also keeps it from ending the loop of a later
    // test.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 17u);
}

TEST(UpdatePanelWindow, ThePanelGoesWithItsEditorWindow) {
    HWND host = makeHostWindow();
    HWND editor = CreateWindowW(L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, host,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(editor);
    // Destroyed from inside the panel's loop, as effEditClose would.
    SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR id, DWORD) {
        // Timers repeat until they are killed, and this one must act once.
        KillTimer(nullptr, id);
        HWND host = FindWindowW(L"UpdateTestHost", nullptr);
        DestroyWindow(GetWindow(host, GW_CHILD));
    });
    UpdateFlowState flow;
    ShownResult shown(snapshotWith(UpToDate));
    EXPECT_EQ(showUpdatePanel(editor, shown.session, flow), 2);
    EXPECT_EQ(findPanel(), nullptr);
    // The panel was opened for the child window, but it is the top-level host that must be usable
    // again, even though the child no longer exists.
    EXPECT_TRUE(IsWindowEnabled(host));
    DestroyWindow(host);
}

// ---- the flow inside an instance ----

namespace {

// The timer callback in the next test captures nothing, so it gets the effect and leaves its
// findings through these variables. The test reads them once the flow has returned, on the same
// thread.
AEffect* flowEffect = nullptr;
int nestedAnswers = 0;
int panelsDuringFlow = 0;
bool hostDisabledDuringFlow = false;

int countPanels() {
    int count = 0;
    HWND window = nullptr;
    // Passing the last window found makes the search go on behind it, until it returns null.
    while ((window = FindWindowExW(nullptr, window, kPanelClass, nullptr)))
        ++count;
    return count;
}

} // namespace

TEST_F(UpdateOverHttp, ASecondClickAndEffCloseDuringThePanelLeaveNothingBehind) {
    server.route("/tunnel/version_manifest.json", 200, manifestFor("1.2.0", 20270110));
    UpdatePlatform platform = updatePlatform();
    platform.showUpdatePanel = systemUpdatePlatform().showUpdatePanel; // the real window
    setUpdatePlatform(platform);

    HWND host = makeHostWindow();
    flowEffect = createVst2Plugin(nullptr);
    ASSERT_TRUE(flowEffect);
    auto* instance = static_cast<PluginInstance*>(flowEffect->object);
    SetTimer(nullptr, 0, 400, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        HWND host = FindWindowW(L"UpdateTestHost", nullptr);
        hostDisabledDuringFlow = !IsWindowEnabled(host);
        auto* instance = static_cast<PluginInstance*>(flowEffect->object);
        // A second click on the version label while the panel is open, then the host
        // closes the plug-in, all from inside the panel's loop.
        nestedAnswers += instance->port.runUpdateFlow(host) ? 1 : 0;
        panelsDuringFlow = countPanels();
        flowEffect->dispatcher(flowEffect, effClose, 0, 0, nullptr, 0.0f);
    });
    EXPECT_FALSE(instance->port.runUpdateFlow(host)) << "closed during the flow";
    EXPECT_EQ(nestedAnswers, 1);
    EXPECT_EQ(panelsDuringFlow, 1);
    EXPECT_TRUE(hostDisabledDuringFlow);
    EXPECT_EQ(countPanels(), 0);
    EXPECT_TRUE(IsWindowEnabled(host));
    EXPECT_TRUE(shellCalls.empty());
    EXPECT_EQ(server.requested().size(), 1u) << "the nested click ran no check";
    EXPECT_EQ(flowEffect->object, nullptr);
    DestroyWindow(host);
}

// A host that closes the plug-in from a thread of its own while the check hangs: the
// editor is torn down on its window's thread (which is inside the panel's loop), the panel
// closes, and the instance is freed once the flow has unwound there.
TEST_F(UpdateOverHttp, AnEffCloseFromAnotherThreadDuringAHangingCheckWaitsForTheWindowsThread) {
    server.route("/tunnel/version_manifest.json", 200, "", LoopbackServer::Mode::Silent);
    UpdatePlatform platform = updatePlatform();
    platform.showUpdatePanel = systemUpdatePlatform().showUpdatePanel; // the real window
    setUpdatePlatform(platform);
    HWND host = makeHostWindow();
    AEffect* effect = createVst2Plugin(nullptr);
    ASSERT_TRUE(effect);
    ASSERT_EQ(effect->dispatcher(effect, effEditOpen, 0, 0, host, 0.0f), 1);
    auto* instance = static_cast<PluginInstance*>(effect->object);
    HWND editor = FindWindowExW(host, nullptr, L"OrvaneVertexaEditorWndClass", nullptr);
    ASSERT_TRUE(editor);

    std::atomic<bool> panelSeen{false}, closed{false}, editorGoneAtReturn{false};
    std::thread closer([&] {
        panelSeen = waitForPanel() != nullptr;
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
        editorGoneAtReturn = !IsWindow(editor);
        closed = true;
    });
    // The click on the version label, as the editor's window procedure makes it.
    const bool stillOpen = instance->port.runUpdateFlow(editor);
    closer.join();
    EXPECT_TRUE(panelSeen);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(stillOpen) << "freed after the flow";
    EXPECT_TRUE(editorGoneAtReturn) << "the close waited for the window's own thread";
    EXPECT_FALSE(IsWindow(editor));
    EXPECT_EQ(countPanels(), 0);
    EXPECT_TRUE(IsWindowEnabled(host));
    DestroyWindow(host);
}

namespace {

// Sends a message to each window every 50 ms from another thread, as a host's watchdog
// does, and counts the answers and the messages left unanswered within its limit.
struct Prober {
    std::vector<HWND> windows;
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::atomic<int> unanswered{0};
    std::thread thread;

    explicit Prober(std::vector<HWND> targets) : windows(std::move(targets)) {
        thread = std::thread([this] {
            while (!stop.load()) {
                for (HWND window : windows) {
                    DWORD_PTR result = 0;
                    if (SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 2000, &result))
                        ++answered;
                    else
                        ++unanswered;
                }
                Sleep(50);
            }
        });
    }
    ~Prober() {
        stop = true;
        thread.join();
    }
};

} // namespace

// What this asserts is order and completion, not speed: the host's windows answer every
// message while the work hangs, and Escape ends the flow while the server is still silent.
TEST_F(UpdateOverHttp, TheHostKeepsAnsweringWhileAServerStaysSilentAndCancelEndsTheFlow) {
    UpdatePlatform platform = updatePlatform();
    platform.showUpdatePanel = systemUpdatePlatform().showUpdatePanel; // the real window
    setUpdatePlatform(platform);
    HWND host = makeHostWindow();
    HWND editor = CreateWindowW(L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, host,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(editor);

    // Wine loads its fonts on the first text a process draws, for seconds: a panel shown
    // and closed once first keeps that out of what is measured.
    {
        std::thread user([] {
            if (HWND panel = waitForPanel()) PostMessageW(panel, WM_KEYDOWN, VK_ESCAPE, 0);
        });
        UpdateFlowState flow;
        ShownResult shown(snapshotWith(UpToDate));
        showUpdatePanel(host, shown.session, flow);
        user.join();
    }
    // Stage by stage: the check against a silent server, then (after a good check and the
    // first button) the download from a silent server.
    const struct {
        const char* name;
        bool download;
    } cases[] = {{"silent manifest", false}, {"silent download", true}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        server.clear();
        if (row.download) {
            server.route("/tunnel/version_manifest.json", 200, manifestFor("1.2.0", 20270110));
            server.route("/tunnel/precompiled/OrvaneUpdater.exe", 200, "",
                         LoopbackServer::Mode::Silent);
        } else {
            server.route("/tunnel/version_manifest.json", 200, "", LoopbackServer::Mode::Silent);
        }
        std::atomic<bool> escaped{false};
        std::thread user([&] {
            HWND panel = waitForPanel();
            if (!panel) return;
            if (row.download) {
                // The result is in once the first button is offered: choose it.
                for (int i = 0; i < 400 && server.requested().size() < 1; ++i)
                    Sleep(10);
                Sleep(300);
                PostMessageW(panel, WM_KEYDOWN, VK_RETURN, 0);
                for (int i = 0; i < 400 && server.requested().size() < 2; ++i)
                    Sleep(10);
                panel = waitForPanel();
            }
            Sleep(1200); // the work hangs on the silent server meanwhile
            escaped = true;
            PostMessageW(panel, WM_KEYDOWN, VK_ESCAPE, 0);
        });
        Prober prober({host, editor});
        OrvaneUpdateClient client;
        client.initUpdateClient();
        EXPECT_TRUE(runUpdateFlow(client, editor));
        const bool endedByEscape = escaped.load();
        const size_t requestsWhenEnded = server.requested().size();
        user.join();
        prober.stop = true;
        EXPECT_TRUE(endedByEscape) << "the flow ended only once Escape was pressed";
        EXPECT_GT(prober.answered.load(), 20);
        EXPECT_EQ(prober.unanswered.load(), 0) << "the host's windows kept answering";
        EXPECT_EQ(requestsWhenEnded, row.download ? 2u : 1u);
        EXPECT_TRUE(shellCalls.empty()) << "a cancelled fetch starts nothing";
        EXPECT_EQ(server.requested().size(), row.download ? 2u : 1u);
    }
    DestroyWindow(host);
}

// ---- a signed updater ----
// Revocation is not tried here: Wine's WinVerifyTrust builds the signer's chain without any
// revocation check, whatever fdwRevocationChecks or dwProvFlags ask, and fetches no CRL, so
// a signer that its root's CRL revokes, one whose CRL cannot be fetched and one without a
// CRL address all read as trusted with nothing unknown. (Wine's CertGetCertificateChain does
// fetch the CRL, but says revoked only on a certificate's first check in a process.) What a
// revoked or unknown status decides is tested natively.

TEST_F(UpdateOverHttp, ASignedUpdaterIsAcceptedHeldAndStartedAndAChangedByteIsNot) {
    const std::wstring folder = windowsPath(ORVANE_SIGNED_DIR);
    const std::wstring signedCopy = folder + L"\\signed.exe";
    const std::wstring tampered = folder + L"\\tampered.exe";
    ASSERT_TRUE(exists(signedCopy)) << "make-signed-updater.sh made no signed program";
    const std::string root = readFile(folder + L"\\root.der");
    HCERTSTORE store =
        CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    ASSERT_TRUE(store);
    ASSERT_TRUE(CertAddEncodedCertificateToStore(
        store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(root.data()), DWORD(root.size()),
        CERT_STORE_ADD_REPLACE_EXISTING, nullptr));
    CertCloseStore(store, 0);

    const std::string signerKey = readFile(folder + L"\\signer.sha256").substr(0, 64);
    UpdateConfig config = updateConfig();
    config.updaterSignerKeys = {signerKey};
    setUpdateConfig(config);

    const UpdatePlatform& system = systemUpdatePlatform();
    // What the platform reads of a file's signature; `read` says whether it could.
    auto factsOf = [&](const std::wstring& path, bool& read) {
        void* file = system.openLocked(path);
        SignatureFacts facts;
        read = system.readSignature(file, path, facts);
        system.closeLocked(file);
        return facts;
    };
    auto verify = [&](const std::wstring& path, const wchar_t* publisher,
                      std::vector<std::string> keys) {
        bool read = false;
        const SignatureFacts facts = factsOf(path, read);
        return read && acceptedSignature(facts, publisher, keys, UpdaterOrigin::Installed);
    };
    EXPECT_TRUE(verify(signedCopy, L"Orvane Audio", {signerKey}));
    EXPECT_FALSE(verify(signedCopy, L"Orvane Audio Ltd", {signerKey}));
    EXPECT_FALSE(verify(signedCopy, L"Orvane Audio", {})) << "the default build pins no key";
    EXPECT_FALSE(verify(tampered, L"Orvane Audio", {signerKey}));
    // The same name from another trusted issuer: the chain holds, the pinned key does not.
    const std::wstring otherIssuer = folder + L"\\other-issuer.exe";
    ASSERT_TRUE(exists(otherIssuer));
    {
        bool read = false;
        const SignatureFacts facts = factsOf(otherIssuer, read);
        EXPECT_TRUE(read);
        EXPECT_TRUE(facts.trusted) << "the other issuer's root is trusted too";
        EXPECT_EQ(facts.subjectNames, std::vector<std::wstring>{L"Orvane Audio"});
    }
    EXPECT_FALSE(verify(otherIssuer, L"Orvane Audio", {signerKey}));
    // The pinned key with "Orvane Audio", a NUL and more: the whole name is compared.
    const std::wstring nulName = folder + L"\\nul-name.exe";
    ASSERT_TRUE(exists(nulName));
    {
        bool read = false;
        const SignatureFacts facts = factsOf(nulName, read);
        EXPECT_TRUE(read);
        EXPECT_TRUE(facts.trusted);
        EXPECT_EQ(facts.subjectNames,
                  std::vector<std::wstring>{std::wstring(L"Orvane Audio\0x", 14)});
    }
    EXPECT_FALSE(verify(nulName, L"Orvane Audio", {signerKey}));

    // While held for the start, nobody can rewrite, replace or delete the file.
    void* held = system.openLocked(signedCopy);
    ASSERT_TRUE(held);
    HANDLE writer = CreateFileW(signedCopy.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    EXPECT_FALSE(DeleteFileW(signedCopy.c_str()));
    EXPECT_FALSE(MoveFileExW(tampered.c_str(), signedCopy.c_str(), MOVEFILE_REPLACE_EXISTING));
    system.closeLocked(held);

    // End to end: the signed program in the program-files folder starts with the seed
    // folder and the host's path; the prefix lets this user create files there, so it
    // starts without elevation, from the path of the held file, and is the file that was
    // verified.
    const std::wstring pluginFolder = pluginFolderOf(system.moduleFilePath());
    const std::wstring programFiles = system.programFilesFolder(false);
    const std::wstring installedFolder = programFiles + L"\\VstPlugins";
    const std::wstring beside = installedFolder + L"\\OrvaneUpdater.exe";
    CreateDirectoryW(installedFolder.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(signedCopy.c_str(), beside.c_str(), FALSE));
    // Wine's lists give this user every folder, and it keeps no other list: the folder as
    // an installer leaves it, writable by the administrators alone, is stood in for.
    EXPECT_TRUE(system.writableByNonAdmins(installedFolder)) << "this user may write it";
    EXPECT_TRUE(system.writableByNonAdmins(suiteFolder(appData())));
    EXPECT_FALSE(system.writableByOthers(suiteFolder(appData())));
    adminOnlyFolder = installedFolder;
    UpdatePlatform installed = updatePlatform();
    installed.writableByNonAdmins = [](const std::wstring& folder) {
        return folder != adminOnlyFolder && systemUpdatePlatform().writableByNonAdmins(folder);
    };
    setUpdatePlatform(installed);
    server.route("/tunnel/version_manifest.json", 200, manifestFor("1.2.0", 20270110));
    scriptedPanel = 6;
    OrvaneUpdateClient client;
    client.initUpdateClient();
    EXPECT_TRUE(runUpdateFlow(client, nullptr));
    EXPECT_EQ(shellCalls, std::vector<std::wstring>{
                              L"open|" + beside + L"|" +
                              updaterParameters(pluginFolder, system.hostExecutablePath())});
    EXPECT_EQ(server.requested().size(), 1u) << "nothing downloaded";
    EXPECT_EQ(imagesMatched, 1);
    // The started program holds its file until it has exited.
    for (int i = 0; i < 200 && !DeleteFileW(beside.c_str()); ++i)
        Sleep(50);
    ASSERT_FALSE(exists(beside));

    // Downloaded: a tampered copy never replaces the signed one fetched earlier, and the
    // signed copy is what starts.
    const std::wstring downloaded = downloadedUpdaterPath(appData());
    DeleteFileW(downloaded.c_str());
    for (const std::wstring* served : {&signedCopy, &tampered}) {
        shellCalls.clear();
        server.clear();
        server.route("/tunnel/version_manifest.json", 200, manifestFor("1.2.0", 20270110));
        server.route("/default/precompiled/OrvaneUpdater.exe", 200, readFile(*served));
        EXPECT_TRUE(runUpdateFlow(client, nullptr));
        EXPECT_EQ(server.requested().size(), 3u);
        EXPECT_TRUE(readFile(downloaded) == readFile(signedCopy)) << "the signed copy stays";
        EXPECT_EQ(shellCalls, std::vector<std::wstring>{
                                  L"open|" + downloaded + L"|" +
                                  updaterParameters(pluginFolder, system.hostExecutablePath())});
    }
    DeleteFileW(downloaded.c_str());
}

TEST(UpdaterCommandLine, TheSystemsSplittingGivesEachPathBack) {
    const std::wstring folders[] = {L"C:\\Plugins",      L"D:\\With Space\\VST",
                                    L"C:\\Odd\"Name",    L"C:\\Trailing\\",
                                    L"C:\\a\\\\\"b\\\\", L"OrvaneVertexa.dll"};
    const std::wstring host = L"C:\\Program Files\\Host \"X\"\\host.exe";
    for (const std::wstring& folder : folders) {
        // The parameters are appended directly to the program name, so they must bring their own
        // leading space, or the name and the first option would become one argument.
        const std::wstring line = L"OrvaneUpdater.exe" + updaterParameters(folder, host);
        int count = 0;
        LPWSTR* args = CommandLineToArgvW(line.c_str(), &count);
        ASSERT_TRUE(args);
        // The program name, two options and their two values. A path split at a space would raise
        // the count, and a swallowed quote would lower it.
        ASSERT_EQ(count, 5) << line;
        EXPECT_STREQ(args[1], L"--seed-dir");
        EXPECT_EQ(std::wstring(args[2]), folder) << line;
        EXPECT_STREQ(args[3], L"--relaunch");
        EXPECT_EQ(std::wstring(args[4]), host) << line;
        // CommandLineToArgvW returns the array and its strings in one block, so this single call
        // frees them together.
        LocalFree(args);
    }
}
