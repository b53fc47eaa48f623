#pragma once
// The sound's own numbers, named once. The engine frame, the exact reference stages and
// the fast stages all read them from here, so no two of them can drift apart in a constant,
// and the shell's parameter table takes the limits the engine clamps to from here too.

// ---- limits the engine holds its parameters to ----
constexpr float kLowestTuneNote = 24.0f;  // the chamber's pitch range, MIDI note numbers
constexpr float kHighestTuneNote = 84.0f; //
constexpr float kFastestSpinHz = 6.0f;    // the spin oscillator's top rate
constexpr float kTrimRangeDb = 12.0f;     // the output trim reaches this far either way
