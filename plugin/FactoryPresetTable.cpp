// The 96 factory presets, one line each, in the columns of the factory-preset table:
// name, category, then ShapeMode, Sides, StarTeeth, Rotation, SpinHz, Drive, Chamber,
// TuneMidi, Decay, Damp, EnvMorph, Stereo, Tone, Mix and SubLock (kPresetColumns), then the
// engineer's note. Every preset has OutTrim 0 and Match on; loading one switches Bypass off.
#include "plugin/FactoryPresets.h"
#include "plugin/ParameterTable.h"
#include <array>
#include <cstddef>

// A preset stores its category as a position in this list, the second value of its row, so the
// order here is part of the table's data. Row 30 carries 2 and therefore belongs to "DRUM & PERC
// BODIES". The rows stand in eight blocks of twelve: category 0 covers rows 0 to 11, category 1
// rows 12 to 23, and category 7 rows 84 to 95. Swapping two names relabels two whole blocks
// without any compile error. The array size is fixed by kNumPresetCategories: a surplus name fails
// to compile, while a missing one leaves a null pointer at the end.
const char* const kPresetCategories[kNumPresetCategories] = {
    "POLYGON CHAMBERS",   "GEOMETRIC DRIVE", "DRUM & PERC BODIES", "BASS & SUB SCULPT",
    "VOCALS & HARMONICS", "STEREO ORBITALS", "CINEMA & TEXTURE",   "EXTREME FRACTALS"};

namespace {

// The switch value for the last column, SubLock. It is a float because a row's switch travels in
// the same std::array as its numbers. In row 0 it lands in columns[14] as 1.0f, and the loop in
// preset() hands it to setPlainValue like any other column value. A bare 1 elsewhere in a row is a
// number on that parameter's own scale and not a switch: row 66 has Stereo 1 and row 95 has
// EnvMorph 1. Keeping the word for SubLock makes the end of a row easy to check by eye.
constexpr float on = 1.0f;
// Six rows end with this value: 35, 72, 74, 77, 81 and 92. They are the low, dark ones, with
// TuneMidi from 33 to 41, Chamber at 0.74 or more and Tone below zero; the other ninety rows end
// with on. It also equals what a row gets when its last value is left out, because std::array
// fills missing elements with 0. A row of fourteen values would therefore still compile and load
// with SubLock off, so write the word out in each row, even where zero is wanted.
constexpr float off = 0.0f;

// The table's columns after name and category, in its order.
constexpr ParameterIndex kPresetColumns[] = {kShapeMode, kSides,   kStarTeeth, kRotation, kSpinHz,
                                             kDrive,     kChamber, kTuneMidi,  kDecay,    kDamp,
                                             kEnvMorph,  kStereo,  kTone,      kMix,      kSubLock};
// Counted from the list itself, 15 at present, so the array type of a row and the loop in preset()
// follow when a column is added or removed. The compiler catches only one kind of mismatch: a row
// with more values than columns fails to build. A row with fewer is filled up with zeros, and
// those zeros replace the defaults. After adding a column, give all 96 rows a value at that
// position. Reordering the list without reordering the rows also compiles, and sends each moved
// value to the wrong parameter.
constexpr size_t kColumns = sizeof kPresetColumns / sizeof kPresetColumns[0];

// One row of the table as a preset. Every preset has OutTrim 0, Match on and Bypass off; a
// parameter the table has no column for keeps its default.
constexpr FactoryPreset preset(const char* name, int32_t category,
                               const std::array<float, kColumns>& columns,
                               const char* description) {
    // Works on a copy, so the shared defaults stay untouched and each row starts from the same
    // state whatever the rows before it held. The 15 columns and the three fields set below write
    // 18 values in all; only a parameter outside these 18 still shows its default in the finished
    // preset. A parameter added to ParameterSet later therefore needs no change in the rows, but
    // its default then becomes part of each factory preset. Choose that default so that the
    // existing presets keep sounding as they do.
    ParameterSet set = kDefaultParameters;
    // Set before the loop, so if OutTrim ever gets a column of its own, the row's value wins over
    // this line. Moved below the loop, the line would overwrite that column for each preset. The
    // value is on the parameter's plain scale, like those in the rows. A preset is a complete
    // ParameterSet with no mark for "leave as it is", so a field that no row mentions still needs
    // a definite value. Stating it here keeps the table independent of the default: a new default
    // for OutTrim leaves the 96 presets unchanged.
    set.OutTrim = 0.0f;
    // Match is the same for all presets, so it is fixed here and takes no room in the rows.
    // SubLock, also a switch, differs between rows and so has a column: row 34 ends with on and
    // row 35 with off. The two are written differently as well. This field takes a bool directly,
    // while SubLock goes as 1.0f or 0.0f through setPlainValue with its parameter row. To let one
    // preset differ in Match, add its index to kPresetColumns and a value to each row; rows
    // without that value would get 0, not the true set here.
    set.Match = true;
    // Bypass is an ordinary member of ParameterSet, next to the values that shape the sound, so a
    // preset cannot avoid holding a state for it. The host's bypass button drives the same
    // parameter: setSoftBypass in the dispatcher sets kBypass to 1 or 0. With true here, choosing
    // a preset would bring the bypassed state with it, and the user would not hear the sound just
    // picked. The explicit false also keeps the table correct if the default for Bypass changes.
    // No row can override it, because kPresetColumns has no entry for Bypass.
    set.Bypass = false;
    // Each position is translated twice: c picks a ParameterIndex from kPresetColumns, and that
    // index picks the row of kParameterTable that tells setPlainValue which parameter to write.
    // For row 0, c = 0 writes ShapeMode 2, c = 1 Sides 5, c = 4 SpinHz 0.14, c = 7 TuneMidi 48 and
    // c = 14 SubLock 1. This holds only while kParameterTable is ordered by ParameterIndex. The
    // values are plain ones, not normalized to 0..1: Rotation goes up to 300 in row 94, Sides may
    // be fractional as in row 9, and EnvMorph may be negative as in row 22.
    for (size_t c = 0; c < kColumns; ++c)
        setPlainValue(set, kParameterTable[kPresetColumns[c]], columns[c]);
    // The finished set takes the place the columns had among the arguments. Name and description
    // have the same type, so exchanging them would compile and show the note as the title. Both
    // are passed on as pointers, which string literals keep valid for the whole run. The result's
    // place in kFactoryPresets is its program number, and a state text stores that number.
    // Inserting or moving a row therefore changes which preset name a saved number leads to, so
    // exchange rows only with that in mind. The dispatcher copies names with a limit of 24; "Prism
    // Harmonic Exciter" has 22 characters.
    return {name, category, set, description};
}

} // namespace

