// The update service's portable logic: settings, the manifest reader and the status
// decision, the source order of a check, the updater search, its command line and the
// whole flow against a recorded stand-in for the system.
#include "update/OrvaneUpdateClient.h"
#include "update/ReleaseManifest.h"
#include "update/UpdatePanel.h"
#include "update/UpdatePlatform.h"
#include "update/UpdateSettings.h"
#include "update/UpdateUrl.h"
#include "update/UpdaterHandOver.h"
#include "update/UpdaterSignature.h"
#include <cctype>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using namespace OrvaneUpdate;

namespace {

// A recorded system: files in a map, scripted HTTP answers, signed paths in a set.
struct FakeSystem {
    // Settings, the release address file and the downloaded updater get their paths from this
    // folder. Clearing it acts out a system that has no application-data folder.
    std::wstring appData = L"/appdata";
    std::wstring module = L"C:\\Plugins\\OrvaneVertexa.dll";
    std::wstring host = L"C:\\Hosts\\Host.exe";
    // A folder is an entry too, with empty content, because existence is just a lookup here. The
    // address of an entry's content serves as the file's handle, which works since a std::map does
    // not move its elements when others are added.
    std::map<std::wstring, std::string> files;
    std::map<std::string, std::string> pages; // URL without time stamp -> body
    std::map<std::wstring, bool> signedFiles; // path -> signature good
    std::vector<std::wstring> writableFolders;
    std::vector<std::string> fetched;          // every URL asked for
    std::vector<std::wstring> downloadTargets; // every file a download was written to
    std::vector<std::wstring> shellCalls;      // "verb|file|parameters"
    // Read for elevated starts only; a start as the user always succeeds in this system.
    ShellOutcome runasOutcome = ShellOutcome::Started;
    int32_t panelResult = 2;
    UpdatePanelSnapshot shownSnapshot;
    // Goes up when a file is locked and down when it is released. It must be 1 while an updater
    // starts and 0 once a flow has ended.
    int openHandles = 0;
    // Counts attempts to read, including those that fail, so a zero means no file was even tried.
    int fileReads = 0;
    bool revocationUnknown = false;
    std::vector<std::wstring> openToOthers;    // folders other users may write
    std::vector<std::wstring> openToNonAdmins; // folders this user (not others) may write too
    bool startsAnotherFile = false;            // a system that starts something else
    std::wstring started;                      // what the last start ran
    int terminated = 0;
    uint64_t now = 1000;
};

// The platform's functions below capture nothing and reach the running test's system through this
// pointer. It is null outside a fixture test, so none of them may be called there.
FakeSystem* fake = nullptr;

// Without a stamp, find returns npos and substr then keeps the whole address.
std::string withoutStamp(const std::string& url) {
    return url.substr(0, url.find("?t="));
}

// A held file is its entry in the map.
std::wstring heldPath(void* locked) {
    // Compares addresses, not contents, since several files may hold the same bytes. A file that
    // was erased or moved away no longer matches and gives an empty path.
    for (auto& [path, bytes] : fake->files)
        if (&bytes == locked) return path;
    return {};
}

// The entries are matched by position, so their order has to follow the members of UpdatePlatform.
// Several have the same signature, and swapping two of those would still compile.
const UpdatePlatform kFakePlatform{
    [] { return fake->appData; },
    [] { return fake->module; },
    [] { return fake->host; },
    [](const std::wstring& path) { return fake->files.count(path) > 0; },
    [](const std::wstring& path, size_t limit, std::string& bytes) {
        ++fake->fileReads;
        auto it = fake->files.find(path);
        // A file over the limit fails as a whole instead of being cut, and the caller's buffer
        // stays as it was.
        if (it == fake->files.end() || it->second.size() > limit) return false;
        bytes = it->second;
        return true;
    },
    [](const std::wstring&) {},
    [](const std::wstring& folder) {
        // This probe wants the exact folder, while the two after it compare beginnings, so that a
        // folder below an open parent counts as open too.
        for (const auto& writable : fake->writableFolders)
            if (writable == folder) return true;
        return false;
    },
    [](const std::wstring& folder) {
        for (const auto& open : fake->openToOthers)
            if (folder.rfind(open, 0) == 0) return true;
        return false;
    },
    [](const std::wstring& folder) {
        // What other users may write, this user may write as well, so both lists count here,
        // whereas the function before it looks at the first list alone.
        for (const auto* list : {&fake->openToOthers, &fake->openToNonAdmins})
            for (const auto& open : *list)
                if (folder.rfind(open, 0) == 0) return true;
        return false;
    },
    [](bool common) -> std::wstring {
        return common ? L"C:\\Program Files\\Common Files" : L"C:\\Program Files";
    },
    [](const std::wstring& from, const std::wstring& to) {
        // The signature verdict moves along with the bytes, so a download that is renamed to its
        // final place is judged there as it was under its temporary name.
        fake->files[to] = fake->files[from];
        fake->signedFiles[to] = fake->signedFiles[from];
        fake->files.erase(from);
        return true;
    },
    [](const std::wstring& path) { fake->files.erase(path); },
    [](const std::string& url, uint64_t, std::string& body, TransferProgress*) {
        // Recorded before the lookup, so that requests that fail also show up and a test can check
        // the order of the sources tried.
        fake->fetched.push_back(url);
        auto it = fake->pages.find(withoutStamp(url));
        if (it == fake->pages.end()) return false;
        body = it->second;
        return !body.empty();
    },
    [](const std::string& url, const std::wstring& target, uint64_t, TransferProgress*) {
        // Unlike the manifest request, the address is looked up exactly as given; an updater
        // address with a time stamp would not be found.
        fake->fetched.push_back(url);
        fake->downloadTargets.push_back(target);
        auto it = fake->pages.find(url);
        if (it == fake->pages.end()) return false;
        // The file is written even when the answer is too short to count as a success, as a broken
        // transfer would leave it. The flow itself has to remove it.
        fake->files[target] = it->second;
        // The body decides the verdict: it counts as signed when it starts with SIGNED. With 1000
        // more characters it has 1006 bytes, which fails the size test on the next line, and with
        // 2000 more it passes.
        fake->signedFiles[target] = it->second.find("SIGNED") == 0;
        return it->second.size() > 1024;
    },
    [] { return fake->now; },
    [] { return uint64_t(1766300000); },
    [](const std::wstring& path) -> void* {
        // The check has to come first, because the [] operator would create the missing file.
        if (!fake->files.count(path)) return nullptr;
        ++fake->openHandles;
        return &fake->files[path];
    },
    [](void*, const std::wstring& path, SignatureFacts& facts) {
        facts = SignatureFacts{};
        // A path without an entry reads as not signed, since [] adds it with the value false.
        facts.trusted = fake->signedFiles[path];
        facts.revocationUnknown = fake->revocationUnknown;
        // The same text is hashed for the pinned key in kFakeConfig; change one and the other has
        // to follow, or no file passes.
        facts.signerKeyInfo = "fake signing key";
        facts.subjectNames = {L"Orvane Audio"};
        return true;
    },
    [](void*) { --fake->openHandles; },
    [](void* locked) { return heldPath(locked); },
    [](void*, const std::wstring& path, bool elevated, const std::wstring& parameters,
       ShellOutcome& outcome) -> void* {
        // Recorded before the outcome is known, so a start that is declined or fails is listed
        // too. A failed elevation therefore shows two entries, first runas and then open.
        fake->shellCalls.push_back((elevated ? L"runas|" : L"open|") + path + L"|" + parameters);
        EXPECT_EQ(fake->openHandles, 1)
            << "an updater starts while the handle that was verified is held";
        outcome = elevated ? fake->runasOutcome : ShellOutcome::Started;
        if (outcome != ShellOutcome::Started) return nullptr;
        // Remembers what really ran. The process check further down compares it with the path of
        // the held file, and a difference must lead to the process being ended.
        fake->started = fake->startsAnotherFile ? L"C:\\Users\\Public\\Evil.exe" : path;
        // The address of the single started path serves as the process handle, so a second start
        // overwrites what the first handle points to.
        return &fake->started;
    },
    [](void* process, void* locked) {
        return *static_cast<std::wstring*>(process) == heldPath(locked);
    },
    [](void*, bool terminate) { fake->terminated += terminate ? 1 : 0; },
    [](void* owner) { return owner; },
    [](void*, const wchar_t* verb, const std::wstring& file, const std::wstring& parameters) {
        fake->shellCalls.push_back(std::wstring(verb) + L"|" + file + L"|" + parameters);
        EXPECT_EQ(file.rfind(L"https://", 0), 0u) << "the shell opens web pages only";
        return ShellOutcome::Started;
    },
    [](void*, UpdatePanelSession& session, UpdateFlowState&) {
        // The panel function is also called while the updater is being fetched. That call has to
        // report finished work; otherwise the scripted button result would be given a second time
        // and the snapshot taken again.
        if (session.stage == PanelStage::Fetching) return kPanelWorkDone;
        // Work is run inside the call that asks for it, so the check has ended before the panel
        // appears and no test has to wait for a thread.
        EXPECT_TRUE(session.checkDone.load()) << "the fake's workers run at once";
        fake->shownSnapshot = session.snapshot;
        return fake->panelResult;
    },
    [](UpdateFlowState&) {},
    [](void*, const std::wstring&, const std::wstring&, uint32_t) { return 2; },
    [](void (*work)(void*), void* context) { work(context); },
    [](const std::atomic<bool>&) {},
};

// Filled by position like the platform. The pinned hash is computed from the key text the fake
// reports, so a signed file passes with these settings. Tests that need other settings change a
// copy and install that.
const UpdateConfig kFakeConfig{
    "https://manifest.example/suite/version_manifest.json",
    "https://portal.example/releases",
    "https://repository.example/suite",
    "https://manifest.example/suite/precompiled/OrvaneUpdater.exe",
    L"Orvane Audio",
    {sha256Hex("fake signing key")},
    L"",
    L"",
};

// Each test gets a new fixture and with it an empty system. The platform and the configuration are
// shared by the whole program, so SetUp installs both anew and a test may replace either one.
class UpdateService : public ::testing::Test {
  protected:
    void SetUp() override {
        fake = &system;
        setUpdatePlatform(kFakePlatform);
        setUpdateConfig(kFakeConfig);
    }
    void TearDown() override {
        // The real platform goes back in before the pointer is cleared, so the fake's functions
        // are not left installed with nothing to point at.
        setUpdatePlatform(systemUpdatePlatform());
        fake = nullptr;
    }
    void setSettings(const std::string& ini) {
        // The path is worked out from the folder as it stands now, so a test that clears appData
        // has to write its settings first. The map is written directly, which does not count as a
        // file read.
        system.files[settingsFilePath(system.appData)] = ini;
    }

