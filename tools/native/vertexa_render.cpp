// vertexa-render: renders an audio file through the same plug-in instance a host loads,
// for Linux users and for listening tests.
#include "plugin/ParameterModel.h"
#include "plugin/PluginInstance.h"

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kToolName = "vertexa-render";
constexpr int32_t kMaxBlock = 16384;
constexpr double kMaxTailSeconds = 3600.0;
// The engine clamps its rate to this range; a file outside it would render mistuned.
constexpr double kMinRate = 22050.0;
constexpr double kMaxRate = 192000.0;

constexpr const char* kUsage =
    "usage: vertexa-render [options] INPUT OUTPUT\n"
    "  --program N          factory program 0..95 (default 0)\n"
    "  --state TEXT         state text as a host project stores it (OVTX1:...)\n"
    "  --set NAME=VALUE     plain parameter value by host name, e.g. Mix=0.5, Sides=7,\n"
    "                       OutTrim=-3, ShapeMode=Prism, SubLock=off; repeatable, applied\n"
    "                       after --program and --state in command-line order\n"
    "  --block N            frames per processing block, 1..16384 (default 512)\n"
    "  --tail SECONDS       silence appended so the chamber can ring out (default 0)\n"
    "  --format F           wav, flac, aiff or ogg (default: from OUTPUT's extension)\n"
    "  --bits B             16, 24, 32 or float (default: as the input where possible, else 24)\n";

// Errors in the command line itself exit with 2, every other failure with 1.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ---- options ----

struct ParameterSetting {
    int32_t index;
    float normalized;
};

struct PresetStep {
    bool isState;
    int32_t program;
    std::string stateText;
};

struct RenderOptions {
    std::string inputPath;
    std::string outputPath;
    std::vector<PresetStep> presetSteps;    // --program and --state, in command-line order
    std::vector<ParameterSetting> settings; // --set, applied after every preset step
    int32_t blockSize = 512;
    double tailSeconds = 0.0;
    std::string format; // empty: from the output's extension
    std::string bits;   // empty: as the input, where the output format allows
    bool showHelp = false;
};

bool sameText(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

bool parseNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return *end == '\0' && errno == 0 && std::isfinite(value);
}

bool parseInteger(const std::string& text, long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text.c_str(), &end, 10);
    return *end == '\0' && errno == 0;
}

int32_t integerOption(const std::string& option, const std::string& text, long low, long high) {
    long value = 0;
    if (!parseInteger(text, value) || value < low || value > high)
        throw UsageError(option + " wants a whole number in " + std::to_string(low) + ".." +
                         std::to_string(high) + ", not '" + text + "'");
    return int32_t(value);
}

int32_t parameterIndex(const std::string& name) {
    for (int32_t i = 0; i < kNumParameters; ++i)
        if (sameText(name, kParameterTable[i].name)) return i;
    throw UsageError("unknown parameter '" + name + "'");
}

float normalizedFromPlainValue(int32_t index, float plain) {
    ParameterSet set;
    setPlainValue(set, kParameterTable[index], plain);
    return normalizedFromPlain(set, index);
}

bool parseChoiceName(const ParameterRow& row, const std::string& text, double& value) {
    for (int32_t choice = 0; choice <= int32_t(row.high - row.low); ++choice)
        if (sameText(text, row.choiceNames[choice])) {
            value = row.low + choice;
            return true;
        }
    long number = 0;
    if (!parseInteger(text, number)) return false;
    value = double(number);
    return true;
}

bool parseSwitch(const std::string& text, double& value) {
    if (sameText(text, "on") || text == "1")
        value = 1.0;
    else if (sameText(text, "off") || text == "0")
        value = 0.0;
    else
        return false;
    return true;
}

std::string rangeText(const ParameterRow& row) {
    if (row.kind == ParameterKind::Switch) return "on, off, 1 or 0";
    char text[64];
    std::snprintf(text, sizeof text, "%g..%g", double(row.low), double(row.high));
    std::string range = text;
    if (row.kind == ParameterKind::Choice) {
        range += " or ";
        for (int32_t choice = 0; choice <= int32_t(row.high - row.low); ++choice)
            range += std::string(choice ? ", " : "") + row.choiceNames[choice];
    }
    return range;
}

