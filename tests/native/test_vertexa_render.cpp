// vertexa-render run as a user runs it: real files in and out, and clean failures.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Audio {
    int channels = 0;
    int samplerate = 0;
    int format = 0;
    std::vector<float> samples; // interleaved
    sf_count_t frames() const { return channels ? sf_count_t(samples.size()) / channels : 0; }
    float at(sf_count_t frame, int channel) const {
        return samples[size_t(frame) * channels + channel];
    }
};

// A 440 Hz sine under some noise, a little different in each channel.
Audio makeSignal(int channels, int samplerate, int format, double seconds) {
    Audio audio{channels, samplerate, format, {}};
    const int frames = int(seconds * samplerate);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.1f, 0.1f);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            audio.samples.push_back(
                0.3f * float(std::sin(2.0 * M_PI * 440.0 * i / samplerate + c)) + noise(random));
    return audio;
}

void writeAudio(const fs::path& path, const Audio& audio) {
    SF_INFO info = {};
    info.channels = audio.channels;
    info.samplerate = audio.samplerate;
    info.format = audio.format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(sf_writef_float(file, audio.samples.data(), audio.frames()), audio.frames());
    sf_close(file);
}

Audio readAudio(const fs::path& path) {
    Audio audio;
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return audio;
    audio.channels = info.channels;
    audio.samplerate = info.samplerate;
    audio.format = info.format;
    audio.samples.resize(size_t(info.frames) * info.channels);
    audio.samples.resize(size_t(sf_readf_float(file, audio.samples.data(), info.frames)) *
                         info.channels);
    sf_close(file);
    return audio;
}

// The largest difference between each output channel and the input channel that fed it
// (a mono input feeds both), over the input's length.
float largestDifference(const Audio& output, const Audio& input) {
    float largest = 0.0f;
    for (sf_count_t i = 0; i < std::min(output.frames(), input.frames()); ++i)
        for (int c = 0; c < output.channels; ++c)
            largest = std::max(
                largest, std::fabs(output.at(i, c) - input.at(i, std::min(c, input.channels - 1))));
    return largest;
}

float peakFrom(const Audio& audio, sf_count_t firstFrame) {
    float peak = 0.0f;
    for (size_t i = size_t(firstFrame) * audio.channels; i < audio.samples.size(); ++i)
        peak = std::max(peak, std::fabs(audio.samples[i]));
    return peak;
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct RunResult {
    int exitCode = -1;
    std::string errorText;
};

// A file size limit below RLIM_INFINITY makes the tool's writes fail past it, as on a
// full disk; the child inherits the limit and the ignored SIGXFSZ.
RunResult runRender(const std::vector<std::string>& args, const fs::path& errorFile,
                    rlim_t fileSizeLimit = RLIM_INFINITY) {
    std::vector<std::string> command = {VERTEXA_RENDER_PATH};
    command.insert(command.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : command)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    rlimit savedLimit = {};
    getrlimit(RLIMIT_FSIZE, &savedLimit);
    rlimit limit = savedLimit;
    limit.rlim_cur = std::min(fileSizeLimit, savedLimit.rlim_max);
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limit);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    setrlimit(RLIMIT_FSIZE, &savedLimit);
    std::signal(SIGXFSZ, savedHandler);
    posix_spawn_file_actions_destroy(&actions);

    RunResult result;
    if (spawned == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    result.errorText = fileText(errorFile);
    fs::remove(errorFile);
    return result;
}

std::string describe(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& arg : args)
        text += " " + arg;
    return text;
}

class RenderTool : public testing::Test {
  protected:
    fs::path folder;
    // The tool's stderr goes outside the folder, so folder snapshots see only the tool's
    // own files.
    fs::path errorFile;

