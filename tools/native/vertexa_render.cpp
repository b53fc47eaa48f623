// vertexa-render: renders an audio file through the same plug-in instance a host loads,
// for Linux users and for listening tests.
#include "plugin/FactoryPresets.h"
#include "plugin/ParameterModel.h"
#include "plugin/PluginInstance.h"
#include "plugin/UserPresets.h"
#include "tools/common/FileIdentity.h"
#include "tools/common/ProgressLine.h"
#include "tools/common/RenderReport.h"
#include "tools/common/ToolLimits.h"
#include "tools/common/UserPresetListing.h"
#include "tools/common/WavFile.h"

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Turns one audio file into another by running it block by block through a plug-in instance. The
// command line becomes a RenderOptions, and render() then settles target, input and format,
// prepares the instance, and only after that creates the file it writes into. The audio loop
// reads, processes, interleaves and writes each block, adding it to a RenderReport, and
// commitOutput puts the result in its place. Failures travel as exceptions up to main, so the
// destructors of the small owner structs do the clean-up. The one piece of shared mutable state is
// the flag the signal handler sets.
constexpr const char* kToolName = "vertexa-render";

// Printed with the block limit and default filled in from their constants.
constexpr const char kUsage[] =
    "usage: vertexa-render [options] INPUT OUTPUT\n"
    "       vertexa-render --list\n"
    "  OUTPUT may be - (standard output), a pipe or a device: written straight to\n"
    "  --program N          factory program 0..95 (default 0)\n"
    "  --state TEXT         state text as a host project stores it (OVTX1:...)\n"
    "  --preset-file FILE   a user preset file (NAME.ovtx, as the editor saves one)\n"
    "  --set NAME=VALUE     plain parameter value by host name, e.g. Mix=0.5, Sides=7,\n"
    "                       OutTrim=-3, ShapeMode=Prism, SubLock=off; repeatable, applied\n"
    "                       after --program, --state and --preset-file in command-line\n"
    "                       order\n"
    "  --block N            frames per processing block, 1..%d (default %d)\n"
    "  --tail SECONDS       silence appended so the chamber can ring out (default 0)\n"
    "  --format F           wav, flac, aiff or ogg (default: from OUTPUT's extension)\n"
    "  --bits B             16, 24, 32 or float (default: as the input where possible, else 24)\n"
    "  --quiet              no summary line at the end\n"
    "  --list               the parameters with their ranges, the programs and the user\n"
    "                       presets found, then exit\n";

// Errors in the command line itself exit with 2, every other failure with 1.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ---- options ----

struct ParameterSetting {
    // Position in kParameterTable, already looked up from the name, so later steps need no check.
    int32_t index;
    // The value after conversion from the plain one the user typed; setParameterNormalized takes
    // it in this form.
    float normalized;
};

// One preset choice from the command line. isState decides which of the other two fields counts:
// stateText when true, program when false.
struct PresetStep {
    bool isState;
    int32_t program;
    std::string stateText;
};

// Everything the command line asks for. The two lists grow with each repeat of their options,
// while for the single fields the last value given wins.
struct RenderOptions {
    std::string inputPath;
    std::string outputPath;
    std::vector<PresetStep> presetSteps;    // --program, --state, --preset-file in order
    std::vector<ParameterSetting> settings; // --set, applied after every preset step
    int32_t blockSize = kToolDefaultBlock;
    double tailSeconds = 0.0;
    std::string format; // empty: from the output's extension
    std::string bits;   // empty: as the input, where the output format allows
    bool showHelp = false;
    bool showList = false;
    bool quiet = false;
};

// Compares without regard to ASCII case, so mix=0.5 finds Mix and an output named SONG.WAV is
// still recognised as wav.
bool sameText(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

// Accepts a text only if strtod uses all of it: "1.5s" stops at the s and fails. The errno test
// rejects 1e999, and isfinite rejects "inf" and "nan", which strtod itself takes.
bool parseNumber(const std::string& text, double& value) {
    // Without this test an empty text would pass as 0, because strtod stops at once on the
    // terminating zero.
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return *end == '\0' && errno == 0 && std::isfinite(value);
}

// The same whole-text rule for integers. The base is fixed at 10, so "010" is ten and "0x10" fails
// at the x.
bool parseInteger(const std::string& text, long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text.c_str(), &end, 10);
    return *end == '\0' && errno == 0;
}

// Both bounds are inclusive. They are compared while the value is still a long, so the narrowing
// to int32_t happens only for values inside the caller's range.
int32_t integerOption(const std::string& option, const std::string& text, long low, long high) {
    long value = 0;
    if (!parseInteger(text, value) || value < low || value > high)
        throw UsageError(option + " wants a whole number in " + std::to_string(low) + ".." +
                         std::to_string(high) + ", not '" + echoed(text) + "'");
    return int32_t(value);
}

// Linear search by host name, ignoring case. It either returns a valid table index or throws, so
// callers can index kParameterTable with the result directly.
int32_t parameterIndex(const std::string& name) {
    for (int32_t i = 0; i < kNumParameters; ++i)
        if (sameText(name, kParameterTable[i].name)) return i;
    throw UsageError("unknown parameter '" + echoed(name) + "'");
}

// Goes through a scratch ParameterSet: the plain value is stored there and read back as
// normalized, which leaves the mapping to the parameter model instead of repeating it here.
float normalizedFromPlainValue(int32_t index, float plain) {
    ParameterSet set;
    setPlainValue(set, kParameterTable[index], plain);
    return normalizedFromPlain(set, index);
}

