// User presets: the name rule, the folder's files as the browser lists them, saving,
// replacing and removing, files that must never load, and saves cut short by a kill.
// Every test works in a folder of its own.
#include "editor/UserPresetRows.h"
#include "plugin/PluginInstance.h"
#include "plugin/UserPresets.h"
#include "tests/common/PluginFixture.h"
#include "vst2/Vst2Plugin.h"
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The first line of tests/native/fixtures/state_texts.tsv (program 0 as a host saved it):
// Prism, 5 sides, C3, Chamber 68 %, Mix 82 %.
constexpr const char* kSavedText =
    "OVTX1:0:0.666667,0.222222,0.22,0.05,0.0233333,0.24,0.68,0.4,0.72,0.24,0.61,0.62,0.59,0.82,"
    "0.5,1,1,0";

// Binary mode keeps line ends and odd bytes as they are, so comparisons are byte for byte. A file
// that cannot be opened reads as an empty string.
std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces what the file held. The temporary stream closes before the function returns, so the
// next read sees all the bytes.
void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A state text that loads, `size` bytes long: spaces after the last value are read past.
std::string paddedText(size_t size) {
    // The text itself takes 11 characters, so a size of 40 adds 29 spaces. A size below 11 would
    // cut into the text.
    std::string text = "OVTX1:3:0.5";
    text.resize(size, ' ');
    return text;
}

// Keeps the list's own order, so comparing the result checks sorting as well as content.
std::vector<std::string> namesOf(const UserPresetList& list) {
    std::vector<std::string> names;
    for (const UserPresetEntry& entry : list.entries)
        names.push_back(entry.name);
    return names;
}

class UserPresets : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/orvane-presets-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        folder = root.wstring();
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path file(const std::string& name) const { return root / (name + ".ovtx"); }
    // For tests that need only the outcome; those that check the message call saveUserPreset
    // directly.
    PresetSaveOutcome save(const std::string& name, const std::string& text, bool replace) {
        return saveUserPreset(folder, name, text, replace).outcome;
    }

    fs::path root;
    std::wstring folder;
};

} // namespace

TEST(PresetNames, OnlyNamesThatAreSafeFileNamesEverywherePass) {
    const struct {
        const char* name;
        PresetNameVerdict verdict;
    } cases[] = {
        {"A", PresetNameVerdict::Good},
        {"Warm Pad", PresetNameVerdict::Good},
        {"Pad-2_(alt).v3", PresetNameVerdict::Good},
        {"R&B + Hat #1", PresetNameVerdict::Good},
        {"12345678901234567890123", PresetNameVerdict::Good}, // 23 characters
        {"CONSOLE", PresetNameVerdict::Good},
        {"COM10", PresetNameVerdict::Good},
        {"LPT", PresetNameVerdict::Good},
        {"Con-Pad.x", PresetNameVerdict::Good},
        {"", PresetNameVerdict::Empty},
        {"123456789012345678901234", PresetNameVerdict::TooLong}, // 24 characters
        {"a/b", PresetNameVerdict::PathSeparator},
        {"..\\..\\evil", PresetNameVerdict::PathSeparator},
        {"C:pad", PresetNameVerdict::PathSeparator},
        {"/", PresetNameVerdict::PathSeparator},
        {"Pad!", PresetNameVerdict::BadCharacter},
        {"P\xC3\xA4"
         "d",
         PresetNameVerdict::BadCharacter}, // UTF-8 letter outside ASCII
        {"tab\there", PresetNameVerdict::BadCharacter},
        {"Pad*", PresetNameVerdict::BadCharacter},
        {"a?b", PresetNameVerdict::BadCharacter},
        {".", PresetNameVerdict::OnlyDots},
        {"..", PresetNameVerdict::OnlyDots},
        {".......", PresetNameVerdict::OnlyDots},
        {" Pad", PresetNameVerdict::EdgeSpaceOrDot},
        {"Pad ", PresetNameVerdict::EdgeSpaceOrDot},
        {"Pad.", PresetNameVerdict::EdgeSpaceOrDot},
        {".Pad", PresetNameVerdict::EdgeSpaceOrDot},
        {" ", PresetNameVerdict::EdgeSpaceOrDot},
        {"CON", PresetNameVerdict::DeviceName},
        {"con", PresetNameVerdict::DeviceName},
        {"Nul", PresetNameVerdict::DeviceName},
        {"PRN", PresetNameVerdict::DeviceName},
        {"aux", PresetNameVerdict::DeviceName},
        {"COM1", PresetNameVerdict::DeviceName},
        {"com9", PresetNameVerdict::DeviceName},
        {"LPT1", PresetNameVerdict::DeviceName},
        {"lpt9", PresetNameVerdict::DeviceName},
        {"CON.txt", PresetNameVerdict::DeviceName},
        {"nul.tar.gz", PresetNameVerdict::DeviceName},
        {"COM1 .x", PresetNameVerdict::DeviceName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("name \"") + c.name + "\"");
        EXPECT_EQ(checkPresetName(c.name), c.verdict);
        // Every refusal explains itself in the editor; a good name shows nothing.
        EXPECT_EQ(std::string(presetNameMessage(c.verdict)).empty(),
                  c.verdict == PresetNameVerdict::Good);
    }
    // A NUL inside a name (the editor's field or a file name read back) is a bad character,
    // never the end of a shorter name.
    EXPECT_EQ(checkPresetName(std::string_view("Pad\0x", 5)), PresetNameVerdict::BadCharacter);
    EXPECT_EQ(checkPresetName(std::string_view("\0", 1)), PresetNameVerdict::BadCharacter);
}