ParameterSetting parseSetting(const std::string& text) {
    const size_t equals = text.find('=');
    if (equals == std::string::npos) throw UsageError("--set wants NAME=VALUE, not '" + text + "'");
    const int32_t index = parameterIndex(text.substr(0, equals));
    const std::string valueText = text.substr(equals + 1);
    const ParameterRow& row = kParameterTable[index];

    double plain = 0.0;
    bool parsed = false;
    switch (row.kind) {
    case ParameterKind::Choice:
        parsed = parseChoiceName(row, valueText, plain);
        break;
    case ParameterKind::Switch:
        parsed = parseSwitch(valueText, plain);
        break;
    case ParameterKind::Continuous:
        parsed = parseNumber(valueText, plain);
        break;
    }
    if (!parsed || plain < row.low || plain > row.high)
        throw UsageError(std::string(row.name) + " wants " + rangeText(row) + ", not '" +
                         valueText + "'");
    return {index, normalizedFromPlainValue(index, float(plain))};
}

double tailOption(const std::string& text) {
    double seconds = 0.0;
    if (!parseNumber(text, seconds) || seconds < 0.0 || seconds > kMaxTailSeconds)
        throw UsageError("--tail wants seconds in 0..3600, not '" + text + "'");
    return seconds;
}

void applyOption(RenderOptions& options, const std::string& name, const std::string& value) {
    if (name == "--program")
        options.presetSteps.push_back({false, integerOption(name, value, 0, kNumPrograms - 1), ""});
    else if (name == "--state")
        options.presetSteps.push_back({true, 0, value});
    else if (name == "--set")
        options.settings.push_back(parseSetting(value));
    else if (name == "--block")
        options.blockSize = integerOption(name, value, 1, kMaxBlock);
    else if (name == "--tail")
        options.tailSeconds = tailOption(value);
    else if (name == "--format")
        options.format = value;
    else if (name == "--bits")
        options.bits = value;
    else
        throw UsageError("unknown option " + name);
}

RenderOptions parseOptions(int argc, char** argv) {
    RenderOptions options;
    std::vector<std::string> paths;
    bool onlyPaths = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (onlyPaths || arg.size() < 2 || arg[0] != '-') {
            paths.push_back(arg);
        } else if (arg == "--") {
            onlyPaths = true;
        } else if (arg == "-h" || arg == "--help") {
            options.showHelp = true;
            return options;
        } else if (size_t equals = arg.find('='); arg.rfind("--", 0) == 0 && equals != arg.npos) {
            applyOption(options, arg.substr(0, equals), arg.substr(equals + 1));
        } else {
            if (i + 1 >= argc) throw UsageError("option " + arg + " needs a value");
            applyOption(options, arg, argv[++i]);
        }
    }
    if (paths.size() != 2) throw UsageError("expected INPUT and OUTPUT (see --help)");
    options.inputPath = paths[0];
    options.outputPath = paths[1];
    return options;
}

// ---- files ----

struct SoundFile {
    SNDFILE* handle = nullptr;
    SF_INFO info = {};

    SoundFile() = default;
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;
    ~SoundFile() { close(); }
    int close() {
        const int result = handle ? sf_close(handle) : 0;
        handle = nullptr;
        return result;
    }
};

void checkPaths(const RenderOptions& options) {
    std::error_code error;
    const fs::path output = options.outputPath;
    if (fs::is_directory(output, error))
        throw std::runtime_error("output " + options.outputPath + " is a folder");
    // equivalent() compares the files themselves, so other spellings and links count too.
    if (fs::exists(output, error) && fs::equivalent(options.inputPath, output, error))
        throw std::runtime_error("output " + options.outputPath + " is the input file");
}