    void SetUp() override {
        std::string pattern = (fs::path(testing::TempDir()) / "vertexa-render-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        errorFile = folder.string() + ".stderr";
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string path(const char* name) const { return (folder / name).string(); }

    // Every file under the folder with its bytes.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> files;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
            files[entry.path().string()] = entry.is_regular_file() ? fileText(entry.path()) : "";
        return files;
    }
    RunResult run(const std::vector<std::string>& args) const { return runRender(args, errorFile); }

    // Renders the stereo test file with the given options into a float file and reads it.
    Audio renderStereo(std::vector<std::string> args) const {
        const std::string output = path("rendered.wav");
        args.insert(args.end(), {"--bits", "float", path("stereo.wav"), output});
        const RunResult result = run(args);
        EXPECT_EQ(result.exitCode, 0) << describe(args) << ": " << result.errorText;
        Audio audio = readAudio(output);
        fs::remove(output);
        return audio;
    }
};

TEST_F(RenderTool, RendersEachKindOfInputToStereo) {
    struct Case {
        const char* input;
        int inputFormat;
        int channels;
        int samplerate;
        const char* output;
        std::vector<std::string> options;
        int outputFormat;
        double tailSeconds;
    };
    const Case cases[] = {
        {"in.wav",
         SF_FORMAT_WAV | SF_FORMAT_PCM_16,
         2,
         44100,
         "out.wav",
         {},
         SF_FORMAT_WAV | SF_FORMAT_PCM_16,
         0.0},
        {"in.flac",
         SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
         1,
         48000,
         "out.flac",
         {"--tail", "0.25"},
         SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
         0.25},
        // FLAC holds no float samples, so the default falls back to 24 bits.
        {"in.wav",
         SF_FORMAT_WAV | SF_FORMAT_FLOAT,
         2,
         96000,
         "out.flac",
         {},
         SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
         0.0},
        {"in.wav",
         SF_FORMAT_WAV | SF_FORMAT_PCM_16,
         1,
         44100,
         "out.aiff",
         {"--bits", "float"},
         SF_FORMAT_AIFF | SF_FORMAT_FLOAT,
         0.0},
        {"in.aiff",
         SF_FORMAT_AIFF | SF_FORMAT_PCM_24,
         2,
         48000,
         "out.raw",
         {"--format", "ogg", "--tail", "0.1"},
         SF_FORMAT_OGG | SF_FORMAT_VORBIS,
         0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " -> " + c.output + describe(c.options));
        const Audio input = makeSignal(c.channels, c.samplerate, c.inputFormat, 0.3);
        writeAudio(path(c.input), input);
        std::ofstream(path(c.output)) << "an older render"; // replaced on success

        std::vector<std::string> args = c.options;
        args.insert(args.end(), {path(c.input), path(c.output)});
        const RunResult result = run(args);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.errorText, "");

        const Audio output = readAudio(path(c.output));
        ASSERT_EQ(output.channels, 2);
        EXPECT_EQ(output.samplerate, c.samplerate);
        EXPECT_EQ(output.format, c.outputFormat);
        const sf_count_t tailFrames = sf_count_t(std::lround(c.tailSeconds * c.samplerate));
        EXPECT_EQ(output.frames(), input.frames() + tailFrames);
        EXPECT_GT(largestDifference(output, input), 0.01f);
        if (tailFrames > 0) {
            EXPECT_GT(peakFrom(output, input.frames()), 1e-4f)
                << "the tail runs through the chamber, not just as appended zeros";
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 2) << "stray files left";
        fs::remove(path(c.input));
        fs::remove(path(c.output));
    }
}

TEST_F(RenderTool, BlockSizeDoesNotChangeTheResult) {
    writeAudio(path("stereo.wav"), makeSignal(2, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.3));
    const Audio reference = renderStereo({});
    ASSERT_EQ(reference.channels, 2);
    for (const char* block : {"1", "333", "16384"}) {
        SCOPED_TRACE(block);
        const Audio audio = renderStereo({"--block", block});
        EXPECT_EQ(audio.samples, reference.samples);
    }
}

