// The session vault: the per-user file that keeps the latest state text for recovery.
// Every test runs against its own application-data folder.
#include "plugin/PluginInstance.h"
#include "plugin/SessionVault.h"
#include "tests/common/PluginFixture.h"
#include "vst2/Vst2Plugin.h"
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The free functions take this name, while a Plugin brings its own. Both must lead to the same
// file, because tests write through one and read through the other.
constexpr const char* kProduct = "OrvaneVertexa";

// Binary mode keeps the comparison exact to the byte. A missing file also reads as an empty
// string, so absence has to be checked with fs::exists.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes the parent folders first, since some tests plant a file before a plug-in has created the
// vault folder. The temporary stream closes at the end of its statement, so the bytes can be read
// back on return.
void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The iteration order is unspecified, so compare the result directly only with a list of one name,
// or sort it first. A missing folder throws.
std::vector<std::string> folderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// Points APPDATA at a fresh folder before the test body runs and puts the environment back
// afterwards. The environment belongs to the whole process, so a change left behind would reach
// later tests.
class SessionVault : public testing::Test {
  protected:
    void SetUp() override {
        // SetUp changes APPDATA alone, but some tests also set or clear the other two, so all
        // three are saved here.
        for (const char* name : {"APPDATA", "XDG_DATA_HOME", "HOME"}) {
            const char* value = std::getenv(name);
            // The value is copied because a later setenv may invalidate getenv's pointer. An empty
            // optional means the variable was unset, which differs from set but empty.
            saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        }
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char folder[] = "/tmp/orvane-vault-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        root = folder;
        setenv("APPDATA", root.c_str(), 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved)
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        fs::remove_all(root);
    }
    // Where the vault lies while APPDATA points at the root. Tests that clear APPDATA have to
    // build their own path.
    fs::path vaultFolder() const { return root / "OrvaneAudio" / "CrashVault"; }
    fs::path vaultFile() const { return vaultFolder() / "OrvaneVertexa_session.chnk"; }

    fs::path root;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

} // namespace

TEST_F(SessionVault, FreshInstallCreatesTheFolderAndOffersNoRecovery) {
    Plugin plugin;
    EXPECT_TRUE(fs::is_directory(vaultFolder()));
    EXPECT_FALSE(fs::exists(vaultFile()));
    EXPECT_FALSE(plugin->vault.vaultAvailable);
}

TEST_F(SessionVault, SaveWritesExactlyTheStateText) {
    Plugin plugin;
    plugin->selectProgram(42);
    plugin->setParameterNormalized(kMix, 0.3f);
    plugin->vault.saveSessionVault();
    EXPECT_EQ(readFile(vaultFile()), plugin->stateText.writeStateChunk());
    EXPECT_TRUE(plugin->vault.vaultAvailable);
    // Comparing the whole listing catches a leftover under whatever name the save gave its
    // temporary file.
    EXPECT_EQ(folderEntries(vaultFolder()), std::vector<std::string>{"OrvaneVertexa_session.chnk"})
        << "no temporary file stays behind";
    EXPECT_EQ(readSessionVault(kProduct), plugin->stateText.writeStateChunk());
}

TEST_F(SessionVault, StartUpOffersRecoveryOnlyForFilesAboveSixteenBytes) {
    struct Case {
        std::optional<size_t> size;
        bool available;
    };
    // 16 and 17 bytes lie on either side of the threshold. The filler is no state text, so the
    // offer at start-up goes by size and not by content.
    const Case cases[] = {{std::nullopt, false}, {0, false}, {16, false}, {17, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size ? std::to_string(*c.size) : "missing");
        fs::remove_all(root / "OrvaneAudio");
        if (c.size) writeFile(vaultFile(), std::string(*c.size, 'z'));
        Plugin plugin;
        EXPECT_EQ(plugin->vault.vaultAvailable, c.available);
    }
}

TEST_F(SessionVault, RecoverRestoresTheSavedStateAndCanBeUndone) {
    std::string saved;
    {
        // This instance ends with the block, before the next one starts, so its state can reach
        // the other only through the file.
        Plugin earlier;
        earlier->selectProgram(20);
        earlier->setParameterNormalized(kDecay, 0.111f);
        earlier->setParameterNormalized(kBypass, 1.0f);
        earlier->vault.saveSessionVault();
        saved = earlier->stateText.writeStateChunk();
    }
    Plugin plugin;
    EXPECT_TRUE(plugin->vault.vaultAvailable);
    // Gives the recovery something to overwrite, and the undo a value to bring back that differs
    // from the defaults and from the vault.
    plugin->setParameterNormalized(kMix, 0.05f);
    const ParameterSet beforeRecover = plugin->currentParameters();

    plugin->vault.recoverSessionVault();
    EXPECT_EQ(plugin->programs.currentProgram, 20);
    EXPECT_EQ(plugin->stateText.writeStateChunk(), saved);
    EXPECT_TRUE(plugin->currentParameters().Bypass);

    // A single undo must take back the whole recovery: program 20's values, the decay edit and the
    // bypass together.
    plugin->history.undo();
    EXPECT_EQ(plugin->currentParameters(), beforeRecover);
}

