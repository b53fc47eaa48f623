/*
 * Turns a parameter's value between its normalized, plain and written forms, with ranges, steps,
 * units and names read from the table row. Functions that take an index look up the row first and
 * answer zero, false, empty text or no change when there is none. Rounding to whole choices
 * happens on the way from normalized to plain, while typed text is refused unless it already gives
 * a valid value.
 */
#include "plugin/ParameterModel.h"
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

float clamp01(float v) {
    v = std::min(std::max(v, 0.0f), 1.0f);
    return v == 0.0f ? 0.0f : v; // a -0 compares equal to 0 and would keep its sign
}

// The plain value of normalized x (within 0..1) by the row's kind.
float plainFromNormalized(const ParameterRow& row, float x) {
    switch (row.kind) {
    case ParameterKind::Choice: {
        // Rounds to the nearest choice: with low 0 and high 4, x = 0.4 gives floor(1.6 + 0.5) = 2.
        const float steps = row.high - row.low;
        const float choice = std::floor(steps * clamp01(x) + 0.5f);
        return std::min(std::max(choice, 0.0f), steps) + row.low;
    }
    case ParameterKind::Switch:
        return x >= 0.5f ? 1.0f : 0.0f;
    case ParameterKind::Continuous:
        break;
    }
    // x is not limited here, so the caller's 0..1 is what keeps the result between low and high.
    return (row.high - row.low) * x + row.low;
}

} // namespace

void copyTruncated(char* dest, const char* source, size_t size) {
    // Size 0 is turned away first because size - 1 would wrap round to a huge count. A null source
    // gives an empty string.
    if (!dest || size == 0) return;
    size_t n = source ? std::strlen(source) : 0;
    n = std::min(n, size - 1);
    if (n) std::memcpy(dest, source, n);
    dest[n] = '\0';
}

void storeNormalizedValue(ParameterSet& set, int32_t index, float x) {
    if (const ParameterRow* row = parameterRow(index))
        setPlainValue(set, *row, plainFromNormalized(*row, x));
}

float normalizedFromPlain(const ParameterSet& set, int32_t index) {
    const ParameterRow* row = parameterRow(index);
    if (!row) return 0.0f;
    // Undoes the mapping above: choice 2 of 0..4 gives 0.5, which rounds back to 2.
    return clamp01((plainValue(set, *row) - row->low) / (row->high - row->low));
}

float normalizedFromTypedValue(int32_t index, float typed) {
    const ParameterRow* row = parameterRow(index);
    if (!row) return 0.0f;
    const float low = row->low * row->unitScale;
    const float span = row->high * row->unitScale - low;
    // The inner fmod keeps the sign of its input, so span is added and the remainder taken again:
    // with low 0 and span 360, -30 becomes 330. A typed 360 wraps to 0.
    if (row->typedWraps) typed = std::fmod(std::fmod(typed - low, span) + span, span) + low;
    return clamp01((typed - low) / span);
}

void formatNoteName(float note, char* text, size_t size) {
    const ParameterRow& tune = kParameterTable[kTuneMidi];
    int32_t n = int32_t(std::lround(note));
    n = std::min(std::max(n, int32_t(tune.low)), int32_t(tune.high));
    // Note 60 takes name 0 and octave 60 / 12 - 1 = 4.
    std::snprintf(text, size, "%s%d", kNoteNames[n % 12], n / 12 - 1);
}

namespace {

bool sameLetters(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) !=
            std::tolower(static_cast<unsigned char>(*b)))
            return false;
    // True only when both texts ended together, so "of" does not match "off".
    return *a == *b;
}