TEST(PresetNames, CompareAndSortIgnoringLetterCase) {
    EXPECT_TRUE(samePresetName("Warm Pad", "WARM pad"));
    EXPECT_FALSE(samePresetName("Warm Pad", "Warm Pad2"));
    std::vector<std::string> names = {"beta", "Gamma", "alpha 2", "Alpha", "alpha", "10", "2"};
    // Digits compare as characters, so "10" comes before "2". "Alpha" and "alpha" differ only in
    // case, and std::sort promises nothing about the order of equal elements, so the comparison
    // has to settle that tie itself.
    std::sort(names.begin(), names.end(), presetNameBefore);
    EXPECT_EQ(names,
              (std::vector<std::string>{"10", "2", "Alpha", "alpha", "alpha 2", "beta", "Gamma"}));
}

TEST(PresetStateText, DecodesAsLoadingItIntoAnInstanceDoes) {
    // The saved-project fixtures and texts at the reader's edges: the program's values
    // under the ones given, limits, gaps, texts that are not numbers, a zero byte.
    std::vector<std::string> texts;
    std::ifstream fixtures(ORVANE_FIXTURES_DIR "/state_texts.tsv");
    // The state text is the first tab-separated column; empty lines and lines starting with # are
    // skipped. If the file cannot be opened the loop does not run, which the count after it
    // catches.
    for (std::string line; std::getline(fixtures, line);)
        if (!line.empty() && line[0] != '#') texts.push_back(line.substr(0, line.find('\t')));
    ASSERT_GE(texts.size(), 6u) << "fixture not read";
    for (const char* edge : {"OVTX1:17:", "OVTX1:200:0.5", "OVTX1:-5:nan,inf,-inf,2,-1,1e400",
                             "OVTX1:3:,,0.25,,", "OVTX1::0.3", "OVTX1:x7:0.9", "OVTX1:0:0.5\r\n",
                             "OVTX1:9:"
                             "0.1,0.2,0.3,0.4,0.5,0.6,0.7,0.8,0.9,1,0,0.1,0.2,0.3,0.4,0.5,"
                             "0.6,0.7,0.8,0.9", // more values than parameters
                             "OVTX2:0:", "OVTX1:", "OVTX1:0", "ovtx1:0:", "", "OVTX"})
        texts.push_back(edge);
    // The explicit length carries the text past its zero byte: 12 characters before it, the zero,
    // and 4 after it make 17. Without the length the string would end after the comma.
    texts.push_back(std::string("OVTX1:4:0.5,\0 0.9", 17));

    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        Plugin plugin;
        plugin->selectProgram(50); // a text it refuses leaves this
        ParameterSet decoded;
        // No program has this number, so a decoder that accepts a text without setting the program
        // is noticed.
        int32_t program = -1;
        const bool readsAsText = decodeStateText(text, decoded, program);
        // The test does not state which texts are acceptable, only that both readers agree. A
        // change to one reader's rules has to be made in the other too.
        ASSERT_EQ(readsAsText, plugin->stateText.readStateChunk(text.data(), text.size()));
        // A refused text has no decoded values to compare.
        if (!readsAsText) continue;
        EXPECT_EQ(program, plugin->programs.currentProgram.load());
        EXPECT_TRUE(decoded == plugin->currentParameters());
    }
}

