// The session vault when several instances and processes save at once, and when a
// saving process dies at a random moment: a reader only ever finds nothing (before the
// first save) or one whole state text that loads.
#include "plugin/PluginInstance.h"
#include "plugin/SessionVault.h"
#include "tests/common/PluginFixture.h"
#include "tests/stress/ScopedAppData.h"
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kProduct = "OrvaneVertexa";
constexpr const char* kTempPrefix = "OrvaneVertexa_session.chnk.tmp.";
constexpr int32_t kPrograms[] = {0, 17, 42, 95};
constexpr auto kFireTime = std::chrono::seconds(2);
constexpr int32_t kKillRounds = 150;
constexpr long kMinimumCount = 100;                         // saves and reads a fire must reach
constexpr auto kSlowMachineCap = std::chrono::seconds(120); // a run that needs longer hangs
constexpr int kFirstSaveWaitMs = 60000;                     // a saver's first save, however slow

std::unique_ptr<PluginInstance> instanceWithProgram(int32_t program) {
    auto instance = headlessInstance();
    instance->selectProgram(program);
    return instance;
}

// Whole state texts of very different lengths (about 100 bytes to 12 KB): a torn write
// shows up as a text that is not on the list.
std::vector<std::string> stateTexts() {
    std::vector<std::string> texts;
    for (int32_t program : kPrograms)
        texts.push_back(instanceWithProgram(program)->stateText.writeStateChunk());
    for (size_t padding : {100, 650}) {
        std::string text = "OVTX1:" + std::to_string(padding % 96) + ":";
        for (int32_t i = 0; i < kNumParameters; ++i)
            text += (i ? ",0." : "0.") + std::string(padding, '0') + std::to_string(i + 1);
        texts.push_back(text);
    }
    return texts;
}

bool isOneOf(const std::string& text, const std::vector<std::string>& texts) {
    for (const std::string& t : texts)
        if (t == text) return true;
    return false;
}

// What a reader found, and the first bad text for the failure message.
struct ReadTally {
    std::atomic<long> reads{0}; // watched by the test while the reader runs
    long emptyAfterSave = 0;
    long torn = 0;
    long refused = 0;
    std::string firstTorn;
};

void readUntil(const std::atomic<bool>& stop, const std::atomic<bool>& anySaved,
               const std::vector<std::string>& texts, ReadTally& tally) {
    auto reader = headlessInstance();
    while (!stop.load()) {
        const bool savedBefore = anySaved.load();
        const std::string text = readSessionVault(kProduct);
        ++tally.reads;
        if (text.empty()) {
            tally.emptyAfterSave += savedBefore ? 1 : 0;
        } else if (!isOneOf(text, texts)) {
            if (tally.torn++ == 0) tally.firstTorn = text.substr(0, 200);
        } else if (!reader->stateText.readStateChunk(text.data(), text.size())) {
            ++tally.refused;
        }
    }
}

// Another host process saving in a loop until the deadline; never returns. With a pipe,
// it reports its first finished save there.
[[noreturn]] void saveInChildUntil(Clock::time_point deadline,
                                   const std::vector<std::string>& texts, int writeFd) {
    bool told = false;
    for (size_t i = 0; Clock::now() < deadline; ++i) {
        if (writeSessionVault(kProduct, texts[i % texts.size()]) && !told && writeFd >= 0) {
            told = ::write(writeFd, "s", 1) == 1;
        }
    }
    _exit(0);
}

// Waits for the child's report of its first finished save; false when none came in time.
bool firstSaveReported(int readFd) {
    pollfd watch = {readFd, POLLIN, 0};
    char byte = 0;
    return ::poll(&watch, 1, kFirstSaveWaitMs) == 1 && ::read(readFd, &byte, 1) == 1;
}

class VaultUnderFire : public testing::Test {
  protected:
    fs::path vaultFolder() const { return fs::path(appData.path()) / "OrvaneAudio" / "CrashVault"; }

    int leftoverTempFiles() const {
        int count = 0;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(vaultFolder(), ignored))
            count += entry.path().filename().string().rfind(kTempPrefix, 0) == 0 ? 1 : 0;
        return count;
    }

    ScopedAppData appData;
    const std::vector<std::string> texts = stateTexts();
};

} // namespace

