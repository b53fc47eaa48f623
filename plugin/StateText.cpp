#include "plugin/StateText.h"
#include "plugin/FactoryPresets.h"
#include "plugin/ParameterModel.h"
#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>
#include <string_view>

namespace {

constexpr char kStatePrefix[] = "OVTX1:";
constexpr size_t kStatePrefixLength = 6;
constexpr uintptr_t kMinStateSize = 7;
constexpr uintptr_t kMaxStateSize = 16384;

bool isSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The program number as strtol reads it: white space, a sign, digits; out of range it
// stays at the far end, and the caller limits it to the programs there are.
int32_t readProgramNumber(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size() && isSpace(text[pos]))
        ++pos;
    if (pos < text.size() && text[pos] == '+') ++pos;
    long long value = 0;
    const char* first = text.data() + pos;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) return *first == '-' ? 0 : kNumPrograms - 1;
    if (end == first) return 0;
    return int32_t(std::max(std::min(value, (long long)kNumPrograms - 1), 0LL));
}

} // namespace

std::string formatStateValue(float value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

double parseStateDouble(const char* text, size_t* consumed) {
    const char* const start = text;
    const char* pos = text;
    while (isSpace(*pos))
        ++pos;
    const bool plus = *pos == '+';
    if (plus) ++pos;
    const char* last = pos + std::strlen(pos);
    double value = 0.0;
    // A second sign after '+' is not a number.
    const bool signAgain = plus && *pos == '-';
    const std::from_chars_result read =
        signAgain ? std::from_chars_result{pos, std::errc::invalid_argument}
                  : std::from_chars(pos, last, value, std::chars_format::general);
    if (read.ptr == pos) {
        if (consumed) *consumed = 0;
        return 0.0;
    }
    // Beyond the range of a double it reads as the largest value of its sign, and below its
    // smallest step as zero, as the standard reading does.
    if (read.ec == std::errc::result_out_of_range) {
        const bool negative = *pos == '-';
        const char* exponent =
            std::find_if(pos, read.ptr, [](char c) { return c == 'e' || c == 'E'; });
        const bool tiny = exponent + 1 < read.ptr && exponent[1] == '-';
        const double far = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        value = negative ? -far : far;
    }
    if (consumed) *consumed = size_t(read.ptr - start);
    return value;
}

// The state text is a saved-project contract: hosts keep it in their projects, and every
// later build must read what an earlier one wrote. Its values are in host parameter order,
// the order of the parameter table's rows, so rows are only ever added at the end, and no
// row's mapping from normalized values may change (tests/native/fixtures/state_texts.tsv
// holds real texts that must keep loading).
std::string StateText::writeStateChunk() const {
    std::string text = kStatePrefix;
    text += std::to_string(programs.currentProgram.load());
    text += ':';
    for (int32_t i = 0; i < kNumParameters; ++i) {
        if (i) text += ',';
        text += formatStateValue(params.normalized(i));
    }
    return text;
}

ParsedState parseStateText(const void* data, size_t size) {
    ParsedState state;
    if (!data) {
        state.error = StateTextError::Missing;
        return state;
    }
    if (size < kMinStateSize || size > kMaxStateSize) {
        state.error = size < kMinStateSize ? StateTextError::TooShort : StateTextError::TooLong;
        return state;
    }
    // Exactly `size` bytes count; the conversions below stop at a zero byte, which the
    // std::string's c_str() gives them.
    const std::string text(static_cast<const char*>(data), size);
    if (text.compare(0, kStatePrefixLength, kStatePrefix) != 0) {
        state.error = StateTextError::NotOurs;
        return state;
    }
    const size_t colon = text.find(':', kStatePrefixLength);
    if (colon == std::string::npos) {
        state.error = StateTextError::NoProgram;
        return state;
    }
    const std::string programText = text.substr(kStatePrefixLength, colon - kStatePrefixLength);
    state.program = readProgramNumber(std::string_view(programText.c_str()));

    // The program's values, then the text's over them.
    state.set = parameterSetFromPreset(kFactoryPresets[state.program]);
    for (int32_t i = 0; i < kNumParameters; ++i)
        state.normalized[i] = normalizedFromPlain(state.set, i);
    size_t pos = colon + 1;
    for (int32_t i = 0; i < kNumParameters && pos < text.size(); ++i) {
        size_t comma = text.find(',', pos);
        const size_t end = comma == std::string::npos ? text.size() : comma;
        if (end > pos) {
            const std::string piece = text.substr(pos, end - pos);
            const double read = parseStateDouble(piece.c_str());
            // A NaN fails both comparisons and would pass a clamp: it reads as 0.
            const float value = read >= 1.0 ? 1.0f : read > 0.0 ? float(read) : 0.0f;
            storeNormalizedValue(state.set, i, value);
            state.normalized[i] = value;
        }
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return state;
}

void StateText::apply(const ParsedState& state) {
    programs.selectProgramWithSet(state.program, state.set, state.normalized);
}

bool StateText::readStateChunk(const void* data, size_t size) {
    const ParsedState state = parseStateText(data, size);
    if (!state.ok()) return false;
    apply(state);
    return true;
}
