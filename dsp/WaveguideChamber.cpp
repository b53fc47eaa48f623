#include "WaveguideChamber.h"

#include "PolygonContour.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
constexpr int32_t kIndexMask = WaveguideChamber::kLineLength - 1;
constexpr float kMinLength = 16.0f;
constexpr float kMaxLength = 8184.0f; // leaves room for the interpolation neighbour
constexpr float kResetLength = 240.0f;
constexpr float kLengthGlide = 0.0022f;
constexpr float kEdgeSpacing = 0.7853982f; // the eight edges point 45 degrees apart
constexpr float kHadamardScale = 0.35355338f;
constexpr float kClipDrive = 0.72f;
constexpr float kClipCeiling = 1.3888888f; // 1 / kClipDrive: unity gain for small values
constexpr float kPickupGain = 0.42f;

// The note, its fourth, fifth and octave, then the same slightly detuned.
constexpr float kChamberRatios[WaveguideChamber::kLines] = {1.0f,   0.75f,  0.6667f, 0.5f,
                                                            1.003f, 0.752f, 0.669f,  0.502f};

enum class InputMix { Left, Right, Sum, Difference };
struct Injection {
    InputMix mix;
    float gain;
};
constexpr Injection kInjection[WaveguideChamber::kLines] = {
    {InputMix::Left, 0.42f},       {InputMix::Right, 0.42f}, {InputMix::Sum, 0.28f},
    {InputMix::Difference, 0.28f}, {InputMix::Right, 0.38f}, {InputMix::Left, 0.38f},
    {InputMix::Difference, 0.25f}, {InputMix::Sum, 0.25f},
};

float injectedInput(const Injection& injection, float inL, float inR) {
    switch (injection.mix) {
    case InputMix::Left:
        return inL * injection.gain;
    case InputMix::Right:
        return inR * injection.gain;
    case InputMix::Sum:
        return (inL + inR) * injection.gain;
    case InputMix::Difference:
        return (inL - inR) * injection.gain;
    }
    return 0.0f;
}

// Unscaled 8-point Hadamard transform (Sylvester order) as a three-stage butterfly.
void hadamard8(const float (&in)[8], float (&out)[8]) {
    float a[8];
    for (int k = 0; k < 8; k += 2) {
        a[k] = in[k] + in[k + 1];
        a[k + 1] = in[k] - in[k + 1];
    }
    float b[8];
    for (int k = 0; k < 8; k += 4) {
        b[k] = a[k] + a[k + 2];
        b[k + 1] = a[k + 1] + a[k + 3];
        b[k + 2] = a[k] - a[k + 2];
        b[k + 3] = a[k + 1] - a[k + 3];
    }
    for (int k = 0; k < 4; ++k) {
        out[k] = b[k] + b[k + 4];
        out[k + 4] = b[k] - b[k + 4];
    }
}

float dampingBase(int32_t shapeMode) {
    switch (shapeMode) {
    case 3: // Wood
        return 0.52f;
    case 2: // Prism
        return 0.14f;
    default: // Smooth, StarFold
        return 0.28f;
    }
}
} // namespace

float chamberDampingCoefficient(float damp, int32_t shapeMode) {
    const float g = 1.0f - (damp * 0.45f + dampingBase(shapeMode));
    return std::clamp(g, 0.06f, 0.88f);
}

float chamberFeedbackGain(float decay) {
    return std::clamp(decay, 0.0f, 1.0f) * 0.675f + 0.25f;
}

void WaveguideChamber::prepare(double rate) {
    sampleRate = rate;
    reset();
}

void WaveguideChamber::reset() {
    std::memset(lines, 0, sizeof(lines));
    for (int i = 0; i < kLines; ++i) {
        writePos[i] = 0;
        dampState[i] = 0.0f;
        dcIn[i] = 0.0f;
        dcOut[i] = 0.0f;
        length[i] = kResetLength;
    }
}

void WaveguideChamber::process(float inL, float inR, float sides, float star, float angle,
                               float tune, float decay, float damp, float stereo, int32_t shapeMode,
                               float& outL, float& outR) {
    const float note = std::clamp(tune, 24.0f, 84.0f);
    const float freq = 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f);
    const float period = static_cast<float>(sampleRate) / std::max(freq, 30.0f);
    const float fb = chamberFeedbackGain(decay);
    const float g = chamberDampingCoefficient(damp, shapeMode);
    const float clampedSides = std::clamp(sides, 3.0f, 12.0f);

    // Every line is read before any line is written this sample.
    float o[kLines];
    for (int i = 0; i < kLines; ++i) {
        float edgeAngle = static_cast<float>(i) * kEdgeSpacing + angle;
        if (i & 1) edgeAngle += stereo * 0.42f; // Stereo turns the right-channel edges
        const float r = morphedPolygonRadius(edgeAngle, clampedSides, star);
        const float target =
            std::clamp(period * kChamberRatios[i] * (r * 0.55f + 0.65f), kMinLength, kMaxLength);

        // Lengths glide, so pitch and shape changes never click.
        length[i] += (target - length[i]) * kLengthGlide;

        float pos = static_cast<float>(writePos[i]) - length[i];
        while (pos < 0.0f)
            pos += static_cast<float>(kLineLength);
        const int32_t j = static_cast<int32_t>(pos) & kIndexMask;
        const float frac = pos - std::floor(pos);
        const float* line = lines[i];
        const float s = line[j] + frac * (line[(j + 1) & kIndexMask] - line[j]);

        dampState[i] += (s - dampState[i]) * g;
        o[i] = dampState[i] - dcIn[i] + 0.995f * dcOut[i];
        dcIn[i] = dampState[i];
        dcOut[i] = o[i];
    }

    float v[kLines];
    hadamard8(o, v);

    for (int i = 0; i < kLines; ++i) {
        const float x = v[i] * kHadamardScale * fb + injectedInput(kInjection[i], inL, inR);
        // Soft ceiling keeps the network bounded at any Decay and input level.
        lines[i][writePos[i]] = std::tanh(x * kClipDrive) * kClipCeiling;
        writePos[i] = (writePos[i] + 1) & kIndexMask;
    }

    // Even edges feed the left output, odd edges the right.
    outL = (o[0] + o[2] + o[4] + o[6]) * kPickupGain;
    outR = (o[1] + o[3] + o[5] + o[7]) * kPickupGain;
}
