// vertexa-render run as a user runs it: real files in and out, and clean failures.
#include "tests/stress/ScopedAppData.h"
#include <gtest/gtest.h>
#include <sndfile.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Starts the renderer as a child process on sound files made for each test, then judges its exit
// code, its standard error and what it leaves on disk. A test writes its input with makeSignal and
// writeAudio, runs the tool through runRender or a fixture helper, and measures the result with
// readAudio and largestDifference or compares samples outright. Each test has its own temporary
// folder, and the tool's standard error is kept beside it so that folder snapshots stay
// comparable. renderStereo expects the test to have written stereo.wav first.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Samples lie frame by frame, so in stereo frame 2, channel 1 is samples[5]. A default Audio has
// no channels and counts as zero frames, which is also how readAudio reports a file it could not
// open. at() does no range check: callers keep both indexes within the audio.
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
    // 0.3 seconds at 44100 Hz gives 13230 frames, a number several tests spell out in their
    // expected text. Zero seconds gives a valid signal without frames.
    const int frames = int(seconds * samplerate);
    // The fixed seed makes equal arguments give equal signals. Sine and noise together stay within
    // about 0.4, so the input itself has room before full scale.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.1f, 0.1f);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            audio.samples.push_back(
                0.3f * float(std::sin(2.0 * M_PI * 440.0 * i / samplerate + c)) + noise(random));
    return audio;
}

// The function returns void because ASSERT_NE needs that. A failed open ends only this helper, not
// the calling test. libsndfile converts the floats to the sample type named in the format, so a
// 16-bit file holds rounded values.
void writeAudio(const fs::path& path, const Audio& audio) {
    SF_INFO info = {};
    info.channels = audio.channels;
    info.samplerate = audio.samplerate;
    info.format = audio.format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    // A short write is a non-fatal failure, so the file is still closed below.
    EXPECT_EQ(sf_writef_float(file, audio.samples.data(), audio.frames()), audio.frames());
    sf_close(file);
}

Audio readAudio(const fs::path& path) {
    Audio audio;
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    // An unreadable file yields the empty Audio instead of a test failure. Callers have to check
    // channels or frames before they compare, since two empty results have equal samples.
    if (!file) return audio;
    audio.channels = info.channels;
    audio.samplerate = info.samplerate;
    audio.format = info.format;
    // Read to the end: a stream written through a pipe may not know its length.
    std::vector<float> block(size_t(4096) * info.channels);
    // The count returned is in frames while the vector holds samples, hence the factor of
    // channels. The last block is usually short: 13230 frames arrive as three blocks of 4096 and
    // one of 942, and only those 942 are appended.
    for (sf_count_t n; (n = sf_readf_float(file, block.data(), 4096)) > 0;)
        audio.samples.insert(audio.samples.end(), block.begin(), block.begin() + n * info.channels);
    sf_close(file);
    return audio;
}

// The largest difference between each output channel and the input channel that fed it
// (a mono input feeds both), over the input's length.
float largestDifference(const Audio& output, const Audio& input) {
    float largest = 0.0f;
    // Frames past the shorter of the two are left out, so a rendered tail does not count here.
    // With no frames in common the result is 0, which would satisfy an upper bound; tests for near
    // equality therefore check the frame count first.
    for (sf_count_t i = 0; i < std::min(output.frames(), input.frames()); ++i)
        for (int c = 0; c < output.channels; ++c)
            largest = std::max(
                largest, std::fabs(output.at(i, c) - input.at(i, std::min(c, input.channels - 1))));
    return largest;
}