TEST_F(UserPresets, TheFolderLiesBesideTheSessionVaults) {
    const char* previous = std::getenv("APPDATA");
    // Copied at once, because setenv may invalidate the pointer that getenv returned.
    const std::string saved = previous ? previous : "";
    setenv("APPDATA", root.c_str(), 1);
    const std::wstring presets = userPresetFolder();
    // A variable that was not set is removed again and not left behind as an empty one. This
    // happens before the checks, so the process environment is already restored when they run.
    if (previous)
        setenv("APPDATA", saved.c_str(), 1);
    else
        unsetenv("APPDATA");
    EXPECT_EQ(fs::path(presets), root / "OrvaneAudio" / "Presets");
    EXPECT_TRUE(fs::is_directory(presets)) << "created for the first save";
    EXPECT_EQ(fs::path(userPresetPath(presets, "Warm Pad")),
              root / "OrvaneAudio" / "Presets" / "Warm Pad.ovtx");
}

TEST_F(UserPresets, SavedPresetIsListedSortedAndLoadsAsItWasSaved) {
    Plugin source;
    source->selectProgram(17);
    // Moves one value away from program 17's own, so the test shows that values are stored and not
    // just the program number.
    source->setParameterNormalized(kMix, 0.25f);
    const std::string text = source->stateText.writeStateChunk();
    // Saved out of order, with names in mixed case, so a sorted listing cannot come from the order
    // of creation. Only "Warm Pad" gets the source's text. Comparing through std::string compares
    // characters, not pointers.
    for (const char* name : {"beta", "Warm Pad", "Alpha"})
        ASSERT_EQ(save(name, name == std::string("Warm Pad") ? text : kSavedText, false),
                  PresetSaveOutcome::Saved);
    EXPECT_EQ(fileText(file("Warm Pad")), text) << "the file is the state text itself";

    const UserPresetList list = listUserPresets(folder);
    EXPECT_EQ(namesOf(list), (std::vector<std::string>{"Alpha", "beta", "Warm Pad"}));
    EXPECT_EQ(list.filesFound, 3);
    const UserPresetEntry* entry = findUserPreset(list, "warm PAD");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->readable());
    EXPECT_EQ(entry->program, 17);

    // Any spelling of the name loads it, into an instance that then holds what the source
    // held (to the state text's precision) and what the listing showed.
    const PresetLoadResult loaded = loadUserPreset(folder, "WARM pad");
    ASSERT_TRUE(loaded.loaded) << loaded.message;
    EXPECT_EQ(loaded.stateText, text);
    Plugin target;
    ASSERT_TRUE(target->stateText.readStateChunk(loaded.stateText.data(), loaded.stateText.size()));
    // Reading the text and writing it again must give the same bytes, so repeated saving and
    // loading does not drift.
    EXPECT_EQ(target->stateText.writeStateChunk(), text);
    EXPECT_EQ(target->programs.currentProgram.load(), 17);
    EXPECT_TRUE(entry->values == target->currentParameters());

    EXPECT_FALSE(loadUserPreset(folder, "Missing").loaded);
    // Loading applies the same name rule as saving, so a name cannot lead out of the folder, and
    // the user gets the rule's own message.
    const PresetLoadResult refused = loadUserPreset(folder, "../Warm Pad");
    EXPECT_FALSE(refused.loaded);
    EXPECT_EQ(refused.message, presetNameMessage(PresetNameVerdict::PathSeparator));
}