TEST_F(RenderTool, ProgramStateAndSettingsReachTheInstance) {
    writeAudio(path("stereo.wav"), makeSignal(2, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.3));
    const Audio input = readAudio(path("stereo.wav")); // as quantized to 16 bits

    const Audio program17 = renderStereo({"--program", "17"});
    EXPECT_GT(largestDifference(program17, renderStereo({})), 0.01f);
    EXPECT_EQ(renderStereo({"--state", "OVTX1:17:"}).samples, program17.samples);

    // Plain values on the command line land as the normalized values a host would store.
    EXPECT_EQ(
        renderStereo({"--set", "ShapeMode=Prism", "--set", "Sides=7", "--set", "OutTrim=-3",
                      "--set", "SubLock=off"})
            .samples,
        renderStereo({"--state", "OVTX1:0:0.666666687,0.444444448,,,,,,,,,,,,,0.375,0"}).samples);

    // Each of these leaves the dry signal, so the output is the input.
    const std::vector<std::string> dryCases[] = {
        {"--state", "OVTX1:0:,,,,,,,,,,,,,0"},     {"--set", "Mix=0"},
        {"--set", "Mix=0", "--program", "84"}, // settings come after the program
        {"--set", "Mix=1", "--set", "Mix=0"},  // the later setting wins
        {"--program", "84", "--set", "Bypass=on"},
    };
    for (const std::vector<std::string>& args : dryCases) {
        SCOPED_TRACE(describe(args));
        const Audio output = renderStereo(args);
        ASSERT_EQ(output.frames(), input.frames());
        EXPECT_LT(largestDifference(output, input), 1e-6f);
    }
}

TEST_F(RenderTool, BadRequestsFailWithOneLineAndLeaveFilesAlone) {
    writeAudio(path("stereo.wav"), makeSignal(2, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.2));
    writeAudio(path("three.wav"), makeSignal(3, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.2));
    std::ofstream(path("garbage.wav")) << std::string(4000, 'x');
    fs::create_directory(folder / "sub");
    fs::create_symlink(folder / "stereo.wav", folder / "link.wav");
    const std::string in = path("stereo.wav");
    const std::string out = path("out.wav");

    const std::vector<std::string> cases[] = {
        {path("missing.wav"), out},
        {path("garbage.wav"), out},
        {path("three.wav"), out},
        {in, in},
        {in, path("sub/../stereo.wav")},
        {in, folder.string() + "/./sub/.././stereo.wav"},
        {path("link.wav"), in},
        {in, path("nowhere/out.wav")},
        {"--set", "Wobble=1", in, out},
        {"--set", "Sides=12.5", in, out},
        {"--set", "OutTrim=-13", in, out},
        {"--set", "ShapeMode=4", in, out},
        {"--set", "SubLock=maybe", in, out},
        {"--set", "Mix", in, out},
        {"--block", "0", in, out},
        {"--block", "16385", in, out},
        {"--block", "many", in, out},
        {"--program", "96", in, out},
        {"--state", "OVTX2:0:", in, out},
        {"--state", "NOT\nA STATE", in, out}, // still one line
        {"--tail", "-1", in, out},
        {"--bits", "32", in, path("out.flac")},
        {"--format", "mp3", in, out},
        {"--loud", in, out},
        {in, out, "--tail"},
        {in},
    };
    for (const bool outputExists : {false, true}) {
        if (outputExists) std::ofstream(out) << "an older render";
        const auto before = snapshot();
        for (const std::vector<std::string>& args : cases) {
            SCOPED_TRACE(describe(args) + (outputExists ? " (output exists)" : ""));
            const RunResult result = run(args);
            EXPECT_NE(result.exitCode, 0);
            EXPECT_EQ(result.errorText.rfind("vertexa-render: ", 0), 0u) << result.errorText;
            EXPECT_EQ(std::count(result.errorText.begin(), result.errorText.end(), '\n'), 1)
                << result.errorText;
            EXPECT_EQ(result.errorText.back(), '\n');
            EXPECT_EQ(snapshot(), before);
        }
    }
}

TEST_F(RenderTool, AWriteThatFailsMidwayLeavesNoPartialFile) {
    writeAudio(path("stereo.wav"), makeSignal(2, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1.0));
    for (const bool outputExists : {false, true}) {
        SCOPED_TRACE(outputExists ? "output exists" : "no output yet");
        if (outputExists) std::ofstream(path("out.wav")) << "an older render";
        const auto before = snapshot();
        // The render needs about 190 kB; the limit stops it after the first blocks.
        const RunResult result =
            runRender({path("stereo.wav"), path("out.wav")}, errorFile, 64 * 1024);
        EXPECT_NE(result.exitCode, 0);
        EXPECT_EQ(std::count(result.errorText.begin(), result.errorText.end(), '\n'), 1)
            << result.errorText;
        EXPECT_EQ(snapshot(), before);
    }
}

} // namespace
