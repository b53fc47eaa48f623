#include "plugin/ParameterModel.h"
#include "plugin/PluginInstance.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

const char* const kParameterNames[18] = {"ShapeMode", "Sides",   "StarTeeth", "Rotation", "SpinHz",
                                         "Drive",     "Chamber", "TuneMidi",  "Decay",    "Damp",
                                         "EnvMorph",  "Stereo",  "Tone",      "Mix",      "OutTrim",
                                         "SubLock",   "Match",   "Bypass"};

const char* const kParameterLabels[18] = {"",  "gon", "%", "deg", "Hz", "%",  "%", "", "%",
                                          "%", "%",   "%", "%",   "%",  "dB", "",  "", ""};

const char* const kShapeModeNames[4] = {"Smooth", "StarFold", "Prism", "Wood"};

namespace {

const char* const kNoteNames[12] = {"C",  "C#", "D",  "Eb", "E",  "F",
                                    "F#", "G",  "Ab", "A",  "Bb", "B"};

float clamp01(float v) {
    v = std::min(std::max(v, 0.0f), 1.0f);
    return v == 0.0f ? 0.0f : v; // a -0 compares equal to 0 and would keep its sign
}

int32_t shapeModeFromNormalized(float x) {
    x = clamp01(x);
    int32_t mode = int32_t(std::floor(3.0f * x + 0.5f));
    return std::min(std::max(mode, 0), 3);
}

} // namespace

void copyTruncated(char* dest, const char* source, size_t size) {
    if (!dest || size == 0) return;
    size_t n = source ? std::strlen(source) : 0;
    n = std::min(n, size - 1);
    if (n) std::memcpy(dest, source, n);
    dest[n] = '\0';
}

void storeNormalizedValue(ParameterSet& s, int32_t index, float x) {
    switch (index) {
    case kShapeMode:
        s.ShapeMode = shapeModeFromNormalized(x);
        break;
    case kSides:
        s.Sides = 9.0f * x + 3.0f;
        break;
    case kStarTeeth:
        s.StarTeeth = x;
        break;
    case kRotation:
        s.Rotation = 360.0f * x;
        break;
    case kSpinHz:
        s.SpinHz = 6.0f * x;
        break;
    case kDrive:
        s.Drive = x;
        break;
    case kChamber:
        s.Chamber = x;
        break;
    case kTuneMidi:
        s.TuneMidi = 60.0f * x + 24.0f;
        break;
    case kDecay:
        s.Decay = x;
        break;
    case kDamp:
        s.Damp = x;
        break;
    case kEnvMorph:
        s.EnvMorph = 2.0f * x - 1.0f;
        break;
    case kStereo:
        s.Stereo = x;
        break;
    case kTone:
        s.Tone = 2.0f * x - 1.0f;
        break;
    case kMix:
        s.Mix = x;
        break;
    case kOutTrim:
        s.OutTrim = 24.0f * x - 12.0f;
        break;
    case kSubLock:
        s.SubLock = x >= 0.5f;
        break;
    case kMatch:
        s.Match = x >= 0.5f;
        break;
    case kBypass:
        s.Bypass = x >= 0.5f;
        break;
    default:
        break;
    }
}

float normalizedFromPlain(const ParameterSet& s, int32_t index) {
    float v = 0.0f;
    switch (index) {
    case kShapeMode:
        v = float(s.ShapeMode) / 3.0f;
        break;
    case kSides:
        v = (s.Sides - 3.0f) / 9.0f;
        break;
    case kStarTeeth:
        v = s.StarTeeth;
        break;
    case kRotation:
        v = s.Rotation / 360.0f;
        break;
    case kSpinHz:
        v = s.SpinHz / 6.0f;
        break;
    case kDrive:
        v = s.Drive;
        break;
    case kChamber:
        v = s.Chamber;
        break;
    case kTuneMidi:
        v = (s.TuneMidi - 24.0f) / 60.0f;
        break;
    case kDecay:
        v = s.Decay;
        break;
    case kDamp:
        v = s.Damp;
        break;
    case kEnvMorph:
        v = (s.EnvMorph + 1.0f) / 2.0f;
        break;
    case kStereo:
        v = s.Stereo;
        break;
    case kTone:
        v = (s.Tone + 1.0f) / 2.0f;
        break;
    case kMix:
        v = s.Mix;
        break;
    case kOutTrim:
        v = (s.OutTrim + 12.0f) / 24.0f;
        break;
    case kSubLock:
        v = s.SubLock ? 1.0f : 0.0f;
        break;
    case kMatch:
        v = s.Match ? 1.0f : 0.0f;
        break;
    case kBypass:
        v = s.Bypass ? 1.0f : 0.0f;
        break;
    default:
        break;
    }
    return clamp01(v);
}

