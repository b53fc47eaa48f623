#include "plugin/ParameterStore.h"
#include "plugin/ParameterModel.h"
#include <cstring>

// The counts and the words of the hand-over are accessed in one total order (sequentially
// consistent): a guarded write is counted as begun before its words are stored, so a reader
// whose loads see any of them also sees the begun count move when it checks it again.

namespace {

uint32_t bitsOf(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

float floatOf(uint32_t bits) {
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

uint64_t pack(float plain, float normalized) {
    return uint64_t(bitsOf(normalized)) << 32 | bitsOf(plain);
}

float plainOf(uint64_t word) {
    return floatOf(uint32_t(word));
}

float normalizedOf(uint64_t word) {
    return floatOf(uint32_t(word >> 32));
}

// Whether reset ticket a was asked for after b (tickets wrap round).
bool newerTicket(uint32_t a, uint32_t b) {
    return int32_t(a - b) > 0;
}

} // namespace

ParameterStore::ParameterStore() {
    for (int32_t i = 0; i < kNumParameters; ++i) {
        values[i].store(pack(0.0f, 0.0f));
        newestSet[i].store(pack(0.0f, 0.0f));
    }
}

float ParameterStore::normalized(int32_t index) const {
    if (!parameterRow(index)) return 0.0f;
    return normalizedOf(values[index].load());
}

ParameterSet ParameterStore::current() const {
    ParameterSet set;
    for (int32_t i = 0; i < kNumParameters; ++i)
        setPlainValue(set, kParameterTable[i], plainOf(values[i].load()));
    return set;
}

void ParameterStore::write(int32_t index, float plain, float normalized) {
    if (!parameterRow(index)) return;
    values[index].store(pack(plain, normalized));
    if (insideUpdate) insideUpdate(insideUpdateContext);
    writesFinished.fetch_add(1);
}

void ParameterStore::requestEngineReset() {
    newestReset.store(resetTickets.fetch_add(1) + 1);
    writesFinished.fetch_add(1);
}

void ParameterStore::writeSet(const ParameterSet& set, bool resetEngine) {
    uint64_t words[kNumParameters];
    for (int32_t i = 0; i < kNumParameters; ++i)
        words[i] = pack(plainValue(set, kParameterTable[i]), normalizedFromPlain(set, i));
    storeSet(words, resetEngine);
}

void ParameterStore::writeSet(const ParameterSet& set, const float* normalized, bool resetEngine) {
    uint64_t words[kNumParameters];
    for (int32_t i = 0; i < kNumParameters; ++i)
        words[i] = pack(plainValue(set, kParameterTable[i]), normalized[i]);
    storeSet(words, resetEngine);
}

void ParameterStore::storeSet(const uint64_t* words, bool resetEngine) {
    const uint32_t ticket = resetEngine ? resetTickets.fetch_add(1) + 1 : 0;

    // First the complete copy, then the values themselves.
    newestSetGuard.begun.fetch_add(1);
    for (int32_t i = 0; i < kNumParameters; ++i)
        newestSet[i].store(words[i]);
    newestSetReset.store(ticket);
    newestSetGuard.finished.fetch_add(1);

    valuesGuard.begun.fetch_add(1);
    for (int32_t i = 0; i < kNumParameters; ++i) {
        if (i == kNumParameters / 2 && insideUpdate) insideUpdate(insideUpdateContext);
        values[i].store(words[i]);
    }
    if (ticket) newestReset.store(ticket);
    valuesGuard.finished.fetch_add(1);
    writesFinished.fetch_add(1);
}

bool ParameterStore::readGuarded(const std::atomic<uint64_t>* words, const Guard& guard,
                                 const std::atomic<uint32_t>& reset, ParameterSet& out,
                                 uint32_t& resetTicket) const {
    // Finished is read before begun: when they are then equal, no write was in flight at
    // the second read and every finished write's words are visible.
    const uint32_t done = guard.finished.load();
    const uint32_t started = guard.begun.load();
    if (started != done) return false;
    ParameterSet set;
    for (int32_t i = 0; i < kNumParameters; ++i)
        setPlainValue(set, kParameterTable[i], plainOf(words[i].load()));
    const uint32_t ticket = reset.load();
    if (guard.begun.load() != started) return false; // a write began meanwhile
    out = set;
    resetTicket = ticket;
    return true;
}

void ParameterStore::takeReset(uint32_t ticket, bool& resetEngine) {
    resetEngine = ticket != 0 && newerTicket(ticket, appliedReset);
    if (resetEngine) appliedReset = ticket;
}

bool ParameterStore::takeSettled(ParameterSet& out, bool& resetEngine) {
    // A read fails only when a whole-set write moves from its copy to its values, or starts
    // the next one, during the read; a few more tries (never a wait) nearly always find one
    // of the two still.
    // The count is read before the words: a write finished after this load is taken now or
    // at the next block, never lost.
    const uint32_t writes = writesFinished.load();
    if (tookAnySet && writes == writesTaken) {
        resetEngine = false;
        return false;
    }
    constexpr int kAttempts = 4;
    uint32_t ticket = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt)
        if (readGuarded(values, valuesGuard, newestReset, out, ticket) ||
            readGuarded(newestSet, newestSetGuard, newestSetReset, out, ticket)) {
            takeReset(ticket, resetEngine);
            writesTaken = writes;
            tookAnySet = true;
            return true;
        }
    resetEngine = false;
    return false;
}
