// The state text through the host's chunk opcodes: the writer's exact output, what the
// reader refuses and tolerates, round trips, and independence from the process locale.
#include "plugin/PluginInstance.h"
#include "tests/common/PluginFixture.h"
#include "vst2/Vst2Plugin.h"
#include <algorithm>
#include <array>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Takes the expected values from the plugin itself: a throwaway instance selects the program and
// its values are copied out before it is destroyed. Tests that compare against this check how a
// text is applied over a preset, not the preset's own numbers.
std::array<float, kNumParameters> presetValues(int32_t program) {
    Plugin reference;
    reference->selectProgram(program);
    return reference.values();
}

// The text keeps 6 significant digits, so a round trip is exact only to that precision.
void expectSameToSixDigits(const std::array<float, kNumParameters>& got,
                           const std::array<float, kNumParameters>& want) {
    // The tolerance is absolute, 1e-6, for values up to 1 and grows in proportion above that.
    // 0.123456789 is written as 0.123457, about 2e-7 off, and passes.
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-6f * std::max(1.0f, want[i])) << "parameter " << i;
}

// Prefix, program 0, then the 18 values in parameter order, 99 characters in all. The size checks
// below and the locale tests depend on this exact text, so a change to program 0 or to the number
// form has to be carried over here.
const char kFreshState[] = "OVTX1:0:0.666667,0.222222,0.22,0.05,0.0233333,0.24,0.68,0.4,0.72,"
                           "0.24,0.61,0.62,0.59,0.82,0.5,1,1,0";

} // namespace

TEST(StateChunk, FreshInstanceWritesTheDocumentedText) {
    Plugin plugin;
    char* data = nullptr;
    const intptr_t size = plugin.dispatch(effGetChunk, 0, 0, &data);
    EXPECT_EQ(size, 99);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data, size_t(size)), kFreshState);
    // The terminator lies just past the 99 counted bytes. The program chunk check below relies on
    // it, because it builds its string from the bare pointer without a size.
    EXPECT_EQ(data[size], '\0');
    EXPECT_EQ(plugin.dispatch(effGetChunk, 0, 0, nullptr), 99) << "a null ptr still answers";
    char* programChunk = nullptr;
    EXPECT_EQ(plugin.dispatch(effGetChunk, 1, 0, &programChunk), 99) << "program chunk";
    EXPECT_EQ(std::string(programChunk), kFreshState);
}

TEST(StateChunk, ValuesAreWrittenInShortFloatForm) {
    struct Case {
        float value;
        const char* text;
    };
    // The edges of the six-digit form: 0.0001 is still written plainly while 0.00001 switches to
    // an exponent, and 0.9999999 rounds up to a bare 1.
    const Case cases[] = {
        {0.0f, "0"},         {1.0f, "1"},         {0.5f, "0.5"},     {1.0f / 3.0f, "0.333333"},
        {0.0001f, "0.0001"}, {0.00001f, "1e-05"}, {0.9999999f, "1"}, {0.25f, "0.25"}};
    Plugin plugin;
    for (const Case& c : cases) {
        plugin->setParameterNormalized(kStarTeeth, c.value);
        // Position 6 is just past "OVTX1:", so the search finds the second colon. In
        // "OVTX1:0:0.666667,0.222222,0.22" that colon is at 7 and the values start at 8; the
        // commas at 16 and 25 are then skipped, which leaves start at 26, the third value.
        const std::string text = plugin->stateText.writeStateChunk();
        // The third value follows the program and the first two values.
        size_t start = text.find(':', 6) + 1;
        start = text.find(',', text.find(',', start) + 1) + 1;
        EXPECT_EQ(text.substr(start, text.find(',', start) - start), c.text) << c.value;
    }
}

