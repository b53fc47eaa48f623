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
};
