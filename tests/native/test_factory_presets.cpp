// Factory presets as the host and the browser see them: the stored table, program
// selection and the browser's list and scroll position.
#include "plugin/FactoryPresets.h"
#include "plugin/PluginInstance.h"
#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<int32_t> gAutomatedIndices;

intptr_t recordingHost(AEffect*, int32_t opcode, int32_t index, intptr_t, void*, float) {
    if (opcode == audioMasterAutomate) gAutomatedIndices.push_back(index);
    return 0;
}

// One plug-in slot, opened through the host record and closed again at the end.
class Plugin {
  public:
    explicit Plugin(audioMasterCallback host = nullptr) : effect(createPluginInstance(host)) {}
    ~Plugin() { effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f); }
    PluginInstance& operator*() const { return *static_cast<PluginInstance*>(effect->object); }
    PluginInstance* operator->() const { return &**this; }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr) {
        return effect->dispatcher(effect, opcode, index, value, ptr, 0.0f);
    }
    std::string programName() {
        char text[64] = {};
        dispatch(effGetProgramName, 0, 0, text);
        return text;
    }
    std::string display(int32_t index) {
        char text[64] = {};
        dispatch(effGetParamDisplay, index, 0, text);
        return text;
    }

    AEffect* effect;
};

// The preset's plain values in table order; OutTrim is 0 and Match on for every preset.
struct ExpectedPreset {
    int32_t index;
    const char* name;
    int32_t category;
    int32_t shapeMode;
    float sides, starTeeth, rotation, spinHz, drive, chamber, tuneMidi, decay, damp, envMorph,
        stereo, tone, mix;
    bool subLock;
};

const ExpectedPreset kSpotChecks[] = {
    {0, "Pentagon Glass Hall", 0, 2, 5, 0.22f, 18, 0.14f, 0.24f, 0.68f, 48, 0.72f, 0.24f, 0.22f,
     0.62f, 0.18f, 0.82f, true},
    {11, "Prism Vault E-Minor", 0, 2, 7.5f, 0.36f, 120, 0.16f, 0.2f, 0.72f, 52, 0.76f, 0.22f, 0.26f,
     0.72f, 0.24f, 0.8f, true},
    {22, "Broken Facet Shred", 1, 1, 10.5f, 0.94f, 200, 0.55f, 0.94f, 0.3f, 55, 0.42f, 0.36f,
     -0.58f, 0.56f, 0.18f, 0.92f, true},
    {35, "Techno Rumble Box", 2, 3, 3, 0.25f, 0, 0.08f, 0.58f, 0.74f, 36, 0.72f, 0.72f, 0.28f,
     0.38f, -0.42f, 0.68f, false},
    {57, "Dodecagon Angel Pad", 4, 2, 12, 0.3f, 30, 0.16f, 0.14f, 0.82f, 67, 0.88f, 0.18f, 0.2f,
     0.88f, 0.32f, 0.78f, true},
    {92, "Sub-Cavern Implosion", 7, 3, 3.5f, 0.8f, 15, 1.4f, 0.84f, 0.86f, 34, 0.88f, 0.42f, -0.82f,
     0.82f, -0.2f, 0.92f, false},
    {93, "Kaledioscope Matrix", 7, 0, 6, 0.86f, 60, 3.8f, 0.8f, 0.76f, 62, 0.8f, 0.2f, 0.88f, 1,
     0.3f, 0.94f, true},
    {95, "Infinite Poly Morph", 7, 2, 3.2f, 0.78f, 0, 2.1f, 0.78f, 0.82f, 53, 0.86f, 0.18f, 1,
     0.92f, 0.24f, 0.94f, true},
};

ParameterSet expectedSet(const ExpectedPreset& e) {
    ParameterSet s;
    s.ShapeMode = e.shapeMode;
    s.Sides = e.sides;
    s.StarTeeth = e.starTeeth;
    s.Rotation = e.rotation;
    s.SpinHz = e.spinHz;
    s.Drive = e.drive;
    s.Chamber = e.chamber;
    s.TuneMidi = e.tuneMidi;
    s.Decay = e.decay;
    s.Damp = e.damp;
    s.EnvMorph = e.envMorph;
    s.Stereo = e.stereo;
    s.Tone = e.tone;
    s.Mix = e.mix;
    s.OutTrim = 0.0f;
    s.SubLock = e.subLock;
    s.Match = true;
    s.Bypass = false;
    return s;
}

