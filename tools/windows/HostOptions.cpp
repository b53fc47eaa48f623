/*
 * Turns the command line into an Options value or ends the run with a message. parseOptions walks
 * the arguments once, looks each one up in kOptionRows and lets the matching row take its values
 * through an ArgReader. Rules that involve several options are checked after the walk, so the
 * options may come in any order. Preset files are the exception to plain parsing: they are read
 * from disk as soon as their option is met. The editor commands have no row here, so wmain has to
 * try runEditorToolsIfAsked first.
 */
#include "tools/windows/HostOptions.h"
#include "plugin/UserPresets.h"
#include "tools/windows/HostErrors.h"
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace {

// Printed with the limits and defaults filled in from their constants (printUsage).
const char kUsage[] =
    "usage: vertexa-host PLUGIN.dll [options]\n"
    "\n"
    "Without a render or --bench, lists the plug-in's identity, parameters and programs.\n"
    "\n"
    "  --list                 list even when rendering; ends with the user presets found\n"
    "  --program N            select program N\n"
    "  --state TEXT           load a state text as a host project stores it (OVTX1:...)\n"
    "  --preset-file FILE     load a user preset file (NAME.ovtx, as the editor saves one);\n"
    "                         --program, --state and --preset-file apply in command-line\n"
    "                         order, every --param after them\n"
    "  --param P=VALUE        set parameter P (its index or name) to a normalized value\n"
    "                         0..1 or to a value as the listing shows it, with or without\n"
    "                         its unit: Mix=82, \"OutTrim=-3.0 dB\", TuneMidi=C3 (repeatable)\n"
    "  --in FILE.wav          render this file (16-bit PCM, 24-bit PCM or 32-bit float,\n"
    "                         mono or stereo, %d..%d Hz)\n"
    "  --generate SECONDS     render a generated stereo test signal of this length (up to %g)\n"
    "  --out FILE.wav         where the render goes (RF64 past 4 GiB)\n"
    "  --format float|pcm24   sample format of --out (default float)\n"
    "  --tail SECONDS         render this much silence after the input (0..%g, default 0)\n"
    "  --rate HZ              sample rate of a generated signal or a bench, %d..%d\n"
    "                         (default %d); a file is rendered at its own rate\n"
    "  --block FRAMES         frames per process call, 1..%d (default %d)\n"
    "  --bench [SECONDS]      time the processing of a generated signal (default %g s)\n"
    "                         and report the real-time factor\n"
    "  --screenshots DIR      PNGs of the editor in named states (--state NAME for one)\n"
    "  --paint-bench [PAINTS] time the editor's paints at zoom 1.0 and 0.8\n"
    "  --quiet                no summary line at the end of a render\n"
    "  --help                 this text\n";

[[noreturn]] void printUsage() {
    // The arguments follow the order of the placeholders in kUsage; a limit added to or moved in
    // the text must be added or moved here too.
    std::printf(kUsage, kToolMinRate, kToolMaxRate, kToolMaxGenerateSeconds, kToolMaxTailSeconds,
                kToolMinRate, kToolMaxRate, kDefaultRate, kToolMaxBlock, kToolDefaultBlock,
                kDefaultBenchSeconds);
    // Help that was asked for is a success, so the exit status is 0.
    std::exit(0);
}

// A cursor over the arguments, shared by the main loop and the option rows. It starts at 1 to skip
// the program name, and each value a row takes is one the main loop no longer sees.
struct ArgReader {
    int argc;
    wchar_t** argv;
    int next = 1;

    bool done() const { return next >= argc; }
    // Does not check the end; callers test done() first.
    const wchar_t* take() { return argv[next++]; }
    const wchar_t* peek() const { return done() ? nullptr : argv[next]; }
    // Takes the next argument whatever it looks like, so "--out --quiet" makes "--quiet" the
    // output path. This is also what lets a negative number reach the range check and be refused
    // there with a proper message.
    const wchar_t* value(const wchar_t* option) {
        if (done()) fail(kUsageError, "%s needs a value", utf8(option).c_str());
        return take();
    }
    // Both bounds are allowed values. Text that is not a number and a number out of range end the
    // run with the same message.
    double number(const wchar_t* option, double lo, double hi) {
        const wchar_t* text = value(option);
        double v;
        if (!parseNumber(text, v) || v < lo || v > hi)
            fail(kUsageError, "%s %s: expected a number from %g to %g", utf8(option).c_str(),
                 shown(text).c_str(), lo, hi);
        return v;
    }
    int32_t integer(const wchar_t* option, int32_t lo, int32_t hi) {
        const wchar_t* text = value(option);
        int32_t v;
        if (!parseInteger(text, v) || v < lo || v > hi)
            fail(kUsageError, "%s %s: expected a whole number from %d to %d", utf8(option).c_str(),
                 shown(text).c_str(), lo, hi);
        return v;
    }
};

// Splits at the first equals sign, so "A=B=C" gives "A" and "B=C". Both sides must be non-empty:
// "=0.5" and "Mix=" are refused. Whether the parameter exists cannot be checked here, because the
// plug-in is not loaded yet.
std::pair<std::wstring, std::wstring> parseParamAssignment(const wchar_t* text) {
    const wchar_t* equals = std::wcschr(text, L'=');
    if (!equals || equals == text || !equals[1])
        fail(kUsageError, "--param %s: expected INDEX=VALUE or NAME=VALUE, e.g. --param 1=0.5",
             shown(text).c_str());
    return {std::wstring(text, equals), std::wstring(equals + 1)};
}

// The preset file is read here, with the editor's limits, so that a file that is not one
// fails the run before anything is loaded or written.
PresetStep presetFileStep(const wchar_t* path) {
    PresetLoadResult preset = loadUserPresetFile(path);
    const std::string name = shown(path);
    switch (preset.state) {
    case PresetFileState::Readable:
        // The -1 stands where a program step has its number, and the flag is true only for steps
        // that come from a file.
        return {-1, std::move(preset.stateText), true, path};
    case PresetFileState::TooLarge:
        fail(kRunError, "preset file %s is larger than a preset (%d bytes at most)", name.c_str(),
             int(kUserPresetReadLimit));
    case PresetFileState::NotStateText:
        fail(kRunError, "preset file %s does not hold a state text (OVTX1:...)", name.c_str());
    case PresetFileState::CannotOpen:
        // Leaves the switch for the shared failure below, which adds the system's reason.
        break;
    }
    fail(kRunError, "cannot read preset file %s: %s", name.c_str(), lastSystemMessage().c_str());
}

// One row per option: its name and what it does to the options. New options (another
// command, another setting) are one more row.
struct OptionRow {
    const wchar_t* name;
    // Receives the option's name as typed so that messages about a bad value can quote it.
    void (*apply)(Options& o, ArgReader& args, const wchar_t* name);
};

// The lambdas capture nothing, which is what allows them to be stored as plain function pointers.
// A row for an option with a value must take that value from the reader, or the main loop would
// treat it as the next argument.
const OptionRow kOptionRows[] = {
    {L"--help", [](Options&, ArgReader&, const wchar_t*) { printUsage(); }},
    {L"-h", [](Options&, ArgReader&, const wchar_t*) { printUsage(); }},
    {L"--list", [](Options& o, ArgReader&, const wchar_t*) { o.list = true; }},
    {L"--quiet", [](Options& o, ArgReader&, const wchar_t*) { o.quiet = true; }},
    {L"--program",
     [](Options& o, ArgReader& a, const wchar_t* n) {
         // The upper bound is only that of the type, since the number of programs is not known
         // before the plug-in is loaded. Program, state and file steps share one vector, which
         // preserves their command-line order.
         o.presetSteps.push_back({a.integer(n, 0, INT32_MAX), "", false, L""});
     }},
    {L"--state",
     [](Options& o, ArgReader& a, const wchar_t* n) {
         const wchar_t* text = a.value(n);
         o.presetSteps.push_back({-1, utf8(text), false, text});
     }},
    {L"--preset-file",
     [](Options& o, ArgReader& a, const wchar_t* n) {
         o.presetSteps.push_back(presetFileStep(a.value(n)));
     }},
    {L"--param", [](Options& o, ArgReader& a,
                    const wchar_t* n) { o.params.push_back(parseParamAssignment(a.value(n))); }},
    {L"--in", [](Options& o, ArgReader& a, const wchar_t* n) { o.inPath = a.value(n); }},
    {L"--generate",
     [](Options& o, ArgReader& a, const wchar_t* n) {
         // The lower bound keeps zero out, because a length of 0 means that no generated signal
         // was asked for.
         o.generateSeconds = a.number(n, 0.001, kToolMaxGenerateSeconds);
     }},
    {L"--out", [](Options& o, ArgReader& a, const wchar_t* n) { o.outPath = a.value(n); }},
    {L"--tail", [](Options& o, ArgReader& a,
                   const wchar_t* n) { o.tailSeconds = a.number(n, 0.0, kToolMaxTailSeconds); }},
    {L"--rate", [](Options& o, ArgReader& a,
                   const wchar_t* n) { o.rate = a.integer(n, kToolMinRate, kToolMaxRate); }},
    {L"--block",
     [](Options& o, ArgReader& a, const wchar_t* n) { o.block = a.integer(n, 1, kToolMaxBlock); }},
    {L"--format",
     [](Options& o, ArgReader& a, const wchar_t* n) {
         const std::wstring f = a.value(n);
         if (f == L"float")
             o.outFormat = WavSampleFormat::Float32;
         else if (f == L"pcm24")
             o.outFormat = WavSampleFormat::Pcm24;
         else
             fail(kUsageError, "--format %s: expected float or pcm24", shown(f).c_str());
     }},
    {L"--bench",
     [](Options& o, ArgReader& a, const wchar_t* n) {
         // The value is optional: the next argument is consumed only if it reads as a number.
         // "--bench 5" sets five seconds, while "--bench plugin.dll" keeps the default and leaves
         // the path to the main loop. A number outside the limits is an error, not a reason to
         // fall back to the default.
         o.benchSeconds = kDefaultBenchSeconds;
         double seconds;
         if (a.peek() && parseNumber(a.peek(), seconds))
             o.benchSeconds = a.number(n, kMinBenchSeconds, kMaxBenchSeconds);
     }},
};

} // namespace

