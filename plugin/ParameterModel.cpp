#include "plugin/ParameterModel.h"
#include "plugin/PluginInstance.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const char* const kNoteNames[12] = {"C",  "C#", "D",  "Eb", "E",  "F",
                                    "F#", "G",  "Ab", "A",  "Bb", "B"};

float clamp01(float v) {
    v = std::min(std::max(v, 0.0f), 1.0f);
    return v == 0.0f ? 0.0f : v; // a -0 compares equal to 0 and would keep its sign
}

// The plain value of normalized x (within 0..1) by the row's kind.
float plainFromNormalized(const ParameterRow& row, float x) {
    switch (row.kind) {
    case ParameterKind::Choice: {
        const float steps = row.high - row.low;
        const float choice = std::floor(steps * clamp01(x) + 0.5f);
        return std::min(std::max(choice, 0.0f), steps) + row.low;
    }
    case ParameterKind::Switch:
        return x >= 0.5f ? 1.0f : 0.0f;
    case ParameterKind::Continuous:
        break;
    }
    return (row.high - row.low) * x + row.low;
}

} // namespace

void copyTruncated(char* dest, const char* source, size_t size) {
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
    return clamp01((plainValue(set, *row) - row->low) / (row->high - row->low));
}

float normalizedFromTypedValue(int32_t index, float typed) {
    const ParameterRow* row = parameterRow(index);
    if (!row) return 0.0f;
    const float low = row->low * row->unitScale;
    const float span = row->high * row->unitScale - low;
    if (row->typedWraps) typed = std::fmod(std::fmod(typed - low, span) + span, span) + low;
    return clamp01((typed - low) / span);
}

void formatNoteName(float note, char* text, size_t size) {
    const ParameterRow& tune = kParameterTable[kTuneMidi];
    int32_t n = int32_t(std::lround(note));
    n = std::min(std::max(n, int32_t(tune.low)), int32_t(tune.high));
    std::snprintf(text, size, "%s%d", kNoteNames[n % 12], n / 12 - 1);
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
// ---- PluginInstance: the setter family ----

ParameterSet PluginInstance::currentParameters() const {
    paramGate.lock();
    ParameterSet copy = params;
    paramGate.unlock();
    return copy;
}

void PluginInstance::handParametersToEngine() {
    paramGate.lock();
    engine.setParameters(params);
    paramGate.unlock();
}

float PluginInstance::normalizedValue(int32_t index) const {
    if (!parameterRow(index)) return 0.0f;
    return normalized[index].load(std::memory_order_relaxed);
}

void PluginInstance::setParameterNormalized(int32_t index, float value) {
    if (!parameterRow(index)) return;
    value = std::isfinite(value) ? clamp01(value) : 0.0f;
    paramGate.lock();
    normalized[index].store(value, std::memory_order_relaxed);
    storeNormalizedValue(params, index, value);
    engine.setParameters(params);
    paramGate.unlock();
}

intptr_t PluginInstance::editParameter(int32_t index, float value) {
    setParameterNormalized(index, value);
    intptr_t answer = 0;
    if (hostCallback && effect)
        answer =
            hostCallback(effect, audioMasterAutomate, index, 0, nullptr, normalizedValue(index));
    editor.redrawPending = true;
    editor.autosaveCountdown = kAutosaveTicks;
    return answer;
}

void PluginInstance::editParameterPlain(int32_t index, float plain) {
    pushUndoSnapshot();
    editParameter(index, normalizedFromTypedValue(index, plain));
}

void PluginInstance::applyParameterSet(const ParameterSet& set) {
    paramGate.lock();
    params = set;
    for (int32_t i = 0; i < kNumParameters; ++i)
        normalized[i].store(normalizedFromPlain(set, i), std::memory_order_relaxed);
    engine.setParameters(params);
    paramGate.unlock();
}

void PluginInstance::setTuneFromMidi(int32_t note) {
    const ParameterRow& tune = kParameterTable[kTuneMidi];
    const float pitch = std::min(std::max(float(note), tune.low), tune.high);
    paramGate.lock();
    params.TuneMidi = pitch;
    normalized[kTuneMidi].store(normalizedFromPlain(params, kTuneMidi), std::memory_order_relaxed);
    engine.setParameters(params);
    paramGate.unlock();
}

void PluginInstance::getParameterDisplay(int32_t index, char* text) const {
    formatParameterDisplay(currentParameters(), index, text);
}
