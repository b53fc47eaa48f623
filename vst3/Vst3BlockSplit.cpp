#include "vst3/Vst3BlockSplit.h"
#include <algorithm>

namespace vst3 {

namespace {

struct QueueCursor {
    IParamValueQueue* queue;
    ParamID id;
    int32_t count;
    int32_t next;       // the first point not yet applied
    int32_t nextOffset; // its offset within the block, limited to it
};

int32_t limitedOffset(int32_t offset, int32_t frames) {
    return std::min(std::max(offset, 0), std::max(frames - 1, 0));
}

// Reads a cursor's next point's offset, or marks the queue done.
void peek(QueueCursor& c, int32_t frames) {
    int32_t offset = 0;
    ParamValue value = 0.0;
    while (c.next < c.count) {
        if (c.queue->getPoint(c.next, offset, value) == kResultOk) {
            c.nextOffset = limitedOffset(offset, frames);
            return;
        }
        ++c.next; // a point the host cannot give is skipped
    }
}

// Applies every point of the cursor at or before `until`.
void applyUpTo(QueueCursor& c, int32_t until, int32_t frames, PieceTarget& target) {
    while (c.next < c.count && c.nextOffset <= until) {
        int32_t offset = 0;
        ParamValue value = 0.0;
        if (c.queue->getPoint(c.next, offset, value) == kResultOk)
            target.parameterChanged(c.id, value);
        ++c.next;
        peek(c, frames);
    }
}

bool noteOnOf(IEventList* events, int32_t index, int32_t frames, int32_t& offset, int32_t& pitch) {
    Event e{};
    if (events->getEvent(index, e) != kResultOk) return false;
    if (e.busIndex != 0 || e.type != Event::kNoteOnEvent || !(e.noteOn.velocity > 0.0f))
        return false;
    offset = limitedOffset(e.sampleOffset, frames);
    pitch = std::min(std::max(int32_t(e.noteOn.pitch), 0), 127);
    return true;
}

// Note-ons whose offset lies in (after, upTo], in list order.
void applyNotes(IEventList* events, int32_t count, int32_t after, int32_t upTo, int32_t frames,
                PieceTarget& target) {
    for (int32_t i = 0; i < count; ++i) {
        int32_t offset = 0, pitch = 0;
        if (noteOnOf(events, i, frames, offset, pitch) && offset > after && offset <= upTo)
            target.noteOn(offset, pitch);
    }
}

// The first note-on offset after `after`, or `frames`.
int32_t nextNoteOffset(IEventList* events, int32_t count, int32_t after, int32_t frames) {
    int32_t next = frames;
    for (int32_t i = 0; i < count; ++i) {
        int32_t offset = 0, pitch = 0;
        if (noteOnOf(events, i, frames, offset, pitch) && offset > after)
            next = std::min(next, offset);
    }
    return next;
}

} // namespace

void processInPieces(IParameterChanges* changes, IEventList* events, int32_t frames,
                     bool (*known)(ParamID), PieceTarget& target) {
    frames = std::max(frames, 0);
    QueueCursor cursors[kMaxQueuesPerBlock];
    int32_t cursorCount = 0;
    const int32_t queueCount = changes ? changes->getParameterCount() : 0;
    for (int32_t q = 0; q < queueCount; ++q) {
        IParamValueQueue* queue = changes->getParameterData(q);
        if (!queue) continue;
        const ParamID id = queue->getParameterId();
        if (!known(id)) continue;
        QueueCursor c{queue, id, std::max(queue->getPointCount(), 0), 0, 0};
        if (cursorCount == kMaxQueuesPerBlock) {
            applyUpTo(c, frames, frames, target); // too many queues: all at the start
            continue;
        }
        peek(c, frames);
        cursors[cursorCount++] = c;
    }
    const int32_t eventCount = events ? std::max(events->getEventCount(), 0) : 0;

    if (frames == 0) {
        // A block without audio still carries its changes.
        for (int32_t i = 0; i < cursorCount; ++i)
            applyUpTo(cursors[i], 0, 0, target);
        applyNotes(events, eventCount, -1, 0, 0, target);
        return;
    }

    int32_t start = 0;
    int32_t appliedNotesUpTo = -1;
    while (start < frames) {
        for (int32_t i = 0; i < cursorCount; ++i)
            applyUpTo(cursors[i], start, frames, target);
        applyNotes(events, eventCount, appliedNotesUpTo, start, frames, target);
        appliedNotesUpTo = start;

        int32_t end = nextNoteOffset(events, eventCount, start, frames);
        for (int32_t i = 0; i < cursorCount; ++i)
            if (cursors[i].next < cursors[i].count) end = std::min(end, cursors[i].nextOffset);
        target.render(start, end - start);
        start = end;
    }
}

} // namespace vst3