// The start is given in frames and turned into a sample index: frame 14400 of a stereo file begins
// at sample 28800. A start at or past the end gives 0.
float peakFrom(const Audio& audio, sf_count_t firstFrame) {
    float peak = 0.0f;
    for (size_t i = size_t(firstFrame) * audio.channels; i < audio.samples.size(); ++i)
        peak = std::max(peak, std::fabs(audio.samples[i]));
    return peak;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The code stays at -1 when the process could not be started at all, which keeps that apart from
// any status the tool returns itself.
struct RunResult {
    int exitCode = -1;
    std::string errorText;
};

// A file size limit below RLIM_INFINITY makes the tool's writes fail past it, as on a
// full disk; the child inherits the limit and the ignored SIGXFSZ.
// Standard output goes to `outputFile` when given, else nowhere; `tool` is the binary.
RunResult runRender(const std::vector<std::string>& args, const fs::path& errorFile,
                    rlim_t fileSizeLimit = RLIM_INFINITY, const char* outputFile = "/dev/null",
                    const char* tool = VERTEXA_RENDER_PATH) {
    std::vector<std::string> command = {tool};
    command.insert(command.end(), args.begin(), args.end());
    // These pointers refer into the strings of `command`, so that vector must stay unchanged until
    // the spawn is done. The closing null pointer is how the child finds the end of its arguments.
    std::vector<char*> argv;
    for (std::string& arg : command)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both files are opened in the child, before the tool starts. When `outputFile` is a named
    // pipe this open waits for a reader, so the caller must already have one running in another
    // thread.
    posix_spawn_file_actions_addopen(&actions, 1, outputFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    rlimit savedLimit = {};
    getrlimit(RLIMIT_FSIZE, &savedLimit);
    rlimit limit = savedLimit;
    // Only the soft limit moves, because an unprivileged process may not raise a lowered hard
    // limit again. The default of RLIM_INFINITY comes out as the hard limit itself.
    limit.rlim_cur = std::min(fileSizeLimit, savedLimit.rlim_max);
    // The default action of SIGXFSZ ends the process. Ignored, the signal leaves the tool with a
    // failed write that it can report and tidy up after.
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limit);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    // The limit applied to this process too, so it is put back right after the spawn, before the
    // test writes any more files. The child keeps the limit it was started with.
    setrlimit(RLIMIT_FSIZE, &savedLimit);
    std::signal(SIGXFSZ, savedHandler);
    posix_spawn_file_actions_destroy(&actions);

    RunResult result;
    if (spawned == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A tool ended by a signal is reported as shells do it: signal 11 gives 139. A crash
        // therefore cannot pass for the plain exit code 1 that some tests ask for.
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // Read only after waitpid, when the tool has written all it will. The file is then removed, so
    // each run begins without the text of the last one.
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

// Every test gets a fresh folder, so fixed names such as stereo.wav and out.wav cannot collide
// between tests, even when several test processes run at once.
class RenderTool : public testing::Test {
  protected:
    fs::path folder;
    // The tool's stderr goes outside the folder, so folder snapshots see only the tool's
    // own files.
    fs::path errorFile;

    void SetUp() override {
        std::string pattern = (fs::path(testing::TempDir()) / "vertexa-render-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, which is why it is given a writable
        // string. A fatal failure in SetUp makes GoogleTest skip the test body.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        errorFile = folder.string() + ".stderr";
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string path(const char* name) const { return (folder / name).string(); }

    // Every file under the folder with its bytes.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> files;
        // Only regular files are opened, so a folder is recorded by name with an empty text. A
        // symbolic link to a file is recorded with the bytes of its target, because
        // is_regular_file follows links.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
            files[entry.path().string()] = entry.is_regular_file() ? fileText(entry.path()) : "";
        return files;
    }
    RunResult run(const std::vector<std::string>& args) const { return runRender(args, errorFile); }

    // Renders the stereo test file with the given options into a float file and reads it.
    Audio renderStereo(std::vector<std::string> args) const {
        const std::string output = path("rendered.wav");
        // The caller's options come first and the two paths last. Float output keeps the rendered
        // values free of integer rounding, so that two renders can be compared for exact equality.
        args.insert(args.end(), {"--quiet", "--bits", "float", path("stereo.wav"), output});
        const RunResult result = run(args);
        // A function that returns a value cannot use the fatal assertions, so a failed run is
        // recorded here and the caller goes on with an empty Audio.
        EXPECT_EQ(result.exitCode, 0) << describe(args) << ": " << result.errorText;
        Audio audio = readAudio(output);
        // Removed at once, so the next call cannot read an older render by mistake.
        fs::remove(output);
        return audio;
    }
};

// Covers the container and sample type picked from the input, the output name and the options. The
// last case names its output out.raw but asks for ogg, showing that --format outranks the
// extension. Mono inputs must come out as stereo as well.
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
        // The stream is a temporary that closes at the end of this statement, so the old bytes are
        // on disk before the tool runs.
        std::ofstream(path(c.output)) << "an older render"; // replaced on success

        std::vector<std::string> args = c.options;
        args.insert(args.end(), {path(c.input), path(c.output)});
        const RunResult result = run(args);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_TRUE(std::regex_match(
            result.errorText,
            std::regex("vertexa-render: " +
                       std::to_string(input.frames() +
                                      sf_count_t(std::lround(c.tailSeconds * c.samplerate))) +
                       " frames, peak [-+][0-9.]+ dBFS, [0-9]+ samples "
                       "clipped, [0-9.]+x real time.*\n")))
            << result.errorText;

        const Audio output = readAudio(path(c.output));
        ASSERT_EQ(output.channels, 2);
        EXPECT_EQ(output.samplerate, c.samplerate);
        EXPECT_EQ(output.format, c.outputFormat);
        // The tail is rounded to whole frames: 0.25 s at 48000 Hz is 12000, so the 14400 input
        // frames become 26400.
        const sf_count_t tailFrames = sf_count_t(std::lround(c.tailSeconds * c.samplerate));
        EXPECT_EQ(output.frames(), input.frames() + tailFrames);
        // A real difference from the input proves that the sound was processed; a tool that merely
        // copied the file would pass the checks on format and length.
        EXPECT_GT(largestDifference(output, input), 0.01f);
        if (tailFrames > 0) {
            EXPECT_GT(peakFrom(output, input.frames()), 1e-4f)
                << "the tail runs through the chamber, not just as appended zeros";
        }
        // Just the input and the output may remain, so a temporary file left by the tool makes the
        // count 3. Both are removed next, because the following case reuses the names.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 2) << "stray files left";
        fs::remove(path(c.input));
        fs::remove(path(c.output));
    }
}

// Equality is exact, so any state that depends on where a block ends shows up. The 13230 frames
// make 39 blocks of 333 and a rest of 243, while 16384 takes the whole input in one short block.
// The size 16385 is refused by the tool, as another test checks.
TEST_F(RenderTool, BlockSizeDoesNotChangeTheResult) {
    writeAudio(path("stereo.wav"), makeSignal(2, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.3));
    const Audio reference = renderStereo({});
    // Without this check two failed renders would both be empty and compare as equal.
    ASSERT_EQ(reference.channels, 2);
    for (const char* block : {"1", "333", "16384"}) {
        SCOPED_TRACE(block);
        const Audio audio = renderStereo({"--block", block});
        EXPECT_EQ(audio.samples, reference.samples);
    }
}

// Checks options against the state text they should amount to. Empty fields keep the program's own
// value. In the combined case Prism is the third of four shapes, so 2/3; seven sides lie at (7 -
// 3) / 9 = 0.444; and a trim of -3 in the range -12 to 12 gives (-3 + 12) / 24 = 0.375.
TEST_F(RenderTool, ProgramStateAndSettingsReachTheInstance) {
    writeAudio(path("stereo.wav"), makeSignal(2, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.3));
    // The dry cases below allow a difference of 1e-6, while storing the signal in 16 bits changes
    // it by around 1e-5. They must therefore be compared with what the file holds, not with what
    // makeSignal returned.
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

    // Values as the listing shows them, with or without their unit, land as the plain ones.
    const std::pair<const char*, const char*> sameValues[] = {
        {"Mix=82%", "Mix=0.82"},
        {"Mix=82", "Mix=0.82"},
        {"Mix=82 %", "Mix=0.82"},
        {"TuneMidi=C3", "TuneMidi=48"},
        {"TuneMidi=f#2", "TuneMidi=42"},
        {"OutTrim=-3.0 dB", "OutTrim=-3"},
        {"EnvMorph=-40 %", "EnvMorph=-0.4"},
        {"Bypass=ON", "Bypass=1"},
    };
    // Mix takes 0.82 as a fraction and 82 as a percentage. Note names count from C3 = 48, so F#2
    // is six semitones above C2 = 36, which makes 42; letter case does not matter there or in ON.
    for (const auto& [shown, plain] : sameValues) {
        SCOPED_TRACE(shown);
        EXPECT_EQ(renderStereo({"--program", "84", "--set", shown}).samples,
                  renderStereo({"--program", "84", "--set", plain}).samples);
    }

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
        // Fatal on purpose: after a failed render there would be no frames to compare, and the
        // difference of 0 would look like a perfect match.
        ASSERT_EQ(output.frames(), input.frames());
        EXPECT_LT(largestDifference(output, input), 1e-6f);
    }
}

// The setup provides one input for each reason to refuse: three channels, no sound data, no
// frames, a rate of 8000 Hz. The folder `sub` and the link give other spellings of stereo.wav, so
// that writing over the input is caught by file identity and not by comparing the path texts.
TEST_F(RenderTool, BadRequestsFailWithOneLineAndLeaveFilesAlone) {
    writeAudio(path("stereo.wav"), makeSignal(2, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.2));
    writeAudio(path("three.wav"), makeSignal(3, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.2));
    std::ofstream(path("garbage.wav")) << std::string(4000, 'x');
    fs::create_directory(folder / "sub");
    fs::create_symlink(folder / "stereo.wav", folder / "link.wav");
    writeAudio(path("empty.wav"), makeSignal(2, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.0));
    writeAudio(path("8k.wav"), makeSignal(2, 8000, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.1));
    const std::string in = path("stereo.wav");
    const std::string out = path("out.wav");

    // Numeric cases sit just past a limit where there is one: block 16385, program 96, tail 3601,
    // trim -13, Mix 101. The long state text stays at 120006 characters because Linux refuses a
    // single argument of 128 KiB or more, and the tool would then not start at all.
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
        {"--set", "Mix=82 dB", in, out},
        {"--set", "Mix=101", in, out},
        {"--set", "TuneMidi=C7", in, out},
        {"--set", "Mix", in, out},
        {"--block", "0", in, out},
        {"--block", "16385", in, out},
        {"--block", "many", in, out},
        {"--program", "96", in, out},
        {"--state", "OVTX2:0:", in, out},
        {"--state", "NOT\nA STATE", in, out}, // still one line
        {"--tail", "-1", in, out},
        {"--tail", "3601", in, out},
        {path("empty.wav"), out},
        {path("8k.wav"), out},
        {"--state", "OVTX1:" + std::string(120000, '7'), in, out}, // echoed cut short
        {"--bits", "32", in, path("out.flac")},
        {"--format", "mp3", in, out},
        {"--loud", in, out},
        {in, out, "--tail"},
        {in},
    };
    for (const bool outputExists : {false, true}) {
        if (outputExists) std::ofstream(out) << "an older render";
        // Taken after the old output is written, so in the second pass the snapshot also holds its
        // bytes, and a refusal that truncates or deletes it is noticed.
        const auto before = snapshot();
        for (const std::vector<std::string>& args : cases) {
            SCOPED_TRACE(describe(args) + (outputExists ? " (output exists)" : ""));
            const RunResult result = run(args);
            EXPECT_NE(result.exitCode, 0);
            // rfind with position 0 can match only at the start, which makes this a test for the
            // prefix.
            EXPECT_EQ(result.errorText.rfind("vertexa-render: ", 0), 0u) << result.errorText;
            EXPECT_EQ(std::count(result.errorText.begin(), result.errorText.end(), '\n'), 1)
                << result.errorText;
            EXPECT_EQ(result.errorText.back(), '\n');
            EXPECT_LT(result.errorText.size(), 300u) << "arguments are echoed cut short";
            EXPECT_EQ(snapshot(), before);
        }
    }
}