// %g drops trailing zeros and keeps six significant digits, so 0.50 prints as 0.5 and 24.0 as 24.
std::string numberText(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// What a parameter takes, for messages and the listing: the plain range and the form the
// listing shows.
std::string rangeText(const ParameterRow& row) {
    // A switch returns early because its numeric range would tell the user nothing.
    if (row.kind == ParameterKind::Switch) return "on, off, 1 or 0";
    std::string range = numberText(row.low) + ".." + numberText(row.high);
    if (row.kind == ParameterKind::Choice) {
        range += " or ";
        // The names are indexed from zero whatever row.low is, and the bound is inclusive: a row
        // from 0 to 3 lists four names. The comma goes before each name but the first.
        for (int32_t choice = 0; choice <= int32_t(row.high - row.low); ++choice)
            range += std::string(choice ? ", " : "") + row.choiceNames[choice];
    } else if (row.display == DisplayStyle::NoteName) {
        char low[8], high[8];
        formatNoteName(row.low, low, sizeof low);
        formatNoteName(row.high, high, sizeof high);
        range += std::string(" or a note ") + low + ".." + high;
    } else if (row.unitScale != 1.0f) {
        // Shows the range a second time in display units. A row from 0 to 1 with a unitScale of
        // 100 and the label % reads "0..1 or 0..100 %".
        range += " or " + numberText(row.low * row.unitScale) + ".." +
                 numberText(row.high * row.unitScale) + " " + row.label;
    } else if (row.label[0]) {
        range += std::string(" ") + row.label;
    }
    return range;
}

// Splits at the first equals sign: "Mix=0.5" gives the name "Mix" and the value text "0.5". The
// name is resolved first, since the row it finds decides which value texts are valid and what the
// error message offers.
ParameterSetting parseSetting(const std::string& text) {
    const size_t equals = text.find('=');
    if (equals == std::string::npos)
        throw UsageError("--set wants NAME=VALUE, not '" + echoed(text) + "'");
    const int32_t index = parameterIndex(text.substr(0, equals));
    const std::string valueText = text.substr(equals + 1);
    const ParameterRow& row = kParameterTable[index];
    float plain = 0.0f;
    if (!plainFromValueText(index, valueText.c_str(), plain))
        throw UsageError(std::string(row.name) + " wants " + rangeText(row) + ", not '" +
                         echoed(valueText) + "'");
    return {index, normalizedFromPlainValue(index, plain)};
}

// Zero is allowed and means no tail. The upper limit also bounds the frame count that render()
// computes from the seconds.
double tailOption(const std::string& text) {
    double seconds = 0.0;
    if (!parseNumber(text, seconds) || seconds < 0.0 || seconds > kToolMaxTailSeconds)
        throw UsageError("--tail wants seconds in 0.." + numberText(kToolMaxTailSeconds) +
                         ", not '" + echoed(text) + "'");
    return seconds;
}

// A user preset file's state text, read with the editor's limits; a file that is not one
// fails the run before anything is written.
std::string presetFileText(const std::string& path) {
    // The file is read while the command line is parsed, so a bad preset ends the run before the
    // audio input or the output is touched.
    PresetLoadResult preset = loadUserPresetFile(presetfs::pathFromCommandLine(path));
    switch (preset.state) {
    case PresetFileState::Readable:
        // The text is a member of a local object, which a plain return would copy; the move avoids
        // that.
        return std::move(preset.stateText);
    case PresetFileState::TooLarge:
        throw std::runtime_error("preset file " + path + " is larger than a preset (" +
                                 std::to_string(kUserPresetReadLimit) + " bytes at most)");
    case PresetFileState::NotStateText:
        throw std::runtime_error("preset file " + path + " does not hold a state text (OVTX1:...)");
    case PresetFileState::CannotOpen:
        break;
    }
    // Reached for CannotOpen. The system's reason comes from errno, so no call that could change
    // it may be put between the load and this line.
    throw std::runtime_error("cannot read preset file " + path + ": " + std::strerror(errno));
}

// Stores one option with its value. Numbers, settings and preset files are checked here; the texts
// of --format and --bits are kept as typed and checked in majorFormat and outputFormat, where the
// input's sample rate is known as well.
void applyOption(RenderOptions& options, const std::string& name, const std::string& value) {
    if (name == "--program")
        options.presetSteps.push_back({false, integerOption(name, value, 0, kNumPrograms - 1), ""});
    else if (name == "--state")
        options.presetSteps.push_back({true, 0, value});
    else if (name == "--preset-file")
        options.presetSteps.push_back({true, 0, presetFileText(value)});
    else if (name == "--set")
        options.settings.push_back(parseSetting(value));
    else if (name == "--block")
        options.blockSize = integerOption(name, value, 1, kToolMaxBlock);
    else if (name == "--tail")
        options.tailSeconds = tailOption(value);
    else if (name == "--format")
        options.format = value;
    else if (name == "--bits")
        options.bits = value;
    else
        throw UsageError("unknown option " + echoed(name));
}

// Sorts the arguments into options and paths in one pass; they may be mixed in any order. A result
// without showHelp or a bare --list has exactly two paths.
RenderOptions parseOptions(int argc, char** argv) {
    RenderOptions options;
    std::vector<std::string> paths;
    bool onlyPaths = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The size test lets a lone "-" through as a path, which is how standard output is named.
        if (onlyPaths || arg.size() < 2 || arg[0] != '-') {
            paths.push_back(arg);
        } else if (arg == "--") {
            // After "--" each argument is a path, so files whose names begin with a dash can be
            // given.
            onlyPaths = true;
        } else if (arg == "-h" || arg == "--help") {
            // Help returns at once, so missing paths or later mistakes on the line do not get in
            // its way.
            options.showHelp = true;
            return options;
        } else if (arg == "--list") {
            options.showList = true;
        } else if (arg == "--quiet") {
            options.quiet = true;
        } else if (size_t equals = arg.find('='); arg.rfind("--", 0) == 0 && equals != arg.npos) {
            // The form --name=value splits at the first equals sign only: "--set=Mix=0.5" gives
            // the option "--set" with the value "Mix=0.5".
            applyOption(options, arg.substr(0, equals), arg.substr(equals + 1));
        } else {
            if (i + 1 >= argc) throw UsageError("option " + arg + " needs a value");
            // The next argument is taken as the value even if it starts with a dash, so "--tail
            // -1" reaches the range check of --tail and gets its message.
            applyOption(options, arg, argv[++i]);
        }
    }
    if (options.showList && paths.empty()) return options;
    if (paths.size() != 2) throw UsageError("expected INPUT and OUTPUT (see --help)");
    options.inputPath = paths[0];
    options.outputPath = paths[1];
    return options;
}

