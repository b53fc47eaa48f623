/*
 * Runs an eight-line feedback delay network whose line lengths follow a tuned note and a polygon's
 * radius. For each stereo sample, process reads the lines with interpolation, damps and DC-blocks
 * them, mixes them through a Hadamard matrix and writes the scaled mix plus the input back through
 * a soft clip. The outputs are taken from the filtered reads, so new input is heard only after a
 * line's delay. The members carry no initial values, so prepare must come before process.
 */
#include "WaveguideChamber.h"
#include "SoundConstants.h"

#include "PolygonContour.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

enum class InputMix { Left, Right, Sum, Difference };
struct Injection {
    InputMix mix;
    float gain;
};
constexpr const float (&kGains)[WaveguideChamber::kLines] = WaveguideChamber::kInjectionGains;
constexpr Injection kInjection[WaveguideChamber::kLines] = {
    {InputMix::Left, kGains[0]},       {InputMix::Right, kGains[1]}, {InputMix::Sum, kGains[2]},
    {InputMix::Difference, kGains[3]}, {InputMix::Right, kGains[4]}, {InputMix::Left, kGains[5]},
    {InputMix::Difference, kGains[6]}, {InputMix::Sum, kGains[7]},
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
    // The stages combine entries one, two and four apart, taking 24 additions instead of the 56 of
    // a direct product. An input of 1 in slot 0 alone reaches all eight outputs as 1.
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

float dampingBase(ShapeMode shapeMode) {
    switch (shapeMode) {
    case ShapeMode::Wood:
        return 0.52f;
    case ShapeMode::Prism:
        return 0.14f;
    case ShapeMode::Smooth:
    case ShapeMode::StarFold:
        break;
    }
    return 0.28f;
}
} // namespace

float chamberDampingCoefficient(float damp, ShapeMode shapeMode) {
    // Damp 0.5 in Smooth gives 1 - (0.225 + 0.28) = 0.495. Damp 1 in Wood would give 0.03, so the
    // lower clamp holds it at 0.06 and the line still passes signal.
    const float g = 1.0f - (damp * 0.45f + dampingBase(shapeMode));
    return std::clamp(g, 0.06f, 0.88f);
}

float chamberFeedbackGain(float decay) {
    return std::clamp(decay, 0.0f, 1.0f) * 0.675f + 0.25f;
}

float chamberPeriod(double sampleRate, float tune) {
    const float note = std::clamp(tune, kLowestTuneNote, kHighestTuneNote);
    // Note 69 is 440 Hz, about 109.1 samples at 48000 Hz. The lowest note allowed is about 32.7
    // Hz.
    const float freq = 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f);
    return static_cast<float>(sampleRate) / std::max(freq, 30.0f);
}

int32_t chamberRingSamples(double sampleRate, float tune, float decay) {
    constexpr double kSixtyDb = 1e-3;
    const double longestStretch = WaveguideChamber::kRadiusStretch + WaveguideChamber::kBaseStretch;
    double longest = 0.0;
    for (float ratio : WaveguideChamber::kRatios)
        longest =
            std::max(longest, double(chamberPeriod(sampleRate, tune)) * ratio * longestStretch);
    // The same length limits as in process, so the estimate never counts a line longer than the
    // network can run.
    longest = std::clamp(longest, double(WaveguideChamber::kMinLength),
                         double(WaveguideChamber::kMaxLength));
    // Solves gain^passes = 0.001. The gain stays within 0.25..0.925, so its logarithm is never
    // zero: Decay 0 needs about 5 passes, Decay 1 about 88.6.
    const double passes = std::log(kSixtyDb) / std::log(double(chamberFeedbackGain(decay)));
    return int32_t(std::ceil(passes * longest));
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
                               float tune, float decay, float damp, float stereo,
                               ShapeMode shapeMode, float& outL, float& outR) {
    const float period = chamberPeriod(sampleRate, tune);
    const float fb = chamberFeedbackGain(decay);
    const float g = chamberDampingCoefficient(damp, shapeMode);
    const float clampedSides = std::clamp(sides, float(kFewestSides), float(kMostSides));

    // Every line is read before any line is written this sample.
    float o[kLines];
    for (int i = 0; i < kLines; ++i) {
        float edgeAngle = static_cast<float>(i) * kEdgeSpacing + angle;
        if (i & 1) edgeAngle += stereo * kStereoEdgeTurn; // right-channel edges
        const float r = morphedPolygonRadius(edgeAngle, clampedSides, star);
        const float target = std::clamp(period * kRatios[i] * (r * kRadiusStretch + kBaseStretch),
                                        kMinLength, kMaxLength);

        // Lengths glide, so pitch and shape changes never click.
        length[i] += (target - length[i]) * kLengthGlide;

        float pos = static_cast<float>(writePos[i]) - length[i];
        while (pos < 0.0f)
            pos += static_cast<float>(kLineLength);
        // Adding the line length to a tiny negative pos can round to exactly 8192; the mask brings
        // that back to index 0.
        const int32_t j = static_cast<int32_t>(pos) & kIndexMask;
        const float frac = pos - std::floor(pos);
        const float* line = lines[i];
        const float s = line[j] + frac * (line[(j + 1) & kIndexMask] - line[j]);

        dampState[i] += (s - dampState[i]) * g;
        // Takes the DC out of the loop, where it would otherwise recirculate: a steady dampState
        // cancels against dcIn and the rest fades by 0.995 a sample. dcIn and dcOut must be
        // updated after this line, since it needs the previous sample's values.
        o[i] = dampState[i] - dcIn[i] + kLineDcPole * dcOut[i];
        dcIn[i] = dampState[i];
        dcOut[i] = o[i];
    }

    float v[kLines];
    hadamard8(o, v);

    for (int i = 0; i < kLines; ++i) {
        // The unscaled transform grows the signal's energy eightfold; kHadamardScale, 1 / sqrt(8),
        // undoes that, so fb alone sets the gain of the mix.
        const float x = v[i] * kHadamardScale * fb + injectedInput(kInjection[i], inL, inR);
        // Soft ceiling keeps the network bounded at any Decay and input level.
        lines[i][writePos[i]] = std::tanh(x * kClipDrive) * kClipCeiling;
        writePos[i] = (writePos[i] + 1) & kIndexMask;
    }

    // Even edges feed the left output, odd edges the right.
    outL = (o[0] + o[2] + o[4] + o[6]) * kPickupGain;
    outR = (o[1] + o[3] + o[5] + o[7]) * kPickupGain;
}