// clang-format off
const FactoryPreset kFactoryPresets[kNumPrograms] = {
    /*  0 */ preset("Pentagon Glass Hall", 0, {2, 5, 0.22f, 18, 0.14f, 0.24f, 0.68f, 48, 0.72f, 0.24f, 0.22f, 0.62f, 0.18f, 0.82f, on}, "Five-sided glass chamber that blooms around synth chords and plucks."),
    /*  1 */ preset("Hexagon Slate Room", 0, {3, 6, 0.08f, 30, 0.06f, 0.18f, 0.58f, 45, 0.56f, 0.48f, 0.12f, 0.45f, -0.1f, 0.76f, on}, "Warm six-wall studio chamber with tight early reflections and low weight."),
    /*  2 */ preset("Triangle Vault", 0, {0, 3, 0.15f, 0, 0.1f, 0.34f, 0.62f, 43, 0.66f, 0.32f, 0.28f, 0.52f, 0.05f, 0.8f, on}, "Sharp three-wall acoustic resonance with bold third-harmonic focus."),
    /*  3 */ preset("Octagon Cathedral", 0, {2, 8, 0.3f, 22.5f, 0.09f, 0.16f, 0.78f, 52, 0.84f, 0.2f, 0.18f, 0.78f, 0.26f, 0.85f, on}, "Tall eight-sided crystalline resonator built for lush pads and arps."),
    /*  4 */ preset("Heptagon Bell Box", 0, {2, 7, 0.42f, 51, 0.22f, 0.22f, 0.74f, 60, 0.78f, 0.16f, 0.25f, 0.68f, 0.34f, 0.78f, on}, "Seven-point metallic bell halo that turns simple keys into chimes."),
    /*  5 */ preset("Dodecagon Dome", 0, {0, 12, 0.12f, 15, 0.05f, 0.14f, 0.7f, 50, 0.8f, 0.28f, 0.1f, 0.82f, 0.12f, 0.8f, on}, "Smooth twelve-facet acoustic dome with silky, enveloping decay."),
    /*  6 */ preset("Square Monolith", 0, {3, 4, 0.05f, 45, 0.04f, 0.26f, 0.54f, 41, 0.52f, 0.42f, 0.16f, 0.36f, -0.14f, 0.74f, on}, "Focused four-wall chamber with dense woody midrange resonance."),
    /*  7 */ preset("Starlight Rotunda", 0, {2, 6, 0.58f, 60, 0.18f, 0.2f, 0.76f, 55, 0.82f, 0.18f, 0.3f, 0.74f, 0.28f, 0.82f, on}, "Deep star-cut six-sided chamber with shimmering stereo motion."),
    /*  8 */ preset("Nonagon Bronze Hall", 0, {3, 9, 0.28f, 40, 0.08f, 0.28f, 0.64f, 47, 0.68f, 0.36f, 0.15f, 0.58f, -0.04f, 0.78f, on}, "Nine-facet bronze chamber adding antique harmonic body to synths."),
    /*  9 */ preset("Half-Vertex Morph", 0, {0, 4.5f, 0.32f, 90, 0.26f, 0.3f, 0.66f, 53, 0.7f, 0.26f, 0.42f, 0.64f, 0.14f, 0.84f, on}, "Fractional 4.5-sided geometry that breathes dynamically with transients."),
    /* 10 */ preset("Cedar Resonant Box", 0, {3, 5.5f, 0.14f, 12, 0.03f, 0.15f, 0.62f, 48, 0.58f, 0.54f, 0.14f, 0.42f, -0.22f, 0.72f, on}, "Warm damped cedar body for acoustic guitars, Rhodes, and soft keys."),
    /* 11 */ preset("Prism Vault E-Minor", 0, {2, 7.5f, 0.36f, 120, 0.16f, 0.2f, 0.72f, 52, 0.76f, 0.22f, 0.26f, 0.72f, 0.24f, 0.8f, on}, "Tuned to E3 for immediate minor-key harmonic bloom on leads and plucks."),
    /* 12 */ preset("Starfold Overdrive", 1, {1, 5, 0.68f, 36, 0.12f, 0.72f, 0.22f, 48, 0.34f, 0.4f, 0.35f, 0.32f, 0.1f, 0.85f, on}, "Crisp five-point star wavefolder adding liquid upper-mid harmonic bite."),
    /* 13 */ preset("Triangle Grit Engine", 1, {0, 3, 0.2f, 0, 0.05f, 0.8f, 0.16f, 45, 0.28f, 0.48f, 0.24f, 0.24f, -0.06f, 0.88f, on}, "Aggressive three-cornered saturation that locks cleanly above 120 Hz."),
    /* 14 */ preset("Hexagon Fold Fuzz", 1, {1, 6, 0.82f, 15, 0.18f, 0.86f, 0.24f, 43, 0.36f, 0.44f, 0.4f, 0.38f, 0.04f, 0.9f, on}, "Six-tooth folded edge distortion for synth leads and heavy riffs."),
    /* 15 */ preset("Warm Square Polish", 1, {3, 4, 0.12f, 45, 0, 0.54f, 0.14f, 48, 0.26f, 0.58f, 0.14f, 0.18f, -0.18f, 0.72f, on}, "Subtle four-corner console warmth with rounded top-end smoothing."),
    /* 16 */ preset("Sawtooth Star Blade", 1, {1, 7, 0.9f, 72, 0.34f, 0.9f, 0.26f, 50, 0.4f, 0.34f, 0.48f, 0.46f, 0.2f, 0.92f, on}, "Razor-sharp seven-point wavefolding that cuts through dense club mixes."),
    /* 17 */ preset("Prism Harmonic Exciter", 1, {2, 8, 0.44f, 22.5f, 0.08f, 0.48f, 0.2f, 60, 0.32f, 0.22f, 0.22f, 0.44f, 0.36f, 0.62f, on}, "Clean upper-air geometric sheen without harsh clipping artifacts."),
    /* 18 */ preset("Octagon Crunch Bus", 1, {0, 8, 0.35f, 10, 0.04f, 0.64f, 0.18f, 46, 0.3f, 0.5f, 0.2f, 0.28f, -0.08f, 0.78f, on}, "Dense eight-edge harmonic glue tailored for synth and guitar buses."),
    /* 19 */ preset("Dynamic Envelope Fold", 1, {1, 3.5f, 0.55f, 90, 0.1f, 0.78f, 0.28f, 48, 0.38f, 0.38f, 0.76f, 0.36f, 0.14f, 0.88f, on}, "Quiet notes stay triangle-smooth; loud hits unfold into bright stars."),
    /* 20 */ preset("Nine-Star Acid Edge", 1, {1, 9, 0.78f, 140, 0.42f, 0.84f, 0.34f, 53, 0.46f, 0.3f, 0.52f, 0.5f, 0.22f, 0.9f, on}, "Liquid spinning nine-star bite made for squelchy acid lines."),
    /* 21 */ preset("Velvet Pentagon Sat", 1, {0, 5, 0.18f, 24, 0.02f, 0.46f, 0.12f, 48, 0.24f, 0.56f, 0.1f, 0.2f, -0.12f, 0.68f, on}, "Musical odd-harmonic sheen that thickens thin digital oscillators."),
    /* 22 */ preset("Broken Facet Shred", 1, {1, 10.5f, 0.94f, 200, 0.55f, 0.94f, 0.3f, 55, 0.42f, 0.36f, -0.58f, 0.56f, 0.18f, 0.92f, on}, "High-density multi-point folding that collapses down on peaks."),
    /* 23 */ preset("Woodblock Clip Warm", 1, {3, 6.5f, 0.26f, 60, 0.06f, 0.62f, 0.24f, 49, 0.34f, 0.62f, 0.26f, 0.26f, -0.24f, 0.8f, on}, "Earthy, woody saturation with controlled top end and tight body."),
    /* 24 */ preset("Tight Snare Shell", 2, {3, 6, 0.18f, 30, 0, 0.34f, 0.58f, 55, 0.4f, 0.44f, 0.3f, 0.34f, 0.1f, 0.66f, on}, "Adds a crisp resonant wooden shell crack underneath flat snares."),
    /* 25 */ preset("Polygon Drum Room", 2, {0, 7, 0.22f, 45, 0.04f, 0.26f, 0.52f, 48, 0.48f, 0.46f, 0.18f, 0.58f, 0.04f, 0.58f, on}, "Compact seven-sided studio drum room that keeps kick subs rock solid."),
    /* 26 */ preset("Metal Rim Resonator", 2, {2, 5, 0.54f, 18, 0.08f, 0.4f, 0.68f, 67, 0.52f, 0.18f, 0.34f, 0.48f, 0.32f, 0.7f, on}, "Turns dry claps and rimshots into metallic industrial percussion."),
    /* 27 */ preset("Tribal Wood Tom", 2, {3, 4, 0.1f, 0, 0.02f, 0.28f, 0.66f, 43, 0.54f, 0.6f, 0.24f, 0.3f, -0.22f, 0.72f, on}, "Deep pitched hardwood shell body for toms, congas, and perc loops."),
    /* 28 */ preset("Hi-Hat Crystal Spin", 2, {2, 9, 0.62f, 90, 0.85f, 0.32f, 0.48f, 76, 0.42f, 0.14f, 0.4f, 0.76f, 0.42f, 0.64f, on}, "Rotating high-pitched polygon prism that animates static top loops."),
    /* 29 */ preset("Industrial Clank Kit", 2, {1, 3.2f, 0.76f, 12, 0.14f, 0.68f, 0.64f, 57, 0.58f, 0.26f, 0.46f, 0.54f, 0.24f, 0.8f, on}, "Turns standard drum loops into metallic factory warehouse breaks."),
    /* 30 */ preset("Punchy Kick Frame", 2, {0, 4, 0.14f, 0, 0, 0.42f, 0.24f, 36, 0.26f, 0.58f, 0.22f, 0.16f, -0.1f, 0.62f, on}, "Tight mid-beater click enhancement while Sub Lock protects the low end."),
    /* 31 */ preset("Breakbeat Cage", 2, {3, 5, 0.34f, 72, 0.12f, 0.52f, 0.56f, 52, 0.44f, 0.42f, 0.38f, 0.5f, 0.06f, 0.74f, on}, "Gritty resonant drum cage that pumps dynamically with break transients."),
    /* 32 */ preset("Glass Shaker Halo", 2, {2, 11, 0.48f, 160, 0.6f, 0.22f, 0.54f, 79, 0.48f, 0.16f, 0.28f, 0.82f, 0.38f, 0.68f, on}, "High eleven-facet sparkle adding airy width to shakers and hats."),
    /* 33 */ preset("Clap Chamber Stack", 2, {0, 8, 0.28f, 45, 0.2f, 0.36f, 0.6f, 62, 0.46f, 0.3f, 0.32f, 0.68f, 0.18f, 0.72f, on}, "Wide eight-wall clap multiplier that thickens thin single claps."),
    /* 34 */ preset("Marimba Body Morph", 2, {3, 6.5f, 0.2f, 20, 0.05f, 0.18f, 0.72f, 60, 0.62f, 0.48f, 0.2f, 0.44f, -0.06f, 0.76f, on}, "Tuned mallet-bar waveguide that turns clicks into pitched percussion."),
    /* 35 */ preset("Techno Rumble Box", 2, {3, 3, 0.25f, 0, 0.08f, 0.58f, 0.74f, 36, 0.72f, 0.72f, 0.28f, 0.38f, -0.42f, 0.68f, off}, "Dark triangular low-end chamber for cavernous warehouse kick rumbles."),
    /* 36 */ preset("Sub-Locked Reese", 3, {0, 5, 0.38f, 36, 0.24f, 0.64f, 0.34f, 36, 0.42f, 0.46f, 0.34f, 0.52f, 0.04f, 0.84f, on}, "Keeps <120Hz dead mono while upper bass harmonics swirl in 5-wall stereo."),
    /* 37 */ preset("Triangle 808 Growl", 3, {1, 3, 0.46f, 0, 0.06f, 0.7f, 0.18f, 38, 0.3f, 0.52f, 0.26f, 0.22f, -0.08f, 0.8f, on}, "Adds audible midrange 808 growl on phone speakers without losing sub punch."),
    /* 38 */ preset("Neuro Polygon Rip", 3, {1, 6.5f, 0.74f, 84, 0.48f, 0.84f, 0.44f, 41, 0.5f, 0.34f, 0.62f, 0.6f, 0.16f, 0.88f, on}, "Dynamic envelope-driven star folding for aggressive neurofunk basslines."),
    /* 39 */ preset("Hex Bass Cab", 3, {3, 6, 0.12f, 30, 0, 0.44f, 0.38f, 40, 0.36f, 0.6f, 0.14f, 0.24f, -0.22f, 0.74f, on}, "Tight six-sided wooden speaker enclosure resonance for electric & synth bass."),
    /* 40 */ preset("Acid Prism Mid", 3, {2, 7, 0.6f, 120, 0.32f, 0.66f, 0.42f, 48, 0.48f, 0.28f, 0.48f, 0.48f, 0.22f, 0.82f, on}, "Metallic upper-harmonic bite locked tightly over a clean mono sub."),
    /* 41 */ preset("Hollow Square Sub", 3, {0, 4, 0.22f, 45, 0.1f, 0.5f, 0.32f, 36, 0.38f, 0.54f, 0.2f, 0.3f, -0.14f, 0.76f, on}, "Hollow four-corner bass tone great for UK garage and deep house."),
    /* 42 */ preset("Donk Tube Resonator", 3, {3, 5, 0.44f, 18, 0.04f, 0.56f, 0.62f, 52, 0.46f, 0.38f, 0.36f, 0.36f, 0.12f, 0.84f, on}, "Adds elastic hollow tube resonance to plucky bass stabs."),
    /* 43 */ preset("Wide Octagon Bass", 3, {0, 8, 0.32f, 22.5f, 0.18f, 0.54f, 0.36f, 43, 0.44f, 0.44f, 0.24f, 0.72f, 0.08f, 0.78f, on}, "Spacious stereo upper-bass spread anchored by rock-solid Sub Lock."),
    /* 44 */ preset("Star-Tooth Grinder", 3, {1, 4.5f, 0.86f, 150, 0.28f, 0.88f, 0.3f, 38, 0.4f, 0.4f, 0.54f, 0.42f, 0.06f, 0.86f, on}, "Tearing star-tooth distortion with dynamic mid-bass articulation."),
    /* 45 */ preset("Dark Cello Body", 3, {3, 7.5f, 0.16f, 60, 0.04f, 0.24f, 0.64f, 43, 0.6f, 0.58f, 0.18f, 0.38f, -0.26f, 0.76f, on}, "Bowed acoustic wood chamber that makes saw basses feel organic."),
    /* 46 */ preset("Moebius Bass Swirl", 3, {0, 9, 0.5f, 0, 0.65f, 0.58f, 0.42f, 45, 0.5f, 0.36f, 0.42f, 0.68f, 0.14f, 0.82f, on}, "Fast-spinning nine-sided phase swirl across the upper bass register."),
    /* 47 */ preset("Mono Anchor Warmth", 3, {0, 6, 0.1f, 0, 0, 0.38f, 0.18f, 36, 0.28f, 0.64f, 0.1f, 0.08f, -0.16f, 0.64f, on}, "Focused mono-compatible harmonic weight for clean club translation."),
    /* 48 */ preset("Vocal Crystal Halo", 4, {2, 8, 0.26f, 45, 0.14f, 0.16f, 0.54f, 60, 0.68f, 0.26f, 0.16f, 0.72f, 0.28f, 0.54f, on}, "Airy geometric vocal halo that widens ad-libs without muddying lead tone."),
    /* 49 */ preset("Silk Pentagon Air", 4, {0, 5, 0.16f, 18, 0.08f, 0.24f, 0.36f, 64, 0.5f, 0.3f, 0.14f, 0.56f, 0.34f, 0.48f, on}, "Subtle five-facet upper presence and width for modern pop vocals."),
    /* 50 */ preset("Robot Prism Choir", 4, {2, 6, 0.52f, 60, 0.24f, 0.36f, 0.78f, 57, 0.76f, 0.2f, 0.32f, 0.74f, 0.22f, 0.82f, on}, "Turns spoken words or vocal chops into tuned crystalline harmonies."),
    /* 51 */ preset("Warm Booth Wood", 4, {3, 6, 0.08f, 15, 0.02f, 0.18f, 0.42f, 55, 0.44f, 0.56f, 0.08f, 0.38f, -0.12f, 0.46f, on}, "Intimate acoustic studio body that seats dry vocals into a mix."),
    /* 52 */ preset("Whisper Star Mist", 4, {2, 10, 0.48f, 108, 0.36f, 0.2f, 0.68f, 69, 0.78f, 0.18f, 0.26f, 0.86f, 0.38f, 0.62f, on}, "Floating ten-point shimmer cloud for ethereal backing vocals."),
    /* 53 */ preset("Megaphone Triangle", 4, {1, 3, 0.5f, 0, 0.04f, 0.74f, 0.34f, 62, 0.36f, 0.32f, 0.28f, 0.26f, 0.28f, 0.82f, on}, "Focused three-corner midrange grit for edgy vocal hooks and drops."),
    /* 54 */ preset("Double-Track Octagon", 4, {0, 8, 0.2f, 22.5f, 0.28f, 0.22f, 0.48f, 60, 0.46f, 0.36f, 0.18f, 0.78f, 0.14f, 0.52f, on}, "Phase-safe stereo polygon doubling that spreads hooks left and right."),
    /* 55 */ preset("Siren Glass Tower", 4, {2, 7, 0.4f, 51, 0.18f, 0.26f, 0.74f, 64, 0.82f, 0.2f, 0.24f, 0.8f, 0.3f, 0.72f, on}, "Long resonant glass column tailored for dramatic vocal throws."),
    /* 56 */ preset("Warm Formant Fold", 4, {3, 4.5f, 0.32f, 90, 0.12f, 0.46f, 0.5f, 53, 0.52f, 0.46f, 0.34f, 0.44f, -0.08f, 0.66f, on}, "Adds rich analog throat warmth to thin vocal samples."),
    /* 57 */ preset("Dodecagon Angel Pad", 4, {2, 12, 0.3f, 30, 0.16f, 0.14f, 0.82f, 67, 0.88f, 0.18f, 0.2f, 0.88f, 0.32f, 0.78f, on}, "Lush twelve-sided choral pad cloud spun directly from any vocal phrase."),
    /* 58 */ preset("Chopped Ad-Lib Box", 4, {0, 5.5f, 0.44f, 72, 0.4f, 0.4f, 0.58f, 60, 0.56f, 0.32f, 0.46f, 0.64f, 0.18f, 0.74f, on}, "Animated geometric pocket that brings chopped vocal loops alive."),
    /* 59 */ preset("Velvet Lead Glaze", 4, {0, 9, 0.14f, 10, 0.06f, 0.28f, 0.26f, 62, 0.38f, 0.42f, 0.12f, 0.42f, 0.16f, 0.42f, on}, "Gentle studio harmonic polish that adds depth without washing out lyrics."),
    /* 60 */ preset("Orbital Pentagon Spin", 5, {0, 5, 0.4f, 0, 0.75f, 0.34f, 0.52f, 52, 0.6f, 0.28f, 0.3f, 0.92f, 0.16f, 0.84f, on}, "Wide rotating five-sided orbit sweeping smoothly around the stereo field."),
    /* 61 */ preset("Binary Star Carousel", 5, {1, 6, 0.66f, 60, 1.25f, 0.44f, 0.5f, 55, 0.58f, 0.26f, 0.38f, 0.96f, 0.22f, 0.82f, on}, "Hypnotic spinning six-star phase rotator for arps and Rhodes chords."),
    /* 62 */ preset("Slow Horizon Drift", 5, {0, 8, 0.28f, 22.5f, 0.18f, 0.22f, 0.62f, 48, 0.74f, 0.3f, 0.2f, 0.94f, 0.1f, 0.8f, on}, "Glacial ultra-wide eight-wall drift that breathes across sustained pads."),
    /* 63 */ preset("Prism Gyroscope", 5, {2, 7, 0.54f, 128, 1.6f, 0.3f, 0.66f, 62, 0.68f, 0.18f, 0.42f, 0.98f, 0.3f, 0.86f, on}, "Fast crystalline gyroscope spinning shimmering harmonics across L and R."),
    /* 64 */ preset("Triangle Pendulum", 5, {0, 3, 0.36f, 0, 0.52f, 0.42f, 0.48f, 48, 0.56f, 0.34f, 0.34f, 0.88f, 0.08f, 0.82f, on}, "Bold three-corner stereo modulation with unmistakable rhythmic pulse."),
    /* 65 */ preset("Quadrature Phaser", 5, {0, 4, 0.48f, 45, 0.9f, 0.36f, 0.44f, 53, 0.52f, 0.3f, 0.26f, 0.95f, 0.14f, 0.8f, on}, "Hilbert-plane four-corner phaser with zero hollow comb cancellation."),
    /* 66 */ preset("Dodecagon Halo Drift", 5, {2, 12, 0.38f, 15, 0.32f, 0.2f, 0.7f, 60, 0.78f, 0.2f, 0.22f, 1, 0.26f, 0.82f, on}, "Full-horizon twelve-facet stereo halo that envelopes any mono synth."),
    /* 67 */ preset("Wood Rotator Leslie", 5, {3, 5, 0.22f, 72, 1.85f, 0.32f, 0.56f, 50, 0.54f, 0.46f, 0.24f, 0.9f, -0.1f, 0.84f, on}, "Warm rotating wooden cabinet motion tailored for organs and keys."),
    /* 68 */ preset("Hyper-Spin Vortex", 5, {1, 9, 0.72f, 180, 3.2f, 0.48f, 0.58f, 57, 0.62f, 0.24f, 0.48f, 0.96f, 0.24f, 0.86f, on}, "High-speed rotary star vortex creating sci-fi tremolo-chorus motion."),
    /* 69 */ preset("Counter-Spin Stereo", 5, {0, 6.5f, 0.46f, 90, 0.62f, 0.38f, 0.54f, 55, 0.64f, 0.32f, -0.44f, 0.94f, 0.12f, 0.82f, on}, "Inverse envelope morphing widens soft passages and focuses loud hits."),
    /* 70 */ preset("Eleven-Point Orbit", 5, {2, 11, 0.56f, 33, 0.44f, 0.26f, 0.64f, 64, 0.72f, 0.22f, 0.28f, 0.96f, 0.28f, 0.8f, on}, "Prime-number eleven-sided geometry produces non-repeating stereo shimmer."),
    /* 71 */ preset("Subtle Wide Facet", 5, {0, 8, 0.16f, 45, 0.22f, 0.18f, 0.34f, 52, 0.48f, 0.34f, 0.14f, 0.84f, 0.12f, 0.58f, on}, "Mix-ready subtle stereo polygon motion for synth pads and guitars."),
    /* 72 */ preset("Obsidian Monolith", 6, {2, 5, 0.44f, 36, 0.08f, 0.3f, 0.88f, 38, 0.92f, 0.28f, 0.28f, 0.86f, -0.06f, 0.92f, off}, "Cavernous low-tuned five-wall monolith for sci-fi trailers and drones."),
    /* 73 */ preset("Ice Crystal Cathedral", 6, {2, 8, 0.64f, 22.5f, 0.14f, 0.24f, 0.9f, 64, 0.94f, 0.14f, 0.34f, 0.92f, 0.4f, 0.9f, on}, "Frozen eight-point glass harmonics sustaining into an infinite shimmer."),
    /* 74 */ preset("Distant Brass Hull", 6, {3, 7, 0.3f, 51, 0.06f, 0.42f, 0.84f, 41, 0.88f, 0.5f, 0.24f, 0.76f, -0.24f, 0.88f, off}, "Deep industrial ship-hull resonance for cinematic braaams and swells."),
    /* 75 */ preset("Astral Glass Harp", 6, {2, 9, 0.52f, 80, 0.24f, 0.18f, 0.86f, 69, 0.9f, 0.16f, 0.3f, 0.88f, 0.36f, 0.86f, on}, "High nine-point crystalline strings that bloom behind piano and plucks."),
    /* 76 */ preset("Desert Wind Chamber", 6, {0, 6, 0.38f, 120, 0.2f, 0.28f, 0.8f, 45, 0.86f, 0.42f, 0.46f, 0.84f, -0.12f, 0.88f, on}, "Breathing desert-stone harmonic wind driven by incoming signal dynamics."),
    /* 77 */ preset("Subterranean Triangle", 6, {3, 3, 0.24f, 0, 0.05f, 0.36f, 0.86f, 33, 0.9f, 0.62f, 0.22f, 0.68f, -0.34f, 0.9f, off}, "Sub-octave triangular cavern that transforms sparse hits into huge booms."),
    /* 78 */ preset("Solar Prism Swell", 6, {2, 10, 0.58f, 18, 0.3f, 0.26f, 0.84f, 57, 0.88f, 0.2f, 0.52f, 0.9f, 0.28f, 0.88f, on}, "Radiant ten-sided chord swell expanding dramatically on note attacks."),
    /* 79 */ preset("Ancient Bronze Temple", 6, {3, 8.5f, 0.4f, 42, 0.09f, 0.34f, 0.82f, 47, 0.86f, 0.44f, 0.26f, 0.78f, -0.14f, 0.86f, on}, "Dark metallic-wood temple resonance tuned for ambient film scoring."),
    /* 80 */ preset("Quantum Bell Fog", 6, {2, 11.5f, 0.7f, 165, 0.38f, 0.22f, 0.88f, 72, 0.92f, 0.16f, 0.4f, 0.94f, 0.34f, 0.9f, on}, "Dense high-vertex bell cloud creating weightless suspended textures."),
    /* 81 */ preset("Hollow Cello Drone", 6, {3, 5, 0.22f, 72, 0.07f, 0.26f, 0.84f, 40, 0.88f, 0.54f, 0.18f, 0.7f, -0.26f, 0.86f, off}, "Warm low E2 acoustic resonance turning any synth into a bowed drone."),
    /* 82 */ preset("Glass Rain Echoes", 6, {2, 6.5f, 0.6f, 95, 0.52f, 0.2f, 0.78f, 67, 0.84f, 0.18f, 0.44f, 0.92f, 0.32f, 0.84f, on}, "Sparkling moving prism chamber ideal for delicate arpeggios and mallets."),
    /* 83 */ preset("Eclipse Horizon Tail", 6, {0, 12, 0.46f, 0, 0.12f, 0.24f, 0.9f, 50, 0.94f, 0.24f, 0.3f, 0.96f, 0.14f, 0.92f, on}, "Wide twelve-point cinematic tail that stretches single notes into horizons."),
    /* 84 */ preset("Fractal Star Reactor", 7, {1, 7, 0.96f, 51, 2.4f, 0.94f, 0.72f, 55, 0.78f, 0.2f, 0.86f, 0.92f, 0.28f, 0.94f, on}, "Full-depth seven-point fractal reactor morphing wildly with input dynamics."),
    /* 85 */ preset("Hyper-Triangle Shred", 7, {1, 3, 0.92f, 0, 1.8f, 0.96f, 0.66f, 48, 0.74f, 0.24f, 0.9f, 0.84f, 0.24f, 0.95f, on}, "Razor three-point star folding that erupts into higher polygons on peaks."),
    /* 86 */ preset("Dodecagon Singularity", 7, {1, 12, 0.95f, 180, 4.2f, 0.92f, 0.78f, 60, 0.82f, 0.18f, -0.88f, 0.96f, 0.3f, 0.94f, on}, "Fast-spinning twelve-point star that collapses inward on loud hits."),
    /* 87 */ preset("Alien Prism Engine", 7, {2, 5.5f, 0.88f, 108, 3.6f, 0.76f, 0.84f, 65, 0.86f, 0.14f, 0.82f, 0.98f, 0.38f, 0.92f, on}, "Otherworldly high-speed glass prism resonator for sci-fi sound design."),
    /* 88 */ preset("Cybernetic Comb Box", 7, {1, 4, 0.84f, 45, 1.1f, 0.88f, 0.8f, 52, 0.82f, 0.22f, 0.74f, 0.86f, 0.22f, 0.92f, on}, "Metallic robotic four-wall waveguide crunch for futuristic bass and leads."),
    /* 89 */ preset("Tesseract Glitch Spin", 7, {1, 8, 0.9f, 90, 5.2f, 0.86f, 0.68f, 58, 0.72f, 0.2f, 0.8f, 1, 0.26f, 0.94f, on}, "Ultra-fast 5.2Hz spinning octagonal fold creating audio-rate sidebands."),
    /* 90 */ preset("Saw-Star Meltdown", 7, {1, 9.5f, 0.98f, 220, 2.8f, 0.98f, 0.62f, 46, 0.7f, 0.28f, 0.94f, 0.88f, 0.18f, 0.96f, on}, "Maximum star-tooth wavefolding with explosive envelope geometry sweeps."),
    /* 91 */ preset("Glass Laser Swarm", 7, {2, 11, 0.92f, 132, 4.8f, 0.72f, 0.86f, 74, 0.84f, 0.12f, -0.76f, 0.98f, 0.44f, 0.92f, on}, "Piercing eleven-point crystalline laser reflections in wide stereo."),
    /* 92 */ preset("Sub-Cavern Implosion", 7, {3, 3.5f, 0.8f, 15, 1.4f, 0.84f, 0.86f, 34, 0.88f, 0.42f, -0.82f, 0.82f, -0.2f, 0.92f, off}, "Heavy sub-tuned resonator that folds and implodes incoming drum hits."),
    /* 93 */ preset("Kaledioscope Matrix", 7, {0, 6, 0.86f, 60, 3.8f, 0.8f, 0.76f, 62, 0.8f, 0.2f, 0.88f, 1, 0.3f, 0.94f, on}, "Rapidly shifting six-point kaleidoscope for wild rhythmic transitions."),
    /* 94 */ preset("Plasma Edge Collider", 7, {1, 10, 0.96f, 300, 5.8f, 0.92f, 0.74f, 50, 0.78f, 0.22f, 0.84f, 0.94f, 0.26f, 0.94f, on}, "Near-audio-rate polygon rotation slicing through pads and drum loops."),
    /* 95 */ preset("Infinite Poly Morph", 7, {2, 3.2f, 0.78f, 0, 2.1f, 0.78f, 0.82f, 53, 0.86f, 0.18f, 1, 0.92f, 0.24f, 0.94f, on}, "Full-range dynamic morph sweeping from triangle to octagon on every hit."),
};
// clang-format on