// ---- files ----

struct SoundFile {
    // Null when nothing is open; close() relies on that.
    SNDFILE* handle = nullptr;
    // Zeroed from the start because libsndfile wants the format field at 0 when it opens a file
    // for reading.
    SF_INFO info = {};

    SoundFile() = default;
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;
    ~SoundFile() { close(); }
    // Can be called more than once: the handle is cleared, so the destructor does nothing after an
    // explicit close. Call it directly where the result matters, as commitOutput does, because the
    // destructor drops it.
    int close() {
        const int result = handle ? sf_close(handle) : 0;
        handle = nullptr;
        return result;
    }
};

// Where the render goes. A regular file (or a name not yet taken) is written under a
// temporary name and renamed into place; a symbolic link is followed to its target, which
// is replaced that way and the link kept. Anything else (standard output as "-", a pipe, a
// terminal, a device) is written to straight, never replaced.
struct OutputTarget {
    std::string shownPath; // as given
    std::string filePath;  // the regular file that is replaced; empty for a stream
    int streamFd = -1;     // the stream written to
    // Set only for a descriptor that openOutputTarget opened itself; standard output is used but
    // not closed.
    bool ownsFd = false;
    // Holds meaningful data only while exists is true.
    struct stat existing = {}; // what is there now
    bool exists = false;

    OutputTarget() = default;
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;
    ~OutputTarget() {
        if (ownsFd) ::close(streamFd);
    }
    bool isStream() const { return streamFd >= 0; }
};

// The file a chain of symbolic links ends at (which may not exist yet).
std::string followLinks(const std::string& path) {
    fs::path at = path;
    // The limit ends a loop such as a -> b -> a, which would otherwise be followed forever.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        // symlink_status looks at the link itself, not at what it points to. A name that does not
        // exist is not a link either, so it is returned as it stands and becomes the new file.
        if (!fs::is_symlink(fs::symlink_status(at, error))) return at.string();
        const fs::path target = fs::read_symlink(at, error);
        if (error) return at.string();
        // A relative target counts from the folder of the link, not from the working directory:
        // /a/link pointing to ../b/out.wav becomes /a/../b/out.wav.
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    throw std::runtime_error(path + ": too many levels of symbolic links");
}