// "C3", "f#2", "Bb-1": the MIDI note, octaves counted as formatNoteName counts them.
bool noteFromName(const char* text, float& note) {
    static constexpr int kPitchOfLetter[7] = {9, 11, 0, 2, 4, 5, 7}; // A..G
    const int letter = std::toupper(static_cast<unsigned char>(text[0])) - 'A';
    if (letter < 0 || letter > 6) return false;
    int pitch = kPitchOfLetter[letter];
    const char* p = text + 1;
    // A sharp or flat may leave 0..11 and carry into the next octave: B#3 is 4 * 12 + 12 = 60, the
    // same note as C4.
    if (*p == '#')
        ++pitch, ++p;
    else if (*p == 'b')
        --pitch, ++p;
    char* end = nullptr;
    const long octave = std::strtol(p, &end, 10);
    if (end == p || *end != '\0' || octave < -1 || octave > 9) return false;
    note = float((octave + 1) * 12 + pitch);
    return true;
}

} // namespace

// Names are tried before numbers, and both pass the range test at the end. `plain` may already be
// overwritten when the answer is false, so use it only after true.
bool plainFromValueText(int32_t index, const char* text, float& plain) {
    const ParameterRow* row = parameterRow(index);
    if (!row || !text) return false;
    std::string value = text;
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back())))
        value.pop_back();
    const size_t first = value.find_first_not_of(" \t");
    value.erase(0, first == std::string::npos ? value.size() : first);
    if (value.empty()) return false;

    bool named = false;
    if (row->display == DisplayStyle::ChoiceName) {
        for (int32_t choice = 0; choice <= int32_t(row->high - row->low); ++choice)
            if (sameLetters(value.c_str(), row->choiceNames[choice])) {
                plain = row->low + float(choice);
                named = true;
            }
    } else if (row->display == DisplayStyle::OnOff) {
        if (sameLetters(value.c_str(), "on") || sameLetters(value.c_str(), "off")) {
            plain = sameLetters(value.c_str(), "on") ? 1.0f : 0.0f;
            named = true;
        }
    } else if (row->display == DisplayStyle::NoteName) {
        named = noteFromName(value.c_str(), plain);
    }
    if (!named) {
        char* end = nullptr;
        const double number = std::strtod(value.c_str(), &end);
        // strtod also accepts "inf" and "nan", which are refused here.
        if (end == value.c_str() || !std::isfinite(number)) return false;
        std::string unit = end;
        unit.erase(0, std::min(unit.find_first_not_of(" \t"), unit.size()));
        const bool shownUnit = !unit.empty();
        if (shownUnit && (row->label[0] == '\0' || !sameLetters(unit.c_str(), row->label)))
            return false;
        // With a range of 0..1 and a scale of 100, a bare 1 stays 1, while "0.5 %" names its unit
        // and becomes 0.005.
        const bool plainNumber = !shownUnit && number >= row->low && number <= row->high;
        plain = plainNumber ? float(number) : float(number / row->unitScale);
        // Choices and switches are whole numbers.
        if (row->kind != ParameterKind::Continuous && plain != std::floor(plain)) return false;
    }
    return plain >= row->low && plain <= row->high;
}

void formatParameterDisplay(const ParameterSet& set, int32_t index, char* text) {
    if (!text) return;
    char buffer[64] = {};
    if (const ParameterRow* row = parameterRow(index)) {
        const float plain = plainValue(set, *row);
        switch (row->display) {
        case DisplayStyle::Number:
            std::snprintf(buffer, sizeof buffer, row->format, double(row->unitScale * plain));
            break;
        case DisplayStyle::ChoiceName: {
            // Limited first, so a plain value outside the row's range cannot index past the names.
            const float choice = std::min(std::max(plain, row->low), row->high);
            copyTruncated(buffer, row->choiceNames[int32_t(choice - row->low)], sizeof buffer);
            break;
        }
        case DisplayStyle::NoteName:
            formatNoteName(plain, buffer, sizeof buffer);
            break;
        case DisplayStyle::OnOff:
            copyTruncated(buffer, plain >= 0.5f ? "ON" : "OFF", sizeof buffer);
            break;
        }
    }
    copyTruncated(text, buffer, 24);
}
float plainFromNormalized(int32_t index, float x) {
    const ParameterRow* row = parameterRow(index);
    return row ? plainFromNormalized(*row, x) : 0.0f;
}