TEST_F(UserPresets, ReplacingAsksFirstAndRemovingTakesEverySpelling) {
    // The lengths go up and then down, from 40 to 2000 to 99 bytes. If the last save wrote over
    // the old file without shortening it, the tail of the longer text would show.
    const std::string first = paddedText(40), second = paddedText(2000), third = kSavedText;
    ASSERT_EQ(save("Pad", first, false), PresetSaveOutcome::Saved);

    // With replace off, a name that differs only in case counts as taken, even where the file
    // system would keep both files.
    const PresetSaveResult asked = saveUserPreset(folder, "PAD", second, false);
    EXPECT_EQ(asked.outcome, PresetSaveOutcome::Exists);
    EXPECT_NE(asked.message, "");
    EXPECT_EQ(fileText(file("Pad")), first) << "nothing changes before the user confirms";

    ASSERT_EQ(save("Pad", second, true), PresetSaveOutcome::Saved);
    EXPECT_EQ(loadUserPreset(folder, "Pad").stateText, second);
    // Another spelling replaces it too, leaving one preset under the new spelling.
    ASSERT_EQ(save("PAD", third, true), PresetSaveOutcome::Saved);
    EXPECT_EQ(namesOf(listUserPresets(folder)), std::vector<std::string>{"PAD"});
    EXPECT_EQ(loadUserPreset(folder, "pad").stateText, third);

    ASSERT_EQ(save("Keep", first, false), PresetSaveOutcome::Saved);
    EXPECT_TRUE(removeUserPreset(folder, "pad"));
    EXPECT_EQ(namesOf(listUserPresets(folder)), std::vector<std::string>{"Keep"});
    // Removal reports whether the preset is gone, not whether a file was deleted, so a missing one
    // counts as success.
    EXPECT_TRUE(removeUserPreset(folder, "pad")) << "already gone";
    EXPECT_FALSE(removeUserPreset(folder, "..")) << "a refused name touches nothing";
    // Counts every entry in the folder, not just presets; "Keep.ovtx" has to be the only one.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1)
        << "no temporary file stays behind";
}

// On a volume that ignores letter case every spelling opens the one file: the save must
// not take the old spelling for another file and remove what it just wrote. Two names of
// one file stand for that here (this file system keeps letter case).
TEST_F(UserPresets, ASpellingThatOpensTheFileJustWrittenIsNeverRemoved) {
    ASSERT_EQ(save("WARM PAD", paddedText(40), false), PresetSaveOutcome::Saved);
    fs::create_symlink(file("WARM PAD").filename(), file("Warm Pad"));
    ASSERT_EQ(save("WARM PAD", kSavedText, true), PresetSaveOutcome::Saved);
    EXPECT_TRUE(fs::exists(fs::symlink_status(file("Warm Pad"))));
    EXPECT_EQ(fileText(file("WARM PAD")), kSavedText);
    EXPECT_EQ(fileText(file("Warm Pad")), kSavedText) << "the saved preset under the old spelling";
}

TEST_F(UserPresets, RefusedNamesAndTextsWriteNothing) {
    for (const char* name : {"CON", "../x", "a\\b", "...", "123456789012345678901234"}) {
        // Replace is on, so the refusal can only come from the name and not from an existing
        // preset.
        const PresetSaveResult result = saveUserPreset(folder, name, kSavedText, true);
        EXPECT_EQ(result.outcome, PresetSaveOutcome::BadName) << name;
        EXPECT_EQ(result.message, presetNameMessage(checkPresetName(name))) << name;
    }
    EXPECT_EQ(save("Pad", "not a state", true), PresetSaveOutcome::BadText);
    EXPECT_EQ(save("Pad", paddedText(kUserPresetReadLimit + 1), true), PresetSaveOutcome::BadText)
        << "a file the listing would call unreadable is never written";
    // Looks at the folder itself, so a stray temporary file would fail this as well.
    EXPECT_TRUE(fs::is_empty(root));
    EXPECT_EQ(saveUserPreset(L"", "Pad", kSavedText, true).outcome, PresetSaveOutcome::WriteFailed);
}