// Leaves the target in one of two forms: filePath set for a file to create or replace, or streamFd
// set for something to write into. No file is created or emptied here.
void openOutputTarget(const std::string& path, OutputTarget& target) {
    target.shownPath = path;
    if (path == "-") {
        target.streamFd = STDOUT_FILENO;
        // Looks at standard output too, because the shell may have redirected it to the input
        // file, and refuseWritingOverInput needs its identity to notice.
        target.exists = ::fstat(STDOUT_FILENO, &target.existing) == 0;
        return;
    }
    // The links must be resolved before the final rename, which would otherwise replace the link
    // itself.
    const std::string resolved = followLinks(path);
    if (::stat(resolved.c_str(), &target.existing) != 0) {
        // Whatever made stat fail, the name is treated as new. If the cause is a missing or closed
        // folder, creating the temporary file there reports it later.
        target.filePath = resolved; // a new file
        return;
    }
    target.exists = true;
    if (S_ISDIR(target.existing.st_mode))
        throw std::runtime_error("output " + path + " is a folder");
    if (S_ISREG(target.existing.st_mode)) {
        target.filePath = resolved;
        return;
    }
    // Without O_CREAT or O_TRUNC, since the thing exists and is not to be replaced. O_NOCTTY keeps
    // a terminal from becoming the controlling one. Opening a named pipe waits here until a reader
    // opens it.
    target.streamFd = ::open(resolved.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (target.streamFd < 0)
        throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    target.ownsFd = true;
}

// Files compare by device and inode: other spellings, links and "-" redirected from the
// input all count as the input.
FileIdentity identityOf(const struct stat& file) {
    return {true, uint64_t(file.st_dev), uint64_t(file.st_ino)};
}

// A path that stat cannot look up gives a default FileIdentity; the failure itself is reported
// when openInput tries the file.
FileIdentity identityOf(const std::string& path) {
    struct stat file = {};
    return ::stat(path.c_str(), &file) == 0 ? identityOf(file) : FileIdentity();
}

void refuseWritingOverInput(const std::string& inputPath, const OutputTarget& target) {
    // Something that does not exist yet cannot be the input.
    if (!target.exists) return;
    const std::string refusal =
        overwriteRefusal(identityOf(target.existing), "output " + target.shownPath,
                         {{identityOf(inputPath), "the input file"}});
    if (!refusal.empty()) throw std::runtime_error(refusal);
}

// Opens the file and applies the checks in order: readable at all, channels and rate accepted, at
// least one frame announced. The frame count is the header's claim; renderAll checks again what
// really arrives.
void openInput(const std::string& path, SoundFile& input) {
    input.handle = sf_open(path.c_str(), SFM_READ, &input.info);
    // With no handle to ask, sf_strerror takes null and describes the last failed open.
    if (!input.handle)
        throw std::runtime_error("cannot read " + path + ": " + sf_strerror(nullptr));
    const std::string refusal = audioRefusal(path, input.info.channels, input.info.samplerate);
    if (!refusal.empty()) throw std::runtime_error(refusal);
    if (input.info.frames <= 0) throw std::runtime_error(noFramesRefusal(path));
}

// A WAV or RF64 input whose data chunk announces more than the file holds: libsndfile reads
// what there is, and the user hears of the rest.
void warnIfCutShort(const std::string& path, const SF_INFO& info) {
    const int major = info.format & SF_FORMAT_TYPEMASK;
    if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX && major != SF_FORMAT_RF64) return;
    std::ifstream file(path, std::ios::binary);
    // Only the first 64 KiB are examined, enough to look for the data chunk's header without
    // loading the audio.
    std::vector<uint8_t> head(65536);
    file.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
    // Shrinks the buffer to what was read, so that a shorter file is not followed by zeros that
    // look like content.
    head.resize(size_t(file.gcount()));
    std::error_code error;
    const uint64_t size = fs::file_size(path, error);
    const WavDataExtent extent = inspectWavData(head, error ? 0 : size);
    // A blockAlign of zero must be ruled out here because the warning divides by it: 4000 declared
    // bytes at 4 bytes a frame are 1000 frames.
    if (!extent.found || extent.blockAlign == 0 || extent.declaredBytes <= extent.presentBytes)
        return;
    std::fprintf(
        stderr, "%s: %s\n", kToolName,
        cutShortWarning(path, uint64_t(info.frames), extent.declaredBytes / extent.blockAlign)
            .c_str());
}

// A user-facing word paired with its libsndfile code, for the three tables below.
struct NamedCode {
    const char* name;
    int code;
};

constexpr NamedCode kFormats[] = {{"wav", SF_FORMAT_WAV},
                                  {"flac", SF_FORMAT_FLAC},
                                  {"aiff", SF_FORMAT_AIFF},
                                  {"ogg", SF_FORMAT_OGG}};
// Two spellings each for AIFF and Ogg lead to the same container. The dots are part of the names
// because fs::path::extension() includes them.
constexpr NamedCode kExtensions[] = {{".wav", SF_FORMAT_WAV},  {".flac", SF_FORMAT_FLAC},
                                     {".aif", SF_FORMAT_AIFF}, {".aiff", SF_FORMAT_AIFF},
                                     {".ogg", SF_FORMAT_OGG},  {".oga", SF_FORMAT_OGG}};
constexpr NamedCode kSampleFormats[] = {{"16", SF_FORMAT_PCM_16},
                                        {"24", SF_FORMAT_PCM_24},
                                        {"32", SF_FORMAT_PCM_32},
                                        {"float", SF_FORMAT_FLOAT}};

// Taking the array by reference lets the compiler supply its length. Zero can stand for "not
// found" because none of the codes in the tables is zero.
template <size_t N> int lookupCode(const NamedCode (&table)[N], const std::string& name) {
    for (const NamedCode& entry : table)
        if (sameText(name, entry.name)) return entry.code;
    return 0;
}

// An explicit --format wins over everything else, including a contradicting extension.
int majorFormat(const RenderOptions& options) {
    if (!options.format.empty()) {
        const int code = lookupCode(kFormats, options.format);
        if (!code)
            throw UsageError("--format wants wav, flac, aiff or ogg, not '" +
                             echoed(options.format) + "'");
        return code;
    }
    // Standard output has no extension to go by. A path such as /dev/stdout has none either, but
    // it is not this special case and needs --format.
    if (options.outputPath == "-") return SF_FORMAT_WAV;
    const int code = lookupCode(kExtensions, fs::path(options.outputPath).extension().string());
    if (!code)
        throw UsageError("cannot tell the format from " + echoed(options.outputPath) +
                         "; use --format");
    return code;
}

// Asks libsndfile whether it can write this combination. The probe has two channels because the
// output is stereo whatever the input was.
bool formatAccepts(int format, int samplerate) {
    SF_INFO probe = {};
    probe.format = format;
    probe.channels = 2;
    probe.samplerate = samplerate;
    return sf_format_check(&probe) != 0;
}

int bytesPerSample(int subtype) {
    switch (subtype) {
    case SF_FORMAT_PCM_16:
        return 2;
    case SF_FORMAT_PCM_24:
        return 3;
    default:
        return 4;
    }
}

