/*
 * Scales a wet stereo signal so that its loudness follows that of the dry one. Each sample of both
 * signals passes through a shelf and a high-pass filter, the weighted squares feed two running
 * powers, and the ratio of their roots becomes a target that the gain approaches gradually. The
 * weighted samples serve only for measuring: the gain multiplies the unweighted wet pair. prepare
 * must run before process, since it designs the filters and sets both smoothing coefficients.
 */
#include "LoudnessMatcher.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kMinRate = 8000.0;
constexpr double kMaxRate = 384000.0;

constexpr float kMinGain = LoudnessMatcher::kMinGain;
constexpr float kMaxGain = LoudnessMatcher::kMaxGain;

double designRate(double sampleRate) {
    return std::clamp(sampleRate, kMinRate, kMaxRate);
}

void clearState(Biquad& stage) {
    stage.z1L = stage.z2L = 0.0;
    stage.z1R = stage.z2R = 0.0;
}

// Transposed direct form II. The order matters: z1 takes the old z2 before z2 is overwritten.
// State stays in double between samples, separate for left and right.
double runSection(const Biquad& s, double x, double& z1, double& z2) {
    const double y = s.b0 * x + z1;
    z1 = s.b1 * x - s.a1 * y + z2;
    z2 = s.b2 * x - s.a2 * y;
    return y;
}

// Both weighting stages, each rounded to float like the signal path around them.
float weightLeft(Biquad& shelf, Biquad& highPass, float x) {
    const float shelved = static_cast<float>(runSection(shelf, x, shelf.z1L, shelf.z2L));
    return static_cast<float>(runSection(highPass, shelved, highPass.z1L, highPass.z2L));
}

float weightRight(Biquad& shelf, Biquad& highPass, float x) {
    const float shelved = static_cast<float>(runSection(shelf, x, shelf.z1R, shelf.z2R));
    return static_cast<float>(runSection(highPass, shelved, highPass.z1R, highPass.z2R));
}

// A NaN power counts as silence here; only a reset repairs the stored value.
float rmsOf(float power) {
    return std::sqrt(power > 0.0f ? power : 0.0f);
}

// Unlike std::clamp this lets a NaN through, so the finiteness guard below catches it.
float limitGain(float g) {
    return g < kMinGain ? kMinGain : (g > kMaxGain ? kMaxGain : g);
}
} // namespace

void designShelfStage(Biquad& stage, double sampleRate) {
    const double fs = designRate(sampleRate);
    const double f0 = std::min(0.45 * fs, 1681.974450955533);
    const double K = std::tan(kPi * f0 / fs);
    // Vh is about 1.585 (4 dB), the gain the shelf reaches at half the sample rate. At zero
    // frequency the coefficients give exactly unity.
    const double Vh = std::pow(10.0, 0.19999219269866736);
    const double Vb = std::pow(Vh, 0.4996667741545416);
    const double Q = 0.7071752369554196;

    const double a0 = 1.0 + K / Q + K * K;
    stage.b0 = (Vh + Vb * K / Q + K * K) / a0;
    stage.b1 = 2.0 * (K * K - Vh) / a0;
    stage.b2 = (Vh - Vb * K / Q + K * K) / a0;
    stage.a1 = 2.0 * (K * K - 1.0) / a0;
    stage.a2 = (1.0 - K / Q + K * K) / a0;
}

void designHighPassStage(Biquad& stage, double sampleRate) {
    const double fs = designRate(sampleRate);
    const double f0 = std::min(0.45 * fs, 38.13547087602444);
    const double K = std::tan(kPi * f0 / fs);
    const double Q = 0.5003270373238773;

    // The numerator shares the a0 normalisation; dry and wet use the same design, so the
    // small constant gain this leaves cancels in their ratio.
    const double a0 = 1.0 + K / Q + K * K;
    // These three sum to zero, so a constant offset adds nothing to the measured power in the
    // steady state.
    stage.b0 = 1.0 / a0;
    stage.b1 = -2.0 / a0;
    stage.b2 = 1.0 / a0;
    stage.a1 = 2.0 * (K * K - 1.0) / a0;
    stage.a2 = (1.0 - K / Q + K * K) / a0;
}

void LoudnessMatcher::prepare(double rate) {
    sampleRate = designRate(rate);
    designShelfStage(dryShelf, sampleRate);
    designShelfStage(wetShelf, sampleRate);
    designHighPassStage(dryHighPass, sampleRate);
    designHighPassStage(wetHighPass, sampleRate);
    // One-pole coefficient for a 0.35 s time constant: at 48000 Hz, 1 - exp(-1/16800), about
    // 0.00006 per sample.
    powerCoef = static_cast<float>(1.0 - std::exp(-1.0 / (sampleRate * 0.35)));
    gainCoef = static_cast<float>(1.0 - std::exp(-1.0 / (sampleRate * 0.16)));
    reset();
}

// Clears signal history only; coefficients survive, so processing can go on without another
// prepare.
void LoudnessMatcher::reset() {
    clearState(dryShelf);
    clearState(dryHighPass);
    clearState(wetShelf);
    clearState(wetHighPass);
    dryPower = 0.0f;
    wetPower = 0.0f;
    gain = 1.0f;
}

void LoudnessMatcher::process(float dryL, float dryR, float& wetL, float& wetR) {
    const float kL = weightLeft(dryShelf, dryHighPass, dryL);
    const float kR = weightRight(dryShelf, dryHighPass, dryR);
    const float mL = weightLeft(wetShelf, wetHighPass, wetL);
    const float mR = weightRight(wetShelf, wetHighPass, wetR);
    const float g = followLoudness(kL, kR, mL, mR);
    wetL *= g;
    wetR *= g;
}

float LoudnessMatcher::followLoudness(float kL, float kR, float mL, float mR) {
    dryPower += ((kL * kL + kR * kR) * 0.5f - dryPower) * powerCoef;
    wetPower += ((mL * mL + mR * mR) * 0.5f - wetPower) * powerCoef;
    const float dryRms = rmsOf(dryPower);
    const float wetRms = rmsOf(wetPower);

    // Holding the current gain is the default, for levels that meet neither condition below. A dry
    // RMS of 0.2 against a wet 0.1 asks for 2, before limiting.
    float target = gain;
    if (dryRms >= kMatchDryRms && wetRms >= kMatchWetRms)
        target = limitGain(dryRms / wetRms);
    else if (dryRms < kUnityDryRms)
        target = 1.0f;

    gain += (target - gain) * gainCoef;
    // A non-finite gain would otherwise persist, as each update starts from the previous value.
    if (!std::isfinite(gain)) gain = 1.0f;
    return gain;
}
