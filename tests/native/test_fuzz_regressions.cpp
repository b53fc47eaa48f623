// Faults the fuzz targets found, each pinned by the smallest input that showed it.
#include "plugin/PluginInstance.h"
#include "tests/common/PluginFixture.h"
#include "vst2/Vst2Plugin.h"
#include <cmath>
#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// A list laid out as hosts allocate it: the header and exactly `entries` pointers.
struct HeapEventList {
    explicit HeapEventList(const std::vector<VstEvent*>& entries)
        : storage(new char[offsetof(VstEvents, events) + entries.size() * sizeof(VstEvent*)]) {
        list()->numEvents = int32_t(entries.size());
        list()->reserved = 0;
        std::memcpy(storage.get() + offsetof(VstEvents, events), entries.data(),
                    entries.size() * sizeof(VstEvent*));
    }
    VstEvents* list() { return reinterpret_cast<VstEvents*>(storage.get()); }

    std::unique_ptr<char[]> storage;
};

VstMidiEvent noteOn(int note) {
    VstMidiEvent event = {};
    event.type = kVstMidiType;
    event.byteSize = sizeof(VstMidiEvent);
    event.midiData[0] = char(0x90);
    event.midiData[1] = char(note);
    event.midiData[2] = 100;
    return event;
}

} // namespace

// Lists longer than the two entries the record declares: the entries past the second were
// read through the declared array, out of its bounds (the bounds sanitizer stops there).
TEST(FuzzRegressions, EventListsLongerThanTheDeclaredArrayAreReadInFull) {
    Plugin plugin;
    VstMidiEvent first = noteOn(40), second = noteOn(50), third = noteOn(60);
    HeapEventList events({reinterpret_cast<VstEvent*>(&first), reinterpret_cast<VstEvent*>(&second),
                          nullptr, reinterpret_cast<VstEvent*>(&third)});
    EXPECT_EQ(plugin.effect->dispatcher(plugin.effect, effProcessEvents, 0, 0, events.list(), 0.0f),
              1);
    EXPECT_EQ(plugin->currentParameters().TuneMidi, 60.0f);
}

// A negative zero passed the 0..1 clamp unchanged: the host read back -0 and the state
// text carried "-0", a sign no stored value may have.
TEST(FuzzRegressions, NegativeZeroIsStoredAsZero) {
    Plugin plugin;
    plugin.effect->setParameter(plugin.effect, kMix, -0.0f);
    EXPECT_FALSE(std::signbit(plugin.effect->getParameter(plugin.effect, kMix)));

    const std::string text = "OVTX1:0:-0";
    ASSERT_TRUE(plugin->stateText.readStateChunk(text.data(), text.size()));
    EXPECT_FALSE(std::signbit(plugin.effect->getParameter(plugin.effect, kShapeMode)));
    EXPECT_EQ(plugin->stateText.writeStateChunk().rfind("OVTX1:0:0,", 0), 0u)
        << plugin->stateText.writeStateChunk();
}