// Room for the header and the chunks libsndfile adds (fact, PEAK) around the data.
constexpr uint64_t kHeaderAllowance = 1024;

// The container for a render of `frames` stereo frames: a WAV that would pass 4 GiB is
// written as RF64 (its sizes would wrap otherwise), and AIFF, which has no such form, is
// refused before anything is rendered.
int containerFor(int major, int subtype, uint64_t frames, const std::string& outputPath) {
    // At 24 bits a stereo frame takes 6 bytes, so an hour at 48 kHz is 172,800,000 frames and
    // 1,036,800,000 bytes plus the allowance. The sum is done in 64 bits so that it can pass the
    // limit it is tested against.
    const uint64_t bytes = frames * 2 * uint64_t(bytesPerSample(subtype)) + kHeaderAllowance;
    if (bytes <= kWavSizeLimit) return major;
    if (major == SF_FORMAT_WAV) return SF_FORMAT_RF64;
    if (major == SF_FORMAT_AIFF)
        throw std::runtime_error("output " + echoed(outputPath) +
                                 " would pass 4 GiB, more than AIFF holds; write wav (RF64) or "
                                 "flac");
    return major;
}

// The full libsndfile format code of the output: container plus sample format.
int outputFormat(const RenderOptions& options, const SF_INFO& inputInfo, uint64_t frames) {
    const int major = majorFormat(options);
    const int rate = inputInfo.samplerate;
    if (major == SF_FORMAT_OGG) {
        // Vorbis has no sample width to choose, so the option is refused rather than ignored.
        if (!options.bits.empty()) throw UsageError("--bits does not apply to ogg output");
        return major | SF_FORMAT_VORBIS;
    }
    // The fallback when --bits is absent and the container cannot take the input's own sample
    // format: a float WAV rendered to FLAC becomes 24 bits.
    int subtype = SF_FORMAT_PCM_24;
    if (!options.bits.empty()) {
        subtype = lookupCode(kSampleFormats, options.bits);
        if (!subtype)
            throw UsageError("--bits wants 16, 24, 32 or float, not '" + echoed(options.bits) +
                             "'");
        // An explicit wish is not replaced by something near it: --bits float with FLAC stops
        // here.
        if (!formatAccepts(major | subtype, rate))
            throw UsageError("this output format cannot store --bits " + options.bits);
    } else if (formatAccepts(major | (inputInfo.format & SF_FORMAT_SUBMASK), rate)) {
        // Keeps the input's sample format, so a 16-bit WAV rendered to FLAC stays at 16 bits.
        subtype = inputInfo.format & SF_FORMAT_SUBMASK;
    }
    // Container and sample format occupy separate bits of the code, so they combine with an or.
    // The container comes last because its size check needs the chosen sample format.
    return containerFor(major, subtype, frames, options.outputPath) | subtype;
}

// Feeds RenderReport::integerOutput. Vorbis and float answer false.
bool isIntegerFormat(int format) {
    const int subtype = format & SF_FORMAT_SUBMASK;
    return subtype == SF_FORMAT_PCM_16 || subtype == SF_FORMAT_PCM_24 ||
           subtype == SF_FORMAT_PCM_32;
}

// FLAC and Ogg are written front to back; WAV, RF64 and AIFF go back to their header at
// the end, which a pipe or terminal cannot do: for those the render is spooled first.
bool writesFrontToBack(int format) {
    const int major = format & SF_FORMAT_TYPEMASK;
    return major == SF_FORMAT_FLAC || major == SF_FORMAT_OGG;
}

// What libsndfile writes into: a temporary beside the output file (renamed over it once
// complete, so a failed render never leaves a partial file or harms an existing one), the
// output stream itself, or a spool file that is copied to the stream at the end.
struct TempOutput {
    enum class Kind { File, Stream, Spool } kind = Kind::File;
    std::string tempPath;
    // The name used in error messages; only for Kind::File is it also the destination of the
    // rename.
    std::string finalPath;
    int fd = -1;
    // Set only for a spool, where the descriptor libsndfile writes to and the final stream differ.
    int streamFd = -1;
    bool committed = false;

    TempOutput() = default;
    TempOutput(const TempOutput&) = delete;
    TempOutput& operator=(const TempOutput&) = delete;
    ~TempOutput() {
        // For Kind::Stream the descriptor is borrowed from OutputTarget or is standard output, so
        // closing it is not this struct's business.
        if (fd >= 0 && kind != Kind::Stream) ::close(fd);
        // The path of every failure before the commit, interruption included: the partial
        // temporary file is removed and an existing output stays as it was.
        if (!committed && !tempPath.empty()) ::unlink(tempPath.c_str());
    }
};

// mkstemp overwrites the X characters in place, which is why the pattern is passed by value. The
// path is set only on success, so after a failure there is no name for the destructor to unlink.
int makePrivateTemp(std::string pattern, std::string& path) {
    const int fd = ::mkstemp(pattern.data());
    if (fd >= 0) path = pattern;
    return fd;
}