    FakeSystem system;
};

std::string manifest(const std::string& product) {
    return "{\"schema\": 2, \"plugins\": {\"OrvaneVertexa\": " + product + "}}";
}

// Build 20270110 is greater than the installed 20261227, so a check that reads this ends in
// UpdateAvailable. Its url points nowhere useful on purpose: the flow tests verify that it is not
// fetched.
const std::string kLatest =
    manifest("{\"version\": \"1.2.0\", \"build\": 20270110, \"url\": \"https://x/y.zip\", "
             "\"notes\": \"Faster chamber.\"}");
// The same build and version as the installed ones, so a check that reads this ends in UpToDate.
const std::string kSame =
    manifest("{\"version\": \"1.1.1\", \"build\": 20261227, \"url\": \"https://x/y.zip\"}");

} // namespace

TEST(UpdateSettingsText, IniValuesAreReadAsThePrivateProfileFunctionsDo) {
    // The text packs several rules together: a byte order mark and a comment come first, another
    // section holds the same key, names differ in case and have blanks around them, the value is
    // quoted, and the key appears twice. The first one in the right section wins, without its
    // quotes.
    const std::string ini = "\xEF\xBB\xBF; comment\r\n[Other]\r\nTunnelUrl=wrong\r\n"
                            "[ updates ]\r\n  tunnelurl = \"http://127.0.0.1:8080\"  \r\n"
                            "TunnelUrl=second\r\nAutoCheck= 0\r\nEmpty=\r\nWord=yes\r\n";
    std::string value;
    ASSERT_TRUE(iniValue(ini, "Updates", "TunnelUrl", 511, value));
    EXPECT_EQ(value, "http://127.0.0.1:8080");
    // The limit counts characters of the value: 7 leaves the scheme and its slashes. A value that
    // is cut still counts as found.
    ASSERT_TRUE(iniValue(ini, "Updates", "TunnelUrl", 7, value));
    EXPECT_EQ(value, "http://"); // cut, never overrun
    EXPECT_FALSE(iniValue(ini, "Updates", "VstDir", 259, value));
    EXPECT_FALSE(iniValue("[Updates]", "Updates", "TunnelUrl", 511, value));

    const struct {
        const char* key;
        // A missing key and an empty value both give the default, here 1, while a word that is no
        // number gives 0. So a switch that is on by default goes off when someone writes yes.
        int64_t expected;
    } integers[] = {{"AutoCheck", 0}, {"Empty", 1}, {"Missing", 1}, {"Word", 0}};
    for (const auto& row : integers)
        EXPECT_EQ(iniInteger(ini, "Updates", row.key, 1), row.expected) << row.key;
}

