#pragma once
#include "ParameterSet.h"
#include <atomic>
#include <cstdint>

// Hands whole parameter sets from control threads to the audio thread without ever
// blocking it: a triple buffer. Writers fill a private slot and swap it into the middle;
// the audio thread swaps the middle out only when a fresh set is waiting. The audio side
// therefore never sees a set that is half written. Writers are serialised among
// themselves by the caller (they never run on the audio thread in this engine's design,
// and when a host does call from there the critical section is a few stores long).
class ParameterMailbox {
  public:
    ParameterMailbox() = default;

    // Control side.
    void publish(const ParameterSet& set) {
        slots[writeSlot] = set;
        uint32_t previous = middle.exchange(writeSlot | kFresh, std::memory_order_acq_rel);
        writeSlot = previous & kIndexMask;
    }

    // Audio side: takes the newest set if one arrived since the last call. Wait-free.
    bool fetch(ParameterSet& out) {
        if ((middle.load(std::memory_order_relaxed) & kFresh) == 0) return false;
        uint32_t previous = middle.exchange(readSlot, std::memory_order_acq_rel);
        readSlot = previous & kIndexMask;
        out = slots[readSlot];
        return true;
    }

  private:
    static constexpr uint32_t kFresh = 4;
    static constexpr uint32_t kIndexMask = 3;
    static_assert(std::atomic<uint32_t>::is_always_lock_free, "the hand-over must be lock-free");

    ParameterSet slots[3];
    std::atomic<uint32_t> middle{1};
    uint32_t writeSlot = 0; // owned by the (serialised) writers
    uint32_t readSlot = 2;  // owned by the audio thread
};