void createTempOutput(const OutputTarget& target, int format, TempOutput& temp) {
    temp.finalPath = target.shownPath;
    // The direct route: the encoder writes to the stream while the render runs, with no temporary
    // file.
    if (target.isStream() && writesFrontToBack(format)) {
        temp.kind = TempOutput::Kind::Stream;
        temp.fd = target.streamFd;
        return;
    }
    if (target.isStream()) {
        temp.kind = TempOutput::Kind::Spool;
        temp.streamFd = target.streamFd;
        const char* tmp = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset; otherwise the spool would land in the working
        // directory.
        const fs::path folder = tmp && *tmp ? tmp : "/tmp";
        temp.fd = makePrivateTemp((folder / "vertexa-render-spool.XXXXXX").string(), temp.tempPath);
        if (temp.fd < 0)
            throw std::runtime_error("cannot make a spool file in " + folder.string() + ": " +
                                     std::strerror(errno));
        ::unlink(temp.tempPath.c_str()); // gone with the process, whatever happens
        // The name is already gone, so the destructor must not unlink it again: another process
        // could have taken it since.
        temp.tempPath.clear();
        return;
    }
    const fs::path output = target.filePath;
    // The temporary has to be in the output's own folder because rename works only within one file
    // system. A bare "out.wav" has no parent path, so "." stands in.
    const fs::path folder = output.has_parent_path() ? output.parent_path() : fs::path(".");
    temp.finalPath = target.filePath;
    // For dir/out.wav this makes dir/.out.wav. followed by six characters that mkstemp picks; the
    // leading dot keeps it out of ordinary listings while the render runs.
    temp.fd = makePrivateTemp((folder / ("." + output.filename().string() + ".XXXXXX")).string(),
                              temp.tempPath);
    if (temp.fd < 0)
        throw std::runtime_error("cannot write in " + folder.string() + ": " +
                                 std::strerror(errno));
    // mkstemp makes the file private; give it the permissions of a plain new file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(temp.fd, 0666 & ~mask);
}

void openOutput(TempOutput& temp, int format, int samplerate, SoundFile& output) {
    output.info = {};
    output.info.format = format;
    output.info.channels = 2;
    output.info.samplerate = samplerate;
    // SF_FALSE leaves the descriptor open when libsndfile closes the file. commitOutput depends on
    // it: it still has to sync the file or read the spool back through that descriptor.
    output.handle = sf_open_fd(temp.fd, SFM_WRITE, &output.info, SF_FALSE);
    if (!output.handle)
        throw std::runtime_error("cannot write " + temp.finalPath + ": " + sf_strerror(nullptr));
    // Integer files clip overs instead of wrapping them.
    sf_command(output.handle, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

void copySpool(int from, int to, const std::string& shownPath) {
    // The spool's offset stands wherever libsndfile left it, so reading has to start with a
    // rewind.
    if (::lseek(from, 0, SEEK_SET) != 0)
        throw std::runtime_error("cannot read back the spool file: " +
                                 std::string(std::strerror(errno)));
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        // A signal that arrives during the call is no failure; the read is simply repeated.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0)
            throw std::runtime_error("cannot read back the spool file: " +
                                     std::string(std::strerror(errno)));
        if (got == 0) return;
        // A pipe may take less than it is offered. If 65,536 of 1,048,576 bytes go out, the next
        // write starts at offset 65,536.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, buffer.data() + done, size_t(got - done));
            if (put < 0 && errno == EINTR) continue;
            // Zero counts as a failure as well, since a write that makes no progress would keep
            // this loop running forever.
            if (put <= 0)
                throw std::runtime_error("cannot write " + shownPath + ": " + std::strerror(errno));
            done += put;
        }
    }
}

// The only place that sets committed. Any throw before that leaves the clean-up to the destructor
// of TempOutput.
void commitOutput(TempOutput& temp, SoundFile& output) {
    // Has to come first: closing flushes the encoder and completes the header, and until then the
    // file is not finished enough to copy or rename.
    if (output.close() != 0) throw std::runtime_error("cannot finish " + temp.finalPath);
    if (temp.kind == TempOutput::Kind::Stream) {
        temp.committed = true;
        return;
    }
    if (temp.kind == TempOutput::Kind::Spool) {
        copySpool(temp.fd, temp.streamFd, temp.finalPath);
        temp.committed = true;
        return;
    }
    // The data is forced to disk before the rename, so that a crash just afterwards does not leave
    // the final name on an incomplete file.
    if (::fsync(temp.fd) != 0) throw std::runtime_error("cannot finish " + temp.finalPath);
    const int fd = temp.fd;
    // Cleared before the close, because a descriptor must not be closed a second time by the
    // destructor, even if this close reports an error.
    temp.fd = -1;
    // A close can report a late write error; the rename is then skipped and the old output
    // survives. The rename replaces an existing file in one step.
    if (::close(fd) != 0 || ::rename(temp.tempPath.c_str(), temp.finalPath.c_str()) != 0)
        throw std::runtime_error("cannot write " + temp.finalPath + ": " + std::strerror(errno));
    temp.committed = true;
}

// ---- the plug-in instance ----

// Owns an instance with no host and no guests: an offline render tells nobody anything.
struct PluginHandle {
    // Must stay above plugin: members are initialised in this order, and the instance is
    // constructed with a reference to a host that has to exist first and go last.
    SilentHost host;
    PluginInstance* plugin = new PluginInstance(host, GuestFactories{});

    PluginHandle() = default;
    PluginHandle(const PluginHandle&) = delete;
    PluginHandle& operator=(const PluginHandle&) = delete;
    ~PluginHandle() {
        // Teardown comes before release, as the instance may not be used once it is released. It
        // is given up through release(), not through delete.
        plugin->teardown();
        plugin->release();
    }
    PluginInstance& instance() const { return *plugin; }
};

