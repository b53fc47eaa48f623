#pragma once
// A block as the host hands it over: parameter points and note events at sample offsets.
// The core takes its parameters at the start of each call, so the block is rendered in
// pieces that start at the change points: every change acts at its own sample. Audio
// thread; nothing here allocates (the queue cursors live on the stack).
#include "vst3/Vst3Events.h"
#include "vst3/Vst3Processor.h"

namespace vst3 {

// What the pieces of a block are handed to.
class PieceTarget {
  public:
    // A parameter point of a known ID, at the start of the piece that begins at its offset.
    virtual void parameterChanged(ParamID id, ParamValue value) = 0;
    // A note-on (velocity above zero) on event bus 0, at its offset within the block.
    virtual void noteOn(int32_t offset, int32_t pitch) = 0;
    // Frames [start, start + frames) of the block.
    virtual void render(int32_t start, int32_t frames) = 0;

  protected:
    ~PieceTarget() = default;
};

// Queues beyond this many are read at the block's start only (hosts send one queue per
// changed parameter; there are 19).
constexpr int32_t kMaxQueuesPerBlock = 64;

// Splits a block of `frames` (0 for a block that only carries changes) at its change
// points. Points and events outside the block act at its first or last sample; unknown
// parameter IDs are skipped. `known` says which IDs the target takes.
void processInPieces(IParameterChanges* changes, IEventList* events, int32_t frames,
                     bool (*known)(ParamID), PieceTarget& target);

} // namespace vst3