TEST_F(UserPresets, UnreadableFilesAreListedButNeverLoad) {
    writeFile(file("Broken"), "hello");
    writeFile(file("Empty"), "");
    // The limit is inclusive: a file of exactly this size still loads, and one byte more makes it
    // TooLarge.
    writeFile(file("Exactly 4 KB"), paddedText(kUserPresetReadLimit));
    writeFile(file("Over 4 KB"), paddedText(kUserPresetReadLimit + 1));
    // These three bytes are the UTF-8 byte order mark. The preset still has to load, and the text
    // handed back must come without the mark.
    writeFile(file("Marked"), std::string("\xEF\xBB\xBF") + kSavedText); // as Notepad saves
    // Not presets: another extension, a name the rule refuses, a folder.
    writeFile(root / "notes.txt", kSavedText);
    writeFile(root / "bad name!.ovtx", kSavedText);
    // The extension fits, but a directory must not be listed.
    fs::create_directory(root / "Folder.ovtx");

    const UserPresetList list = listUserPresets(folder);
    EXPECT_EQ(namesOf(list),
              (std::vector<std::string>{"Broken", "Empty", "Exactly 4 KB", "Marked", "Over 4 KB"}));
    const struct {
        const char* name;
        PresetFileState state;
    } expected[] = {{"Broken", PresetFileState::NotStateText},
                    {"Empty", PresetFileState::NotStateText},
                    {"Exactly 4 KB", PresetFileState::Readable},
                    {"Marked", PresetFileState::Readable},
                    {"Over 4 KB", PresetFileState::TooLarge}};
    // Listing and loading each read the file, so every case checks that they reach the same state.
    // A message is present exactly when the load fails, and the row is greyed in the same cases.
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        const UserPresetEntry* entry = findUserPreset(list, e.name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->state, e.state);
        const PresetLoadResult loaded = loadUserPreset(folder, e.name);
        EXPECT_EQ(loaded.loaded, e.state == PresetFileState::Readable);
        EXPECT_EQ(loaded.state, e.state);
        EXPECT_EQ(loaded.message.empty(), loaded.loaded);
        EXPECT_EQ(userPresetRowTexts(*entry).greyed, !loaded.loaded);
    }
    EXPECT_EQ(loadUserPreset(folder, "Marked").stateText, kSavedText);
}

TEST_F(UserPresets, AnEndlessDeviceIsNeverReadAndALargeFileOnlyToItsLimit) {
    // An unbounded read of /dev/zero would never return; it is no plain file, so not read.
    const PresetLoadResult endless = loadUserPresetFile(L"/dev/zero");
    EXPECT_FALSE(endless.loaded);
    EXPECT_EQ(endless.state, PresetFileState::CannotOpen);
    writeFile(file("Large"), std::string(1 << 20, 'x'));
    EXPECT_EQ(loadUserPresetFile(file("Large").wstring()).state, PresetFileState::TooLarge);
    EXPECT_EQ(loadUserPresetFile(folder + L"/none.ovtx").state, PresetFileState::CannotOpen);
}

TEST_F(UserPresets, AThousandAndOneFilesListAsTheFirstThousandByName) {
    // One more than the listing limit, so exactly one file has to be left out.
    std::vector<int> numbers(1001);
    for (int i = 0; i < 1001; ++i)
        numbers[size_t(i)] = i;
    // Files are created in shuffled order, so a listing that merely stopped after the first
    // thousand directory entries would be likely to drop the wrong one. The fixed seed avoids a
    // new order on each run.
    std::shuffle(numbers.begin(), numbers.end(), std::mt19937(22));
    char name[16];
    for (int n : numbers) {
        // Zero padding makes name order equal number order. Without it "P1000" would sort before
        // "P999", and the name left out would be a different one.
        std::snprintf(name, sizeof name, "P%04d", n);
        writeFile(file(name), kSavedText);
    }
    const UserPresetList list = listUserPresets(folder);
    // The count includes the file that did not fit, so it can exceed the number of entries.
    EXPECT_EQ(list.filesFound, 1001);
    ASSERT_EQ(list.entries.size(), size_t(kUserPresetListLimit));
    EXPECT_EQ(list.entries.front().name, "P0000");
    // P1000 sorts last and is the one dropped.
    EXPECT_EQ(list.entries.back().name, "P0999");
    EXPECT_TRUE(std::is_sorted(list.entries.begin(), list.entries.end(),
                               [](const UserPresetEntry& a, const UserPresetEntry& b) {
                                   return presetNameBefore(a.name, b.name);
                               }));
    EXPECT_TRUE(std::all_of(list.entries.begin(), list.entries.end(),
                            [](const UserPresetEntry& e) { return e.readable(); }));
}