// Order matters: the sample rate first, then the presets as given, then the single settings. With
// "--set Mix=0.5 --program 3" the program cannot undo the Mix value.
void prepareInstance(PluginInstance& instance, const RenderOptions& options, double rate) {
    instance.setSampleRate(rate);
    for (const PresetStep& step : options.presetSteps) {
        if (!step.isState) {
            instance.selectProgram(step.program);
        } else if (!instance.loadState(step.stateText.data(), step.stateText.size())) {
            // Text from --state and from --preset-file arrives here alike, and both end with the
            // exit code for a wrong command line. No output file has been created yet.
            throw UsageError("state text refused: '" + echoed(step.stateText) + "'");
        }
    }
    for (const ParameterSetting& setting : options.settings)
        instance.setParameterNormalized(setting.index, setting.normalized);
}

// ---- rendering ----

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read from a signal handler");

// Does nothing but set the flag, as little else is allowed in a signal handler. renderAll looks at
// it after each block and throws, so the normal clean-up runs.
void onInterrupt(int) {
    interrupted.store(true);
}

// Work space for one block, allocated once before the loop. No block may be longer than the frame
// count given here.
struct BlockBuffers {
    std::vector<float> interleavedIn, left, right, outLeft, outRight, interleavedOut;
    // The input buffer follows the file's channel count, the output is stereo: 512 frames of a
    // mono file need 512 floats in and 1024 out.
    BlockBuffers(int32_t frames, int channels)
        : interleavedIn(size_t(frames) * channels), left(frames), right(frames), outLeft(frames),
          outRight(frames), interleavedOut(size_t(frames) * 2) {}
};

// Reads up to one block into left/right; a mono file feeds both. Answers the frames read.
sf_count_t readInputBlock(SoundFile& input, BlockBuffers& buffers, int32_t frames) {
    const int channels = input.info.channels;
    const sf_count_t got = sf_readf_float(input.handle, buffers.interleavedIn.data(), frames);
    if (got <= 0) {
        // A count of zero can mean the end of the file or a decoding error; only sf_error tells
        // them apart.
        if (sf_error(input.handle) != SF_ERR_NO_ERROR)
            throw std::runtime_error(std::string("cannot read the input: ") +
                                     sf_strerror(input.handle));
        return 0;
    }
    for (sf_count_t i = 0; i < got; ++i) {
        buffers.left[i] = buffers.interleavedIn[size_t(i) * channels];
        // Takes the last channel of the frame: with one channel that is the same sample as the
        // left, with two it is index 2 * i + 1.
        buffers.right[i] = buffers.interleavedIn[size_t(i) * channels + channels - 1];
    }
    return got;
}

void writeOutputBlock(SoundFile& output, BlockBuffers& buffers, sf_count_t frames,
                      RenderReport& report) {
    for (sf_count_t i = 0; i < frames; ++i) {
        buffers.interleavedOut[size_t(i) * 2] = buffers.outLeft[i];
        buffers.interleavedOut[size_t(i) * 2 + 1] = buffers.outRight[i];
    }
    // The report sees the float samples before libsndfile converts or clips them, so it can notice
    // overs that the file no longer shows. It is given samples here, twice the number of frames.
    report.add(buffers.interleavedOut.data(), size_t(frames) * 2);
    report.frames += uint64_t(frames);
    // A short count is an error too, for example on a full disk.
    if (sf_writef_float(output.handle, buffers.interleavedOut.data(), frames) != frames)
        throw std::runtime_error(std::string("cannot write the output: ") +
                                 sf_strerror(output.handle));
}

// Renders the whole input and its tail; answers the input frames that were read.
sf_count_t renderAll(PluginInstance& instance, SoundFile& input, SoundFile& output,
                     const RenderOptions& options, sf_count_t tailFrames, RenderReport& report) {
    const int32_t block = options.blockSize;
    BlockBuffers buffers(block, input.info.channels);
    // The total rests on the header's frame count, so a file that ends early also ends short of
    // it. isatty tells the progress line whether stderr is a terminal.
    ProgressLine progress(kToolName, uint64_t(input.info.frames + tailFrames),
                          ::isatty(STDERR_FILENO));
    // Turns false at the first empty read, after which the file is not read again and only the
    // tail is left.
    bool inputLeft = true;
    sf_count_t inputFrames = 0;
    for (;;) {
        sf_count_t frames = inputLeft ? readInputBlock(input, buffers, block) : 0;
        inputFrames += frames;
        if (frames == 0) {
            inputLeft = false;
            // The header announced frames, but not one could be read. The run fails instead of
            // writing a file that holds nothing but tail.
            if (inputFrames == 0) throw std::runtime_error(noFramesRefusal(options.inputPath));
            // The tail starts in a block of its own. With 1000 input frames, a tail of 600 and
            // blocks of 512, the calls get 512, 488, 512 and 88 frames.
            frames = std::min<sf_count_t>(block, tailFrames);
            if (frames == 0) break;
            tailFrames -= frames;
            // The buffers still hold the last input block, which would otherwise be heard again in
            // the tail.
            std::fill(buffers.left.begin(), buffers.left.end(), 0.0f);
            std::fill(buffers.right.begin(), buffers.right.end(), 0.0f);
        }
        float* inputs[2] = {buffers.left.data(), buffers.right.data()};
        float* outputs[2] = {buffers.outLeft.data(), buffers.outRight.data()};
        instance.processAudio(inputs, outputs, int32_t(frames));
        writeOutputBlock(output, buffers, frames, report);
        progress.advance(uint64_t(frames));
        // Checked once a block, so a stop takes effect after the current block is written. The
        // exception leaves the output uncommitted.
        if (interrupted.load()) throw std::runtime_error("interrupted");
    }
    return inputFrames;
}