const char* const kExpectedNames[96] = {
    "Pentagon Glass Hall",   "Hexagon Slate Room",    "Triangle Vault",
    "Octagon Cathedral",     "Heptagon Bell Box",     "Dodecagon Dome",
    "Square Monolith",       "Starlight Rotunda",     "Nonagon Bronze Hall",
    "Half-Vertex Morph",     "Cedar Resonant Box",    "Prism Vault E-Minor",
    "Starfold Overdrive",    "Triangle Grit Engine",  "Hexagon Fold Fuzz",
    "Warm Square Polish",    "Sawtooth Star Blade",   "Prism Harmonic Exciter",
    "Octagon Crunch Bus",    "Dynamic Envelope Fold", "Nine-Star Acid Edge",
    "Velvet Pentagon Sat",   "Broken Facet Shred",    "Woodblock Clip Warm",
    "Tight Snare Shell",     "Polygon Drum Room",     "Metal Rim Resonator",
    "Tribal Wood Tom",       "Hi-Hat Crystal Spin",   "Industrial Clank Kit",
    "Punchy Kick Frame",     "Breakbeat Cage",        "Glass Shaker Halo",
    "Clap Chamber Stack",    "Marimba Body Morph",    "Techno Rumble Box",
    "Sub-Locked Reese",      "Triangle 808 Growl",    "Neuro Polygon Rip",
    "Hex Bass Cab",          "Acid Prism Mid",        "Hollow Square Sub",
    "Donk Tube Resonator",   "Wide Octagon Bass",     "Star-Tooth Grinder",
    "Dark Cello Body",       "Moebius Bass Swirl",    "Mono Anchor Warmth",
    "Vocal Crystal Halo",    "Silk Pentagon Air",     "Robot Prism Choir",
    "Warm Booth Wood",       "Whisper Star Mist",     "Megaphone Triangle",
    "Double-Track Octagon",  "Siren Glass Tower",     "Warm Formant Fold",
    "Dodecagon Angel Pad",   "Chopped Ad-Lib Box",    "Velvet Lead Glaze",
    "Orbital Pentagon Spin", "Binary Star Carousel",  "Slow Horizon Drift",
    "Prism Gyroscope",       "Triangle Pendulum",     "Quadrature Phaser",
    "Dodecagon Halo Drift",  "Wood Rotator Leslie",   "Hyper-Spin Vortex",
    "Counter-Spin Stereo",   "Eleven-Point Orbit",    "Subtle Wide Facet",
    "Obsidian Monolith",     "Ice Crystal Cathedral", "Distant Brass Hull",
    "Astral Glass Harp",     "Desert Wind Chamber",   "Subterranean Triangle",
    "Solar Prism Swell",     "Ancient Bronze Temple", "Quantum Bell Fog",
    "Hollow Cello Drone",    "Glass Rain Echoes",     "Eclipse Horizon Tail",
    "Fractal Star Reactor",  "Hyper-Triangle Shred",  "Dodecagon Singularity",
    "Alien Prism Engine",    "Cybernetic Comb Box",   "Tesseract Glitch Spin",
    "Saw-Star Meltdown",     "Glass Laser Swarm",     "Sub-Cavern Implosion",
    "Kaledioscope Matrix",   "Plasma Edge Collider",  "Infinite Poly Morph",
};

} // namespace

TEST(FactoryPresets, SpotCheckedPresetsHoldTheirValuesAndLoadThemWhole) {
    Plugin plugin;
    for (const ExpectedPreset& e : kSpotChecks) {
        SCOPED_TRACE(e.index);
        const FactoryPreset& stored = kFactoryPresets[e.index];
        EXPECT_STREQ(stored.name, e.name);
        EXPECT_EQ(stored.category, e.category);
        EXPECT_EQ(stored.OutTrim, 0.0f);
        EXPECT_TRUE(stored.Match);

        plugin->selectProgram(e.index);
        EXPECT_EQ(plugin->currentProgram, e.index);
        EXPECT_EQ(plugin->currentParameters(), expectedSet(e));
    }
}

TEST(FactoryPresets, AllNinetySixNamesReachTheHostUncut) {
    Plugin plugin;
    for (int32_t i = 0; i < kNumPrograms; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(kFactoryPresets[i].name, kExpectedNames[i]);
        char text[64];
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(plugin.dispatch(effGetProgramNameIndexed, i, 0, text), 1);
        EXPECT_STREQ(text, kExpectedNames[i]);
    }
}

TEST(FactoryPresets, EightCategoriesOfTwelveInTableOrder) {
    const char* const names[8] = {"POLYGON CHAMBERS",  "GEOMETRIC DRIVE",    "DRUM & PERC BODIES",
                                  "BASS & SUB SCULPT", "VOCALS & HARMONICS", "STEREO ORBITALS",
                                  "CINEMA & TEXTURE",  "EXTREME FRACTALS"};
    int32_t perCategory[8] = {};
    for (int32_t i = 0; i < kNumPrograms; ++i) {
        ASSERT_GE(kFactoryPresets[i].category, 0);
        ASSERT_LT(kFactoryPresets[i].category, 8);
        EXPECT_EQ(kFactoryPresets[i].category, i / 12) << i;
        ++perCategory[kFactoryPresets[i].category];
    }
    for (int32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(perCategory[k], 12) << k;
        EXPECT_STREQ(kPresetCategories[k], names[k]);
    }
}