TEST_F(SessionVault, RecoverOfAnUnusableFileChangesNoValues) {
    struct Case {
        const char* label;
        std::optional<std::string> content;
        size_t undoEntries;
    };
    const Case cases[] = {
        {"no file", std::nullopt, 0},
        {"empty file", std::string(), 0},
        {"no state prefix", std::string("this is not a state text at all"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(root / "OrvaneAudio");
        if (c.content) writeFile(vaultFile(), *c.content);
        Plugin plugin;
        // The third text has 31 characters, so it passes the size test and recovery is offered.
        // Its missing prefix shows only when recoverSessionVault tries to load it.
        EXPECT_EQ(plugin->vault.vaultAvailable, c.content && c.content->size() > 16);
        plugin->selectProgram(8);
        plugin->setParameterNormalized(kTone, 0.8f);
        const ParameterSet before = plugin->currentParameters();

        EXPECT_FALSE(plugin->vault.recoverSessionVault()) << "nothing was loaded";
        EXPECT_EQ(plugin->currentParameters(), before);
        EXPECT_EQ(plugin->programs.currentProgram, 8);
        // The program change and the parameter set above leave no undo entry either, so a count of
        // 0 shows that the failed recovery added none.
        EXPECT_EQ(plugin->history.undoStack.size(), c.undoEntries);
    }
}

TEST_F(SessionVault, AutosaveWritesThirtyTicksAfterTheLastEdit) {
    Plugin plugin;
    plugin->setParameterNormalized(kDrive, 0.9f); // host automation arms nothing
    EXPECT_EQ(plugin->vault.autosaveCountdown, 0);
    plugin->editParameter(kDrive, 0.7f);
    EXPECT_EQ(plugin->vault.autosaveCountdown, 30);
    // These 28 ticks leave 2 of the 30. Without the restart below, the second tick of the next
    // loop would already save; with it, 29 ticks leave 1 and the tick after them writes.
    for (int tick = 1; tick < 29; ++tick)
        plugin->vault.tickAutosave();
    plugin->editParameter(kDrive, 0.6f); // a further edit restarts the wait
    for (int tick = 1; tick <= 29; ++tick)
        plugin->vault.tickAutosave();
    EXPECT_FALSE(fs::exists(vaultFile()));
    EXPECT_FALSE(plugin->vault.vaultAvailable);

    plugin->vault.tickAutosave();
    EXPECT_EQ(readFile(vaultFile()), plugin->stateText.writeStateChunk());
    EXPECT_TRUE(plugin->vault.vaultAvailable);

    // With the file gone, another write would show as a new file. The 40 ticks are longer than a
    // full wait of 30.
    fs::remove(vaultFile());
    for (int tick = 0; tick < 40; ++tick)
        plugin->vault.tickAutosave();
    EXPECT_FALSE(fs::exists(vaultFile())) << "one save per series of edits";
}

TEST_F(SessionVault, WithoutAppDataTheUserDataFolderIsUsed) {
    struct Case {
        const char* label;
        const char* xdg;  // relative to the test folder, or null for unset
        const char* home; // likewise
        const char* base; // where the vault folders go
        bool baseExists;
    };
    // The first and third cases set both variables and expect the XDG folder to win. The four
    // bases differ, so a file left by one case cannot satisfy the next, although the root is not
    // cleared between them.
    const Case cases[] = {
        {"XDG data folder", "xdg", "home", "xdg", true},
        {"home data folder", nullptr, "home", "home/.local/share", true},
        {"XDG data folder not yet made", "new-xdg/data", "home", "new-xdg/data", false},
        {"home data folder not yet made", nullptr, "new-home", "new-home/.local/share", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        unsetenv("APPDATA");
        if (c.xdg)
            setenv("XDG_DATA_HOME", (root / c.xdg).c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        fs::create_directories(root / c.home);
        setenv("HOME", (root / c.home).c_str(), 1);
        // In the last two cases the base is left out, so the plug-in has to make the whole chain
        // itself, such as .local/share below the home folder.
        if (c.baseExists) fs::create_directories(root / c.base);

        Plugin plugin;
        plugin->vault.saveSessionVault();
        const fs::path file =
            root / c.base / "OrvaneAudio" / "CrashVault" / "OrvaneVertexa_session.chnk";
        EXPECT_EQ(readFile(file), plugin->stateText.writeStateChunk());
        EXPECT_TRUE(plugin->vault.vaultAvailable);
    }
}

TEST_F(SessionVault, NoUserFolderMeansNoVault) {
    unsetenv("APPDATA");
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    Plugin plugin;
    // With no base folder the path is empty, a write reports false and a read gives an empty
    // string. The instance must still start, and a save must not claim that a vault exists.
    EXPECT_TRUE(sessionVaultPath(kProduct).empty());
    EXPECT_FALSE(writeSessionVault(kProduct, plugin->stateText.writeStateChunk()));
    plugin->vault.saveSessionVault();
    EXPECT_FALSE(plugin->vault.vaultAvailable);
    EXPECT_EQ(readSessionVault(kProduct), "");
}

TEST_F(SessionVault, InterruptedSaveLeavesThePreviousFileIntact) {
    Plugin plugin;
    const std::string previous = plugin->stateText.writeStateChunk();
    ASSERT_TRUE(writeSessionVault(kProduct, previous));

    const std::string longText = "OVTX1:3:" + std::string(200000, '5');
    // The size limit holds for a whole process, so the failing save runs in a child and the parent
    // can still write files afterwards.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // Files may grow to a few bytes only: the write fails part-way through.
        const rlimit limit = {8, 8};
        setrlimit(RLIMIT_FSIZE, &limit);
        // Passing the limit raises SIGXFSZ, which ends the process by default. When it is ignored
        // the write returns an error instead, and the save's own failure path runs.
        std::signal(SIGXFSZ, SIG_IGN);
        const bool saved = writeSessionVault(kProduct, longText);
        // _exit skips destructors, exit handlers and stream flushing, so the child does not run
        // TearDown on the shared folder or print the test output twice. Code 0 means that the save
        // reported failure, as expected.
        _exit(saved ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit code has a meaning only if the child ended by itself and was not killed by a
    // signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed save must report failure";
    EXPECT_EQ(readFile(vaultFile()), previous);
    EXPECT_EQ(folderEntries(vaultFolder()), std::vector<std::string>{"OrvaneVertexa_session.chnk"})
        << "no temporary file stays behind";
}

TEST_F(SessionVault, StartUpClearsTemporariesThatACrashLeftBehind) {
    // Name and age must both match for a file to be cleared: this one is old and carries the
    // vault's name, the second is too new, and the third is old but named differently.
    const fs::path stale = vaultFolder() / "OrvaneVertexa_session.chnk.tmp.4242.0";
    const fs::path recent = vaultFolder() / "OrvaneVertexa_session.chnk.tmp.4243.0";
    const fs::path unrelated = vaultFolder() / "notes.tmp.1";
    for (const fs::path& p : {stale, recent, unrelated})
        writeFile(p, "OVTX1:3:");
    // The age is counted back from the file's own time stamp, which avoids converting between the
    // system clock and the file system's clock.
    const auto twoMinutesAgo = fs::last_write_time(stale) - std::chrono::minutes(2);
    fs::last_write_time(stale, twoMinutesAgo);
    fs::last_write_time(unrelated, twoMinutesAgo);
    Plugin plugin;
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(recent)) << "a save in progress elsewhere is left alone";
    EXPECT_TRUE(fs::exists(unrelated));
}

TEST_F(SessionVault, RecoverLoadsTheVaultAsItWasAtStartUpAfterTheInstanceSavedItsOwn) {
    std::string beforeCrash;
    {
        Plugin crashed;
        crashed->selectProgram(33);
        crashed->setParameterNormalized(kChamber, 0.123f);
        crashed->vault.saveSessionVault();
        beforeCrash = crashed->stateText.writeStateChunk();
    }
    Plugin plugin;
    plugin->editParameter(kDrive, 0.75f);
    plugin->vault.saveSessionVault(); // the first knob release after the crash
    // Shows that the file now holds the new instance's state. The recovery below therefore cannot
    // read it from disk and must use the text kept since start-up.
    EXPECT_EQ(readFile(vaultFile()), plugin->stateText.writeStateChunk());
    plugin->vault.recoverSessionVault();
    EXPECT_EQ(plugin->stateText.writeStateChunk(), beforeCrash);
}

TEST_F(SessionVault, AnUnchangedStateIsNotWrittenAgain) {
    Plugin plugin;
    plugin->editParameter(kDrive, 0.75f);
    plugin->vault.saveSessionVault();
    ASSERT_TRUE(fs::exists(vaultFile()));
    // Removing the file makes a skipped write visible. The save compares with the text it last
    // wrote and not with the disk, so a file deleted from outside returns only after the state
    // changes.
    fs::remove(vaultFile());
    plugin->vault.saveSessionVault();
    EXPECT_FALSE(fs::exists(vaultFile())) << "the same text as the last write";
    plugin->editParameter(kDrive, 0.5f);
    plugin->vault.saveSessionVault();
    EXPECT_EQ(readFile(vaultFile()), plugin->stateText.writeStateChunk());
}

TEST_F(SessionVault, StartUpReadsAtMostSixteenKilobytes) {
    for (size_t size : {kVaultReadLimit, kVaultReadLimit + 1}) {
        fs::remove_all(root / "OrvaneAudio");
        Plugin saver;
        saver->selectProgram(12);
        std::string text = saver->stateText.writeStateChunk();
        // Spaces pad a real state text to the exact size, so the two rounds differ in length
        // alone.
        text.resize(size, ' ');
        writeFile(vaultFile(), text);
        Plugin plugin;
        EXPECT_EQ(plugin->vault.vaultAvailable, size <= kVaultReadLimit) << size;
        // A file one byte over the limit is dropped whole, not cut to the limit: the kept text is
        // empty and no recovery is offered.
        EXPECT_EQ(plugin->vault.vaultTextAtStart.size(), size <= kVaultReadLimit ? size : 0u);
    }
}

TEST_F(SessionVault, APendingAutosaveIsWrittenWhenFlushed) {
    Plugin plugin;
    plugin->vault.flushAutosave();
    EXPECT_FALSE(fs::exists(vaultFile())) << "nothing pending, nothing written";
    plugin->editParameter(kMix, 0.2f);
    plugin->vault.flushAutosave();
    EXPECT_EQ(readFile(vaultFile()), plugin->stateText.writeStateChunk());
    EXPECT_EQ(plugin->vault.autosaveCountdown, 0);
}

// A pipe at the vault's path would hold a plain open until some writer came: the host
// loading the plug-in would hang there. A link is not read either. The test writes to the
// pipe itself when the load is stuck, so that a failure cannot hang the test.
TEST_F(SessionVault, APipeOrALinkAtTheVaultsPathIsNeitherWaitedForNorRead) {
    const fs::path elsewhere = root / "elsewhere.chnk";
    writeFile(elsewhere, "OVTX1:17:");
    for (const char* kind : {"pipe", "link"}) {
        SCOPED_TRACE(kind);
        fs::create_directories(vaultFolder());
        // Clears the first round's pipe, since create_symlink fails on a name that is taken.
        fs::remove(vaultFile());
        if (std::string(kind) == "pipe")
            ASSERT_EQ(mkfifo(vaultFile().c_str(), 0600), 0);
        else
            fs::create_symlink(elsewhere, vaultFile());
        // The load needs a thread of its own so that the wait below can time out. The future's
        // destructor also waits for that thread, so a stuck load has to be released before the
        // test can end.
        auto opened = std::async(std::launch::async, [] {
            Plugin plugin;
            return plugin->vault.vaultAvailable;
        });
        const bool stuck = opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready;
        if (stuck) { // let the open go on, so that the test ends
            // A reader waiting in open is released once a writer opens the pipe. Without a reader,
            // O_NONBLOCK makes this open fail at once instead of blocking the test as well.
            const int writer = ::open(vaultFile().c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
        }
        EXPECT_FALSE(stuck) << "the instance waited at the vault's path";
        EXPECT_FALSE(opened.get()) << "nothing to recover from it";
    }
}

// A link planted where the next temporary file would go (the names a process id and a
// count would give) is never written through, and never becomes the vault.
TEST_F(SessionVault, ASaveNeverWritesThroughALinkPlantedAtATemporaryName) {
    const fs::path victim = root / "victim.txt";
    writeFile(victim, "keep me");
    // The call creates the vault folder, which must exist before links can be placed in it.
    ASSERT_FALSE(crashVaultFolder().empty()); // the plug-in makes its folders
    // The save runs in this same process, so its id is the one that such a name would contain.
    const std::string prefix = vaultFile().string() + ".tmp." + std::to_string(::getpid()) + ".";
    for (int count = 0; count < 5000; ++count)
        fs::create_symlink(victim, prefix + std::to_string(count));
    // The save must succeed although 5000 of the foreseeable names are taken, not merely refuse to
    // follow the links.
    ASSERT_TRUE(writeSessionVault(kProduct, "OVTX1:17:"));
    EXPECT_EQ(readFile(victim), "keep me");
    // symlink_status looks at the entry itself. A plain status would follow a link and report the
    // regular file behind it.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(vaultFile())));
    EXPECT_EQ(readFile(vaultFile()), "OVTX1:17:");
    struct stat info;
    ASSERT_EQ(::stat(vaultFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the user's alone";
    ASSERT_EQ(::stat(vaultFolder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}