// Each refusal that can be known in advance comes before createTempOutput, so a wrong option,
// input or state text leaves no trace in the output folder.
void render(const RenderOptions& options) {
    OutputTarget target;
    openOutputTarget(options.outputPath, target);
    refuseWritingOverInput(options.inputPath, target);
    SoundFile input;
    openInput(options.inputPath, input);
    // Adding 0.5 rounds to the nearest frame instead of cutting off: 1.5 s at 11025 Hz is 16537.5
    // and becomes 16538.
    const sf_count_t tailFrames = sf_count_t(options.tailSeconds * input.info.samplerate + 0.5);
    const int format = outputFormat(options, input.info, uint64_t(input.info.frames + tailFrames));

    PluginHandle plugin;
    prepareInstance(plugin.instance(), options, input.info.samplerate);
    warnIfCutShort(options.inputPath, input.info);

    // Declared after target and before output on purpose. Destruction runs backwards: libsndfile
    // lets go first, then the temporary is closed and removed, and the borrowed stream descriptor
    // is closed last.
    TempOutput temp;
    createTempOutput(target, format, temp);
    SoundFile output;
    openOutput(temp, format, input.info.samplerate, output);
    RenderReport report;
    report.integerOutput = isIntegerFormat(format);
    const auto start = std::chrono::steady_clock::now();
    const sf_count_t inputFrames =
        renderAll(plugin.instance(), input, output, options, tailFrames, report);
    // Runs inside the timed span, so the reported seconds include finishing the file and copying a
    // spool.
    commitOutput(temp, output);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Formats without a size field in front (FLAC's count is in its stream header) can
    // still end early.
    if (inputFrames < input.info.frames)
        std::fprintf(stderr,
                     "%s: warning: %s is cut short: it holds %lld of the %lld frames its header "
                     "announces\n",
                     kToolName, options.inputPath.c_str(), (long long)inputFrames,
                     (long long)input.info.frames);
    // Goes to stderr, as the other messages do, because stdout may be carrying the audio.
    if (!options.quiet)
        std::fprintf(stderr, "%s: %s\n", kToolName,
                     renderSummary(report, input.info.samplerate, seconds, "--bits float").c_str());
}

// The user presets as the editor's browser lists them, with the same columns.
void printUserPresets() {
    const std::wstring folder = userPresetFolder();
    std::string shownFolder;
    for (wchar_t c : folder)
        shownFolder += char(c & 0xFF);
    std::fputs(userPresetListing(shownFolder, listUserPresets(folder)).c_str(), stdout);
}

// The parameters with their ranges, defaults and texts, the programs with their
// categories, and the user presets.
void printList() {
    std::printf("parameters: %d\n", kNumParameters);
    std::printf("  %2s  %-10s %-10s %s\n", "#", "name", "default", "takes");
    // The defaults come from a fresh parameter set, without any preset or --set from the command
    // line.
    const ParameterSet defaults = defaultParameterSet();
    for (int32_t i = 0; i < kNumParameters; ++i) {
        const ParameterRow& row = kParameterTable[i];
        char shown[24];
        formatParameterDisplay(defaults, i, shown);
        std::string value = shown;
        // Only plain numbers get the unit added here; for the other display styles the formatted
        // text is shown as it is.
        if (row.display == DisplayStyle::Number && row.label[0])
            value += std::string(" ") + row.label;
        std::printf("  %2d  %-10s %-10s %s\n", i, row.name, value.c_str(), rangeText(row).c_str());
    }
    std::printf("\nprograms: %d\n", kNumPrograms);
    for (int32_t i = 0; i < kNumPrograms; ++i)
        std::printf("  %2d  %-28s %s\n", i, kFactoryPresets[i].name,
                    kPresetCategories[kFactoryPresets[i].category]);
    printUserPresets();
}

// One line whatever the message quotes from the command line.
void reportError(const char* message) {
    std::string line = message;
    // Replaces line breaks with spaces, so scripts that read stderr can count on one line per
    // error.
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::fprintf(stderr, "%s: %s\n", kToolName, line.c_str());
}

} // namespace

int main(int argc, char** argv) {
    // Installed before anything else, so that a signal at any later point leads to the orderly
    // stop and not to a leftover temporary file.
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    // A reader that goes away is a write error with a message, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        const RenderOptions options = parseOptions(argc, argv);
        if (options.showHelp) {
            // The usage text is itself the format string: its two %d take the limit and the
            // default in this order, and a literal percent sign added to it would have to be
            // doubled.
            std::printf(kUsage, kToolMaxBlock, kToolDefaultBlock);
            return 0;
        }
        // The listing needs no files. When two paths were given beside --list, inputPath is filled
        // and the render runs.
        if (options.showList && options.inputPath.empty()) {
            printList();
            return 0;
        }
        render(options);
        return 0;
    } catch (const UsageError& error) {
        // UsageError derives from std::runtime_error, so its handler has to stand before the
        // general one; the other way round each mistake on the command line would exit with 1.
        reportError(error.what());
        return 2;
    } catch (const std::exception& error) {
        reportError(error.what());
        return 1;
    }
}
