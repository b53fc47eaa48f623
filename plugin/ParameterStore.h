#pragma once
// The current parameter values, shared by every thread, and their hand-over to the audio
// thread. Nothing here waits: every writer (host automation on any thread, the editor, a
// note-on on the audio thread, a program change) stores lock-free and returns, and the
// audio thread takes a whole set at the start of each block without ever rendering one that
// is half one program and half another.
#include "dsp/ParameterSet.h"
#include "plugin/ParameterTable.h"
#include <atomic>
#include <cstdint>

class ParameterStore {
  public:
    ParameterStore();

    // Any thread. One parameter: its plain value (choices and switches as 0, 1, ...) and
    // the normalized value the host reads back.
    void write(int32_t index, float plain, float normalized);
    // Any thread. A whole set, its normalized values computed from the table; with
    // `resetEngine` the audio thread resets the engine in the block that first plays it.
    void writeSet(const ParameterSet& set, bool resetEngine);
    // The same with the normalized values the host will read back given as they came (a
    // state text's), so they read back unchanged.
    void writeSet(const ParameterSet& set, const float* normalized, bool resetEngine);
    // Any thread: the engine is reset before a coming block.
    void requestEngineReset();

    // Any thread; each value is read whole, and a set read while another thread writes
    // holds the last value written of each parameter.
    float normalized(int32_t index) const;
    ParameterSet current() const;

    // Audio thread, at the start of a block: the set to render, never torn by a whole-set
    // write in flight (while one is being stored, the complete copy it made first is taken),
    // and whether to reset the engine first. Answers false only when whole-set writes follow
    // each other so closely that none of a few reads falls between them (or two overlap);
    // the block then keeps the set it has and the values arrive at a later block. Also
    // false, after a single load, when nothing was written since the last set it took: the
    // block keeps the set it has, which is that one.
    bool takeSettled(ParameterSet& out, bool& resetEngine);

    // For tests: called by every writer in the middle of its update (a whole set: after
    // half of its values are stored), so a test can hold a writer there. Set it before
    // any writer runs.
    void (*insideUpdate)(void* context) = nullptr;
    void* insideUpdateContext = nullptr;

  private:
    // A word group guarded by counts of the writes begun and finished: a reader accepts what
    // it read only when the counts were equal before and the begun count is unchanged after.
    struct Guard {
        std::atomic<uint32_t> begun{0};
        std::atomic<uint32_t> finished{0};
    };

    // Each parameter's plain and normalized value in one word, so that two writers racing on
    // one parameter never leave one's plain value beside the other's normalized value. The
    // last word written is the current value; whole-set writes are guarded, single ones are
    // a single store and need no guard.
    std::atomic<uint64_t> values[kNumParameters];
    Guard valuesGuard;
    // The newest whole set, stored complete before its values are: what the audio thread
    // takes while those are being stored.
    std::atomic<uint64_t> newestSet[kNumParameters];
    std::atomic<uint32_t> newestSetReset{0}; // its reset ticket, 0 for none
    Guard newestSetGuard;
    // Reset requests are numbered; the audio thread resets once for every newer one.
    std::atomic<uint32_t> resetTickets{0};
    std::atomic<uint32_t> newestReset{0};
    uint32_t appliedReset = 0; // audio thread only
    // Counts finished writes of any kind; a block whose count is the one of the last set it
    // took has nothing new to take. Moved after the write's words, so a reader that sees
    // the new count sees them too.
    std::atomic<uint32_t> writesFinished{0};
    uint32_t writesTaken = 0; // audio thread only: the count when its set was read
    bool tookAnySet = false;  // audio thread only

    static_assert(std::atomic<uint64_t>::is_always_lock_free, "parameter words must be lock-free");
    static_assert(std::atomic<uint32_t>::is_always_lock_free, "write counts must be lock-free");

    void storeSet(const uint64_t* words, bool resetEngine);
    bool readGuarded(const std::atomic<uint64_t>* words, const Guard& guard,
                     const std::atomic<uint32_t>& reset, ParameterSet& out,
                     uint32_t& resetTicket) const;
    void takeReset(uint32_t ticket, bool& resetEngine);
};