struct ReadCase {
    const char* label;
    std::string text;
    bool accepted;
    int32_t program;
    // Pairs of parameter index and value. A parameter not listed must equal the preset of the
    // program above, so an empty list means the plain preset.
    std::vector<std::pair<int32_t, float>> changed; // normalized values besides the preset's
};

TEST(StateChunk, ReaderRefusesBadFramingAndToleratesTheRest) {
    // Eight bytes of framing plus 16376 commas make exactly 16384 bytes, the largest size
    // accepted. The pieces between the commas are empty, so program 7 keeps its preset values; one
    // more comma tips the text into refusal.
    std::string padded = "OVTX1:7:";
    padded.append(16384 - padded.size(), ',');
    std::string manyValues = "OVTX1:3:";
    // Seven more values than there are parameters; the surplus must be dropped without refusing
    // the text. std::to_string writes six decimals, so the third value is "0.030000" and reads
    // back to the same float as float(0.01 * 3), which the exact comparison below needs.
    for (int i = 0; i < 25; ++i) {
        if (i) manyValues += ',';
        manyValues += std::to_string(0.01 * (i + 1));
    }
    std::vector<std::pair<int32_t, float>> firstEighteen;
    for (int32_t i = 0; i < kNumParameters; ++i)
        firstEighteen.push_back({i, float(0.01 * (i + 1))});

    // Framing faults refuse the whole text, while a bad program or value is repaired: 200 becomes
    // 95, -3 becomes 0, and a value of 2 becomes 1. The case with a zero byte passes its length,
    // 17, because a string built from the bare literal would end at that byte.
    const ReadCase cases[] = {
        {"program only", "OVTX1:5:", true, 5, {}},
        {"no second colon", "OVTX1:5", false, 0, {}},
        {"prefix alone", "OVTX1:", false, 0, {}},
        {"largest size", padded, true, 7, {}},
        {"one byte too large", padded + ",", false, 0, {}},
        {"lower-case prefix", "ovtx1:5:", false, 0, {}},
        {"blank before prefix", " OVTX1:5:", false, 0, {}},
        {"prefix later in the text", "xOVTX1:5:", false, 0, {}},
        {"other version", "OVTX2:5:", false, 0, {}},
        {"program above range", "OVTX1:200:", true, 95, {}},
        {"program below range", "OVTX1:-3:", true, 0, {}},
        {"program not a number", "OVTX1:abc:", true, 0, {}},
        {"program saturates", "OVTX1:99999999999999999999:", true, 95, {}},
        {"program after blanks", "OVTX1: 9:", true, 9, {}},
        {"values clamped", "OVTX1:0:2,-1", true, 0, {{kShapeMode, 1.0f}, {kSides, 0.0f}}},
        {"empty pieces keep the preset", "OVTX1:0:,,0.5", true, 0, {{kStarTeeth, 0.5f}}},
        {"nan reads as zero", "OVTX1:0:nan", true, 0, {{kShapeMode, 0.0f}}},
        {"exponent form", "OVTX1:0:,1e-05", true, 0, {{kSides, 1e-05f}}},
        {"trailing characters ignored",
         "OVTX1:2:0.25 dB,0.75",
         true,
         2,
         {{kShapeMode, 0.25f}, {kSides, 0.75f}}},
        {"unreadable value reads as zero", "OVTX1:2:,x", true, 2, {{kSides, 0.0f}}},
        {"bytes after a zero byte count",
         std::string("OVTX1:4:0.5\0,0.25", 17),
         true,
         4,
         {{kShapeMode, 0.5f}, {kSides, 0.25f}}},
        {"25 values", manyValues, true, 3, firstEighteen},
    };

    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.label);
        Plugin plugin;
        // Starts from a state that no case asks for: program 40, an edited mix and a host-given
        // name. A refused text must leave all three alone, and an accepted one must replace them,
        // so "OVTX1:5:" has to bring back program 5's own mix instead of keeping 0.123.
        plugin->selectProgram(40);
        plugin->setParameterNormalized(kMix, 0.123f);
        char name[] = "Host Name";
        plugin.dispatch(effSetProgramName, 0, 0, name);
        const auto before = plugin.values();

        EXPECT_EQ(plugin.setChunk(c.text), c.accepted ? 1 : 0);

        if (!c.accepted) {
            EXPECT_EQ(plugin->programs.currentProgram, 40);
            EXPECT_EQ(plugin.values(), before);
            EXPECT_STREQ(plugin->programs.programName, "Host Name");
            continue;
        }
        EXPECT_EQ(plugin->programs.currentProgram, c.program);
        EXPECT_STREQ(plugin->programs.programName, "");
        auto expected = presetValues(c.program);
        for (const auto& [index, value] : c.changed)
            expected[size_t(index)] = value;
        // Exact equality is intended here: the expected floats are the preset's own or short
        // decimals that narrow to the same float, so no rounding allowance is needed.
        EXPECT_EQ(plugin.values(), expected);
    }
}

