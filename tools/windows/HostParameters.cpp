#include "tools/windows/FaultGuard.h"
#include "tools/windows/HostErrors.h"
#include "tools/windows/HostPlugin.h"
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Letters and digits only, in lower case: "-3.0 dB" and "-3.0dB" read alike.
std::string foldedText(const std::string& text) {
    std::string folded;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            folded += char(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

// A value as the plug-in shows it ("82 %", "-3.0 dB", "C3"), found among the plug-in's own
// display texts: the normalized values whose display (with or without the label) reads as
// `wanted` form a run, and its middle is the value. Numbers also match numerically, so
// "7" finds the run shown as "7.00". Answers -1 when no value shows that way.
float normalizedFromShownValue(Plugin& plugin, int32_t index, const std::string& wanted) {
    const std::string target = foldedText(wanted);
    char* end = nullptr;
    const double wantedNumber = std::strtod(wanted.c_str(), &end);
    const bool numeric = end != wanted.c_str();
    const std::string wantedUnit = numeric ? foldedText(end) : "";
    // Numbers compare as the display rounds them: the wanted number printed with the
    // display's decimals.
    auto showsAs = [&](float x) {
        plugin.setParameter(index, x);
        const std::string display = plugin.text(effGetParamDisplay, index);
        const std::string label = foldedText(plugin.text(effGetParamLabel, index));
        const std::string folded = foldedText(display);
        if (folded == target || folded + label == target) return true;
        if (!numeric || !(wantedUnit.empty() || wantedUnit == label)) return false;
        char* shownEnd = nullptr;
        const double shownNumber = std::strtod(display.c_str(), &shownEnd);
        if (shownEnd == display.c_str() || !foldedText(shownEnd).empty()) return false;
        const char* point = std::strchr(display.c_str(), '.');
        const int decimals = point ? int(std::strspn(point + 1, "0123456789")) : 0;
        char printed[64];
        std::snprintf(printed, sizeof printed, "%.*f", decimals, wantedNumber);
        return std::strtod(printed, nullptr) == shownNumber;
    };
    float before = 0.0f;
    if (AEffect* e = plugin.effect; e->getParameter)
        guarded("getParameter", [&] { before = e->getParameter(e, index); });
    constexpr int kSteps = 2000;
    int first = -1, last = -1;
    for (int step = 0; step <= kSteps; ++step) {
        const bool match = showsAs(float(step) / kSteps);
        if (match && first < 0) first = step;
        if (match) last = step;
        if (!match && first >= 0) break;
    }
    float answer = -1.0f;
    if (first >= 0) {
        // The run's edges to float precision: the middle of all values that show so.
        auto edge = [&](float inside, float outside) {
            for (int i = 0; i < 40; ++i) {
                const float middle = 0.5f * (inside + outside);
                (showsAs(middle) ? inside : outside) = middle;
            }
            return inside;
        };
        const float low =
            first == 0 ? 0.0f : edge(float(first) / kSteps, float(first - 1) / kSteps);
        const float high =
            last == kSteps ? 1.0f : edge(float(last) / kSteps, float(last + 1) / kSteps);
        answer = first == 0 ? 0.0f : last == kSteps ? 1.0f : 0.5f * (low + high);
    }
    plugin.setParameter(index, before);
    return answer;
}

int32_t parameterIndexOf(Plugin& plugin, const std::wstring& given) {
    const int32_t count = plugin.effect->numParams;
    int32_t index = -1;
    if (parseInteger(given.c_str(), index)) {
        if (index < 0 || index >= count)
            fail(kUsageError, "--param %d: the plug-in has parameters 0 to %d", index, count - 1);
        return index;
    }
    const std::string name = foldedText(utf8(given));
    for (int32_t i = 0; i < count; ++i)
        if (foldedText(plugin.text(effGetParamName, i)) == name) return i;
    fail(kUsageError, "--param %s: the plug-in has no parameter of that name",
         shown(given).c_str());
}

// "--state OVTX1:..." or "preset file NAME.ovtx", as a message names the step.
std::string stepName(const PresetStep& step) {
    return (step.fromFile ? "preset file " : "--state ") + shown(step.given);
}

// A state text goes in through the dispatcher, as a host restores a project's chunk.
void loadStateText(Plugin& plugin, const PresetStep& step) {
    std::string chunk = step.stateText;
    if (plugin.call(effSetChunk, 0, intptr_t(chunk.size()), chunk.data()) != 1)
        fail(step.fromFile ? kRunError : kUsageError, "%s: the plug-in refused the state text",
             stepName(step).c_str());
}

} // namespace

void preparePlugin(Plugin& plugin, const Options& o, int32_t rate) {
    AEffect& e = *plugin.effect;
    for (const PresetStep& step : o.presetSteps) {
        if (step.program >= e.numPrograms)
            fail(kUsageError, "--program %d: the plug-in has programs 0 to %d", step.program,
                 e.numPrograms - 1);
        if (step.program < 0 && !(e.flags & effFlagsProgramChunks))
            fail(step.fromFile ? kRunError : kUsageError,
                 "%s: the plug-in takes no state text (it does not set ProgramChunks)",
                 stepName(step).c_str());
    }
    if (!o.params.empty() && !e.setParameter)
        fail(kRunError, "the plug-in record has no parameter setter");
    gHostTiming.sampleRate = rate;
    gHostTiming.blockSize = o.block;
    plugin.call(effOpen);
    plugin.call(effSetSampleRate, 0, 0, nullptr, float(rate));
    plugin.call(effSetBlockSize, 0, o.block);
    for (const PresetStep& step : o.presetSteps) {
        if (step.program >= 0)
            plugin.call(effSetProgram, 0, step.program);
        else
            loadStateText(plugin, step);
    }
    for (const auto& [parameter, valueText] : o.params) {
        const int32_t index = parameterIndexOf(plugin, parameter);
        double number = 0.0;
        float value = -1.0f;
        if (parseNumber(valueText.c_str(), number) && number >= 0.0 && number <= 1.0)
            value = float(number); // a bare number in 0..1 is the normalized value
        else
            value = normalizedFromShownValue(plugin, index, utf8(valueText));
        if (value < 0.0f)
            fail(kUsageError,
                 "--param %s=%s: expected a normalized value 0..1 or a value the plug-in shows "
                 "for %s",
                 shown(parameter).c_str(), shown(valueText).c_str(),
                 plugin.text(effGetParamName, index).c_str());
        plugin.setParameter(index, value);
    }
}