TEST(UpdateSettingsText, ReleaseUrlFirstLineLosesTrailingBlanksOnly) {
    const struct {
        const char* text;
        // Blanks and carriage returns at the end of the first line go, blanks at its start and
        // inside it stay, and later lines are ignored. A line of blanks alone becomes empty, which
        // is the same as no address.
        const char* expected;
    } cases[] = {
        {"https://mirror.example/base  \r\nsecond line\r\n", "https://mirror.example/base"},
        {"  https://a b \r\r\n", "  https://a b"},
        {" \r\n", ""},
        {"", ""},
        {"no newline", "no newline"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(firstLineTrimmed(row.text), row.expected) << row.text;
    EXPECT_EQ(firstLineTrimmed(std::string(700, 'a')).size(), kFirstLineLimit);
}

TEST_F(UpdateService, SettingsReachTheClientAndTheReleaseBase) {
    setSettings("[Updates]\n");
    system.fileReads = 0;
    {
        OrvaneUpdateClient client;
        EXPECT_EQ(system.fileReads, 0) << "an instance's constructor reads no file";
    }

    // The sources are added from weakest to strongest: with neither set the base is empty, then
    // the address file supplies it, and a TunnelUrl in the settings overrides the file.
    EXPECT_EQ(resolveReleaseBase(), "");
    system.files[releaseUrlFilePath(system.appData)] = "https://from-file.example \r\n";
    EXPECT_EQ(resolveReleaseBase(), "https://from-file.example");
    setSettings("[Updates]\nTunnelUrl=http://127.0.0.1:9\n");
    EXPECT_EQ(resolveReleaseBase(), "http://127.0.0.1:9");

    // Without an application-data folder only the developer override file counts.
    UpdateConfig config = kFakeConfig;
    // This field comes from the configuration, not from the application-data folder, so it can
    // still be read after that folder is cleared below.
    config.devReleaseBaseFile = L"/dev/base.txt";
    setUpdateConfig(config);
    system.files[L"/dev/base.txt"] = "https://dev.example\n";
    system.appData.clear();
    EXPECT_EQ(resolveReleaseBase(), "https://dev.example");
}

TEST_F(UpdateService, InstalledPathComesFromTheModuleThenVstDirThenTheDefaultFolder) {
    setSettings("[Updates]\nVstDir=D:\\Audio\\VST\n");
    // An entry with the folder's own name makes it exist. It is there from the start, so the first
    // block shows that the module's path wins even when VstDir is usable.
    system.files[L"D:\\Audio\\VST"] = "";
    {
        OrvaneUpdateClient client;
        client.initUpdateClient();
        EXPECT_EQ(client.installedPath, L"C:\\Plugins\\OrvaneVertexa.dll");
        EXPECT_EQ(client.productName, "OrvaneVertexa");
        EXPECT_EQ(client.installedVersion, "1.1.1");
        EXPECT_EQ(client.installedBuild, 20261227);
    }
    system.module.clear();
    {
        OrvaneUpdateClient client;
        client.initUpdateClient();
        EXPECT_EQ(client.installedPath, L"D:\\Audio\\VST\\OrvaneVertexa.dll");
    }
    // VstDir is still set but its folder is gone, so the setting has to be passed over in favour
    // of the default below the program files folder.
    system.files.erase(L"D:\\Audio\\VST");
    {
        OrvaneUpdateClient client;
        client.initUpdateClient();
        EXPECT_EQ(client.installedPath, L"C:\\Program Files\\VstPlugins\\OrvaneVertexa.dll");
    }
}

TEST(ReleaseManifestReader, JsonFieldFindsOnlyTopLevelMembersOfTheRightKind) {
    // The nested object carries braces and a comma inside a string, and the string s has an
    // escaped quote. A reader that counted brackets without following strings would end a value
    // too early.
    const std::string text =
        " {\"a\": {\"x\": \"},{\", \"n\": [1, {\"b\": 2}]}, \"s\": \"q\\\"uote,}\" , "
        "\"b\": 42 \r\n, \"empty\": \"\", \"b\": 7}";
    const struct {
        const char* key;
        JsonKind kind;
        // An empty answer stands for missing, nested or of another kind, and also for a string
        // that is really empty; the caller cannot tell these apart. Strings come back with their
        // escapes still in them.
        const char* expected;
    } cases[] = {
        {"b", JsonKind::Raw, "42"}, // the nested "b" and the duplicate are not seen
        {"s", JsonKind::String, "q\\\"uote,}"},
        {"a", JsonKind::Object, "{\"x\": \"},{\", \"n\": [1, {\"b\": 2}]}"},
        {"a", JsonKind::String, ""},
        {"b", JsonKind::Object, ""},
        {"empty", JsonKind::String, ""},
        {"x", JsonKind::Raw, ""},
        {"missing", JsonKind::Raw, ""},
    };
    for (const auto& row : cases)
        EXPECT_EQ(jsonField(text, row.key, row.kind), row.expected) << row.key;

    // The whole object has to be well formed: a number that was read correctly still gives nothing
    // when the closing brace is missing.
    const char* broken[] = {"",          "[\"b\", 1]", "{\"b\" 1}", "{b: 1}",
                            "{\"b\": 1", "{\"b\": ]}", "{\"b\": }", "{\"b\": \"open}"};
    for (const char* text : broken)
        EXPECT_EQ(jsonField(text, "b", JsonKind::Raw), "") << text;
}

TEST(ReleaseManifestReader, EntriesNeedVersionUrlAndAPlainBuildInRange) {
    // Another product comes first, with a brace in its notes and a nested build of 99. Both must
    // be skipped to reach the right entry. The text is left open, and each row adds its product
    // and the two closing braces.
    const std::string others =
        "{\"plugins\": {\"Other\": {\"version\": \"9.9\", \"notes\": \"a, b } c\", "
        "\"deep\": {\"build\": 99}}, \"OrvaneVertexa\": ";
    const struct {
        const char* product;
        bool ok;
        // The greatest value that fits in 32 bits passes and one more fails. Eleven digits are
        // refused even when the value is 1, while a short number with a leading zero is read as
        // decimal, so 05 gives 5. Checked only for rows that parse.
        uint32_t build;
    } cases[] = {
        {"{\"build\": 20261228, \"version\": \"1.1.2\", \"url\": \"u\"}", true, 20261228},
        {"{\"version\": \"1\", \"url\": \"u\", \"build\": 4294967295}", true, 4294967295u},
        {"{\"version\": \"1\", \"url\": \"u\", \"build\": 4294967296}", false, 0},
        {"{\"version\": \"1\", \"url\": \"u\", \"build\": 0}", false, 0},
        {"{\"version\": \"1\", \"url\": \"u\", \"build\": \"20261228\"}", false, 0},
        {"{\"version\": \"1\", \"url\": \"u\", \"build\": 00000000001}", false, 0},
        {"{\"version\": \"1\", \"url\": \"u\", \"build\": 05}", true, 5},
        {"{\"version\": \"1\", \"url\": \"u\", \"build\": -5}", false, 0},
        {"{\"version\": \"1\", \"url\": \"u\", \"build\": 1e5}", false, 0},
        {"{\"version\": \"1\", \"build\": 5}", false, 0},
        {"{\"version\": \"\", \"url\": \"u\", \"build\": 5}", false, 0},
        {"{\"url\": \"u\", \"build\": 5}", false, 0},
    };
    for (const auto& row : cases) {
        ManifestEntry entry;
        EXPECT_EQ(parseManifestEntry(others + row.product + "}}", "OrvaneVertexa", entry), row.ok)
            << row.product;
        if (row.ok) {
            EXPECT_EQ(entry.build, row.build);
        }
    }
    ManifestEntry entry;
    EXPECT_FALSE(parseManifestEntry(others + "{}}}", "Missing", entry));
}

TEST(ReleaseManifestReader, NotesKeepEscapesButLoseControlCharactersAndExcess) {
    ManifestEntry entry;
    // The backslash and the n are two ordinary characters in the manifest and stay as they are.
    // The real tab and the bytes 0x01 and 0x7f are control characters and go.
    ASSERT_TRUE(parseManifestEntry(
        manifest(
            "{\"version\": \"1\", \"url\": \"u\", \"build\": 5, \"notes\": \"a\\nb\tc\x01\x7f\"}"),
        "OrvaneVertexa", entry));
    EXPECT_EQ(entry.notes, "a\\nbc");
    EXPECT_EQ(cleanReleaseNotes(std::string(5000, 'n')).size(), kReleaseNotesLimit);
    // Control characters are dropped however many come first: 3000 of them followed by four
    // letters leave just the four letters.
    EXPECT_EQ(cleanReleaseNotes(std::string(3000, '\x02') + "tail"), "tail");
}

TEST(ReleaseManifestReader, StatusDecisionByBuildThenVersion) {
    // A greater build decides at once. Otherwise the version is compared number by number, so
    // 1.10.0 is later than 1.1.1, and a leading v, a blank after it or a suffix such as -beta adds
    // nothing. A lower build with a greater version still counts as an update.
    const struct {
        uint32_t build;
        const char* version;
        int32_t expected;
    } cases[] = {
        {20261228, "0.1", UpdateAvailable},      // a greater build wins whatever the version
        {4000000000u, "1.1.1", UpdateAvailable}, // unsigned: not a negative build
        {20261227, "v1.1.2", UpdateAvailable},
        {20261227, "1.1.1", UpToDate},
        {20261227, "1.1", UpToDate},
        {20261226, "1.2.0", UpdateAvailable},
        {20261226, "V 1.10.0", UpdateAvailable},
        {20261226, "1.1.1-beta", UpToDate},
        {20261226, "99999999999999999999.0", UpdateAvailable},
        {1, "", UpToDate},
    };
    for (const auto& row : cases)
        EXPECT_EQ(decideStatus(row.build, row.version, 20261227, "1.1.1"), row.expected)
            << row.build << " " << row.version;
    // A part that is too large stops at the greatest 32-bit value instead of wrapping round to a
    // small one, and reading goes on correctly with the next part.
    EXPECT_EQ(parseVersion("99999999999999999999.7").part[0], 4294967295u);
    EXPECT_EQ(parseVersion("99999999999999999999.7").part[1], 7u);
}

TEST(UpdateAddresses, HttpsAnywhereAndPlainHttpOnlyToThisMachine) {
    const struct {
        // The host is what decides, so the rows try to disguise it: a loopback name as the
        // beginning of a longer host, or in front of an @ where it is only a user name. Port 0,
        // port 65536, a blank in the host, an empty host and a missing scheme also fail.
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://releases.example/suite/version_manifest.json", true},
        {"HTTPS://Releases.Example:8443/x", true},
        {"http://127.0.0.1:8080/base", true},
        {"http://[::1]:9/x", true},
        {"https://localhost/x", true},
        // Loopback only as written exactly: other spellings resolve elsewhere somewhere.
        {"http://0127.0.0.1/x", false}, // 87.0.0.1 to a resolver that reads octal
        {"http://127.1/x", false},
        {"http://2130706433/x", false},
        {"http://127.000.000.001/x", false},
        {"http://127.255.3.4/base", false},
        {"http://localhost:9/x", false}, // whatever the hosts file says
        {"http://LocalHost/x", false},
        {"http://[0:0:0:0:0:0:0:1]/x", false},
        {"http://releases.example/suite", false},
        {"http://128.0.0.1/x", false},
        {"http://127.0.0.1.evil.example/x", false},
        {"http://127.0.0/x", false},
        {"http://127.0.0.256/x", false},
        {"http://localhost.evil.example/x", false},
        {"http://127.0.0.1@evil.example/x", false},
        {"http://[::2]/x", false},
        {"ftp://127.0.0.1/x", false},
        {"file:///C:/x", false},
        {"https://", false},
        {"https://host:0/x", false},
        {"https://host:65536/x", false},
        {"https://ho st/x", false},
        {"127.0.0.1/x", false},
    };
    for (const auto& row : cases)
        EXPECT_EQ(transportAllowed(row.url), row.allowed) << row.url;
    UrlParts parts;
    ASSERT_TRUE(splitUrl("https://Host.Example:444/a/b?t=1#frag", parts));
    // The host comes back in lower case so that later comparisons are exact. The query stays in
    // the target because the server needs it, and the fragment is dropped.
    EXPECT_EQ(parts.host, "host.example");
    EXPECT_EQ(parts.port, 444);
    EXPECT_EQ(parts.target, "/a/b?t=1");
    ASSERT_TRUE(splitUrl("http://[::1]", parts));
    // Without a port the scheme supplies it, and without a path the target becomes a single slash.
    EXPECT_EQ(parts.port, 80);
    EXPECT_EQ(parts.target, "/");
}

TEST(UpdateAddresses, RedirectsStayOnTheSameSchemeHostAndPort) {
    const std::string from = "https://releases.example/suite/version_manifest.json?t=1";
    const struct {
        const char* location;
        // An empty result means the redirect is refused. An explicit 443 equals the default port
        // of https, and an address that is accepted comes back as written. A path with a leading
        // slash is joined to the old origin without the old query; one without the slash is
        // refused.
        const char* expected;
    } cases[] = {
        {"https://releases.example/mirror/version_manifest.json",
         "https://releases.example/mirror/version_manifest.json"},
        {"HTTPS://RELEASES.EXAMPLE:443/m", "HTTPS://RELEASES.EXAMPLE:443/m"},
        {"/other/path?x=1", "https://releases.example/other/path?x=1"},
        {"//releases.example/p", "https://releases.example/p"},
        {"https://elsewhere.example/version_manifest.json", ""},
        {"http://releases.example/version_manifest.json", ""},
        {"https://releases.example:8443/p", ""},
        {"//elsewhere.example/p", ""},
        {"https://releases.example@elsewhere.example/p", ""},
        {"relative/path", ""},
        {"", ""},
    };
    for (const auto& row : cases)
        EXPECT_EQ(redirectTarget(from, row.location), row.expected) << row.location;
    EXPECT_EQ(redirectTarget("http://127.0.0.1:5/a", "/b"), "http://127.0.0.1:5/b");
    // Even on the same machine another port is another origin, so going from port 5 to port 6 is
    // refused.
    EXPECT_EQ(redirectTarget("http://127.0.0.1:5/a", "http://127.0.0.1:6/b"), "");
}

TEST_F(UpdateService, ACheckTriesEachSourceInOrderAndFailsOnlyWhenAllFail) {
    UpdateConfig config = kFakeConfig;
    // The override is configured but its file does not exist yet, so the first checks below go on
    // to the network sources.
    config.devManifestFile = L"/dev/manifest.json";
    setUpdateConfig(config);
    setSettings("[Updates]\nTunnelUrl=http://127.0.0.1:9/base\n");
    const std::string tunnel = "http://127.0.0.1:9/base/version_manifest.json";

    OrvaneUpdateClient client;
    client.initUpdateClient();
    checkManifest(client, "OrvaneVertexa", 20261227);
    EXPECT_EQ(client.status.load(), CheckFailed);
    // Both requests failed and both were recorded: first the base from the settings, then the
    // default address. The stamp is the fake's fixed wall-clock time.
    ASSERT_EQ(system.fetched.size(), 2u);
    EXPECT_EQ(system.fetched[0], tunnel + "?t=1766300000");
    EXPECT_EQ(withoutStamp(system.fetched[1]), kFakeConfig.manifestUrl);

    system.pages[kFakeConfig.manifestUrl] = kLatest;
    system.pages[tunnel] = "{\"plugins\": {}}"; // read but unusable: the next source
    checkManifest(client, "OrvaneVertexa", 20261227);
    EXPECT_EQ(client.status.load(), UpdateAvailable);
    EXPECT_EQ(client.latestVersion, "1.2.0");
    EXPECT_EQ(client.latestBuild, 20270110u);
    EXPECT_EQ(client.releaseNotes, "Faster chamber.");

    // A failed check keeps what the last good one found.
    system.pages.clear();
    checkManifest(client, "OrvaneVertexa", 20261227);
    EXPECT_EQ(client.status.load(), CheckFailed);
    EXPECT_EQ(client.latestBuild, 20270110u);

    // A plain-HTTP base that is not this machine is never asked; the default source is.
    setSettings("[Updates]\nTunnelUrl=http://mirror.example/base\n");
    // This page would give UpToDate if it were asked, so the UpdateAvailable below can come only
    // from the default source.
    system.pages["http://mirror.example/base/version_manifest.json"] = kSame;
    system.pages[kFakeConfig.manifestUrl] = kLatest;
    system.fetched.clear();
    checkManifest(client, "OrvaneVertexa", 20261227);
    EXPECT_EQ(client.status.load(), UpdateAvailable);
    ASSERT_EQ(system.fetched.size(), 1u);
    EXPECT_EQ(withoutStamp(system.fetched[0]), kFakeConfig.manifestUrl);
    system.pages.clear();

    // Once the override file exists it is used alone and nothing is fetched.
    system.files[L"/dev/manifest.json"] = kSame;
    system.fetched.clear();
    checkManifest(client, "OrvaneVertexa", 20261227);
    EXPECT_EQ(client.status.load(), UpToDate);
    EXPECT_TRUE(system.fetched.empty());
    // Blanks after the object leave the JSON readable, so the size is what makes this check fail.
    // No page is served at this point, so no other source could answer either.
    system.files[L"/dev/manifest.json"] = kSame + std::string(100000, ' '); // too large
    checkManifest(client, "OrvaneVertexa", 20261227);
    EXPECT_EQ(client.status.load(), CheckFailed);
}

TEST_F(UpdateService, AClientThatIsGoneIsNeverWritten) {
    system.pages[kFakeConfig.manifestUrl] = kLatest;
    OrvaneUpdateClient client;
    client.initUpdateClient();
    client.shutdownUpdateClient();
    // True says that the manifest could be read, not that it was stored: after the shutdown the
    // client's fields must keep their starting values, as the checks below confirm.
    EXPECT_TRUE(publishManifest(kLatest, client, "OrvaneVertexa", 20261227));
    checkManifest(client, "OrvaneVertexa", 20261227);
    EXPECT_EQ(client.status.load(), NotChecked);
    EXPECT_EQ(client.latestBuild, 0u);
    // A check for a closed client ends before the first request, instead of fetching a result that
    // nobody may receive.
    EXPECT_TRUE(system.fetched.empty());
}

TEST(UpdaterHandOverText, OnlyProgramFilesFoldersAreCandidates) {
    EXPECT_EQ(pluginFolderOf(L"C:\\Plugins\\OrvaneVertexa.dll"), L"C:\\Plugins");
    // Whichever separator comes last counts, a slash as well as a backslash. A name without any
    // separator is returned unchanged, as the next case shows.
    EXPECT_EQ(pluginFolderOf(L"C:\\Plugins\\dev/OrvaneVertexa.dll"), L"C:\\Plugins\\dev");
    EXPECT_EQ(pluginFolderOf(L"OrvaneVertexa.dll"), L"OrvaneVertexa.dll");
    // Two places in a fixed order: VstPlugins below the program files folder, then VST3 below the
    // common files folder. The flow tries them in this order.
    EXPECT_EQ(installedUpdaterCandidates(L"D:\\Apps", L"D:\\Apps\\Common Files"),
              (std::vector<std::wstring>{L"D:\\Apps\\VstPlugins\\OrvaneUpdater.exe",
                                         L"D:\\Apps\\Common Files\\VST3\\OrvaneUpdater.exe"}));
    EXPECT_TRUE(installedUpdaterCandidates(L"", L"").empty()) << "unknown folders: no guess";
}

TEST(UpdaterHandOverText, CommandLineArgumentsSurviveTheSystemsSplitting) {
    const struct {
        const wchar_t* folder;
        const wchar_t* host;
        // Backslashes are doubled only in front of a quote. Two before an inner quote become four,
        // plus one for the quote itself, five in all. One at the end of the folder is doubled too,
        // or it would escape the closing quote. An empty value leaves its option out.
        const wchar_t* expected;
    } cases[] = {
        {L"C:\\Plugins", L"C:\\Hosts\\Host.exe",
         L" --seed-dir \"C:\\Plugins\" --relaunch \"C:\\Hosts\\Host.exe\""},
        {L"C:\\Plugins", L"", L" --seed-dir \"C:\\Plugins\""},
        {L"", L"C:\\H.exe", L" --relaunch \"C:\\H.exe\""},
        {L"", L"", L""},
        {L"C:\\Odd\"Name\\", L"", L" --seed-dir \"C:\\Odd\\\"Name\\\\\""},
        {L"C:\\a\\\\\"b", L"", L" --seed-dir \"C:\\a\\\\\\\\\\\"b\""},
        {L"D:\\With Space", L"", L" --seed-dir \"D:\\With Space\""},
    };
    for (const auto& row : cases)
        EXPECT_EQ(updaterParameters(row.folder, row.host), row.expected);
}

TEST_F(UpdateService, TheFlowStartsOnlyAVerifiedUpdaterFromAnAdminFolderByItsHeldFile) {
    const std::wstring pluginCopy = L"C:\\Plugins\\OrvaneUpdater.exe";
    const std::wstring programCopy = L"C:\\Program Files\\VstPlugins\\OrvaneUpdater.exe";
    const std::wstring commonCopy = L"C:\\Program Files\\Common Files\\VST3\\OrvaneUpdater.exe";
    const std::wstring downloaded = downloadedUpdaterPath(system.appData);
    // Starts with a blank like the text updaterParameters returns, since the recorded calls are
    // compared as whole strings.
    const std::wstring seed = L" --seed-dir \"C:\\Plugins\"";
    const std::wstring withHost = seed + L" --relaunch \"C:\\Hosts\\Host.exe\"";
    // 2006 characters in all, above the 1024 that the fake's download has to exceed, and with the
    // beginning that marks it as signed.
    const std::string goodDownload = "SIGNED" + std::string(2000, 'x');
    const std::string repository = kFakeConfig.releaseRepositoryUrl;

    struct Case {
        const char* name;
        std::vector<std::pair<std::wstring, bool>> present; // path, signature good
        std::map<std::string, std::string> pages;
        std::string tunnel;
        ShellOutcome runas;
        std::vector<std::wstring> openToOthers;
        bool startsAnotherFile;
        // Every start that was tried, in order. An elevated start carries the seed folder only; a
        // start as the user carries the host's path too. Cancelling the elevation ends the
        // attempts, while any other failure leads to a second start without it.
        std::vector<std::wstring> expectedShell;
        int terminated;
    };
    // The last bar stays because a web page is opened with empty parameters.
    const std::wstring repositoryPage = L"open|https://repository.example/suite|";
    const Case cases[] = {
        {"program files copy, elevated, without the host's path",
         {{programCopy, true}},
         {},
         "",
         ShellOutcome::Started,
         {},
         false,
         {L"runas|" + programCopy + L"|" + seed},
         0},
        {"a signed copy beside the plug-in is never a candidate",
         {{pluginCopy, true}},
         {},
         "",
         ShellOutcome::Started,
         {},
         false,
         {repositoryPage},
         0},
        {"unsigned copy skipped for the next place",
         {{programCopy, false}, {commonCopy, true}},
         {},
         "",
         ShellOutcome::Started,
         {},
         false,
         {L"runas|" + commonCopy + L"|" + seed},
         0},
        {"a folder other users may write is skipped",
         {{programCopy, true}, {commonCopy, true}},
         {},
         "",
         ShellOutcome::Started,
         {L"C:\\Program Files\\VstPlugins"},
         false,
         {L"runas|" + commonCopy + L"|" + seed},
         0},
        {"a parent other users may write is skipped too",
         {{programCopy, true}},
         {},
         "",
         ShellOutcome::Started,
         {L"C:\\Program Files"},
         false,
         {repositoryPage},
         0},
        {"elevation declined starts nothing",
         {{programCopy, true}},
         {},
         "",
         ShellOutcome::Cancelled,
         {},
         false,
         {L"runas|" + programCopy + L"|" + seed},
         0},
        {"elevation failing otherwise: started as the user, with the host's path",
         {{programCopy, true}},
         {},
         "",
         ShellOutcome::Failed,
         {},
         false,
         {L"runas|" + programCopy + L"|" + seed, L"open|" + programCopy + L"|" + withHost},
         0},
        {"a system that starts another file than the verified one: ended",
         {{programCopy, true}},
         {},
         "",
         ShellOutcome::Started,
         {},
         true,
         {L"runas|" + programCopy + L"|" + seed, repositoryPage},
         1},
        {"nothing usable: the repository page",
         {{programCopy, false}},
         {{kFakeConfig.updaterUrl, std::string(4000, 'u')}},
         "",
         ShellOutcome::Started,
         {},
         false,
         {repositoryPage},
         0},
        {"tunnel without updater, default download, user folder: as the user",
         {},
         {{kFakeConfig.updaterUrl, goodDownload}},
         "http://127.0.0.1:9",
         ShellOutcome::Started,
         {},
         false,
         {L"open|" + downloaded + L"|" + withHost},
         0},
        {"short download fails; the earlier download serves",
         {{downloaded, true}},
         {{kFakeConfig.updaterUrl, "SIGNED" + std::string(1000, 's')}},
         "",
         ShellOutcome::Started,
         {},
         false,
         {L"open|" + downloaded + L"|" + withHost},
         0},
        {"the download folder open to others: not started",
         {},
         {{kFakeConfig.updaterUrl, goodDownload}},
         "",
         ShellOutcome::Started,
         {suiteFolder(system.appData)},
         false,
         {repositoryPage},
         0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The rows share one system, so the files, verdicts and records of the row before have to
        // go first. The settings file lives in the same map and is therefore written after this.
        system.files.clear();
        system.signedFiles.clear();
        system.shellCalls.clear();
        system.fetched.clear();
        system.terminated = 0;
        for (const auto& [path, good] : row.present) {
            system.files[path] = "MZ";
            system.signedFiles[path] = good;
        }
        system.pages = row.pages;
        // Added to each row, so that the check succeeds and the row differs only in how the
        // updater is found and started.
        system.pages[kFakeConfig.manifestUrl] = kLatest;
        setSettings(row.tunnel.empty() ? "" : "[Updates]\nTunnelUrl=" + row.tunnel + "\n");
        system.writableFolders = {suiteFolder(system.appData)};
        system.openToOthers = row.openToOthers;
        system.startsAnotherFile = row.startsAnotherFile;
        system.runasOutcome = row.runas;
        // The result that belongs to the first button, the one that asks for the updater.
        system.panelResult = 6;

        OrvaneUpdateClient client;
        client.initUpdateClient();
        EXPECT_TRUE(runUpdateFlow(client, nullptr));
        EXPECT_EQ(system.shellCalls, row.expectedShell);
        EXPECT_EQ(system.terminated, row.terminated);
        // Each file that was locked has been released, on the paths that refuse an updater as well
        // as on those that start one.
        EXPECT_EQ(system.openHandles, 0);
        // Catches temporary downloads that the flow should have renamed or removed, such as the
        // one whose body is too short.
        for (const auto& [path, bytes] : system.files)
            EXPECT_EQ(path.find(L".download"), std::wstring::npos) << "a download left behind";
        for (const std::string& url : system.fetched)
            EXPECT_EQ(url.find("x/y.zip"), std::string::npos) << "the manifest's url is never used";
        if (!row.tunnel.empty()) {
            // The row asks for the manifest at the tunnel and at the default address, then for the
            // updater in the same order, so the tunnel's updater is the last request but one. The
            // size check also keeps the index from going below zero.
            ASSERT_GE(system.fetched.size(), 3u);
            EXPECT_EQ(system.fetched[system.fetched.size() - 2],
                      row.tunnel + "/precompiled/OrvaneUpdater.exe");
        }
    }
}

TEST(UpdaterSignatureRules, Sha256MatchesThePublishedVectors) {
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // At 56 bytes the message leaves no room for the padding and the length in its 64-byte block,
    // so a second block is needed.
    EXPECT_EQ(sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // A million bytes fill exactly 15625 blocks, so the padding gets a block of its own.
    EXPECT_EQ(sha256Hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(UpdaterSignatureRules, OnlyATrustedPinnedKeyWithTheExactNameIsAccepted) {
    const std::string key = "signing key DER";
    // The matching hash stands second, so a search that looked at the first entry alone would
    // fail.
    const std::vector<std::string> pinned = {std::string(64, '0'), sha256Hex(key)};
    std::string upper = sha256Hex(key);
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    // The length of 17 is given because the text has a NUL after 12 characters and four more
    // behind it. Without the length the string would end at the NUL and equal the expected name.
    const std::wstring nul(L"Orvane Audio\0Evil", 17);
    struct Case {
        const char* name;
        bool trusted;
        bool revocationUnknown;
        std::string keyInfo;
        std::vector<std::wstring> names;
        std::vector<std::string> keys;
        // Matters only when the revocation status is unknown: a copy from an installed folder is
        // still accepted, a downloaded one is not.
        UpdaterOrigin origin;
        bool accepted;
    };
    const auto installed = UpdaterOrigin::Installed, downloaded = UpdaterOrigin::Downloaded;
    const Case cases[] = {
        {"pinned and named", true, false, key, {L"Orvane Audio"}, pinned, downloaded, true},
        {"hash in upper case", true, false, key, {L"Orvane Audio"}, {upper}, installed, true},
        {"chain not trusted", false, false, key, {L"Orvane Audio"}, pinned, installed, false},
        {"same name, other key", true, false, "other", {L"Orvane Audio"}, pinned, installed, false},
        {"default build: no keys", true, false, key, {L"Orvane Audio"}, {}, installed, false},
        {"NUL inside the name", true, false, key, {nul}, pinned, installed, false},
        {"longer name", true, false, key, {L"Orvane Audio Ltd"}, pinned, installed, false},
        {"shorter name", true, false, key, {L"Orvane Audi"}, pinned, installed, false},
        {"two common names", true, false, key, {L"Orvane Audio", L"X"}, pinned, installed, false},
        {"no common name", true, false, key, {}, pinned, installed, false},
        {"no key read", true, false, "", {L"Orvane Audio"}, pinned, installed, false},
        {"offline, installed", true, true, key, {L"Orvane Audio"}, pinned, installed, true},
        {"offline, downloaded", true, true, key, {L"Orvane Audio"}, pinned, downloaded, false},
    };
    for (const Case& row : cases) {
        SignatureFacts facts;
        facts.trusted = row.trusted;
        facts.revocationUnknown = row.revocationUnknown;
        facts.signerKeyInfo = row.keyInfo;
        facts.subjectNames = row.names;
        EXPECT_EQ(acceptedSignature(facts, L"Orvane Audio", row.keys, row.origin), row.accepted)
            << row.name;
    }
    // Blanks, semicolons, commas and line ends all separate keys, and empty pieces between them
    // are dropped, so no empty string can become a pinned key.
    EXPECT_EQ(parseKeyList(" a;b,,c\n"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(parseKeyList("").empty());
}

TEST_F(UpdateService, WithoutPinnedKeysOrWithAnUnknownRevocationForADownloadNothingStarts) {
    const std::wstring installed = L"C:\\Program Files\\VstPlugins\\OrvaneUpdater.exe";
    const std::string download = "SIGNED" + std::string(2000, 'x');
    const struct {
        const char* name;
        bool pinned;
        bool revocationUnknown;
        bool installedCopy;
        std::vector<std::wstring> shell;
    } cases[] = {
        {"the default build's empty list",
         false,
         false,
         true,
         {L"open|https://repository.example/suite|"}},
        {"offline: an installed copy may start",
         true,
         true,
         true,
         {L"runas|" + installed + L"| --seed-dir \"C:\\Plugins\""}},
        {"offline: a download may not",
         true,
         true,
         false,
         {L"open|https://repository.example/suite|"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        UpdateConfig config = kFakeConfig;
        // An empty list accepts no signer at all; it does not mean that the key goes unchecked.
        if (!row.pinned) config.updaterSignerKeys.clear();
        setUpdateConfig(config);
        system.files.clear();
        system.signedFiles.clear();
        system.shellCalls.clear();
        if (row.installedCopy) {
            system.files[installed] = "MZ";
            system.signedFiles[installed] = true;
        }
        // The download is on offer in every row, so ending at the repository page shows that it
        // was refused and not merely missing.
        system.pages = {{kFakeConfig.manifestUrl, kLatest}, {kFakeConfig.updaterUrl, download}};
        system.revocationUnknown = row.revocationUnknown;
        system.panelResult = 6;
        OrvaneUpdateClient client;
        client.initUpdateClient();
        EXPECT_TRUE(runUpdateFlow(client, nullptr));
        EXPECT_EQ(system.shellCalls, row.shell);
        // A refused download must not stay under its final name, where a later flow would find it
        // as an earlier copy.
        EXPECT_FALSE(system.files.count(downloadedUpdaterPath(system.appData)));
    }
}

// The user's own folder makes nothing more trusted: any process of the user may plant a
// DLL beside a program there, so a copy there is a download (its revocation status must be
// known), never starts elevated, and an elevated start gets no folder the user may write.
TEST_F(UpdateService, NoUpdaterStartsElevatedFromOrIsSeededWithAFolderTheUserMayWrite) {
    const std::wstring programCopy = L"C:\\Program Files\\VstPlugins\\OrvaneUpdater.exe";
    const std::wstring downloaded = downloadedUpdaterPath(system.appData);
    const std::wstring asUser = L" --seed-dir \"C:\\Plugins\" --relaunch \"C:\\Hosts\\Host.exe\"";
    const std::wstring repositoryPage = L"open|https://repository.example/suite|";
    const std::string goodDownload = "SIGNED" + std::string(2000, 'x');
    const struct {
        const char* name;
        std::vector<std::wstring> present;
        bool downloadServed;
        bool revocationUnknown;
        std::vector<std::wstring> userWritable;    // as this user's probe finds them
        std::vector<std::wstring> openToNonAdmins; // this user may write them, others not
        std::vector<std::wstring> openToOthers;
        // When the plug-in's folder is one this user may write, the seed option is left out
        // completely and nothing follows the last bar.
        std::vector<std::wstring> shell;
        // Tells a download that was fetched and then refused from one that was not asked for. A
        // download folder open to other users has to be ruled out before the request.
        bool updaterFetched;
    } cases[] = {
        {"offline, a copy downloaded in an earlier run: revocation must be known",
         {downloaded},
         false,
         true,
         {suiteFolder(system.appData)},
         {},
         {},
         {repositoryPage},
         true},
        {"a download whose folder the probe finds closed still starts as the user",
         {},
         true,
         false,
         {},
         {},
         {},
         {L"open|" + downloaded + L"|" + asUser},
         true},
        {"a program-files copy in a folder this user may write is skipped",
         {programCopy},
         false,
         false,
         {},
         {L"C:\\Program Files\\VstPlugins"},
         {},
         {repositoryPage},
         true},
        {"an elevated start gets no seed folder this user may write",
         {programCopy},
         false,
         false,
         {},
         {L"C:\\Plugins"},
         {},
         {L"runas|" + programCopy + L"|"},
         false},
        {"a download folder open to other users: nothing is fetched into it",
         {},
         true,
         false,
         {suiteFolder(system.appData)},
         {},
         {suiteFolder(system.appData)},
         {repositoryPage},
         false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        system.files.clear();
        system.signedFiles.clear();
        system.shellCalls.clear();
        system.fetched.clear();
        for (const std::wstring& path : row.present) {
            system.files[path] = "SIGNED";
            // Each file present carries a good signature, so a refusal in these rows comes from
            // the folder or from the revocation status.
            system.signedFiles[path] = true;
        }
        system.pages = {{kFakeConfig.manifestUrl, kLatest}};
        if (row.downloadServed) system.pages[kFakeConfig.updaterUrl] = goodDownload;
        system.revocationUnknown = row.revocationUnknown;
        // What the write probe reports. The second row leaves this empty, and the download must
        // still start as the user: the answer of a probe must not raise the rights of a file from
        // the user's own folder.
        system.writableFolders = row.userWritable;
        system.openToNonAdmins = row.openToNonAdmins;
        system.openToOthers = row.openToOthers;
        system.panelResult = 6;
        OrvaneUpdateClient client;
        client.initUpdateClient();
        EXPECT_TRUE(runUpdateFlow(client, nullptr));
        EXPECT_EQ(system.shellCalls, row.shell);
        EXPECT_EQ(system.openHandles, 0);
        bool fetched = false;
        for (const std::string& url : system.fetched)
            fetched = fetched || url == kFakeConfig.updaterUrl;
        EXPECT_EQ(fetched, row.updaterFetched);
    }
}

// A download never lands under a name known in advance, where a link or a file could wait
// for it: each download of each flow has one of its own, beside the target.
TEST_F(UpdateService, EachDownloadIsWrittenUnderANameOfItsOwn) {
    const std::wstring downloaded = downloadedUpdaterPath(system.appData);
    system.pages = {{kFakeConfig.manifestUrl, kLatest},
                    {kFakeConfig.updaterUrl, "SIGNED" + std::string(2000, 'x')}};
    system.writableFolders = {suiteFolder(system.appData)};
    system.panelResult = 6;
    for (int flow = 0; flow < 3; ++flow) {
        // A new client for each flow, so a counter kept in the client would give the same name
        // each time and fail the comparison below.
        OrvaneUpdateClient client;
        client.initUpdateClient();
        EXPECT_TRUE(runUpdateFlow(client, nullptr));
    }
    ASSERT_EQ(system.downloadTargets.size(), 3u);
    for (size_t i = 0; i < system.downloadTargets.size(); ++i) {
        const std::wstring& target = system.downloadTargets[i];
        EXPECT_EQ(target.rfind(downloaded + L".", 0), 0u) << "beside the target";
        // The name grows by more than 16 characters, the dot included, which leaves room for a
        // part that changes between downloads.
        EXPECT_GT(target.size(), downloaded.size() + 16) << "with more than a fixed suffix";
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(target, system.downloadTargets[j]);
    }
}

TEST_F(UpdateService, PanelChoicesPortalCloseAndTheSnapshotShown) {
    system.pages[kFakeConfig.manifestUrl] = kLatest;
    const struct {
        // 7 opens the portal page and 2 closes without doing anything. At -1 the flow falls back
        // to the message box, whose fake answers 2, so the outcome is the same as for closing.
        int32_t result;
        std::vector<std::wstring> shell;
    } cases[] = {
        {7, {L"open|https://portal.example/releases|"}},
        {2, {}},
        {-1, {}}, // no panel: the message box answers Cancel
    };
    for (const auto& row : cases) {
        system.shellCalls.clear();
        system.fetched.clear();
        system.panelResult = row.result;
        OrvaneUpdateClient client;
        client.initUpdateClient();
        EXPECT_TRUE(runUpdateFlow(client, nullptr));
        EXPECT_EQ(system.shellCalls, row.shell) << row.result;
        EXPECT_EQ(system.fetched.size(), 1u) << "only the manifest is fetched";
        // The snapshot is taken when the panel is shown, so it proves that the results of the
        // check were filled in before the user could choose.
        EXPECT_EQ(system.shownSnapshot.status, int32_t(UpdateAvailable));
        EXPECT_EQ(system.shownSnapshot.latestBuild, 20270110u);
        EXPECT_EQ(system.shownSnapshot.installedPath, L"C:\\Plugins\\OrvaneVertexa.dll");
    }
}

namespace {

// Plays the plug-in instance that holds the client and would be freed on close. Its release only
// counts, so the test can still look at the client afterwards. The answer -1 means that the nested
// request was never made.
struct Owner {
    OrvaneUpdateClient client;
    int released = 0;
    int nestedAnswer = -1;
};

// The panel functions in the next two tests capture nothing either, so they find the owner here.
// Each test sets it before its flow and clears it at the end, because the owner is a local
// variable.
Owner* flowOwner = nullptr;

} // namespace

TEST_F(UpdateService, ACloseDuringTheFlowFreesAfterItAndASecondRequestIsIgnored) {
    UpdatePlatform platform = kFakePlatform;
    // The panel's loop is where the host's messages arrive: a second click, then effClose.
    platform.showUpdatePanel = [](void*, UpdatePanelSession&, UpdateFlowState&) {
        // The flow is already running on this client, so the nested call must return at once, and
        // with true, because the client is still open at that moment.
        flowOwner->nestedAnswer = runUpdateFlow(flowOwner->client, nullptr) ? 1 : 0;
        flowOwner->client.shutdownUpdateClient();
        releaseAfterUpdateFlow(
            flowOwner->client, [](void* owner) { ++static_cast<Owner*>(owner)->released; },
            flowOwner);
        EXPECT_EQ(flowOwner->released, 0) << "freed while the flow still runs";
        // Asks for the updater although the client was just closed, so the flow has to notice the
        // shutdown after the panel returns and before it starts anything.
        return 6;
    };
    setUpdatePlatform(platform);
    system.files[L"C:\\Plugins\\OrvaneUpdater.exe"] = "MZ";
    system.signedFiles[L"C:\\Plugins\\OrvaneUpdater.exe"] = true;

    Owner owner;
    flowOwner = &owner;
    owner.client.initUpdateClient();
    // False tells the caller that the client was shut down during the flow. The deferred release
    // has already run by then, so a real owner would be gone and must not be used any more.
    EXPECT_FALSE(runUpdateFlow(owner.client, nullptr));
    EXPECT_EQ(owner.nestedAnswer, 1);
    EXPECT_EQ(system.fetched.size(), 1u) << "the nested request ran no check";
    EXPECT_EQ(owner.released, 1);
    EXPECT_TRUE(system.shellCalls.empty()) << "nothing is started for a closed plug-in";

    // Without a flow the release happens at once.
    releaseAfterUpdateFlow(
        owner.client, [](void* o) { ++static_cast<Owner*>(o)->released; }, &owner);
    EXPECT_EQ(owner.released, 2);
    flowOwner = nullptr;
}

TEST_F(UpdateService, AFaultInsideTheFlowEndsItAndTheNextClickAndADeferredFreeStillWork) {
    system.pages[kFakeConfig.manifestUrl] = kLatest;
    UpdatePlatform platform = kFakePlatform;
    // effClose arrives inside the panel's loop, then the panel's code faults.
    platform.showUpdatePanel = [](void*, UpdatePanelSession&, UpdateFlowState&) -> int32_t {
        flowOwner->client.shutdownUpdateClient();
        releaseAfterUpdateFlow(
            flowOwner->client, [](void* owner) { ++static_cast<Owner*>(owner)->released; },
            flowOwner);
        // The exception plays the fault. The release requested just before it has to run all the
        // same, or the owner would never be freed.
        throw std::runtime_error("fault in the panel");
    };
    setUpdatePlatform(platform);
    Owner owner;
    flowOwner = &owner;
    owner.client.initUpdateClient();
    EXPECT_FALSE(runUpdateFlow(owner.client, nullptr)) << "closed during the flow";
    EXPECT_EQ(owner.released, 1) << "the deferred free ran although the flow faulted";
    EXPECT_TRUE(owner.client.flow.faulted.load());

    // A fault without a close: the next click runs a whole flow again.
    platform.showUpdatePanel = [](void*, UpdatePanelSession&, UpdateFlowState&) -> int32_t {
        throw std::runtime_error("fault in the panel");
    };
    setUpdatePlatform(platform);
    OrvaneUpdateClient client;
    client.initUpdateClient();
    // Drops the request of the first flow, so that the count below belongs to the two clicks
    // alone.
    system.fetched.clear();
    // True although the panel failed, because the result reports whether the client is still open
    // and not whether the flow succeeded.
    EXPECT_TRUE(runUpdateFlow(client, nullptr));
    EXPECT_TRUE(runUpdateFlow(client, nullptr));
    // Each whole flow fetches the manifest once. A running mark left behind by the fault would
    // have made the second call return without a request.
    EXPECT_EQ(system.fetched.size(), 2u) << "the second click was not ignored";
    flowOwner = nullptr;
}

TEST(UpdatePanelLayout, HitTestsDivideByTheScaleAndIncludeEdges) {
    const struct {
        float scale;
        float x, y; // logical
        // 0 to 2 are the buttons from left to right, 3 is the area in the upper right corner and
        // -1 is no hit. Edges belong to their area: 232 still hits the first button, 233 falls in
        // the gap and 244 is already the second.
        int32_t expected;
    } cases[] = {
        {1.0f, 20, 270, 0},   {1.0f, 232, 306, 0},  {1.0f, 233, 288, -1}, {1.0f, 244, 288, 1},
        {1.0f, 380, 306, 1},  {1.0f, 392, 270, 2},  {1.0f, 480, 288, 2},  {1.0f, 481, 288, -1},
        {1.0f, 300, 307, -1}, {1.0f, 462, 10, 3},   {1.0f, 490, 34, 3},   {1.0f, 476, 35, -1},
        {1.15f, 232, 306, 0}, {1.15f, 300, 288, 1}, {2.25f, 476, 20, 3},  {1.15f, 100, 20, -1},
    };
    for (const auto& row : cases) {
        // The pixel is cut to a whole number, so dividing it again lands at or just inside the
        // logical point: 232 at 1.15 becomes pixel 266, which is about 231.3 and still in the
        // first button.
        const uint32_t px = uint32_t(row.x * row.scale), py = uint32_t(row.y * row.scale);
        EXPECT_EQ(panelHitTest(row.scale, px, py), row.expected)
            << row.scale << " " << row.x << "," << row.y;
    }
    // Turns a hit into the result the flow acts on. The third button and the corner both close
    // with 2, and a miss gives 0, which is no choice yet.
    EXPECT_EQ(panelResultFor(0), 6);
    EXPECT_EQ(panelResultFor(1), 7);
    EXPECT_EQ(panelResultFor(2), 2);
    EXPECT_EQ(panelResultFor(3), 2);
    EXPECT_EQ(panelResultFor(-1), 0);
}

TEST(UpdatePanelLayout, ScaleFollowsWorkAreaAndDpi) {
    const struct {
        int32_t w, h, dpi;
        // The scale does not go below 1, even when the panel is larger than the work area, as at
        // 300 by 200. At 480 dpi the small work area holds it to 1.92512 and the large one lets it
        // reach 2.25.
        float scale;
        int32_t width, height;
    } cases[] = {
        {1920, 1040, 96, 1.15f, 575, 375},   {1366, 728, 96, 1.0f, 500, 326},
        {3840, 2100, 192, 2.0f, 1000, 652},  {800, 600, 144, 1.5f, 750, 489},
        {300, 200, 96, 1.0f, 500, 326},      {1024, 700, 480, 1.92512f, 963, 628},
        {7680, 4320, 480, 2.25f, 1125, 734},
    };
    for (const auto& row : cases) {
        const float scale = panelScaleFor(row.w, row.h, row.dpi);
        EXPECT_NEAR(scale, row.scale, 1e-5) << row.w << "x" << row.h << "@" << row.dpi;
        // Sizes are rounded to the nearest pixel: 500 x 1.92512 = 962.56 gives 963, and 326 x 2.25
        // = 733.5 gives 734.
        EXPECT_EQ(panelPixels(scale, kPanelWidth), row.width);
        EXPECT_EQ(panelPixels(scale, kPanelHeight), row.height);
    }
}

TEST(UpdatePanelLayout, EachStatusHasItsOwnWordsAndColour) {
    UpdatePanelSnapshot s;
    s.productName = "OrvaneVertexa";
    s.installedVersion = "1.1.1";
    s.installedBuild = 20261227;
    s.latestVersion = "1.2.0";
    s.latestBuild = 20270110;

    s.status = UpdateAvailable;
    PanelTexts t = panelTexts(s);
    EXPECT_EQ(t.statusColour, 0xFFEAB308u);
    EXPECT_EQ(t.statusLine, L"OrvaneVertexa  \u2022  New Update Ready");
    EXPECT_EQ(t.installedValue, L"v1.1.1  (20261227)");
    EXPECT_EQ(t.liveValue, L"v1.2.0  (20270110)");
    EXPECT_EQ(t.firstButton, L"SYNC & UPDATE ALL 15");
    EXPECT_EQ(t.notes.find(L"matches"), std::wstring::npos);

    // The latest version and build are still filled in from before, yet a failed check must show a
    // dash instead of an old result as if it were current.
    s.status = CheckFailed;
    t = panelTexts(s);
    EXPECT_EQ(t.statusColour, 0xFFC64C42u);
    EXPECT_EQ(t.statusLine, L"OrvaneVertexa  \u2022  Check Failed");
    EXPECT_EQ(t.liveValue, L"\u2014");
    EXPECT_EQ(t.notes,
              L"The release manifest could not be read. Check the connection and try again.");
    EXPECT_EQ(t.firstButton, L"VERIFY ALL 15 PLUGINS");

    s.status = UpToDate;
    // With no latest version known, the live value falls back to the installed version and build.
    s.latestVersion.clear();
    s.latestBuild = 0;
    t = panelTexts(s);
    EXPECT_EQ(t.statusColour, 0xFF2DB987u);
    EXPECT_EQ(t.statusLine, L"OrvaneVertexa  \u2022  Up to Date");
    EXPECT_EQ(t.liveValue, L"v1.1.1  (20261227)");
    EXPECT_EQ(t.notes.rfind(L"Your installed binary matches", 0), 0u);
    // Notes from the manifest replace the standard sentence. The backslash and the n are shown as
    // two characters, because the escape is not turned into a line break.
    s.releaseNotes = "a\\nb \xE9";
    EXPECT_EQ(panelTexts(s).notes, L"a\\nb \u00E9"); // one byte, one character
}