float normalizedFromTypedValue(int32_t index, float v) {
    float x;
    switch (index) {
    case kSides:
        x = (v - 3.0f) / 9.0f;
        break;
    case kRotation:
        x = std::fmod(std::fmod(v, 360.0f) + 360.0f, 360.0f) / 360.0f;
        break;
    case kSpinHz:
        x = v / 6.0f;
        break;
    case kEnvMorph:
    case kTone:
        x = (v + 100.0f) / 200.0f;
        break;
    case kOutTrim:
        x = (v + 12.0f) / 24.0f;
        break;
    default:
        x = v / 100.0f;
        break;
    }
    return clamp01(x);
}

void formatNoteName(float note, char* text, size_t size) {
    int32_t n = int32_t(std::lround(note));
    n = std::min(std::max(n, 24), 84);
    std::snprintf(text, size, "%s%d", kNoteNames[n % 12], n / 12 - 1);
}

void formatParameterDisplay(const ParameterSet& s, int32_t index, char* text) {
    if (!text) return;
    char buffer[64] = {};
    switch (index) {
    case kShapeMode:
        std::snprintf(buffer, sizeof buffer, "%s",
                      kShapeModeNames[std::min(std::max(s.ShapeMode, 0), 3)]);
        break;
    case kSides:
        std::snprintf(buffer, sizeof buffer, "%.2f", s.Sides);
        break;
    case kStarTeeth:
        std::snprintf(buffer, sizeof buffer, "%.0f", 100.0f * s.StarTeeth);
        break;
    case kRotation:
        std::snprintf(buffer, sizeof buffer, "%.0f", s.Rotation);
        break;
    case kSpinHz:
        std::snprintf(buffer, sizeof buffer, "%.2f", s.SpinHz);
        break;
    case kDrive:
        std::snprintf(buffer, sizeof buffer, "%.0f", 100.0f * s.Drive);
        break;
    case kChamber:
        std::snprintf(buffer, sizeof buffer, "%.0f", 100.0f * s.Chamber);
        break;
    case kTuneMidi:
        formatNoteName(s.TuneMidi, buffer, sizeof buffer);
        break;
    case kDecay:
        std::snprintf(buffer, sizeof buffer, "%.0f", 100.0f * s.Decay);
        break;
    case kDamp:
        std::snprintf(buffer, sizeof buffer, "%.0f", 100.0f * s.Damp);
        break;
    case kEnvMorph:
        std::snprintf(buffer, sizeof buffer, "%+.0f", 100.0f * s.EnvMorph);
        break;
    case kStereo:
        std::snprintf(buffer, sizeof buffer, "%.0f", 100.0f * s.Stereo);
        break;
    case kTone:
        std::snprintf(buffer, sizeof buffer, "%+.0f", 100.0f * s.Tone);
        break;
    case kMix:
        std::snprintf(buffer, sizeof buffer, "%.0f", 100.0f * s.Mix);
        break;
    case kOutTrim:
        std::snprintf(buffer, sizeof buffer, "%+.1f", s.OutTrim);
        break;
    case kSubLock:
        std::snprintf(buffer, sizeof buffer, "%s", s.SubLock ? "ON" : "OFF");
        break;
    case kMatch:
        std::snprintf(buffer, sizeof buffer, "%s", s.Match ? "ON" : "OFF");
        break;
    case kBypass:
        std::snprintf(buffer, sizeof buffer, "%s", s.Bypass ? "ON" : "OFF");
        break;
    default:
        break;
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
    if (uint32_t(index) >= uint32_t(kNumParameters)) return 0.0f;
    return normalized[index].load(std::memory_order_relaxed);
}

void PluginInstance::setParameterNormalized(int32_t index, float value) {
    if (uint32_t(index) >= uint32_t(kNumParameters)) return;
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
    note = std::min(std::max(note, 24), 84);
    paramGate.lock();
    params.TuneMidi = float(note);
    normalized[kTuneMidi].store(clamp01(float(note - 24) / 60.0f), std::memory_order_relaxed);
    engine.setParameters(params);
    paramGate.unlock();
}

void PluginInstance::getParameterDisplay(int32_t index, char* text) const {
    if (!text) return;
    if (uint32_t(index) >= uint32_t(kNumParameters)) {
        text[0] = '\0';
        return;
    }
    formatParameterDisplay(currentParameters(), index, text);
}