void openInput(const std::string& path, SoundFile& input) {
    input.handle = sf_open(path.c_str(), SFM_READ, &input.info);
    if (!input.handle)
        throw std::runtime_error("cannot read " + path + ": " + sf_strerror(nullptr));
    if (input.info.channels < 1 || input.info.channels > 2)
        throw std::runtime_error(path + " has " + std::to_string(input.info.channels) +
                                 " channels; only mono and stereo can be rendered");
    const double rate = input.info.samplerate;
    if (rate < kMinRate || rate > kMaxRate)
        throw std::runtime_error(path + " runs at " + std::to_string(input.info.samplerate) +
                                 " Hz; the supported rates are 22050..192000 Hz");
}

struct NamedCode {
    const char* name;
    int code;
};

constexpr NamedCode kFormats[] = {{"wav", SF_FORMAT_WAV},
                                  {"flac", SF_FORMAT_FLAC},
                                  {"aiff", SF_FORMAT_AIFF},
                                  {"ogg", SF_FORMAT_OGG}};
constexpr NamedCode kExtensions[] = {{".wav", SF_FORMAT_WAV},  {".flac", SF_FORMAT_FLAC},
                                     {".aif", SF_FORMAT_AIFF}, {".aiff", SF_FORMAT_AIFF},
                                     {".ogg", SF_FORMAT_OGG},  {".oga", SF_FORMAT_OGG}};
constexpr NamedCode kSampleFormats[] = {{"16", SF_FORMAT_PCM_16},
                                        {"24", SF_FORMAT_PCM_24},
                                        {"32", SF_FORMAT_PCM_32},
                                        {"float", SF_FORMAT_FLOAT}};

template <size_t N> int lookupCode(const NamedCode (&table)[N], const std::string& name) {
    for (const NamedCode& entry : table)
        if (sameText(name, entry.name)) return entry.code;
    return 0;
}

int majorFormat(const RenderOptions& options) {
    if (!options.format.empty()) {
        const int code = lookupCode(kFormats, options.format);
        if (!code)
            throw UsageError("--format wants wav, flac, aiff or ogg, not '" + options.format + "'");
        return code;
    }
    const int code = lookupCode(kExtensions, fs::path(options.outputPath).extension().string());
    if (!code)
        throw UsageError("cannot tell the format from " + options.outputPath + "; use --format");
    return code;
}

bool formatAccepts(int format, int samplerate) {
    SF_INFO probe = {};
    probe.format = format;
    probe.channels = 2;
    probe.samplerate = samplerate;
    return sf_format_check(&probe) != 0;
}

// The full libsndfile format code of the output: container plus sample format.
int outputFormat(const RenderOptions& options, const SF_INFO& inputInfo) {
    const int major = majorFormat(options);
    const int rate = inputInfo.samplerate;
    if (major == SF_FORMAT_OGG) {
        if (!options.bits.empty()) throw UsageError("--bits does not apply to ogg output");
        return major | SF_FORMAT_VORBIS;
    }
    if (!options.bits.empty()) {
        const int subtype = lookupCode(kSampleFormats, options.bits);
        if (!subtype)
            throw UsageError("--bits wants 16, 24, 32 or float, not '" + options.bits + "'");
        if (!formatAccepts(major | subtype, rate))
            throw UsageError("this output format cannot store --bits " + options.bits);
        return major | subtype;
    }
    const int inputSubtype = inputInfo.format & SF_FORMAT_SUBMASK;
    if (formatAccepts(major | inputSubtype, rate)) return major | inputSubtype;
    return major | SF_FORMAT_PCM_24;
}

// The output is written under a temporary name next to it and renamed over it only once
// complete, so a failed render never leaves a partial file or harms an existing one.
struct TempOutput {
    std::string tempPath;
    std::string finalPath;
    int fd = -1;
    bool committed = false;

    TempOutput() = default;
    TempOutput(const TempOutput&) = delete;
    TempOutput& operator=(const TempOutput&) = delete;
    ~TempOutput() {
        if (fd >= 0) ::close(fd);
        if (!committed && !tempPath.empty()) ::unlink(tempPath.c_str());
    }
};