TEST(FactoryPresets, DescriptionsAreTheEngineersNotes) {
    struct Note {
        int32_t index;
        const char* text;
    };
    const Note notes[] = {
        {0, "Five-sided glass chamber that blooms around synth chords and plucks."},
        {36, "Keeps <120Hz dead mono while upper bass harmonics swirl in 5-wall stereo."},
        {89, "Ultra-fast 5.2Hz spinning octagonal fold creating audio-rate sidebands."},
        {95, "Full-range dynamic morph sweeping from triangle to octagon on every hit."},
    };
    for (const Note& n : notes)
        EXPECT_STREQ(kFactoryPresets[n.index].description, n.text) << n.index;
}

TEST(FactoryPresets, SelectionClampsTheProgramNumber) {
    struct Case {
        int32_t requested;
        int32_t selected;
    };
    const Case cases[] = {{-5, 0}, {96, 95}, {200, 95}, {INT_MIN, 0}, {INT_MAX, 95}, {47, 47}};
    Plugin plugin;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        plugin->selectProgram(c.selected == 0 ? 50 : 0);
        plugin->selectProgram(c.requested);
        EXPECT_EQ(plugin->currentProgram, c.selected);
        EXPECT_EQ(plugin->currentParameters(), parameterSetFromPreset(kFactoryPresets[c.selected]));
        EXPECT_EQ(plugin->normalizedValue(kSides),
                  (kFactoryPresets[c.selected].Sides - 3.0f) / 9.0f);
    }
}

TEST(FactoryPresets, SelectionShowsThePresetThroughTheHostTexts) {
    Plugin plugin;
    plugin->selectProgram(11);
    EXPECT_EQ(plugin.display(kTuneMidi), "E3");
    EXPECT_EQ(plugin.display(kShapeMode), "Prism");
    EXPECT_FLOAT_EQ(plugin->normalizedValue(kSides), 0.5f);

    plugin->selectProgram(35);
    EXPECT_EQ(plugin.display(kSubLock), "OFF");
    EXPECT_EQ(plugin->normalizedValue(kSubLock), 0.0f);
}

TEST(FactoryPresets, SelectionSwitchesBypassOffAndForgetsTheHostName) {
    Plugin plugin(recordingHost);
    plugin->setParameterNormalized(kBypass, 1.0f);
    char name[] = "My Own Sound";
    plugin.dispatch(effSetProgramName, 0, 0, name);
    ASSERT_EQ(plugin.programName(), "My Own Sound");
    plugin->editor.redrawPending = false;
    const ParameterSet otherSlot = plugin->otherSlot;
    gAutomatedIndices.clear();

    plugin->selectProgram(35);

    EXPECT_FALSE(plugin->params.Bypass);
    EXPECT_EQ(plugin->normalizedValue(kBypass), 0.0f);
    EXPECT_EQ(plugin->programName[0], '\0');
    EXPECT_EQ(plugin.programName(), "Techno Rumble Box");
    EXPECT_TRUE(plugin->editor.redrawPending);
    // A program change is not an edit: no host message, no undo step, no autosave, and
    // the other A/B slot keeps its values.
    EXPECT_TRUE(gAutomatedIndices.empty());
    EXPECT_TRUE(plugin->undoStack.empty());
    EXPECT_EQ(plugin->editor.autosaveCountdown, 0);
    EXPECT_EQ(plugin->otherSlot, otherSlot);
}

TEST(FactoryPresets, BrowserListFollowsTheCategoryFilter) {
    struct Case {
        int32_t category;
        int32_t count;
        int32_t first;
    };
    const Case cases[] = {{-1, 96, 0}, {0, 12, 0}, {3, 12, 36}, {6, 12, 72}, {7, 12, 84}};
    Plugin plugin;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        plugin->editor.browserCategory = c.category;
        int32_t list[kNumPrograms];
        std::memset(list, 0xff, sizeof list);
        ASSERT_EQ(plugin->collectBrowserPresets(list), c.count);
        for (int32_t i = 0; i < c.count; ++i)
            EXPECT_EQ(list[i], c.first + i);
    }
}

TEST(FactoryPresets, BrowserScrollsTheCurrentProgramToTheThirdRow) {
    struct Case {
        int32_t category;
        int32_t program;
        int32_t scroll;
    };
    const Case cases[] = {
        {-1, 0, 0}, {-1, 2, 0}, {-1, 3, 1}, {-1, 50, 48}, {-1, 88, 86}, {-1, 95, 86},
        {3, 47, 2}, {3, 38, 0}, {3, 39, 1}, {3, 0, 0},    {6, 83, 2},
    };
    Plugin plugin;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "category " << c.category << " program " << c.program);
        plugin->editor.browserCategory = c.category;
        plugin->selectProgram(c.program);
        plugin->editor.browserScroll = 77;
        plugin->scrollBrowserToCurrentProgram();
        EXPECT_EQ(plugin->editor.browserScroll, c.scroll);
    }
}