TEST(StateChunk, ReaderTakesExactlyTheGivenByteCount) {
    Plugin plugin;
    const char text[] = "OVTX1:6:0.5";
    // Seven bytes of a longer text: "OVTX1:6" has no second colon.
    EXPECT_EQ(plugin.dispatch(effSetChunk, 0, 7, const_cast<char*>(text)), 0);
    // Eight bytes end right after the second colon, which is enough for a program with no values.
    // The 0.5 that follows in memory must stay unread.
    EXPECT_EQ(plugin.dispatch(effSetChunk, 0, 8, const_cast<char*>(text)), 1);
    EXPECT_EQ(plugin->programs.currentProgram, 6);
    EXPECT_EQ(plugin.values(), presetValues(6)) << "the value lay beyond the count";
    EXPECT_EQ(plugin.dispatch(effSetChunk, 0, 8, nullptr), 0);
}

TEST(StateChunk, RoundTripRestoresProgramAndValuesQuietly) {
    Plugin source;
    source->selectProgram(17);
    // Values that the text form strains: digits beyond the sixth, a repeating fraction, an
    // exponent and a near-one that is written as 1, plus two switches at their ends.
    const std::pair<int32_t, float> edits[] = {{kSides, 0.123456789f}, {kRotation, 1.0f / 3.0f},
                                               {kSpinHz, 0.00001f},    {kOutTrim, 0.9999999f},
                                               {kBypass, 1.0f},        {kMatch, 0.0f}};
    for (const auto& [index, value] : edits)
        source->setParameterNormalized(index, value);
    const std::string text = source.getChunk();

    Plugin target;
    const uint32_t shownBefore = target->shownChanges.load();
    // Counts the writes into the parameter store: a whole set is one.
    int32_t writes = 0;
    // The context is set before the callback so that the callback has a valid counter from its
    // first call. The callback is removed right after the load, which keeps the counter, a local
    // destroyed before target, out of later use.
    target->params.insideUpdateContext = &writes;
    target->params.insideUpdate = [](void* count) { ++*static_cast<int32_t*>(count); };
    ASSERT_EQ(target.setChunk(text), 1);
    target->params.insideUpdate = nullptr;
    EXPECT_EQ(writes, 1) << "the program and the text's values reach the engine as one set";
    EXPECT_EQ(target->programs.currentProgram, 17);
    expectSameToSixDigits(target.values(), source.values());
    EXPECT_TRUE(target->currentParameters().Bypass);
    EXPECT_FALSE(target->currentParameters().Match);
    // Rounding happens once: 0.123456789 becomes 0.123457 on the first write, and that value
    // writes as 0.123457 again. Repeated saving and loading therefore does not drift.
    EXPECT_EQ(target.getChunk(), text) << "a restored state writes the same text";
    // A chunk load is a host action: no undo step and no autosave.
    EXPECT_TRUE(target->history.undoStack.empty());
    EXPECT_EQ(target->vault.autosaveCountdown, 0);
    EXPECT_NE(target->shownChanges.load(), shownBefore) << "the editor shows the loaded state";
}