bool parseNumber(const wchar_t* text, double& value) {
    wchar_t* end = nullptr;
    value = std::wcstod(text, &end);
    // The whole text must be a finite number: "1.5s", an empty string, "inf" and the overflowing
    // "1e999" all fail. The output is written even then, so callers must look at the result first.
    return end != text && *end == L'\0' && std::isfinite(value);
}

bool parseInteger(const wchar_t* text, int32_t& value) {
    wchar_t* end = nullptr;
    // wcstol sets errno on overflow but does not clear it on success, so a value left from earlier
    // would reject a good number.
    errno = 0;
    long v = std::wcstol(text, &end, 10);
    // long has 32 bits on Windows, where overflow shows up through errno; the range comparison
    // matters where long is wider. On failure the output is left untouched.
    if (end == text || *end != L'\0' || errno || v < INT32_MIN || v > INT32_MAX) return false;
    value = int32_t(v);
    return true;
}

Options parseOptions(int argc, wchar_t** argv) {
    Options o;
    ArgReader args{argc, argv};
    while (!args.done()) {
        const wchar_t* arg = args.take();
        const std::wstring a = arg;
        const OptionRow* row = nullptr;
        // Names must match exactly, so "--rate=48000" finds no row and is reported as an unknown
        // option.
        for (const OptionRow& r : kOptionRows)
            if (a == r.name) row = &r;
        if (row) {
            row->apply(o, args, arg);
        } else if (a.size() > 1 && a[0] == L'-') {
            fail(kUsageError, "unknown option %s (try --help)", shown(a).c_str());
        } else if (o.pluginPath.empty()) {
            // The first argument that is not an option is the plug-in path, wherever it stands. A
            // lone "-" also counts as one.
            o.pluginPath = a;
        } else {
            fail(kUsageError, "unexpected argument %s: one plug-in path only", shown(a).c_str());
        }
    }
    // --help exits inside the loop, so it works without a plug-in path.
    if (o.pluginPath.empty()) fail(kUsageError, "missing the plug-in path (try --help)");
    if (!o.inPath.empty() && o.generateSeconds > 0.0)
        fail(kUsageError, "choose either --in or --generate");
    // A render and --out require each other, and both directions are checked so that neither is
    // silently ignored.
    const bool render = o.renders();
    if (render && o.outPath.empty()) fail(kUsageError, "a render needs --out FILE.wav");
    if (!render && !o.outPath.empty())
        fail(kUsageError, "--out needs something to render: --in FILE.wav or --generate SECONDS");
    if (o.benchSeconds > 0.0 && render) fail(kUsageError, "--bench does not combine with a render");
    if (!render && o.tailSeconds > 0.0) fail(kUsageError, "--tail needs a render");
    return o;
}