TEST_F(UserPresets, RowsShowTheFactoryRowsColumns) {
    ASSERT_EQ(save("Glass Hall", kSavedText, false), PresetSaveOutcome::Saved);
    writeFile(file("Broken"), "hello");
    const UserPresetList list = listUserPresets(folder);
    ASSERT_EQ(list.entries.size(), 2u);

    // findUserPreset returns a pointer into the list, so the list has to stay alive while the
    // entry is used.
    const UserPresetRowTexts row = userPresetRowTexts(*findUserPreset(list, "Glass Hall"));
    EXPECT_EQ(std::wstring(row.name), L"Glass Hall");
    EXPECT_EQ(std::wstring(row.details), L"5.0-GON \u00B7 GLASS PRISM \u00B7 C3");
    // These come straight from the saved text: 0.68 is shown as 68% and 0.82 as 82%.
    EXPECT_EQ(std::wstring(row.amounts), L"CHB 68% \u00B7 MIX 82%");
    EXPECT_FALSE(row.greyed);
    wchar_t note[128];
    formatUserPresetNote(*findUserPreset(list, "Glass Hall"), note, 128);
    // Program numbers count from 0 in the state text but from 1 on screen, so program 0 appears as
    // 01.
    EXPECT_EQ(std::wstring(note),
              L"USER PRESET:  Glass Hall.ovtx \u00B7 BASED ON 01 Pentagon Glass Hall");
    // The size includes the terminating zero: 10 leaves room for nine characters, and the note is
    // cut there instead of running over.
    formatUserPresetNote(*findUserPreset(list, "Glass Hall"), note, 10);
    EXPECT_EQ(std::wstring(note), L"USER PRES");

    const UserPresetRowTexts broken = userPresetRowTexts(*findUserPreset(list, "Broken"));
    EXPECT_TRUE(broken.greyed);
    EXPECT_EQ(std::wstring(broken.details), L"UNREADABLE \u00B7 NOT A PRESET");
    EXPECT_EQ(std::wstring(broken.amounts), L"");

    wchar_t category[kBrowserCategoryTextSize];
    // The category counts entries, not loadable presets, so the broken file is one of the two.
    formatUserPresetCategory(int32_t(list.entries.size()), category);
    EXPECT_EQ(std::wstring(category), L"USER PRESETS (2)");
}

namespace {

// A saver in another process, replacing "Pad" in a loop with texts of very different
// lengths until it is killed; it reports its first finished save on the pipe.
[[noreturn]] void saveUntilKilled(const std::wstring& folder, const std::vector<std::string>& texts,
                                  int reportFd) {
    // Set only once the byte has really gone into the pipe, so a failed write is tried again after
    // the next save. After that nothing more is written, and the pipe cannot fill up and block the
    // saver.
    bool told = false;
    // There is no way out of this loop but the kill. The index runs 0, 1, 2, 0 and so on through
    // the texts, so each save replaces a file of another length.
    for (size_t i = 0;; ++i)
        if (saveUserPreset(folder, "Pad", texts[i % texts.size()], true).outcome ==
                PresetSaveOutcome::Saved &&
            !told)
            told = ::write(reportFd, "s", 1) == 1;
}

// Waits up to 60 seconds. poll also returns 1 when the other end closes, and then read gives 0
// bytes, so a saver that died early is not taken for a finished save. This works only if the
// parent has closed its own write end first.
bool firstSaveReported(int readFd) {
    pollfd watch = {readFd, POLLIN, 0};
    char byte = 0;
    return ::poll(&watch, 1, 60000) == 1 && ::read(readFd, &byte, 1) == 1;
}

} // namespace

TEST_F(UserPresets, ASaveKilledAtAnyMomentLeavesTheOldFileOrNone) {
    const std::vector<std::string> texts = {kSavedText, paddedText(3900), paddedText(700)};
    std::mt19937 rng(20261221);
    // Both are counted over all the rounds and checked at the end, so one bad round does not hide
    // how often it happens.
    int torn = 0, vanished = 0;
    bool anySaved = false;
    std::string firstTorn;
    for (int round = 0; round < 60; ++round) {
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        // The child gets a copy of the test's memory and must not return into the test framework,
        // where it would go on to run checks and remove the folder. saveUntilKilled never returns,
        // which guarantees that.
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            ::close(report[0]);
            saveUntilKilled(folder, texts, report[1]);
        }
        ::close(report[1]);
        // Even rounds kill after a finished save, odd ones at any moment from the start,
        // the first perhaps before any save was done.
        if (round % 2 == 0) anySaved = firstSaveReported(report[0]) || anySaved;
        // A delay of 0 to 3999 microseconds spreads the kills over different points of a save.
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 4000));
        ::kill(child, SIGKILL);
        int status = 0;
        // Waiting for the child makes sure it has ended before the folder is read, so no save is
        // still running during the checks.
        EXPECT_EQ(waitpid(child, &status, 0), child);
        ::close(report[0]);

        const UserPresetList list = listUserPresets(folder);
        if (list.entries.empty()) {
            // An empty folder is acceptable only while no save is known to have finished. The
            // folder is kept between rounds, so after the first report a preset must be there in
            // each later round.
            vanished += anySaved ? 1 : 0;
            continue;
        }
        const PresetLoadResult loaded = loadUserPreset(folder, "Pad");
        // The file has to equal one of the three texts in full. A cut-off or mixed file can still
        // decode as a state text, so a successful load alone would not prove it whole. More than
        // one listed entry also counts as a failure.
        if (list.entries.size() != 1 || !loaded.loaded ||
            std::find(texts.begin(), texts.end(), loaded.stateText) == texts.end())
            if (torn++ == 0) firstTorn = loaded.stateText.substr(0, 120);
    }
    // If no save had ever finished, the two zero counts below could hold without proving anything.
    EXPECT_TRUE(anySaved);
    EXPECT_EQ(vanished, 0) << "the preset vanished after a save had finished";
    EXPECT_EQ(torn, 0) << "first partial preset: \"" << firstTorn << "\"";
}

