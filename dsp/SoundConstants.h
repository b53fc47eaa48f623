#pragma once
#include <cstdint>
// The sound's own numbers, named once. The engine frame, the exact reference stages and
// the fast stages all read them from here, so no two of them can drift apart in a constant,
// and the shell's parameter table takes the limits the engine clamps to from here too.

// ---- limits the engine holds its parameters to ----
constexpr float kLowestTuneNote = 24.0f;        // the chamber's pitch range, MIDI note numbers
constexpr float kHighestTuneNote = 84.0f;       //
constexpr float kFastestSpinHz = 6.0f;          // the spin oscillator's top rate
constexpr float kTrimRangeDb = 12.0f;           // the output trim reaches this far either way
constexpr double kLowestSampleRate = 22050.0;   // the rates the engine runs at; a host's
constexpr double kHighestSampleRate = 192000.0; // rate outside them is clamped

// ---- the frame ----
constexpr float kOutputLimit = 2.0f;  // the safety clamp on every output sample
constexpr float kTwoPiF = 6.2831855f; // a turn, in float
constexpr float kPiF = 3.1415927f;    // half a turn, in float
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kSubLockOmega = 753.98224f; // 2 pi 120 Hz: the sub band's one-pole corner
constexpr float kToneOmega = 8796.46f;      // 2 pi 1400 Hz: the tone tilt's pivot
constexpr double kEnvelopeAttackSeconds = 0.008;
constexpr double kEnvelopeReleaseSeconds = 0.14;
constexpr double kSmoothingSeconds = 0.006; // the continuous parameters' glide
constexpr double kTuneSmoothingSeconds = 0.012;
constexpr float kEnvelopeDepth = 2.2f;           // envelope to morph amount, reaching 1 at 0.45
constexpr float kEnvelopeSidesPush = 4.5f;       // sides added at full morph
constexpr float kEnvelopeStarPush = 0.35f;       // star depth added at full morph
constexpr float kEnvelopeAnglePush = 0.85f;      // radians turned at full morph
constexpr float kStereoQuarterTurn = 1.5707964f; // the right channel's turn at Stereo 1
constexpr float kChamberDryDuck = 0.48f;         // how much the chamber ducks the shaped signal
constexpr float kToneHighLift = 0.55f;           // the tilt's gain above the pivot per unit Tone
constexpr float kToneLowCut = 0.3f;              // and below it
constexpr float kStageOffLevel = 0.002f;         // shaper and chamber skipped at or below this
constexpr float kToneOffLevel = 0.005f;          // tone skipped at or below this |Tone|
constexpr double kSilenceSeconds = 2.5;          // quiet input for this long stops the engine
constexpr float kQuietSample = 1e-6f;            // a sample at or below this is quiet
constexpr float kWakeLevel = 1e-7f;              // a silent engine wakes above this
constexpr double kScopePointsPerSecond = 1800.0;
constexpr float kLiveEnvelopeScale = 2.5f; // the envelope as the editor shows it

// ---- shared by the exact stages and the fast ones ----
// The polygon contour.
constexpr int32_t kFewestSides = 3;
constexpr int32_t kMostSides = 12;
constexpr float kStarThreshold = 0.001f;       // below this star depth the plain polygon is used
constexpr float kContourFloor = 0.2f;          // no radius of the contour is smaller
constexpr float kStarPinch = 0.64f;            // how deep full star teeth cut into the radius
constexpr float kWholeSidesThreshold = 0.001f; // a side count this close above a whole one is it
// The shaper.
constexpr float kShaperRadiusFloor = 0.22f; // the smallest radius the shaper divides by
constexpr float kFoldLimit = 2.8f;          // the StarFold sine's input is limited here
constexpr float kFoldGain = 1.35f;          // and scaled by this
constexpr float kShaperDcPole = 0.996f;     // the shaper's DC blocker