TEST_F(VaultUnderFire, ConcurrentSavesNeverShowAPartialFile) {
    // Two other host processes first (forked before any thread runs), then four instances
    // and a writer of long texts in this one, and two readers.
    const auto deadline = Clock::now() + kFireTime;
    std::vector<pid_t> children;
    for (int32_t c = 0; c < 2; ++c) {
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) saveInChildUntil(deadline, texts, -1);
        children.push_back(child);
    }

    std::atomic<bool> stop{false}, anySaved{false};
    std::atomic<long> saves{0};
    std::vector<std::thread> threads;
    for (int32_t program : kPrograms)
        threads.emplace_back([&, program] {
            auto instance = instanceWithProgram(program);
            while (!stop.load()) {
                instance->vault.saveSessionVault();
                if (instance->vault.vaultAvailable) anySaved.store(true);
                ++saves;
            }
        });
    threads.emplace_back([&] {
        for (size_t i = 0; !stop.load(); ++i) {
            if (writeSessionVault(kProduct, texts[texts.size() - 1 - i % 2])) anySaved.store(true);
            ++saves;
        }
    });
    ReadTally tallies[2];
    for (ReadTally& tally : tallies)
        threads.emplace_back([&, t = &tally] { readUntil(stop, anySaved, texts, *t); });

    // The fire lasts its time and then until every side has done enough to prove something,
    // however slow the machine; the cap only stops a hung run.
    std::this_thread::sleep_until(deadline);
    const auto cap = Clock::now() + kSlowMachineCap;
    auto enough = [&] {
        return saves.load() > kMinimumCount && tallies[0].reads.load() > kMinimumCount &&
               tallies[1].reads.load() > kMinimumCount;
    };
    while (!enough() && Clock::now() < cap)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop.store(true);
    for (std::thread& t : threads)
        t.join();
    for (pid_t child : children) {
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    EXPECT_GT(saves.load(), kMinimumCount);
    for (const ReadTally& tally : tallies) {
        EXPECT_GT(tally.reads.load(), kMinimumCount);
        EXPECT_EQ(tally.torn, 0) << "first torn read: \"" << tally.firstTorn << "\"";
        EXPECT_EQ(tally.emptyAfterSave, 0) << "the file vanished or read empty after a save";
        EXPECT_EQ(tally.refused, 0);
    }
    EXPECT_TRUE(isOneOf(readSessionVault(kProduct), texts));
    EXPECT_EQ(leftoverTempFiles(), 0) << "no save was interrupted, so no temporary file may stay";
}

TEST_F(VaultUnderFire, SaverKilledAtRandomMomentsNeverLeavesAPartialFile) {
    std::mt19937 rng(20261227);
    auto reader = headlessInstance();
    int missing = 0, torn = 0, refused = 0, silentChildren = 0;
    std::string firstTorn;
    for (int32_t round = 0; round < kKillRounds; ++round) {
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            ::close(report[0]);
            saveInChildUntil(Clock::now() + std::chrono::seconds(600), texts, report[1]);
        }
        ::close(report[1]);
        // The saver is killed only once it has finished a save, at a random moment of the
        // saves that follow: on a slow machine the first save may take long, and a kill
        // before it would prove nothing.
        const bool saved = firstSaveReported(report[0]);
        silentChildren += saved ? 0 : 1;
        if (saved) std::this_thread::sleep_for(std::chrono::microseconds(rng() % 8000));
        ::kill(child, SIGKILL);
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        ::close(report[0]);

        const bool exists = fs::exists(vaultFolder() / "OrvaneVertexa_session.chnk");
        const std::string text = readSessionVault(kProduct);
        if (!exists) ++missing;
        if (!exists) continue;
        if (!isOneOf(text, texts)) {
            if (torn++ == 0) firstTorn = text.substr(0, 200);
        } else if (!reader->stateText.readStateChunk(text.data(), text.size())) {
            ++refused;
        }
    }
    ASSERT_EQ(silentChildren, 0) << "a saver never finished its first save";
    EXPECT_EQ(missing, 0) << "the vault file vanished after a save had completed";
    EXPECT_EQ(torn, 0) << "first partial file: \"" << firstTorn << "\"";
    EXPECT_EQ(refused, 0);

    // Allowed, but they pile up: one per save cut short.
    const int leftovers = leftoverTempFiles();
    RecordProperty("leftover_temp_files", leftovers);
    std::printf("note: %d temporary files left behind by %d killed savers\n", leftovers,
                kKillRounds);
}
