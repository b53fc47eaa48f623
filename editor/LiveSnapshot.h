#pragma once
#include <cstdint>

// The engine's published values as one paint sees them: taken once per paint on the
// user-interface thread, live while audio flows, else derived from the parameters.
struct LiveSnapshot {
    static constexpr int32_t kScopeSize = 64;

    float sides = 5.0f;
    float star = 0.25f;
    float angle = 0.0f;    // radians
    float envelope = 0.0f; // 0..1
    float scope[kScopeSize] = {};
};