// One second of 48000 stereo frames in 16 bits is 192000 bytes, three times the limit of 65536, so
// the failure comes when part of the output has been written. With no earlier output nothing may
// remain; with one, its old bytes must survive.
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

// Output that is not a regular file is written to, never replaced; a link is written
// through to its target. Each case renders the same input and reads back what arrived.
TEST_F(RenderTool, WritesThroughPipesDevicesAndLinks) {
    writeAudio(path("stereo.wav"), makeSignal(2, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.3));
    const std::string in = path("stereo.wav");
    const Audio reference = renderStereo({});
    // Checked before the cases because each is measured against this render, and an empty
    // reference would make the comparisons meaningless.
    ASSERT_EQ(reference.frames(), 13230);

    struct Case {
        const char* what;
        std::vector<std::string> args;
        // Runs the tool; answers where the audio can be read back.
        std::function<std::string(const std::vector<std::string>&)> run;
        std::function<void()> check; // what must still hold afterwards
    };
    const std::string fifo = path("fifo"), received = path("received.wav");
    mkfifo(fifo.c_str(), 0600);
    // A reader on the other end of a pipe: everything that arrives goes to `received`.
    auto readAll = [&](int fd) {
        // The stream closes when the lambda returns, so once the reader thread is joined
        // `received` is complete on disk.
        std::ofstream out(received, std::ios::binary);
        char buffer[65536];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            out.write(buffer, n);
    };
    auto runExpectingSuccess = [&](const std::vector<std::string>& args, const char* stdoutFile) {
        const RunResult result = runRender(args, errorFile, RLIM_INFINITY, stdoutFile);
        EXPECT_EQ(result.exitCode, 0) << describe(args) << ": " << result.errorText;
    };
    std::vector<Case> cases = {
        {"- into a file",
         {"--quiet", "--bits", "float", in, "-"},
         [&](const std::vector<std::string>& args) {
             runExpectingSuccess(args, received.c_str());
             return received;
         },
         [] {}},
        {"- into a pipe, in flac",
         {"--quiet", "--format", "flac", in, "-"},
         [&](const std::vector<std::string>& args) {
             // The pipe is the tool's standard output, read while it runs.
             std::thread reader([&] {
                 // Opening a pipe for reading waits until somebody opens it for writing. That wait
                 // has to happen in this thread, while the main one starts the tool.
                 const int fd = ::open(fifo.c_str(), O_RDONLY);
                 readAll(fd);
                 ::close(fd);
             });
             runExpectingSuccess(args, fifo.c_str());
             // The join must come before the file is read back: the tool may have ended while the
             // last bytes still sit in the pipe.
             reader.join();
             return received;
         },
         [&] { EXPECT_TRUE(fs::is_fifo(fifo)); }},
        {"a named pipe as OUTPUT, in wav",
         {"--quiet", "--bits", "float", "--format", "wav", in, fifo},
         [&](const std::vector<std::string>& args) {
             std::thread reader([&] {
                 const int fd = ::open(fifo.c_str(), O_RDONLY);
                 readAll(fd);
                 ::close(fd);
             });
             // Here the tool opens the pipe itself, from its output argument, and its standard
             // output is discarded.
             runExpectingSuccess(args, "/dev/null");
             reader.join();
             return received;
         },
         [&] { EXPECT_TRUE(fs::is_fifo(fifo)) << "the pipe was replaced"; }},
        {"a symbolic link",
         {"--quiet", "--bits", "float", in, path("link.wav")},
         [&](const std::vector<std::string>& args) {
             std::ofstream(path("target.wav")) << "an older render";
             // A relative target is resolved from the link's own folder, so the link points to the
             // target.wav written just before, whatever the working directory is.
             fs::create_symlink("target.wav", path("link.wav"));
             runExpectingSuccess(args, "/dev/null");
             return path("target.wav");
         },
         [&] {
             EXPECT_TRUE(fs::is_symlink(path("link.wav"))) << "the link was replaced";
             fs::remove(path("link.wav"));
             fs::remove(path("target.wav"));
         }},
        {"a link to a file not there yet",
         {"--quiet", "--bits", "float", in, path("dangling.wav")},
         [&](const std::vector<std::string>& args) {
             // The link's target does not exist yet. The tool has to create new.wav and leave the
             // link in place.
             fs::create_symlink("new.wav", path("dangling.wav"));
             runExpectingSuccess(args, "/dev/null");
             return path("new.wav");
         },
         [&] {
             EXPECT_TRUE(fs::is_symlink(path("dangling.wav")));
             fs::remove(path("dangling.wav"));
             fs::remove(path("new.wav"));
         }},
    };
    // A device node made here (the null device's numbers) stays a device; only root can make one.
    if (geteuid() == 0 && mknod(path("device").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        cases.push_back({"a device node",
                         {"--quiet", "--format", "wav", in, path("device")},
                         [&](const std::vector<std::string>& args) {
                             runExpectingSuccess(args, "/dev/null");
                             // An empty path tells the loop below that there is nothing to read
                             // back, as the null device discards what it is given.
                             return std::string();
                         },
                         [&] { EXPECT_TRUE(fs::is_character_file(path("device"))); }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string readBack = c.run(c.args);
        if (!readBack.empty()) {
            const Audio audio = readAudio(readBack);
            EXPECT_EQ(audio.frames(), reference.frames());
            EXPECT_EQ(audio.channels, 2);
            // Float output must match sample for sample. Integer formats round, and since one
            // 16-bit step is 1/32768, about 3e-5, the bound for them is 1e-4.
            if ((audio.format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT)
                EXPECT_EQ(audio.samples, reference.samples);
            else
                EXPECT_LT(largestDifference(audio, reference), 1e-4f);
        }
        // Runs after the audio was read back, because some of these checks also delete the files
        // that the case made.
        c.check();
        fs::remove(received);
        std::vector<std::string> strays;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().front() == '.')
                strays.push_back(entry.path().string());
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(strays.empty()) << "temporary files left: " << strays.front();
    }
}

// Past 4 GiB a WAV's sizes wrap; the tool writes RF64 instead and refuses AIFF. A build of
// the tool with the limit at 64 kB shows the switch on a render of 100 kB.
TEST_F(RenderTool, AWavPastTheSizeLimitIsWrittenAsRf64) {
    writeAudio(path("stereo.wav"), makeSignal(2, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.3));
    const Audio reference = renderStereo({});
    // The render holds 13230 frames of two 4-byte samples, 105840 bytes. That is past 65536 but
    // far below 4 GiB, so the same request gives a plain WAV from the first tool and RF64 from the
    // second.
    const struct {
        const char* tool;
        const char* output;
        int exitCode;
        int container; // 0: no output
    } kCases[] = {
        {VERTEXA_RENDER_PATH, "out.wav", 0, SF_FORMAT_WAV},
        {VERTEXA_RENDER_SMALL_WAV_LIMIT_PATH, "out.wav", 0, SF_FORMAT_RF64},
        {VERTEXA_RENDER_SMALL_WAV_LIMIT_PATH, "out.aiff", 1, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.output);
        // runRender is called directly because the fixture's run() has no parameter for the
        // binary.
        const RunResult result =
            runRender({"--quiet", "--bits", "float", path("stereo.wav"), path(c.output)}, errorFile,
                      RLIM_INFINITY, "/dev/null", c.tool);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.errorText;
        if (c.container == 0) {
            EXPECT_NE(result.errorText.find("would pass 4 GiB, more than AIFF holds"),
                      std::string::npos)
                << result.errorText;
            EXPECT_FALSE(fs::exists(path(c.output)));
            continue;
        }
        const Audio audio = readAudio(path(c.output));
        // The format value combines container and sample type; the mask keeps the container alone.
        EXPECT_EQ(audio.format & SF_FORMAT_TYPEMASK, c.container);
        EXPECT_EQ(audio.samples, reference.samples);
        // The four leading bytes are read without libsndfile, so the container is confirmed
        // independently of how the library reports it.
        EXPECT_EQ(fileText(path(c.output)).substr(0, 4),
                  c.container == SF_FORMAT_RF64 ? "RF64" : "RIFF");
        fs::remove(path(c.output));
    }
}

// A trim of 12 dB multiplies by about 4, which takes a level of 0.4 to about 1.6, past full scale.
// Integer output has to clip there and the line gains a hint; float output stores such values, so
// its count stays 0 and no hint follows.
TEST_F(RenderTool, SummaryLineTellsOfClipping) {
    writeAudio(path("stereo.wav"), makeSignal(2, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.3));
    const std::string in = path("stereo.wav"), out = path("out.wav");
    const std::string summary = "vertexa-render: 13230 frames, peak ([-+][0-9.]+) dBFS, ([0-9]+) "
                                "samples clipped, [0-9.]+x real time";
    const struct {
        std::vector<std::string> args;
        bool clips;
    } kCases[] = {
        {{"--set", "OutTrim=12", "--bits", "16", in, out}, true},
        {{"--set", "OutTrim=12", "--bits", "24", in, out}, true},
        {{"--set", "OutTrim=12", "--bits", "float", in, out}, false}, // float keeps the overs
        {{"--set", "OutTrim=-12", "--bits", "16", in, out}, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(describe(c.args));
        const RunResult result = run(c.args);
        ASSERT_EQ(result.exitCode, 0) << result.errorText;
        // The matches point into result.errorText and do not copy it, so `result` has to live as
        // long as they are used.
        std::smatch match;
        if (c.clips) {
            ASSERT_TRUE(std::regex_match(result.errorText, match,
                                         std::regex(summary + "; the output clipped: render with "
                                                              "--bits float or a lower OutTrim\n")))
                << result.errorText;
            EXPECT_GT(std::stol(match[2]), 0);
            EXPECT_GT(std::stod(match[1]), 0.0);
        } else {
            ASSERT_TRUE(std::regex_match(result.errorText, match, std::regex(summary + "\n")))
                << result.errorText;
            EXPECT_EQ(match[2], "0");
        }
        std::vector<std::string> quiet = c.args;
        // Put in front because the arguments end with the two paths. The empty text expected below
        // means that --quiet silences the clipping hint along with the summary.
        quiet.insert(quiet.begin(), "--quiet");
        EXPECT_EQ(run(quiet).errorText, "");
    }
}

TEST_F(RenderTool, WarnsOfAnInputCutShort) {
    writeAudio(path("cut.wav"), makeSignal(2, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.3));
    // A stereo 16-bit frame takes 4 bytes, so this drops the last 3230 frames and leaves 10000.
    // The header is untouched and still announces 13230.
    fs::resize_file(path("cut.wav"), fs::file_size(path("cut.wav")) - 4 * 3230);
    const RunResult result = run({"--quiet", path("cut.wav"), path("out.wav")});
    ASSERT_EQ(result.exitCode, 0) << result.errorText;
    // The run uses --quiet and the warning still appears: the option hides the summary, not a
    // problem with the input. The render itself succeeds with the frames that are there.
    EXPECT_EQ(result.errorText, "vertexa-render: warning: " + path("cut.wav") +
                                    " is cut short: its data chunk holds 10000 of the 13230 "
                                    "frames its header announces\n");
    EXPECT_EQ(readAudio(path("out.wav")).frames(), 10000);
}

TEST_F(RenderTool, ListsParametersAndPrograms) {
    const fs::path listing = folder.string() + ".list";
    // The tool receives this process's environment when it is spawned, so this object must exist
    // before runRender is called.
    const ScopedAppData appData(folder); // no user presets there
    const RunResult result = runRender({"--list"}, errorFile, RLIM_INFINITY, listing.c_str());
    ASSERT_EQ(result.exitCode, 0) << result.errorText;
    const std::string text = fileText(listing);
    fs::remove(listing);
    for (const char* expected : {"parameters: 18\n", "programs: 96\n", "OutTrim", "-12..12",
                                 "Smooth, StarFold, Prism, Wood", "Pentagon Glass Hall",
                                 "Infinite Poly Morph", "EXTREME FRACTALS", "user presets: 0 in "})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
    // The total is 120 lines. The 18 and the 96 are one line for each parameter and program, so a
    // new one changes this sum as well as the counts expected above.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + 18 + 1 + 1 + 96 + 2);
}

// The first line of fixtures/state_texts.tsv: program 0 as a host saved it.
constexpr const char* kSavedText =
    "OVTX1:0:0.666667,0.222222,0.22,0.05,0.0233333,0.24,0.68,0.4,0.72,0.24,0.61,0.62,0.59,0.82,"
    "0.5,1,1,0";

// A preset file and the same text given to --state must render identically. Fields left empty come
// from program 17; the fourteenth, 0.4, is Mix. The later --program 0 equals a render without
// options, so it discards every value of the preset and not just the program number.
TEST_F(RenderTool, LoadsAUserPresetFileAsItsStateText) {
    writeAudio(path("stereo.wav"), makeSignal(2, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.3));
    const std::string text = "OVTX1:17:0.25,,,,,,,,,,,,,0.4";
    std::ofstream(path("Bright.ovtx"), std::ios::binary) << text;
    const Audio preset = renderStereo({"--preset-file", path("Bright.ovtx")});
    EXPECT_EQ(preset.samples, renderStereo({"--state", text}).samples);
    EXPECT_GT(largestDifference(preset, renderStereo({})), 0.01f);
    // In command-line order with the other steps: a later --program replaces it.
    EXPECT_EQ(renderStereo({"--preset-file", path("Bright.ovtx"), "--program", "0"}).samples,
              renderStereo({}).samples);

    std::ofstream(path("Broken.ovtx"), std::ios::binary) << "hello";
    std::ofstream(path("Large.ovtx"), std::ios::binary) << std::string(1 << 20, ' ');
    const std::string in = path("stereo.wav"), out = path("out.wav");
    const std::pair<std::string, std::string> refusals[] = {
        {path("Broken.ovtx"), "does not hold a state text"},
        {path("Missing.ovtx"), "cannot read preset file"},
        {"/dev/zero", "cannot read preset file"},     // no plain file: never read
        {path("Large.ovtx"), "larger than a preset"}, // read only to its limit
    };
    // Each refusal must name its own reason, exit with 1 and create no output. No earlier case
    // leaves out.wav behind, so its absence is meaningful each time.
    for (const auto& [file, message] : refusals) {
        SCOPED_TRACE(file);
        const RunResult result = run({"--preset-file", file, in, out});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.errorText.rfind("vertexa-render: ", 0), 0u) << result.errorText;
        EXPECT_NE(result.errorText.find(message), std::string::npos) << result.errorText;
        EXPECT_EQ(std::count(result.errorText.begin(), result.errorText.end(), '\n'), 1);
        EXPECT_FALSE(fs::exists(out));
    }
}

// The expected order, broken before Glass Hall, ignores letter case; by byte value the capital G
// would come first. The columns follow from the saved text: 0.222222 * 9 + 3 is 5 sides, 0.68 is
// the 68% and 0.82 the 82%. An unreadable file is still counted and listed.
TEST_F(RenderTool, ListsTheUserPresetsWithTheBrowsersColumns) {
    const fs::path presets = folder / "OrvaneAudio" / "Presets";
    fs::create_directories(presets);
    std::ofstream(presets / "Glass Hall.ovtx", std::ios::binary) << kSavedText;
    std::ofstream(presets / "broken.ovtx", std::ios::binary) << "hello";
    const fs::path listing = folder.string() + ".list";
    const ScopedAppData appData(folder);
    const RunResult result = runRender({"--list"}, errorFile, RLIM_INFINITY, listing.c_str());
    ASSERT_EQ(result.exitCode, 0) << result.errorText;
    const std::string text = fileText(listing);
    fs::remove(listing);
    const std::string tail = "\nuser presets: 2 in " + presets.string() +
                             "\n"
                             "  broken                   UNREADABLE \u00B7 NOT A PRESET\n"
                             "  Glass Hall               5.0-GON \u00B7 GLASS PRISM \u00B7 C3  "
                             "CHB 68% \u00B7 MIX 82%\n";
    // Fatal because the sizes are unsigned: with a shorter text the subtraction below would wrap
    // and substr would throw. Comparing only the end also requires the user presets to be the last
    // thing printed.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

} // namespace
