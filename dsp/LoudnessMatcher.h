#pragma once

// One second-order section for a channel pair, transposed direct form II, in double.
struct Biquad {
    double b0, b1, b2;
    double a1, a2;
    double z1L, z2L;
    double z1R, z2R;
};

void designShelfStage(Biquad& stage, double sampleRate);
void designHighPassStage(Biquad& stage, double sampleRate);

// Keeps the processed pair about as loud as the dry pair (K-weighted power ratio).
struct LoudnessMatcher {
    // The matched reference must be clearly present before it steers the gain; close to
    // silence the gain returns to unity, and in between it holds.
    static constexpr float kMatchDryRms = 0.00178f;
    static constexpr float kMatchWetRms = 1e-5f;
    static constexpr float kUnityDryRms = 5e-4f;
    static constexpr float kMinGain = 0.2511886f; // -12 dB
    static constexpr float kMaxGain = 3.9810717f; // +12 dB

    double sampleRate;
    Biquad dryShelf;
    Biquad dryHighPass;
    Biquad wetShelf;
    Biquad wetHighPass;
    float powerCoef;
    float gainCoef;
    float dryPower;
    float wetPower;
    float gain;

    void prepare(double rate);
    void reset();
    void process(float dryL, float dryR, float& wetL, float& wetR);
    // The part after the weighting filters: follows both powers with the weighted pairs
    // (k: dry, m: wet) and glides the gain; returns the new gain.
    float followLoudness(float kL, float kR, float mL, float mR);
};
