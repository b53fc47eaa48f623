// Any bytes, any count, as a state text handed to the reader. A refused text changes
// nothing; an accepted one leaves every value within 0..1 and a state whose own text is
// accepted again and reproduces itself. The user presets' reading of a text (decodeStateText)
// agrees with the reader on every text a preset file can hold.
#include "FuzzHost.h"
#include "plugin/UserPresets.h"
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr char kPrefix[] = "OVTX1:";
constexpr size_t kPrefixLength = 6;

// The acceptance rule, stated apart from the reader: the prefix plus one more colon anywhere after
// it. Nothing behind that colon matters, so the seven bytes OVTX1:: already pass.
bool shouldAccept(const uint8_t* data, size_t size) {
    // Runs first because memcmp reads six bytes and the subtraction below must not wrap.
    if (size < 7 || size > 16384) return false;
    if (std::memcmp(data, kPrefix, kPrefixLength) != 0) return false;
    return std::memchr(data + kPrefixLength, ':', size - kPrefixLength) != nullptr;
}

// Call only for a text shouldAccept passed: the memchr result is used unchecked.
int32_t expectedProgram(const uint8_t* data, size_t size) {
    const auto* text = reinterpret_cast<const char*>(data);
    const char* colon =
        static_cast<const char*>(std::memchr(text + kPrefixLength, ':', size - kPrefixLength));
    // The copy gives strtol a terminator, which the raw input lacks. No digits yield 0, and -3 is
    // raised to 0; a number too large for long saturates and ends at the last program.
    const std::string number(text + kPrefixLength, colon);
    const long program = std::strtol(number.c_str(), nullptr, 10);
    return program < 0 ? 0 : program > kNumPrograms - 1 ? kNumPrograms - 1 : int32_t(program);
}

// The writer's grammar: prefix, a program without sign or leading zero, 18 unsigned values.
bool wellFormed(const std::string& text) {
    if (text.compare(0, kPrefixLength, kPrefix) != 0) return false;
    size_t pos = kPrefixLength;
    const size_t colon = text.find(':', pos);
    if (colon == std::string::npos || colon == pos) return false;
    // A lone 0 passes, 07 does not.
    if (text[pos] == '0' && colon != pos + 1) return false;
    for (; pos < colon; ++pos)
        if (text[pos] < '0' || text[pos] > '9') return false;
    int values = 0;
    // The bound includes text.size() so that a trailing comma is seen as an empty last value and
    // refused; after a real last value pos is size + 1 and the loop ends.
    for (pos = colon + 1; pos <= text.size(); ++values) {
        size_t comma = text.find(',', pos);
        if (comma == std::string::npos) comma = text.size();
        if (comma == pos || text[pos] == '-') return false;
        pos = comma + 1;
    }
    return values == kNumParameters;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AEffect* effect = openInstance();
    PluginInstance& plugin = fuzzedInstance(effect);
    char name[] = "kept";
    // A chosen program and a custom name give a refused text something to disturb.
    effect->dispatcher(effect, effSetProgram, 0, 7, nullptr, 0.0f);
    effect->dispatcher(effect, effSetProgramName, 0, 0, name, 0.0f);
    const std::string before = plugin.stateText.writeStateChunk();
    const ParameterSet paramsBefore = plugin.currentParameters();

    // An empty input goes in as a null pointer, which the reader must refuse too.
    const bool accepted = plugin.stateText.readStateChunk(size ? data : nullptr, size);
    fuzzCheck(accepted == shouldAccept(data, size), "acceptance differs from the format rules");
    checkInstance(effect);
    if (size <= kUserPresetReadLimit) {
        ParameterSet decoded;
        int32_t program = -1;
        const std::string_view text(reinterpret_cast<const char*>(data), size);
        fuzzCheck(decodeStateText(text, decoded, program) == accepted,
                  "the preset reading accepts otherwise than the reader");
        // Decoded values count only after acceptance; the reader has by now loaded the same bytes
        // into the plugin to compare with.
        fuzzCheck(!accepted || (decoded == plugin.currentParameters() &&
                                program == plugin.programs.currentProgram),
                  "the preset reading gives other values than loading");
    }

    if (!accepted) {
        fuzzCheck(plugin.stateText.writeStateChunk() == before,
                  "a refused text changed the values");
        fuzzCheck(plugin.currentParameters() == paramsBefore, "a refused text changed params");
        fuzzCheck(std::strcmp(plugin.programs.programName, "kept") == 0, "a refused text renamed");
    } else {
        fuzzCheck(plugin.programs.currentProgram == expectedProgram(data, size), "wrong program");
        fuzzCheck(plugin.programs.programName[0] == '\0', "an accepted text kept the program name");
        // The input itself is no reference, since its program may be clamped or oddly written; the
        // round trip starts from the writer's text.
        const std::string text = plugin.stateText.writeStateChunk();
        fuzzCheck(wellFormed(text), "the writer's text is malformed");
        fuzzCheck(plugin.stateText.readStateChunk(text.data(), text.size()), "own text refused");
        fuzzCheck(plugin.stateText.writeStateChunk() == text, "own text does not reproduce itself");
    }
    destroyInstance(effect);
    return 0;
}
