/*
 * Translates between the host's normalized values, plain values and texts for the table's
 * parameters and the program selector. Each function takes the selector's ID (or its index) first
 * and does its arithmetic here; other IDs go through their table row and the shared parameter
 * conversions. Host numbers are limited before they reach those conversions, and a typed text
 * becomes a plain value before it becomes a normalized one.
 */
#include "vst3/Vst3Parameters.h"
#include "plugin/FactoryPresets.h"
#include "plugin/ParameterModel.h"
#include "vst3/Vst3Text.h"
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vst3 {

namespace {

constexpr char kProgramTitle[] = "Program";

// NaN and both infinities give 0, so +infinity does not become 1; the callers can then round or
// narrow the result without meeting a non-finite number.
double limited01(double v) {
    return std::isfinite(v) ? std::min(std::max(v, 0.0), 1.0) : 0.0;
}

int32_t stepCountOf(const ParameterRow& row) {
    switch (row.kind) {
    case ParameterKind::Choice:
        // Steps are one fewer than the values: a choice from 0 to 3 has 3 steps.
        return int32_t(row.high - row.low);
    case ParameterKind::Switch:
        return 1;
    case ParameterKind::Continuous:
        break;
    }
    // 0 tells the host that the parameter is continuous.
    return 0;
}

int32_t flagsOf(int32_t index, const ParameterRow& row) {
    int32_t flags = ParameterInfo::kCanAutomate;
    if (row.kind == ParameterKind::Choice) flags |= ParameterInfo::kIsList;
    if (row.typedWraps) flags |= ParameterInfo::kIsWrapAround;
    if (index == kBypass) flags |= ParameterInfo::kIsBypass;
    return flags;
}

bool sameIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) !=
            std::tolower(static_cast<unsigned char>(*b)))
            return false;
    // Equal only if both texts ended together, so a mere beginning of a name does not match.
    return *a == *b;
}

// A program typed by name (any case) or by its number as the host lists it, 1..96.
bool programOfText(const char* text, int32_t& program) {
    // Names are tried before numbers, so a name made of digits would win over the position.
    for (int32_t i = 0; i < kNumPrograms; ++i)
        if (sameIgnoringCase(text, factoryPresetName(i))) {
            program = i;
            return true;
        }
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    // The whole text must be the number: "12" gives program 11, while "12a", an empty text and
    // "97" are refused. A number too large for long comes back as LONG_MAX and fails the range
    // test.
    if (end == text || *end != '\0' || number < 1 || number > kNumPrograms) return false;
    program = int32_t(number - 1);
    return true;
}

} // namespace

bool knownParameter(ParamID id) {
    return id == kProgramParameterId || parameterRow(int32_t(id)) != nullptr;
}

bool describeParameter(int32_t index, ParameterInfo& info) {
    std::memset(&info, 0, sizeof info);
    info.unitId = kRootUnitId;
    // The selector's index follows the last table row, but its ID is 1000; for table rows index
    // and ID are the same.
    if (index == kNumParameters) {
        // The program list's selector: hosts show it as the preset menu.
        info.id = kProgramParameterId;
        copyToUtf16(info.title, 128, kProgramTitle);
        copyToUtf16(info.shortTitle, 128, kProgramTitle);
        info.stepCount = kNumPrograms - 1;
        info.defaultNormalizedValue = 0.0;
        info.flags =
            ParameterInfo::kCanAutomate | ParameterInfo::kIsList | ParameterInfo::kIsProgramChange;
        return true;
    }
    const ParameterRow* row = parameterRow(index);
    if (!row) return false;
    info.id = ParamID(index);
    copyToUtf16(info.title, 128, row->name);
    copyToUtf16(info.shortTitle, 128, row->name);
    copyToUtf16(info.units, 128, row->label);
    info.stepCount = stepCountOf(*row);
    // The plain default takes the same route as any other value, through a scratch set, so it
    // agrees with what normalizedOfPlain answers.
    ParameterSet defaults{};
    setPlainValue(defaults, *row, row->defaultPlain);
    info.defaultNormalizedValue = normalizedFromPlain(defaults, index);
    info.flags = flagsOf(index, *row);
    return true;
}

int32_t programOfNormalized(double normalized) {
    // Rounds to the nearest of 96 programs: 0.5 * 95 = 47.5 gives 48, and normalizedOfProgram(48)
    // = 48/95 leads back to 48.
    return int32_t(std::lround(limited01(normalized) * (kNumPrograms - 1)));
}

double normalizedOfProgram(int32_t program) {
    return double(std::min(std::max(program, 0), kNumPrograms - 1)) / (kNumPrograms - 1);
}

double plainOfNormalized(ParamID id, double normalized) {
    if (id == kProgramParameterId) return programOfNormalized(normalized);
    if (!parameterRow(int32_t(id))) return 0.0;
    return plainFromNormalized(int32_t(id), float(limited01(normalized)));
}

double normalizedOfPlain(ParamID id, double plain) {
    if (id == kProgramParameterId)
        return std::isfinite(plain) ? normalizedOfProgram(int32_t(std::lround(plain))) : 0.0;
    const ParameterRow* row = parameterRow(int32_t(id));
    if (!row || !std::isfinite(plain)) return 0.0;
    ParameterSet set{};
    // Limited as a double, before narrowing, so a huge value cannot overflow the float.
    setPlainValue(set, *row, float(std::min(std::max(plain, double(row->low)), double(row->high))));
    return normalizedFromPlain(set, int32_t(id));
}

bool textOfValue(ParamID id, double normalized, const ParameterSet& current, String128 text) {
    if (id == kProgramParameterId) {
        copyToUtf16(text, 128, factoryPresetName(programOfNormalized(normalized)));
        return true;
    }
    if (!parameterRow(int32_t(id))) return false;
    // Works on a copy: asking for a text must not change the current values.
    ParameterSet set = current;
    storeNormalizedValue(set, int32_t(id), float(limited01(normalized)));
    char display[24] = {};
    formatParameterDisplay(set, int32_t(id), display);
    copyToUtf16(text, 128, display);
    return true;
}

bool valueOfText(ParamID id, const char16* text, double& normalized) {
    char ascii[64];
    // At most 63 ASCII characters fit; a longer text is refused, not cut.
    if (!copyFromUtf16(ascii, sizeof ascii, text)) return false;
    if (id == kProgramParameterId) {
        int32_t program = 0;
        if (!programOfText(ascii, program)) return false;
        normalized = normalizedOfProgram(program);
        return true;
    }
    float plain = 0.0f;
    if (!parameterRow(int32_t(id)) || !plainFromValueText(int32_t(id), ascii, plain)) return false;
    normalized = normalizedOfPlain(id, plain);
    return true;
}

} // namespace vst3