void createTempOutput(const std::string& outputPath, TempOutput& temp) {
    const fs::path output = outputPath;
    const fs::path folder = output.has_parent_path() ? output.parent_path() : fs::path(".");
    std::string pattern = (folder / ("." + output.filename().string() + ".XXXXXX")).string();
    temp.fd = ::mkstemp(pattern.data());
    if (temp.fd < 0)
        throw std::runtime_error("cannot write in " + folder.string() + ": " +
                                 std::strerror(errno));
    temp.tempPath = pattern;
    temp.finalPath = outputPath;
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
    output.handle = sf_open_fd(temp.fd, SFM_WRITE, &output.info, SF_FALSE);
    if (!output.handle)
        throw std::runtime_error("cannot write " + temp.finalPath + ": " + sf_strerror(nullptr));
    // Integer files clip overs instead of wrapping them.
    sf_command(output.handle, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

void commitOutput(TempOutput& temp, SoundFile& output) {
    if (output.close() != 0 || ::fsync(temp.fd) != 0)
        throw std::runtime_error("cannot finish " + temp.finalPath);
    const int fd = temp.fd;
    temp.fd = -1;
    if (::close(fd) != 0 || ::rename(temp.tempPath.c_str(), temp.finalPath.c_str()) != 0)
        throw std::runtime_error("cannot write " + temp.finalPath + ": " + std::strerror(errno));
    temp.committed = true;
}

// ---- the plug-in instance ----

// Owns the instance through its host record, closed the way a host closes it.
struct PluginHandle {
    AEffect* effect = createPluginInstance(nullptr);

    PluginHandle() {
        if (!effect) throw std::runtime_error("cannot create the plug-in instance");
    }
    PluginHandle(const PluginHandle&) = delete;
    PluginHandle& operator=(const PluginHandle&) = delete;
    ~PluginHandle() { effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f); }
    PluginInstance& instance() const { return *static_cast<PluginInstance*>(effect->object); }
};

void prepareInstance(PluginInstance& instance, const RenderOptions& options, double rate) {
    instance.dispatch(effSetSampleRate, 0, 0, nullptr, float(rate));
    instance.dispatch(effSetBlockSize, 0, options.blockSize, nullptr, 0.0f);
    for (const PresetStep& step : options.presetSteps) {
        if (!step.isState) {
            instance.selectProgram(step.program);
        } else if (!instance.readStateChunk(step.stateText.data(), step.stateText.size())) {
            throw UsageError("state text refused: '" + step.stateText + "'");
        }
    }
    for (const ParameterSetting& setting : options.settings)
        instance.setParameterNormalized(setting.index, setting.normalized);
}

// ---- rendering ----

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read from a signal handler");

void onInterrupt(int) {
    interrupted.store(true);
}

struct ProgressBar {
    bool enabled = false;
    sf_count_t total = 0;
    sf_count_t done = 0;
    int shownPercent = -1;

    ProgressBar(sf_count_t totalFrames)
        : enabled(::isatty(STDERR_FILENO) && totalFrames > 0), total(totalFrames) {}
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;
    // Ends the bar's line, so an error message that follows starts on its own.
    ~ProgressBar() {
        if (shownPercent >= 0) std::fputc('\n', stderr);
    }
    void advance(sf_count_t frames) {
        done += frames;
        const int percent =
            int(std::min<sf_count_t>(100, done * 100 / std::max<sf_count_t>(total, 1)));
        if (!enabled || percent == shownPercent) return;
        shownPercent = percent;
        constexpr int kWidth = 40;
        const int filled = percent * kWidth / 100;
        std::fprintf(stderr, "\r%s [%s%s] %3d%%", kToolName, std::string(filled, '#').c_str(),
                     std::string(kWidth - filled, '.').c_str(), percent);
        std::fflush(stderr);
    }
};

struct BlockBuffers {
    std::vector<float> interleavedIn, left, right, outLeft, outRight, interleavedOut;
    BlockBuffers(int32_t frames, int channels)
        : interleavedIn(size_t(frames) * channels), left(frames), right(frames), outLeft(frames),
          outRight(frames), interleavedOut(size_t(frames) * 2) {}
};

// Reads up to one block into left/right; a mono file feeds both. Answers the frames read.
sf_count_t readInputBlock(SoundFile& input, BlockBuffers& buffers, int32_t frames) {
    const int channels = input.info.channels;
    const sf_count_t got = sf_readf_float(input.handle, buffers.interleavedIn.data(), frames);
    if (got <= 0) {
        if (sf_error(input.handle) != SF_ERR_NO_ERROR)
            throw std::runtime_error(std::string("cannot read the input: ") +
                                     sf_strerror(input.handle));
        return 0;
    }
    for (sf_count_t i = 0; i < got; ++i) {
        buffers.left[i] = buffers.interleavedIn[size_t(i) * channels];
        buffers.right[i] = buffers.interleavedIn[size_t(i) * channels + channels - 1];
    }
    return got;
}

void writeOutputBlock(SoundFile& output, BlockBuffers& buffers, sf_count_t frames) {
    for (sf_count_t i = 0; i < frames; ++i) {
        buffers.interleavedOut[size_t(i) * 2] = buffers.outLeft[i];
        buffers.interleavedOut[size_t(i) * 2 + 1] = buffers.outRight[i];
    }
    if (sf_writef_float(output.handle, buffers.interleavedOut.data(), frames) != frames)
        throw std::runtime_error(std::string("cannot write the output: ") +
                                 sf_strerror(output.handle));
}

void renderAll(PluginInstance& instance, SoundFile& input, SoundFile& output,
               const RenderOptions& options) {
    const int32_t block = options.blockSize;
    sf_count_t tailFrames = sf_count_t(options.tailSeconds * input.info.samplerate + 0.5);
    BlockBuffers buffers(block, input.info.channels);
    ProgressBar progress(input.info.frames + tailFrames);
    bool inputLeft = true;
    for (;;) {
        sf_count_t frames = inputLeft ? readInputBlock(input, buffers, block) : 0;
        if (frames == 0) {
            inputLeft = false;
            frames = std::min<sf_count_t>(block, tailFrames);
            if (frames == 0) break;
            tailFrames -= frames;
            std::fill(buffers.left.begin(), buffers.left.end(), 0.0f);
            std::fill(buffers.right.begin(), buffers.right.end(), 0.0f);
        }
        float* inputs[2] = {buffers.left.data(), buffers.right.data()};
        float* outputs[2] = {buffers.outLeft.data(), buffers.outRight.data()};
        instance.processAudio(inputs, outputs, int32_t(frames));
        writeOutputBlock(output, buffers, frames);
        progress.advance(frames);
        if (interrupted.load()) throw std::runtime_error("interrupted");
    }
}

void render(const RenderOptions& options) {
    checkPaths(options);
    SoundFile input;
    openInput(options.inputPath, input);
    const int format = outputFormat(options, input.info);

    PluginHandle plugin;
    prepareInstance(plugin.instance(), options, input.info.samplerate);

    TempOutput temp;
    createTempOutput(options.outputPath, temp);
    SoundFile output;
    openOutput(temp, format, input.info.samplerate, output);
    renderAll(plugin.instance(), input, output, options);
    commitOutput(temp, output);
}

// One line whatever the message quotes from the command line.
void reportError(const char* message) {
    std::string line = message;
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::fprintf(stderr, "%s: %s\n", kToolName, line.c_str());
}

} // namespace

int main(int argc, char** argv) {
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    try {
        const RenderOptions options = parseOptions(argc, argv);
        if (options.showHelp) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        render(options);
        return 0;
    } catch (const UsageError& error) {
        reportError(error.what());
        return 2;
    } catch (const std::exception& error) {
        reportError(error.what());
        return 1;
    }
}