// Only plain files are presets: a pipe named like one is never opened in a way that waits,
// and a link is never followed (it lists as unreadable and never loads).
TEST_F(UserPresets, APipeOrALinkNamedLikeAPresetIsNeitherWaitedForNorRead) {
    writeFile(root / "elsewhere.txt", kSavedText);
    ASSERT_EQ(mkfifo(file("Pipe").c_str(), 0600), 0);
    fs::create_symlink(root / "elsewhere.txt", file("Link"));
    for (const char* name : {"Pipe", "Link"}) {
        SCOPED_TRACE(name);
        auto loaded = std::async(std::launch::async, [&] { return loadUserPreset(folder, name); });
        const bool stuck = loaded.wait_for(std::chrono::seconds(10)) != std::future_status::ready;
        if (stuck) { // let the open go on, so that the test ends
            const int writer = ::open(file(name).c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
        }
        EXPECT_FALSE(stuck) << "the load waited at the file";
        const PresetLoadResult result = loaded.get();
        EXPECT_FALSE(result.loaded);
        EXPECT_EQ(result.state, PresetFileState::CannotOpen);
    }
    const UserPresetList list = listUserPresets(folder);
    for (const UserPresetEntry& entry : list.entries)
        EXPECT_FALSE(entry.readable()) << entry.name;
}

// However many files the folder holds, a listing or a save looks at a bounded number of its
// entries; a save still finds the exact name by asking the file system for it.
TEST_F(UserPresets, AHugeFolderIsLookedAtOnlyToTheScanLimitAndSavesStillFindTheirName) {
    ASSERT_EQ(save("Target", kSavedText, false), PresetSaveOutcome::Saved);
    char name[16];
    for (int i = 0; i < kUserPresetScanLimit + 50; ++i) {
        std::snprintf(name, sizeof name, "N%05d", i);
        std::ofstream(file(name)) << "x";
    }
    const UserPresetList list = listUserPresets(folder);
    EXPECT_TRUE(list.scanCut);
    EXPECT_LE(list.filesFound, kUserPresetScanLimit);
    EXPECT_EQ(list.entries.size(), size_t(kUserPresetListLimit));
    EXPECT_EQ(save("Target", paddedText(40), false), PresetSaveOutcome::Exists);
    EXPECT_EQ(save("Target", paddedText(40), true), PresetSaveOutcome::Saved);
    EXPECT_EQ(loadUserPreset(folder, "Target").stateText, paddedText(40));
    EXPECT_TRUE(removeUserPreset(folder, "Target"));
    EXPECT_FALSE(fs::exists(file("Target")));
}

// A listing clears what a save cut short by a crash left behind, once it is a minute old.
TEST_F(UserPresets, AListingRemovesStaleTemporaryFilesOnly) {
    const fs::path stale = root / "Pad.ovtx.tmp.0123456789abcdef";
    const fs::path recent = root / "Pad.ovtx.tmp.fedcba9876543210";
    const fs::path other = root / "notes.tmp.1";
    for (const fs::path& path : {stale, recent, other})
        std::ofstream(path) << "x";
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(2);
    fs::last_write_time(stale, old);
    fs::last_write_time(other, old);
    listUserPresets(folder);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(recent)) << "a save may still be writing it";
    EXPECT_TRUE(fs::exists(other));
}