// The chunk pointer must still hold the saved text after a program change and an edit, since the
// host passes it back without asking for a new chunk. Loading must also cope with its input being
// memory the plugin handed out.
TEST(StateChunk, HostCanHandOurOwnChunkPointerBack) {
    Plugin plugin;
    plugin->selectProgram(64);
    plugin->setParameterNormalized(kChamber, 0.3f);
    const auto saved = plugin.values();
    char* data = nullptr;
    const intptr_t size = plugin.dispatch(effGetChunk, 1, 0, &data);

    plugin->selectProgram(2);
    plugin->setParameterNormalized(kChamber, 0.9f);
    EXPECT_EQ(plugin.dispatch(effSetChunk, 1, size, data), 1);
    EXPECT_EQ(plugin->programs.currentProgram, 64);
    expectSameToSixDigits(plugin.values(), saved);
}

namespace {

// Changes number formatting for C++ streams: a comma as the decimal point and a dot between groups
// of three digits, so 1234.5 would print as "1.234,5". Such output would break the state text,
// where commas separate values.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

// Puts the process into a comma-decimal locale and restores the previous one afterwards.
class StateChunkLocale : public testing::Test {
  protected:
    void SetUp() override {
        savedGlobal = std::locale();
        // A null name asks for the current locale without changing it. The answer is copied into a
        // string because later setlocale calls may overwrite the returned buffer.
        savedC = std::setlocale(LC_ALL, nullptr);
        if (const char* path = std::getenv("LOCPATH")) savedLocPath = path;
    }
    void TearDown() override {
        // The C++ locale goes back first, since installing a named one also sets the C locale. The
        // following setlocale then puts back the exact C locale that was saved.
        std::locale::global(savedGlobal);
        std::setlocale(LC_ALL, savedC.c_str());
        if (savedLocPath)
            setenv("LOCPATH", savedLocPath->c_str(), 1);
        else
            unsetenv("LOCPATH");
        if (!generatedFolder.empty()) std::filesystem::remove_all(generatedFolder);
    }

    // A C-library locale whose decimal point is ",": an installed one, or one generated
    // into a private folder when the definitions are present (about half a second).
    bool enterCommaCLocale() {
        // A name that is not installed makes setlocale return null and leaves the locale as it
        // was, so the next can be tried. The printed number is checked as well, because a
        // successful call does not prove a comma decimal.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE", "nl_NL.UTF-8",
                                 "de_DE.ISO-8859-1"})
            if (std::setlocale(LC_ALL, name) && hasCommaDecimal()) return true;
        if (!std::filesystem::exists("/usr/share/i18n/locales/de_DE")) return false;
        char folder[] = "/tmp/orvane-locale-XXXXXX";
        if (!mkdtemp(folder)) return false;
        // mkdtemp has replaced the X's in the array with the real name. Storing it before
        // localedef runs lets TearDown remove the folder even when generation fails.
        generatedFolder = folder;
        const std::string command = "localedef -i de_DE -c -f ISO-8859-1 " + generatedFolder +
                                    "/de_DE.ISO-8859-1 >/dev/null 2>&1";
        // localedef can report failure for mere warnings and still write the locale, so a nonzero
        // result counts as failure only if the numeric category is absent too.
        if (std::system(command.c_str()) != 0 &&
            !std::filesystem::exists(generatedFolder + "/de_DE.ISO-8859-1/LC_NUMERIC"))
            return false;
        // The C library looks for locales in this folder through LOCPATH, so it must be set before
        // the setlocale call.
        setenv("LOCPATH", generatedFolder.c_str(), 1);
        return std::setlocale(LC_ALL, "de_DE.ISO-8859-1") && hasCommaDecimal();
    }

    static bool hasCommaDecimal() {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 0.5);
        return std::string(text) == "0,5";
    }

    // Run under each comma locale. A reader that followed the locale would stop at the dot and
    // take "0.5" as 0, and a writer that followed it would no longer match the fresh text. The two
    // leading empty pieces place the numbers on the third and fourth parameters.
    static void expectDotDecimalAndPointReads() {
        Plugin writer;
        EXPECT_EQ(writer.getChunk(), kFreshState);
        Plugin reader;
        ASSERT_EQ(reader.setChunk("OVTX1:0:,,0.5,0.0233333"), 1);
        EXPECT_FLOAT_EQ(reader->normalizedValue(kStarTeeth), 0.5f);
        EXPECT_FLOAT_EQ(reader->normalizedValue(kRotation), 0.0233333f);
        EXPECT_FLOAT_EQ(reader->currentParameters().StarTeeth, 0.5f);
    }

    std::locale savedGlobal;
    std::string savedC;
    // Empty when the variable was not set, so TearDown can tell "unset it" from "restore an empty
    // value".
    std::optional<std::string> savedLocPath;
    std::string generatedFolder;
};

} // namespace

