#include "plugin/FactoryPresets.h"

const char* const kPresetCategories[8] = {
    "POLYGON CHAMBERS",   "GEOMETRIC DRIVE",    "DRUM & PERC BODIES", "BASS & SUB SCULPT",
    "VOCALS & HARMONICS", "STEREO ORBITALS",    "CINEMA & TEXTURE",   "EXTREME FRACTALS"};

// Fields: name, category, ShapeMode, Sides, StarTeeth, Rotation, SpinHz, Drive, Chamber,
// TuneMidi, Decay, Damp, EnvMorph, Stereo, Tone, Mix, OutTrim, SubLock, Match, description.
const FactoryPreset kFactoryPresets[96] = {
    {"Pentagon Glass Hall", 0, 2, 5.0f, 0.22f, 18.0f, 0.14f, 0.24f, 0.68f, 48.0f, 0.72f, 0.24f, 0.22f, 0.62f, 0.18f, 0.82f, 0.0f, true, true,
     "Five-sided glass chamber that blooms around synth chords and plucks."}, // 0
    {"Hexagon Slate Room", 0, 3, 6.0f, 0.08f, 30.0f, 0.06f, 0.18f, 0.58f, 45.0f, 0.56f, 0.48f, 0.12f, 0.45f, -0.1f, 0.76f, 0.0f, true, true,
     "Warm six-wall studio chamber with tight early reflections and low weight."}, // 1
    {"Triangle Vault", 0, 0, 3.0f, 0.15f, 0.0f, 0.1f, 0.34f, 0.62f, 43.0f, 0.66f, 0.32f, 0.28f, 0.52f, 0.05f, 0.8f, 0.0f, true, true,
     "Sharp three-wall acoustic resonance with bold third-harmonic focus."}, // 2
    {"Octagon Cathedral", 0, 2, 8.0f, 0.3f, 22.5f, 0.09f, 0.16f, 0.78f, 52.0f, 0.84f, 0.2f, 0.18f, 0.78f, 0.26f, 0.85f, 0.0f, true, true,
     "Tall eight-sided crystalline resonator built for lush pads and arps."}, // 3
    {"Heptagon Bell Box", 0, 2, 7.0f, 0.42f, 51.0f, 0.22f, 0.22f, 0.74f, 60.0f, 0.78f, 0.16f, 0.25f, 0.68f, 0.34f, 0.78f, 0.0f, true, true,
     "Seven-point metallic bell halo that turns simple keys into chimes."}, // 4
    {"Dodecagon Dome", 0, 0, 12.0f, 0.12f, 15.0f, 0.05f, 0.14f, 0.7f, 50.0f, 0.8f, 0.28f, 0.1f, 0.82f, 0.12f, 0.8f, 0.0f, true, true,
     "Smooth twelve-facet acoustic dome with silky, enveloping decay."}, // 5
    {"Square Monolith", 0, 3, 4.0f, 0.05f, 45.0f, 0.04f, 0.26f, 0.54f, 41.0f, 0.52f, 0.42f, 0.16f, 0.36f, -0.14f, 0.74f, 0.0f, true, true,
     "Focused four-wall chamber with dense woody midrange resonance."}, // 6
    {"Starlight Rotunda", 0, 2, 6.0f, 0.58f, 60.0f, 0.18f, 0.2f, 0.76f, 55.0f, 0.82f, 0.18f, 0.3f, 0.74f, 0.28f, 0.82f, 0.0f, true, true,
     "Deep star-cut six-sided chamber with shimmering stereo motion."}, // 7
    {"Nonagon Bronze Hall", 0, 3, 9.0f, 0.28f, 40.0f, 0.08f, 0.28f, 0.64f, 47.0f, 0.68f, 0.36f, 0.15f, 0.58f, -0.04f, 0.78f, 0.0f, true, true,
     "Nine-facet bronze chamber adding antique harmonic body to synths."}, // 8
    {"Half-Vertex Morph", 0, 0, 4.5f, 0.32f, 90.0f, 0.26f, 0.3f, 0.66f, 53.0f, 0.7f, 0.26f, 0.42f, 0.64f, 0.14f, 0.84f, 0.0f, true, true,
     "Fractional 4.5-sided geometry that breathes dynamically with transients."}, // 9
    {"Cedar Resonant Box", 0, 3, 5.5f, 0.14f, 12.0f, 0.03f, 0.15f, 0.62f, 48.0f, 0.58f, 0.54f, 0.14f, 0.42f, -0.22f, 0.72f, 0.0f, true, true,
     "Warm damped cedar body for acoustic guitars, Rhodes, and soft keys."}, // 10
    {"Prism Vault E-Minor", 0, 2, 7.5f, 0.36f, 120.0f, 0.16f, 0.2f, 0.72f, 52.0f, 0.76f, 0.22f, 0.26f, 0.72f, 0.24f, 0.8f, 0.0f, true, true,
     "Tuned to E3 for immediate minor-key harmonic bloom on leads and plucks."}, // 11
    {"Starfold Overdrive", 1, 1, 5.0f, 0.68f, 36.0f, 0.12f, 0.72f, 0.22f, 48.0f, 0.34f, 0.4f, 0.35f, 0.32f, 0.1f, 0.85f, 0.0f, true, true,
     "Crisp five-point star wavefolder adding liquid upper-mid harmonic bite."}, // 12
    {"Triangle Grit Engine", 1, 0, 3.0f, 0.2f, 0.0f, 0.05f, 0.8f, 0.16f, 45.0f, 0.28f, 0.48f, 0.24f, 0.24f, -0.06f, 0.88f, 0.0f, true, true,
     "Aggressive three-cornered saturation that locks cleanly above 120 Hz."}, // 13
    {"Hexagon Fold Fuzz", 1, 1, 6.0f, 0.82f, 15.0f, 0.18f, 0.86f, 0.24f, 43.0f, 0.36f, 0.44f, 0.4f, 0.38f, 0.04f, 0.9f, 0.0f, true, true,
     "Six-tooth folded edge distortion for synth leads and heavy riffs."}, // 14
    {"Warm Square Polish", 1, 3, 4.0f, 0.12f, 45.0f, 0.0f, 0.54f, 0.14f, 48.0f, 0.26f, 0.58f, 0.14f, 0.18f, -0.18f, 0.72f, 0.0f, true, true,
     "Subtle four-corner console warmth with rounded top-end smoothing."}, // 15
    {"Sawtooth Star Blade", 1, 1, 7.0f, 0.9f, 72.0f, 0.34f, 0.9f, 0.26f, 50.0f, 0.4f, 0.34f, 0.48f, 0.46f, 0.2f, 0.92f, 0.0f, true, true,
     "Razor-sharp seven-point wavefolding that cuts through dense club mixes."}, // 16
    {"Prism Harmonic Exciter", 1, 2, 8.0f, 0.44f, 22.5f, 0.08f, 0.48f, 0.2f, 60.0f, 0.32f, 0.22f, 0.22f, 0.44f, 0.36f, 0.62f, 0.0f, true, true,
     "Clean upper-air geometric sheen without harsh clipping artifacts."}, // 17
    {"Octagon Crunch Bus", 1, 0, 8.0f, 0.35f, 10.0f, 0.04f, 0.64f, 0.18f, 46.0f, 0.3f, 0.5f, 0.2f, 0.28f, -0.08f, 0.78f, 0.0f, true, true,
     "Dense eight-edge harmonic glue tailored for synth and guitar buses."}, // 18
    {"Dynamic Envelope Fold", 1, 1, 3.5f, 0.55f, 90.0f, 0.1f, 0.78f, 0.28f, 48.0f, 0.38f, 0.38f, 0.76f, 0.36f, 0.14f, 0.88f, 0.0f, true, true,
     "Quiet notes stay triangle-smooth; loud hits unfold into bright stars."}, // 19
    {"Nine-Star Acid Edge", 1, 1, 9.0f, 0.78f, 140.0f, 0.42f, 0.84f, 0.34f, 53.0f, 0.46f, 0.3f, 0.52f, 0.5f, 0.22f, 0.9f, 0.0f, true, true,
     "Liquid spinning nine-star bite made for squelchy acid lines."}, // 20
    {"Velvet Pentagon Sat", 1, 0, 5.0f, 0.18f, 24.0f, 0.02f, 0.46f, 0.12f, 48.0f, 0.24f, 0.56f, 0.1f, 0.2f, -0.12f, 0.68f, 0.0f, true, true,
     "Musical odd-harmonic sheen that thickens thin digital oscillators."}, // 21
    {"Broken Facet Shred", 1, 1, 10.5f, 0.94f, 200.0f, 0.55f, 0.94f, 0.3f, 55.0f, 0.42f, 0.36f, -0.58f, 0.56f, 0.18f, 0.92f, 0.0f, true, true,
     "High-density multi-point folding that collapses down on peaks."}, // 22
    {"Woodblock Clip Warm", 1, 3, 6.5f, 0.26f, 60.0f, 0.06f, 0.62f, 0.24f, 49.0f, 0.34f, 0.62f, 0.26f, 0.26f, -0.24f, 0.8f, 0.0f, true, true,
     "Earthy, woody saturation with controlled top end and tight body."}, // 23
    {"Tight Snare Shell", 2, 3, 6.0f, 0.18f, 30.0f, 0.0f, 0.34f, 0.58f, 55.0f, 0.4f, 0.44f, 0.3f, 0.34f, 0.1f, 0.66f, 0.0f, true, true,
     "Adds a crisp resonant wooden shell crack underneath flat snares."}, // 24
    {"Polygon Drum Room", 2, 0, 7.0f, 0.22f, 45.0f, 0.04f, 0.26f, 0.52f, 48.0f, 0.48f, 0.46f, 0.18f, 0.58f, 0.04f, 0.58f, 0.0f, true, true,
     "Compact seven-sided studio drum room that keeps kick subs rock solid."}, // 25
    {"Metal Rim Resonator", 2, 2, 5.0f, 0.54f, 18.0f, 0.08f, 0.4f, 0.68f, 67.0f, 0.52f, 0.18f, 0.34f, 0.48f, 0.32f, 0.7f, 0.0f, true, true,
     "Turns dry claps and rimshots into metallic industrial percussion."}, // 26
    {"Tribal Wood Tom", 2, 3, 4.0f, 0.1f, 0.0f, 0.02f, 0.28f, 0.66f, 43.0f, 0.54f, 0.6f, 0.24f, 0.3f, -0.22f, 0.72f, 0.0f, true, true,
     "Deep pitched hardwood shell body for toms, congas, and perc loops."}, // 27
    {"Hi-Hat Crystal Spin", 2, 2, 9.0f, 0.62f, 90.0f, 0.85f, 0.32f, 0.48f, 76.0f, 0.42f, 0.14f, 0.4f, 0.76f, 0.42f, 0.64f, 0.0f, true, true,
     "Rotating high-pitched polygon prism that animates static top loops."}, // 28
    {"Industrial Clank Kit", 2, 1, 3.2f, 0.76f, 12.0f, 0.14f, 0.68f, 0.64f, 57.0f, 0.58f, 0.26f, 0.46f, 0.54f, 0.24f, 0.8f, 0.0f, true, true,
     "Turns standard drum loops into metallic factory warehouse breaks."}, // 29
    {"Punchy Kick Frame", 2, 0, 4.0f, 0.14f, 0.0f, 0.0f, 0.42f, 0.24f, 36.0f, 0.26f, 0.58f, 0.22f, 0.16f, -0.1f, 0.62f, 0.0f, true, true,
     "Tight mid-beater click enhancement while Sub Lock protects the low end."}, // 30
    {"Breakbeat Cage", 2, 3, 5.0f, 0.34f, 72.0f, 0.12f, 0.52f, 0.56f, 52.0f, 0.44f, 0.42f, 0.38f, 0.5f, 0.06f, 0.74f, 0.0f, true, true,
     "Gritty resonant drum cage that pumps dynamically with break transients."}, // 31
    {"Glass Shaker Halo", 2, 2, 11.0f, 0.48f, 160.0f, 0.6f, 0.22f, 0.54f, 79.0f, 0.48f, 0.16f, 0.28f, 0.82f, 0.38f, 0.68f, 0.0f, true, true,
     "High eleven-facet sparkle adding airy width to shakers and hats."}, // 32
    {"Clap Chamber Stack", 2, 0, 8.0f, 0.28f, 45.0f, 0.2f, 0.36f, 0.6f, 62.0f, 0.46f, 0.3f, 0.32f, 0.68f, 0.18f, 0.72f, 0.0f, true, true,
     "Wide eight-wall clap multiplier that thickens thin single claps."}, // 33
    {"Marimba Body Morph", 2, 3, 6.5f, 0.2f, 20.0f, 0.05f, 0.18f, 0.72f, 60.0f, 0.62f, 0.48f, 0.2f, 0.44f, -0.06f, 0.76f, 0.0f, true, true,
     "Tuned mallet-bar waveguide that turns clicks into pitched percussion."}, // 34
    {"Techno Rumble Box", 2, 3, 3.0f, 0.25f, 0.0f, 0.08f, 0.58f, 0.74f, 36.0f, 0.72f, 0.72f, 0.28f, 0.38f, -0.42f, 0.68f, 0.0f, false, true,
     "Dark triangular low-end chamber for cavernous warehouse kick rumbles."}, // 35
    {"Sub-Locked Reese", 3, 0, 5.0f, 0.38f, 36.0f, 0.24f, 0.64f, 0.34f, 36.0f, 0.42f, 0.46f, 0.34f, 0.52f, 0.04f, 0.84f, 0.0f, true, true,
     "Keeps <120Hz dead mono while upper bass harmonics swirl in 5-wall stereo."}, // 36
    {"Triangle 808 Growl", 3, 1, 3.0f, 0.46f, 0.0f, 0.06f, 0.7f, 0.18f, 38.0f, 0.3f, 0.52f, 0.26f, 0.22f, -0.08f, 0.8f, 0.0f, true, true,
     "Adds audible midrange 808 growl on phone speakers without losing sub punch."}, // 37
    {"Neuro Polygon Rip", 3, 1, 6.5f, 0.74f, 84.0f, 0.48f, 0.84f, 0.44f, 41.0f, 0.5f, 0.34f, 0.62f, 0.6f, 0.16f, 0.88f, 0.0f, true, true,
     "Dynamic envelope-driven star folding for aggressive neurofunk basslines."}, // 38
    {"Hex Bass Cab", 3, 3, 6.0f, 0.12f, 30.0f, 0.0f, 0.44f, 0.38f, 40.0f, 0.36f, 0.6f, 0.14f, 0.24f, -0.22f, 0.74f, 0.0f, true, true,
     "Tight six-sided wooden speaker enclosure resonance for electric & synth bass."}, // 39
    {"Acid Prism Mid", 3, 2, 7.0f, 0.6f, 120.0f, 0.32f, 0.66f, 0.42f, 48.0f, 0.48f, 0.28f, 0.48f, 0.48f, 0.22f, 0.82f, 0.0f, true, true,
     "Metallic upper-harmonic bite locked tightly over a clean mono sub."}, // 40
    {"Hollow Square Sub", 3, 0, 4.0f, 0.22f, 45.0f, 0.1f, 0.5f, 0.32f, 36.0f, 0.38f, 0.54f, 0.2f, 0.3f, -0.14f, 0.76f, 0.0f, true, true,
     "Hollow four-corner bass tone great for UK garage and deep house."}, // 41
    {"Donk Tube Resonator", 3, 3, 5.0f, 0.44f, 18.0f, 0.04f, 0.56f, 0.62f, 52.0f, 0.46f, 0.38f, 0.36f, 0.36f, 0.12f, 0.84f, 0.0f, true, true,
     "Adds elastic hollow tube resonance to plucky bass stabs."}, // 42
    {"Wide Octagon Bass", 3, 0, 8.0f, 0.32f, 22.5f, 0.18f, 0.54f, 0.36f, 43.0f, 0.44f, 0.44f, 0.24f, 0.72f, 0.08f, 0.78f, 0.0f, true, true,
     "Spacious stereo upper-bass spread anchored by rock-solid Sub Lock."}, // 43
    {"Star-Tooth Grinder", 3, 1, 4.5f, 0.86f, 150.0f, 0.28f, 0.88f, 0.3f, 38.0f, 0.4f, 0.4f, 0.54f, 0.42f, 0.06f, 0.86f, 0.0f, true, true,
     "Tearing star-tooth distortion with dynamic mid-bass articulation."}, // 44
    {"Dark Cello Body", 3, 3, 7.5f, 0.16f, 60.0f, 0.04f, 0.24f, 0.64f, 43.0f, 0.6f, 0.58f, 0.18f, 0.38f, -0.26f, 0.76f, 0.0f, true, true,
     "Bowed acoustic wood chamber that makes saw basses feel organic."}, // 45
    {"Moebius Bass Swirl", 3, 0, 9.0f, 0.5f, 0.0f, 0.65f, 0.58f, 0.42f, 45.0f, 0.5f, 0.36f, 0.42f, 0.68f, 0.14f, 0.82f, 0.0f, true, true,
     "Fast-spinning nine-sided phase swirl across the upper bass register."}, // 46
    {"Mono Anchor Warmth", 3, 0, 6.0f, 0.1f, 0.0f, 0.0f, 0.38f, 0.18f, 36.0f, 0.28f, 0.64f, 0.1f, 0.08f, -0.16f, 0.64f, 0.0f, true, true,
     "Focused mono-compatible harmonic weight for clean club translation."}, // 47
    {"Vocal Crystal Halo", 4, 2, 8.0f, 0.26f, 45.0f, 0.14f, 0.16f, 0.54f, 60.0f, 0.68f, 0.26f, 0.16f, 0.72f, 0.28f, 0.54f, 0.0f, true, true,
     "Airy geometric vocal halo that widens ad-libs without muddying lead tone."}, // 48
    {"Silk Pentagon Air", 4, 0, 5.0f, 0.16f, 18.0f, 0.08f, 0.24f, 0.36f, 64.0f, 0.5f, 0.3f, 0.14f, 0.56f, 0.34f, 0.48f, 0.0f, true, true,
     "Subtle five-facet upper presence and width for modern pop vocals."}, // 49
    {"Robot Prism Choir", 4, 2, 6.0f, 0.52f, 60.0f, 0.24f, 0.36f, 0.78f, 57.0f, 0.76f, 0.2f, 0.32f, 0.74f, 0.22f, 0.82f, 0.0f, true, true,
     "Turns spoken words or vocal chops into tuned crystalline harmonies."}, // 50
    {"Warm Booth Wood", 4, 3, 6.0f, 0.08f, 15.0f, 0.02f, 0.18f, 0.42f, 55.0f, 0.44f, 0.56f, 0.08f, 0.38f, -0.12f, 0.46f, 0.0f, true, true,
     "Intimate acoustic studio body that seats dry vocals into a mix."}, // 51
    {"Whisper Star Mist", 4, 2, 10.0f, 0.48f, 108.0f, 0.36f, 0.2f, 0.68f, 69.0f, 0.78f, 0.18f, 0.26f, 0.86f, 0.38f, 0.62f, 0.0f, true, true,
     "Floating ten-point shimmer cloud for ethereal backing vocals."}, // 52
    {"Megaphone Triangle", 4, 1, 3.0f, 0.5f, 0.0f, 0.04f, 0.74f, 0.34f, 62.0f, 0.36f, 0.32f, 0.28f, 0.26f, 0.28f, 0.82f, 0.0f, true, true,
     "Focused three-corner midrange grit for edgy vocal hooks and drops."}, // 53
    {"Double-Track Octagon", 4, 0, 8.0f, 0.2f, 22.5f, 0.28f, 0.22f, 0.48f, 60.0f, 0.46f, 0.36f, 0.18f, 0.78f, 0.14f, 0.52f, 0.0f, true, true,
     "Phase-safe stereo polygon doubling that spreads hooks left and right."}, // 54
    {"Siren Glass Tower", 4, 2, 7.0f, 0.4f, 51.0f, 0.18f, 0.26f, 0.74f, 64.0f, 0.82f, 0.2f, 0.24f, 0.8f, 0.3f, 0.72f, 0.0f, true, true,
     "Long resonant glass column tailored for dramatic vocal throws."}, // 55
    {"Warm Formant Fold", 4, 3, 4.5f, 0.32f, 90.0f, 0.12f, 0.46f, 0.5f, 53.0f, 0.52f, 0.46f, 0.34f, 0.44f, -0.08f, 0.66f, 0.0f, true, true,
     "Adds rich analog throat warmth to thin vocal samples."}, // 56
    {"Dodecagon Angel Pad", 4, 2, 12.0f, 0.3f, 30.0f, 0.16f, 0.14f, 0.82f, 67.0f, 0.88f, 0.18f, 0.2f, 0.88f, 0.32f, 0.78f, 0.0f, true, true,
     "Lush twelve-sided choral pad cloud spun directly from any vocal phrase."}, // 57
    {"Chopped Ad-Lib Box", 4, 0, 5.5f, 0.44f, 72.0f, 0.4f, 0.4f, 0.58f, 60.0f, 0.56f, 0.32f, 0.46f, 0.64f, 0.18f, 0.74f, 0.0f, true, true,
     "Animated geometric pocket that brings chopped vocal loops alive."}, // 58
    {"Velvet Lead Glaze", 4, 0, 9.0f, 0.14f, 10.0f, 0.06f, 0.28f, 0.26f, 62.0f, 0.38f, 0.42f, 0.12f, 0.42f, 0.16f, 0.42f, 0.0f, true, true,
     "Gentle studio harmonic polish that adds depth without washing out lyrics."}, // 59
    {"Orbital Pentagon Spin", 5, 0, 5.0f, 0.4f, 0.0f, 0.75f, 0.34f, 0.52f, 52.0f, 0.6f, 0.28f, 0.3f, 0.92f, 0.16f, 0.84f, 0.0f, true, true,
     "Wide rotating five-sided orbit sweeping smoothly around the stereo field."}, // 60
    {"Binary Star Carousel", 5, 1, 6.0f, 0.66f, 60.0f, 1.25f, 0.44f, 0.5f, 55.0f, 0.58f, 0.26f, 0.38f, 0.96f, 0.22f, 0.82f, 0.0f, true, true,
     "Hypnotic spinning six-star phase rotator for arps and Rhodes chords."}, // 61
    {"Slow Horizon Drift", 5, 0, 8.0f, 0.28f, 22.5f, 0.18f, 0.22f, 0.62f, 48.0f, 0.74f, 0.3f, 0.2f, 0.94f, 0.1f, 0.8f, 0.0f, true, true,
     "Glacial ultra-wide eight-wall drift that breathes across sustained pads."}, // 62
    {"Prism Gyroscope", 5, 2, 7.0f, 0.54f, 128.0f, 1.6f, 0.3f, 0.66f, 62.0f, 0.68f, 0.18f, 0.42f, 0.98f, 0.3f, 0.86f, 0.0f, true, true,
     "Fast crystalline gyroscope spinning shimmering harmonics across L and R."}, // 63
    {"Triangle Pendulum", 5, 0, 3.0f, 0.36f, 0.0f, 0.52f, 0.42f, 0.48f, 48.0f, 0.56f, 0.34f, 0.34f, 0.88f, 0.08f, 0.82f, 0.0f, true, true,
     "Bold three-corner stereo modulation with unmistakable rhythmic pulse."}, // 64
    {"Quadrature Phaser", 5, 0, 4.0f, 0.48f, 45.0f, 0.9f, 0.36f, 0.44f, 53.0f, 0.52f, 0.3f, 0.26f, 0.95f, 0.14f, 0.8f, 0.0f, true, true,
     "Hilbert-plane four-corner phaser with zero hollow comb cancellation."}, // 65
    {"Dodecagon Halo Drift", 5, 2, 12.0f, 0.38f, 15.0f, 0.32f, 0.2f, 0.7f, 60.0f, 0.78f, 0.2f, 0.22f, 1.0f, 0.26f, 0.82f, 0.0f, true, true,
     "Full-horizon twelve-facet stereo halo that envelopes any mono synth."}, // 66
    {"Wood Rotator Leslie", 5, 3, 5.0f, 0.22f, 72.0f, 1.85f, 0.32f, 0.56f, 50.0f, 0.54f, 0.46f, 0.24f, 0.9f, -0.1f, 0.84f, 0.0f, true, true,
     "Warm rotating wooden cabinet motion tailored for organs and keys."}, // 67
    {"Hyper-Spin Vortex", 5, 1, 9.0f, 0.72f, 180.0f, 3.2f, 0.48f, 0.58f, 57.0f, 0.62f, 0.24f, 0.48f, 0.96f, 0.24f, 0.86f, 0.0f, true, true,
     "High-speed rotary star vortex creating sci-fi tremolo-chorus motion."}, // 68
    {"Counter-Spin Stereo", 5, 0, 6.5f, 0.46f, 90.0f, 0.62f, 0.38f, 0.54f, 55.0f, 0.64f, 0.32f, -0.44f, 0.94f, 0.12f, 0.82f, 0.0f, true, true,
     "Inverse envelope morphing widens soft passages and focuses loud hits."}, // 69
    {"Eleven-Point Orbit", 5, 2, 11.0f, 0.56f, 33.0f, 0.44f, 0.26f, 0.64f, 64.0f, 0.72f, 0.22f, 0.28f, 0.96f, 0.28f, 0.8f, 0.0f, true, true,
     "Prime-number eleven-sided geometry produces non-repeating stereo shimmer."}, // 70
    {"Subtle Wide Facet", 5, 0, 8.0f, 0.16f, 45.0f, 0.22f, 0.18f, 0.34f, 52.0f, 0.48f, 0.34f, 0.14f, 0.84f, 0.12f, 0.58f, 0.0f, true, true,
     "Mix-ready subtle stereo polygon motion for synth pads and guitars."}, // 71
    {"Obsidian Monolith", 6, 2, 5.0f, 0.44f, 36.0f, 0.08f, 0.3f, 0.88f, 38.0f, 0.92f, 0.28f, 0.28f, 0.86f, -0.06f, 0.92f, 0.0f, false, true,
     "Cavernous low-tuned five-wall monolith for sci-fi trailers and drones."}, // 72
    {"Ice Crystal Cathedral", 6, 2, 8.0f, 0.64f, 22.5f, 0.14f, 0.24f, 0.9f, 64.0f, 0.94f, 0.14f, 0.34f, 0.92f, 0.4f, 0.9f, 0.0f, true, true,
     "Frozen eight-point glass harmonics sustaining into an infinite shimmer."}, // 73
    {"Distant Brass Hull", 6, 3, 7.0f, 0.3f, 51.0f, 0.06f, 0.42f, 0.84f, 41.0f, 0.88f, 0.5f, 0.24f, 0.76f, -0.24f, 0.88f, 0.0f, false, true,
     "Deep industrial ship-hull resonance for cinematic braaams and swells."}, // 74
    {"Astral Glass Harp", 6, 2, 9.0f, 0.52f, 80.0f, 0.24f, 0.18f, 0.86f, 69.0f, 0.9f, 0.16f, 0.3f, 0.88f, 0.36f, 0.86f, 0.0f, true, true,
     "High nine-point crystalline strings that bloom behind piano and plucks."}, // 75
    {"Desert Wind Chamber", 6, 0, 6.0f, 0.38f, 120.0f, 0.2f, 0.28f, 0.8f, 45.0f, 0.86f, 0.42f, 0.46f, 0.84f, -0.12f, 0.88f, 0.0f, true, true,
     "Breathing desert-stone harmonic wind driven by incoming signal dynamics."}, // 76
    {"Subterranean Triangle", 6, 3, 3.0f, 0.24f, 0.0f, 0.05f, 0.36f, 0.86f, 33.0f, 0.9f, 0.62f, 0.22f, 0.68f, -0.34f, 0.9f, 0.0f, false, true,
     "Sub-octave triangular cavern that transforms sparse hits into huge booms."}, // 77
    {"Solar Prism Swell", 6, 2, 10.0f, 0.58f, 18.0f, 0.3f, 0.26f, 0.84f, 57.0f, 0.88f, 0.2f, 0.52f, 0.9f, 0.28f, 0.88f, 0.0f, true, true,
     "Radiant ten-sided chord swell expanding dramatically on note attacks."}, // 78
    {"Ancient Bronze Temple", 6, 3, 8.5f, 0.4f, 42.0f, 0.09f, 0.34f, 0.82f, 47.0f, 0.86f, 0.44f, 0.26f, 0.78f, -0.14f, 0.86f, 0.0f, true, true,
     "Dark metallic-wood temple resonance tuned for ambient film scoring."}, // 79
    {"Quantum Bell Fog", 6, 2, 11.5f, 0.7f, 165.0f, 0.38f, 0.22f, 0.88f, 72.0f, 0.92f, 0.16f, 0.4f, 0.94f, 0.34f, 0.9f, 0.0f, true, true,
     "Dense high-vertex bell cloud creating weightless suspended textures."}, // 80
    {"Hollow Cello Drone", 6, 3, 5.0f, 0.22f, 72.0f, 0.07f, 0.26f, 0.84f, 40.0f, 0.88f, 0.54f, 0.18f, 0.7f, -0.26f, 0.86f, 0.0f, false, true,
     "Warm low E2 acoustic resonance turning any synth into a bowed drone."}, // 81
    {"Glass Rain Echoes", 6, 2, 6.5f, 0.6f, 95.0f, 0.52f, 0.2f, 0.78f, 67.0f, 0.84f, 0.18f, 0.44f, 0.92f, 0.32f, 0.84f, 0.0f, true, true,
     "Sparkling moving prism chamber ideal for delicate arpeggios and mallets."}, // 82
    {"Eclipse Horizon Tail", 6, 0, 12.0f, 0.46f, 0.0f, 0.12f, 0.24f, 0.9f, 50.0f, 0.94f, 0.24f, 0.3f, 0.96f, 0.14f, 0.92f, 0.0f, true, true,
     "Wide twelve-point cinematic tail that stretches single notes into horizons."}, // 83
    {"Fractal Star Reactor", 7, 1, 7.0f, 0.96f, 51.0f, 2.4f, 0.94f, 0.72f, 55.0f, 0.78f, 0.2f, 0.86f, 0.92f, 0.28f, 0.94f, 0.0f, true, true,
     "Full-depth seven-point fractal reactor morphing wildly with input dynamics."}, // 84
    {"Hyper-Triangle Shred", 7, 1, 3.0f, 0.92f, 0.0f, 1.8f, 0.96f, 0.66f, 48.0f, 0.74f, 0.24f, 0.9f, 0.84f, 0.24f, 0.95f, 0.0f, true, true,
     "Razor three-point star folding that erupts into higher polygons on peaks."}, // 85
    {"Dodecagon Singularity", 7, 1, 12.0f, 0.95f, 180.0f, 4.2f, 0.92f, 0.78f, 60.0f, 0.82f, 0.18f, -0.88f, 0.96f, 0.3f, 0.94f, 0.0f, true, true,
     "Fast-spinning twelve-point star that collapses inward on loud hits."}, // 86
    {"Alien Prism Engine", 7, 2, 5.5f, 0.88f, 108.0f, 3.6f, 0.76f, 0.84f, 65.0f, 0.86f, 0.14f, 0.82f, 0.98f, 0.38f, 0.92f, 0.0f, true, true,
     "Otherworldly high-speed glass prism resonator for sci-fi sound design."}, // 87
    {"Cybernetic Comb Box", 7, 1, 4.0f, 0.84f, 45.0f, 1.1f, 0.88f, 0.8f, 52.0f, 0.82f, 0.22f, 0.74f, 0.86f, 0.22f, 0.92f, 0.0f, true, true,
     "Metallic robotic four-wall waveguide crunch for futuristic bass and leads."}, // 88
    {"Tesseract Glitch Spin", 7, 1, 8.0f, 0.9f, 90.0f, 5.2f, 0.86f, 0.68f, 58.0f, 0.72f, 0.2f, 0.8f, 1.0f, 0.26f, 0.94f, 0.0f, true, true,
     "Ultra-fast 5.2Hz spinning octagonal fold creating audio-rate sidebands."}, // 89
    {"Saw-Star Meltdown", 7, 1, 9.5f, 0.98f, 220.0f, 2.8f, 0.98f, 0.62f, 46.0f, 0.7f, 0.28f, 0.94f, 0.88f, 0.18f, 0.96f, 0.0f, true, true,
     "Maximum star-tooth wavefolding with explosive envelope geometry sweeps."}, // 90
    {"Glass Laser Swarm", 7, 2, 11.0f, 0.92f, 132.0f, 4.8f, 0.72f, 0.86f, 74.0f, 0.84f, 0.12f, -0.76f, 0.98f, 0.44f, 0.92f, 0.0f, true, true,
     "Piercing eleven-point crystalline laser reflections in wide stereo."}, // 91
    {"Sub-Cavern Implosion", 7, 3, 3.5f, 0.8f, 15.0f, 1.4f, 0.84f, 0.86f, 34.0f, 0.88f, 0.42f, -0.82f, 0.82f, -0.2f, 0.92f, 0.0f, false, true,
     "Heavy sub-tuned resonator that folds and implodes incoming drum hits."}, // 92
    {"Kaledioscope Matrix", 7, 0, 6.0f, 0.86f, 60.0f, 3.8f, 0.8f, 0.76f, 62.0f, 0.8f, 0.2f, 0.88f, 1.0f, 0.3f, 0.94f, 0.0f, true, true,
     "Rapidly shifting six-point kaleidoscope for wild rhythmic transitions."}, // 93
    {"Plasma Edge Collider", 7, 1, 10.0f, 0.96f, 300.0f, 5.8f, 0.92f, 0.74f, 50.0f, 0.78f, 0.22f, 0.84f, 0.94f, 0.26f, 0.94f, 0.0f, true, true,
     "Near-audio-rate polygon rotation slicing through pads and drum loops."}, // 94
    {"Infinite Poly Morph", 7, 2, 3.2f, 0.78f, 0.0f, 2.1f, 0.78f, 0.82f, 53.0f, 0.86f, 0.18f, 1.0f, 0.92f, 0.24f, 0.94f, 0.0f, true, true,
     "Full-range dynamic morph sweeping from triangle to octagon on every hit."}, // 95
};
