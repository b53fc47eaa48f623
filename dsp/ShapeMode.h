#pragma once
#include <cstdint>

// The shaper's four modes. The shaper reads StarFold's drive law and fold, the chamber its
// damping base per mode, the editor its colours and buttons by mode.
enum class ShapeMode : int32_t { Smooth, StarFold, Prism, Wood };
constexpr int32_t kShapeModeCount = 4;

// A parameter set keeps the mode as a whole number, as the state text carries it; this is
// where it becomes a mode, clamped into the four.
constexpr ShapeMode shapeModeOf(int32_t stored) {
    return stored <= 0                     ? ShapeMode::Smooth
           : stored >= kShapeModeCount - 1 ? ShapeMode::Wood
                                           : ShapeMode(stored);
}
// The mode's place in tables indexed by mode.
constexpr int32_t shapeModeIndex(ShapeMode mode) {
    return int32_t(mode);
}