TEST_F(StateChunkLocale, CommaDecimalStreamLocaleChangesNothing) {
    // A locale combined with a custom facet has no name, so making it global affects C++ streams
    // and leaves the C locale untouched. The locale owns the facet and deletes it.
    std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    expectDotDecimalAndPointReads();
}

TEST_F(StateChunkLocale, CommaDecimalCLocaleChangesNothing) {
    if (!enterCommaCLocale()) GTEST_SKIP() << "no comma-decimal C locale on this machine";
    expectDotDecimalAndPointReads();
}

TEST(StateChunk, StateTextsFromSavedProjectsKeepLoading) {
    // tests/native/fixtures/state_texts.tsv: texts an earlier build wrote or hosts hold,
    // each with the program and the 18 display texts it must load as.
    std::ifstream file(ORVANE_FIXTURES_DIR "/state_texts.tsv");
    int lines = 0;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') continue;
        ++lines;
        // Fields are the text, the program and the displays joined by "|". With no tab at all, tab
        // + 1 wraps to 0 and the second search fails too, so the assertion below catches both a
        // missing first and a missing second tab.
        const size_t tab = line.find('\t'), secondTab = line.find('\t', tab + 1);
        ASSERT_NE(secondTab, std::string::npos) << line;
        const std::string text = line.substr(0, tab);
        const int32_t program = std::stoi(line.substr(tab + 1, secondTab - tab - 1));
        std::vector<std::string> displays;
        std::stringstream expected(line.substr(secondTab + 1));
        for (std::string d; std::getline(expected, d, '|');)
            displays.push_back(d);
        // Texts saved before a parameter was added hold fewer values; the new ones then keep
        // the program's values.
        ASSERT_LE(displays.size(), size_t(kNumParameters)) << line;

        SCOPED_TRACE(text);
        Plugin plugin;
        ASSERT_TRUE(plugin->stateText.readStateChunk(text.data(), text.size()));
        EXPECT_EQ(plugin->programs.currentProgram, program);
        for (int32_t i = 0; i < int32_t(displays.size()); ++i) {
            char shown[64] = {};
            plugin->getParameterDisplay(i, shown);
            EXPECT_EQ(shown, displays[size_t(i)]) << kParameterNames[i];
        }
        // A text with all 18 values is written back exactly as it came.
        if (std::count(text.begin(), text.end(), ',') == kNumParameters - 1) {
            EXPECT_EQ(plugin->stateText.writeStateChunk(), text);
        }
    }
    // A file that cannot be opened gives no lines and the loop body never runs, so this count is
    // what makes the test fail in that case.
    EXPECT_GE(lines, 6) << "fixture not read";
}

