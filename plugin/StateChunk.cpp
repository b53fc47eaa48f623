#include "plugin/StateChunk.h"
#include "plugin/FactoryPresets.h"
#include "plugin/ParameterModel.h"
#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <locale>
#include <sstream>

namespace {

constexpr char kStatePrefix[] = "OVTX1:";
constexpr size_t kStatePrefixLength = 6;
constexpr uintptr_t kMinStateSize = 7;
constexpr uintptr_t kMaxStateSize = 16384;

#if defined(_WIN32)
_locale_t classicLocale() {
    static _locale_t locale = _create_locale(LC_NUMERIC, "C");
    return locale;
}
#else
locale_t classicLocale() {
    static locale_t locale = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    return locale;
}
#endif

} // namespace

std::string formatStateValue(float value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

double parseStateDouble(const char* text, size_t* consumed) {
    char* end = nullptr;
#if defined(_WIN32)
    double v = _strtod_l(text, &end, classicLocale());
#else
    double v = strtod_l(text, &end, classicLocale());
#endif
    if (consumed) *consumed = size_t(end - text);
    return v;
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

bool StateText::readStateChunk(const void* data, uintptr_t size) {
    if (!data || size < kMinStateSize || size > kMaxStateSize) return false;
    // Exactly `size` bytes count; the conversions below stop at a zero byte, which the
    // std::string's c_str() gives them.
    const std::string text(static_cast<const char*>(data), size_t(size));
    if (text.compare(0, kStatePrefixLength, kStatePrefix) != 0) return false;
    const size_t colon = text.find(':', kStatePrefixLength);
    if (colon == std::string::npos) return false;

    const std::string programText = text.substr(kStatePrefixLength, colon - kStatePrefixLength);
    const long program = std::max(
        std::min(std::strtol(programText.c_str(), nullptr, 10), long(kNumPrograms - 1)), 0L);

    // The program's values, then the text's over them: the engine gets the result whole.
    ParameterSet set = parameterSetFromPreset(kFactoryPresets[program]);
    float normalized[kNumParameters];
    for (int32_t i = 0; i < kNumParameters; ++i)
        normalized[i] = normalizedFromPlain(set, i);
    size_t pos = colon + 1;
    for (int32_t i = 0; i < kNumParameters && pos < text.size(); ++i) {
        size_t comma = text.find(',', pos);
        const size_t end = comma == std::string::npos ? text.size() : comma;
        if (end > pos) {
            const std::string piece = text.substr(pos, end - pos);
            const double read = parseStateDouble(piece.c_str());
            // A NaN fails both comparisons and would pass a clamp: it reads as 0.
            const float value = read >= 1.0 ? 1.0f : read > 0.0 ? float(read) : 0.0f;
            storeNormalizedValue(set, i, value);
            normalized[i] = value;
        }
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    programs.selectProgramWithSet(int32_t(program), set, normalized);
    return true;
}