// The values are read as the standard text-to-double reading reads them in the "C" locale,
// whatever locale the host runs in: white space and one sign first, the longest decimal
// number, nothing read as 0.
TEST(StateChunk, NumbersReadAsTheStandardReadingDoes) {
    // The consumed count includes leading white space and the sign, so " \t0.25" gives 6. An
    // incomplete exponent is left behind: "2e" reads 2 and consumes 1. When no number is found the
    // count is 0, even if a sign came first.
    struct Case {
        const char* text;
        double value;
        size_t consumed;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"0.5", 0.5, 3},
        {" \t0.25", 0.25, 6},
        {"+0.75", 0.75, 5},
        {"-1e-3", -0.001, 5},
        {".5", 0.5, 2},
        {"5.", 5.0, 2},
        {"1,5", 1.0, 1},
        {"2e", 2.0, 1},
        {"1e400", inf, 5},
        {"-1e400", -inf, 6},
        {"1e-400", 0.0, 6},
        {"inf", inf, 3},
        {"abc", 0.0, 0},
        {"", 0.0, 0},
        {"+-1", 0.0, 0},
        {"- 1", 0.0, 0},
        {"0.0233333", 0.0233333, 9},
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so a call that leaves the count unwritten fails even
        // where 0 is expected.
        size_t consumed = 99;
        EXPECT_EQ(parseStateDouble(c.text, &consumed), c.value) << '"' << c.text << '"';
        EXPECT_EQ(consumed, c.consumed) << '"' << c.text << '"';
    }
    size_t consumed = 0;
    // Kept out of the table because NaN compares unequal to itself, so EXPECT_EQ could not pass.
    EXPECT_TRUE(std::isnan(parseStateDouble("nan", &consumed)));
    EXPECT_EQ(consumed, 3u);
}

// Reading is apart from loading: a parse changes nothing, says why a text is refused, and
// a text it accepts loads exactly as it read.
TEST(StateChunk, AParseChangesNothingAndSaysWhyATextIsRefused) {
    // Some texts have two faults, which fixes the order of the checks: the long one also lacks a
    // second colon but must be reported as TooLong.
    const struct {
        std::string text;
        StateTextError error;
    } refused[] = {
        {"OVTX1", StateTextError::TooShort},
        {"OVTX1:" + std::string(16384, '1'), StateTextError::TooLong},
        {"XVTX1:5:0.5", StateTextError::NotOurs},
        {"OVTX1:5", StateTextError::NoProgram},
    };
    Plugin plugin;
    const std::string before = plugin.getChunk();
    for (const auto& c : refused) {
        EXPECT_EQ(parseStateText(c.text.data(), c.text.size()).error, c.error) << c.text;
        EXPECT_EQ(plugin.setChunk(c.text), 0) << c.text;
    }
    EXPECT_EQ(parseStateText(nullptr, 10).error, StateTextError::Missing);

    const std::string text = "OVTX1:40:0.1,,0.3";
    const ParsedState parsed = parseStateText(text.data(), text.size());
    ASSERT_TRUE(parsed.ok());
    // Compared with the text taken before the loop, so this covers the refused loads above as well
    // as the accepted parse.
    EXPECT_EQ(plugin.getChunk(), before) << "reading alone changes nothing";
    EXPECT_EQ(parsed.program, 40);
    EXPECT_FLOAT_EQ(parsed.normalized[0], 0.1f);
    EXPECT_FLOAT_EQ(parsed.normalized[2], 0.3f);
    ASSERT_EQ(plugin.setChunk(text), 1);
    // The parse result already holds the complete set, with the preset filling the empty second
    // piece and everything after the third. Loading must therefore give exactly these values, with
    // no rounding in between.
    EXPECT_EQ(plugin->currentParameters(), parsed.set);
    for (int32_t i = 0; i < kNumParameters; ++i)
        EXPECT_EQ(plugin->normalizedValue(i), parsed.normalized[i]) << i;
}
