// vertexa-host run as a user runs it: a separate process with arguments, exit code,
// standard output and standard error, against the built DLL.
#include "tests/windows/TestPaths.h"
#include "tools/common/TestSignal.h"
#include "tools/common/WavFile.h"
#include <algorithm>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// The result of one run. HostTool::run sets the exit code to a marker before the start, so the 0
// here never stands for a run that failed to happen.
struct Outcome {
    DWORD exitCode = 0;
    std::string out, err;
};

// Text as read, byte for byte: its length, then the bytes with the invisible ones escaped.
std::string shownBytes(const std::string& text) {
    // A line feed, for example, becomes 1 bytes "\n". The count in front reveals missing or extra
    // bytes that the escaped text might hide.
    std::string shown = std::to_string(text.size()) + " bytes \"";
    // Read as unsigned, so that bytes from 0x80 up land in the hex branch with two digits; as
    // negative numbers they would count as below 0x20 and print sign-extended.
    for (unsigned char c : text) {
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\\' || c == '"') {
            shown += '\\';
            shown += char(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            shown += hex;
        } else {
            shown += char(c);
        }
    }
    return shown + "\"";
}

// What a run gave, for failure messages.
std::ostream& operator<<(std::ostream& stream, const Outcome& r) {
    return stream << "exit code " << r.exitCode << ", standard output " << shownBytes(r.out)
                  << ", standard error " << shownBytes(r.err);
}

// One argument quoted for CommandLineToArgvW and the C runtime.
std::wstring quoted(const std::wstring& arg) {
    // An empty argument needs quotes too, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring q = L"\"";
    size_t slashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            // Backslashes are held back, because their meaning depends on the character that
            // follows the run of them.
            ++slashes;
            continue;
        }
        // Backslashes are literal unless a quote follows. Before a quote each is doubled and one
        // more escapes the quote itself, so one backslash and a quote become three backslashes and
        // a quote. Before other characters they stay as they are.
        q.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
        slashes = 0;
        q += c;
    }
    // The closing quote follows directly, so trailing backslashes are doubled; otherwise a folder
    // path ending in one would escape that quote and run into the next argument.
    q.append(2 * slashes, L'\\');
    return q + L"\"";
}

std::string readText(const std::wstring& path) {
    // Binary mode keeps line ends as they were written, which the exact comparisons need. A file
    // that cannot be opened reads as an empty text.
    std::ifstream file(path.c_str(), std::ios::binary);
    std::stringstream s;
    s << file.rdbuf();
    return s.str();
}

std::wstring tempFolder() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    // The process id keeps test processes running at the same time apart. GetTempPathW ends its
    // answer with a backslash, and so does this folder, so that file() can simply append a name.
    std::wstring folder = std::wstring(base) + L"vertexa-host-tests-" +
                          std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

HANDLE inheritableFile(const std::wstring& path) {
    // The handle must be marked inheritable, or the child process could not use it as its standard
    // output or error.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    // Failure comes back as INVALID_HANDLE_VALUE, not as null. CREATE_ALWAYS empties a file left
    // from before.
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs the tool as a child process and hands back what it printed and its exit code. The other
// helpers write the input files and judge the rendered ones. The files of the whole suite share
// one folder, so tests that leave output behind use names of their own.
class HostTool : public ::testing::Test {
  protected:
    static std::wstring folder;
    static void SetUpTestSuite() { folder = tempFolder(); }

    static std::wstring dll() { return windowsPath(ORVANE_PLUGIN_DLL); }
    static std::wstring file(const wchar_t* name) { return folder + name; }

    // Every run writes its output to files of its own. Under Wine the first program that needs
    // the desktop starts Wine's desktop process and hands it that program's standard error,
    // and the desktop process keeps the file open after the program has ended; a later run
    // that opened the same file again would be refused it (a sharing violation).
    static Outcome run(const std::vector<std::wstring>& args) {
        static int runs = 0;
        ++runs;
        const std::wstring exe = windowsPath(VERTEXA_HOST_EXE);
        // The command line starts with the program's own path, because the child takes its first
        // word as argument zero and not as an option.
        std::wstring line = quoted(exe);
        for (const std::wstring& a : args)
            line += L" " + quoted(a);
        const std::wstring number = std::to_wstring(runs);
        const std::wstring outPath = file((L"stdout-" + number + L".txt").c_str()),
                           errPath = file((L"stderr-" + number + L".txt").c_str());
        Outcome outcome;
        // Stays in place unless a process really ended and gave its code, so a failed start or a
        // timeout cannot pass for exit code 0.
        outcome.exitCode = 0xDEAD;
        HANDLE out = inheritableFile(outPath);
        // The error has to be fetched before the second file is created, since that call may
        // overwrite it.
        const DWORD outError = GetLastError();
        HANDLE err = inheritableFile(errPath);
        const DWORD errError = GetLastError();
        if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
            // A run without its standard output or error would lose what it writes there.
            ADD_FAILURE() << "cannot create the files for standard output (error "
                          << (out == INVALID_HANDLE_VALUE ? outError : 0)
                          << ") and standard error (error "
                          << (err == INVALID_HANDLE_VALUE ? errError : 0) << ")";
            // One of the two files may have been created, and its handle still needs closing.
            if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
            if (err != INVALID_HANDLE_VALUE) CloseHandle(err);
            return outcome;
        }
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        // Without this flag the child would ignore the three handles set below.
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = out;
        startup.hStdError = err;
        PROCESS_INFORMATION process = {};
        // Wine under heavy load now and then refuses to start a process with an internal
        // error (1359) that the next attempt does not meet; the tool itself never ran then.
        constexpr DWORD kWineInternalError = 1359;
        bool started = false;
        for (int attempt = 0; attempt < 3 && !started; ++attempt) {
            // The program's path is given separately, so spaces in it cannot split it.
            // CreateProcessW may write into the command line, hence the mutable buffer, and the
            // TRUE lets the child inherit the two file handles.
            started = CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                     nullptr, &startup, &process) != 0;
            // Any other error is final and ends the loop at once; just the internal one is worth
            // another of the three attempts.
            if (!started && GetLastError() != kWineInternalError) break;
            if (!started) Sleep(200);
        }
        if (started) {
            if (WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0) {
                // Read after the wait succeeded; a process still running would report STILL_ACTIVE
                // instead of its exit code.
                GetExitCodeProcess(process.hProcess, &outcome.exitCode);
            } else {
                ADD_FAILURE() << VERTEXA_HOST_EXE << " did not end within 120 s";
                // The outcome keeps the marker 0xDEAD it was given above, as the exit code is not
                // fetched on this path.
                TerminateProcess(process.hProcess, 0xDEAD);
                // TerminateProcess does not wait for the end, so this gives the process up to 10
                // seconds to go and let go of its files.
                WaitForSingleObject(process.hProcess, 10000);
            }
            // CreateProcessW returns a thread handle as well as a process handle, and both belong
            // to the caller.
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        } else {
            ADD_FAILURE() << "cannot start " << VERTEXA_HOST_EXE << ": error " << GetLastError();
        }
        CloseHandle(out);
        CloseHandle(err);
        // Read back even when the start failed; both texts are then empty.
        outcome.out = readText(outPath);
        outcome.err = readText(errPath);
        return outcome;
    }

    static WavAudio readWav(const std::wstring& path) {
        const std::string text = readText(path);
        WavAudio audio;
        std::string error;
        // A file that is missing or does not decode fails the test here but does not stop it, so
        // callers check the frame count before they index samples.
        EXPECT_TRUE(decodeWav(std::vector<uint8_t>(text.begin(), text.end()), audio, error))
            << error;
        return audio;
    }
    static void writeWav(const std::wstring& path, const WavAudio& audio) {
        std::vector<uint8_t> bytes;
        std::string error;
        // A fatal assertion needs a function returning void, and it leaves just this helper, not
        // the calling test.
        ASSERT_TRUE(encodeWav(audio, bytes, error)) << error;
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a tool run opens it.
        std::ofstream(path.c_str(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // A sine at half scale.
    static WavAudio audioOf(int32_t rate, int32_t channels, size_t frames) {
        WavAudio a;
        a.sampleRate = rate;
        a.channels = channels;
        a.format = WavSampleFormat::Pcm16;
        // The index counts interleaved samples, frames times channels. Zero frames give a file
        // with a header and no audio, which the usage test needs.
        for (size_t i = 0; i < frames * size_t(channels); ++i)
            a.samples.push_back(0.5f * std::sin(0.01f * float(i)));
        return a;
    }
    static std::string utf8Of(const std::wstring& text) {
        // With a length of -1 the count includes the terminator: three ASCII letters give 4, and
        // the string gets 3. A count of 0 means the conversion failed and yields an empty text.
        const int n =
            WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
        std::string out(size_t(n > 0 ? n - 1 : 0), '\0');
        if (n > 1)
            WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
        return out;
    }
    // A usable render: every sample finite, within the plug-in's ±2, and not silent.
    static void expectSound(const WavAudio& audio) {
        float peak = 0.0f;
        for (float v : audio.samples) {
            // The check comes before the maximum, since std::max could drop a NaN and let a broken
            // render look fine.
            ASSERT_TRUE(std::isfinite(v));
            peak = std::max(peak, std::fabs(v));
        }
        EXPECT_GT(peak, 0.01f);
        EXPECT_LE(peak, 2.0f);
    }
};

std::wstring HostTool::folder;

std::string lineStartingWith(const std::string& text, const std::string& start) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(start, 0) == 0) return line;
    // With no such line the answer is empty, so the caller's comparison fails and shows what it
    // expected.
    return "";
}

TEST_F(HostTool, ListsIdentityParametersAndProgramsByDefault) {
    const Outcome r = run({dll()});
    ASSERT_EQ(r.exitCode, 0u) << r;
    EXPECT_EQ(r.err, "") << r;
    // The flags add up from the three names: HasEditor 0x01, CanReplacing 0x10 and ProgramChunks
    // 0x20 make 0x31. The unique ID is its four letters as ASCII codes, 4F 76 56 78. The version
    // and flags entries carry no line end, so they match as the start of a longer row.
    for (const char* expected :
         {"effect:      OrvaneVertexa\n", "vendor:      Orvane Audio\n",
          "product:     OrvaneVertexa\n", "unique ID:   'OvVx' (0x4F765678)\n", "version:     1110",
          "inputs:      2\n", "outputs:     2\n",
          "flags:       0x31 HasEditor CanReplacing ProgramChunks", "parameters:  18\n",
          "programs:    96 (current 0: Pentagon Glass Hall)\n", "      0  Pentagon Glass Hall\n",
          "     95  Infinite Poly Morph\n"})
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected;
    // Comparing whole rows pins the column widths too. The Bypass row below has no unit and must
    // end right after its value, without trailing blanks.
    EXPECT_EQ(lineStartingWith(r.out, "      1  Sides"),
              "      1  Sides                    5.00                     gon");
    EXPECT_EQ(lineStartingWith(r.out, "     17  Bypass"), "     17  Bypass                   OFF");
}

TEST_F(HostTool, ProgramAndParametersApplyBeforeTheListing) {
    const Outcome r =
        run({dll(), L"--program", L"2", L"--param", L"1=1", L"--param", L"17=1", L"--list"});
    ASSERT_EQ(r.exitCode, 0u) << r;
    // Program 2 has three sides by itself, so the 12.00 expected below shows that --param was
    // applied after --program.
    EXPECT_NE(r.out.find("(current 2: Triangle Vault)"), std::string::npos) << r;
    EXPECT_NE(lineStartingWith(r.out, "      1  Sides").find("12.00"), std::string::npos);
    EXPECT_NE(lineStartingWith(r.out, "     17  Bypass").find("ON"), std::string::npos);
}

TEST_F(HostTool, ParametersTakeValuesAsTheListingShowsThem) {
    // A parameter is named by index or by name in any case. Its value may be the displayed text,
    // with or without the unit, or a normalized number: Mix=82 and "13=82 %" mean 82 percent,
    // while mix=0.25 is the normalized value and lists as 25.
    const struct {
        const wchar_t* param;
        const char* row;
    } kCases[] = {
        {L"Mix=82", "     13  Mix                      82                       %"},
        {L"13=82 %", "     13  Mix                      82                       %"},
        {L"mix=0.25", "     13  Mix                      25                       %"},
        {L"TuneMidi=C3", "      7  TuneMidi                 C3"},
        {L"TuneMidi=f#2", "      7  TuneMidi                 F#2"},
        {L"OutTrim=-3.0 dB", "     14  OutTrim                  -3.0                     dB"},
        {L"Sides=7", "      1  Sides                    7.00                     gon"},
        {L"ShapeMode=prism", "      0  ShapeMode                Prism"},
        {L"Bypass=ON", "     17  Bypass                   ON"},
    };
    for (const auto& c : kCases) {
        const Outcome r = run({dll(), L"--param", c.param});
        ASSERT_EQ(r.exitCode, 0u) << r;
        // The first 19 characters cover the index and the name but not the value. The row is thus
        // found even when its value is wrong, and the failure shows it.
        EXPECT_EQ(lineStartingWith(r.out, std::string(c.row).substr(0, 19)), c.row);
    }
}

TEST_F(HostTool, RendersAGeneratedSignal) {
    // 1.5 seconds at 44100 Hz are 66150 frames, or 220.5 blocks of 300, so the last block is a
    // partial one of 150 frames.
    const std::wstring out = file(L"generated.wav");
    const Outcome r =
        run({dll(), L"--generate", L"1.5", L"--rate", L"44100", L"--block", L"300", L"--out", out});
    ASSERT_EQ(r.exitCode, 0u) << r;
    // The whole of standard error has to match, so a second line or a warning fails the test. The
    // minus sign demands a peak below full scale.
    EXPECT_TRUE(
        std::regex_match(r.err, std::regex("vertexa-host: 66150 frames, peak -[0-9.]+ dBFS, "
                                           "0 samples clipped, [0-9.]+x real time\n")))
        << r;
    EXPECT_NE(r.out.find("wrote:"), std::string::npos) << r;
    EXPECT_EQ(r.out.find("parameters:"), std::string::npos) << "a render lists only on --list";

    const WavAudio audio = readWav(out);
    EXPECT_EQ(audio.sampleRate, 44100);
    EXPECT_EQ(audio.channels, 2);
    EXPECT_EQ(audio.format, WavSampleFormat::Float32);
    // Fatal, because the loop below indexes the rendered samples by the length of the dry signal.
    ASSERT_EQ(audio.frames(), 66150u);
    expectSound(audio);
    const std::vector<float> dry = generateTestSignal(44100, 1.5);
    float difference = 0.0f;
    // One sample that is off by more than 0.01 is enough to show that the effect was applied.
    for (size_t i = 0; i < dry.size(); ++i)
        difference = std::max(difference, std::fabs(dry[i] - audio.samples[i]));
    EXPECT_GT(difference, 0.01f) << "the render is the dry signal";
}

TEST_F(HostTool, RendersWavFilesOfEachInputFormat) {
    // The tail adds frames at the file's rate: 0.25 s at 32000 Hz is 8000, so the half second of
    // input, 16000 frames, comes out as 24000.
    const struct {
        WavSampleFormat in;
        int32_t channels;
        const wchar_t* outFlag;
        WavSampleFormat out;
        const wchar_t* tail;
        size_t tailFrames;
    } kCases[] = {{WavSampleFormat::Pcm16, 1, L"pcm24", WavSampleFormat::Pcm24, L"0", 0},
                  {WavSampleFormat::Pcm24, 2, L"float", WavSampleFormat::Float32, L"0.25", 8000},
                  {WavSampleFormat::Float32, 2, L"pcm24", WavSampleFormat::Pcm24, L"0", 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(wavFormatName(c.in));
        WavAudio input;
        input.sampleRate = 32000;
        input.channels = c.channels;
        input.format = c.in;
        const std::vector<float> stereo = generateTestSignal(32000, 0.5);
        // The samples are interleaved. A mono case steps by 2 and so takes the left channel alone;
        // a stereo case steps by 1 and takes them all.
        for (size_t i = 0; i < stereo.size(); i += size_t(3 - c.channels))
            input.samples.push_back(stereo[i]);
        const std::wstring in = file(L"input.wav"), out = file(L"output.wav");
        writeWav(in, input);

        const Outcome r = run({dll(), L"--in", in, L"--out", out, L"--format", c.outFlag, L"--tail",
                               c.tail, L"--program", L"12"});
        ASSERT_EQ(r.exitCode, 0u) << r;
        const WavAudio audio = readWav(out);
        EXPECT_EQ(audio.sampleRate, 32000);
        // The output has two channels even when the input is mono.
        EXPECT_EQ(audio.channels, 2);
        EXPECT_EQ(audio.format, c.out);
        EXPECT_EQ(audio.frames(), input.frames() + c.tailFrames);
        expectSound(audio);
    }
}

TEST_F(HostTool, BadUsageFailsWithOneLineOnStandardError) {
    // Serves twice below: as a plug-in path that is not a DLL, and as an input that is not a WAV
    // file.
    const std::wstring text = file(L"not-a-wav.wav");
    std::ofstream(text.c_str()) << "hello";
    // No case may create this file. Its absence is checked after each run, so no other test should
    // write a file of this name.
    const std::wstring out = file(L"unused.wav");
    // Each of these three files is valid in itself and breaks one limit of the renderer: the rate,
    // the channel count or the frame count.
    writeWav(file(L"8k.wav"), audioOf(8000, 2, 800));
    writeWav(file(L"three.wav"), audioOf(44100, 3, 800));
    writeWav(file(L"empty.wav"), audioOf(44100, 2, 0));
    // Each fragment is part of the expected message and not all of it. It repeats the offending
    // option or value, so the right error has to be reported and not just any.
    const struct {
        std::vector<std::wstring> args;
        const char* fragment;
    } kCases[] = {
        {{}, "missing the plug-in path"},
        {{dll(), L"--bogus"}, "unknown option --bogus"},
        {{dll(), L"--block"}, "--block needs a value"},
        {{dll(), L"--block", L"0"}, "--block 0"},
        {{dll(), L"--rate", L"fast"}, "--rate fast"},
        {{dll(), L"--program", L"96"}, "--program 96"},
        {{dll(), L"--state", L"hello"}, "--state hello: the plug-in refused the state text"},
        {{dll(), L"--param", L"18=0.5"}, "--param 18: the plug-in has parameters 0 to 17"},
        {{dll(), L"--param", L"Wobble=1"}, "--param Wobble: the plug-in has no parameter"},
        {{dll(), L"--param", L"Mix=82 dB"}, "--param Mix=82 dB: expected a normalized value"},
        {{dll(), L"--param", L"1=1.5"}, "--param 1=1.5"},
        {{dll(), L"--param", L"sides"}, "--param sides"},
        {{dll(), L"--format", L"mp3"}, "--format mp3"},
        {{dll(), L"--generate", L"2"}, "--out"},
        {{dll(), L"--generate", L"-1", L"--out", out}, "--generate -1"},
        {{dll(), L"--bench", L"--generate", L"1", L"--out", out}, "--bench"},
        {{dll(), dll()}, "unexpected argument"},
        {{L"C:\\no\\such\\plugin.dll"}, "cannot load C:\\no\\such\\plugin.dll"},
        {{L"C:\\windows\\system32\\kernel32.dll"}, "exports neither VSTPluginMain nor main"},
        {{text}, "not a 64-bit Windows DLL"},
        {{dll(), L"--in", file(L"missing.wav"), L"--out", out}, "cannot read"},
        {{dll(), L"--in", text, L"--out", out}, "not a WAV file"},
        {{dll(), L"--generate", L"1", L"--out", L"C:\\no\\such\\folder\\x.wav"}, "cannot write"},
        // The renderer's limits, which are the plug-in's.
        {{dll(), L"--rate", L"22049"},
         "--rate 22049: expected a whole number from 22050 to 192000"},
        {{dll(), L"--rate", L"768000"}, "--rate 768000"},
        {{dll(), L"--block", L"16385"}, "--block 16385"},
        {{dll(), L"--generate", L"1", L"--tail", L"3601", L"--out", out}, "--tail 3601"},
        {{dll(), L"--generate", L"3601", L"--out", out}, "--generate 3601"},
        {{dll(), L"--in", file(L"8k.wav"), L"--out", out},
         "8k.wav runs at 8000 Hz; the supported rates are 22050..192000 Hz"},
        {{dll(), L"--in", file(L"three.wav"), L"--out", out},
         "three.wav has 3 channels; only mono and stereo can be rendered"},
        {{dll(), L"--in", file(L"empty.wav"), L"--out", out}, "empty.wav has no audio frames"},
        {{dll(), L"--param", std::wstring(200, L'7')}, "--param 7777777"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.fragment);
        const Outcome r = run(c.args);
        // Any failure code will do here; other tests pin the codes 1 and 2 for particular
        // failures.
        EXPECT_NE(r.exitCode, 0u) << r;
        EXPECT_NE(r.err.find(c.fragment), std::string::npos) << r;
        // Together with the prefix check on the next line this means that the message is a single
        // line and begins with the tool's name.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r;
        EXPECT_EQ(r.err.rfind("vertexa-host: ", 0), 0u) << r;
        // The last case passes 200 digits as one argument, so echoing it in full would break this
        // limit.
        EXPECT_LT(r.err.size(), 200u) << "arguments are echoed cut short";
        EXPECT_EQ(GetFileAttributesW(out.c_str()), INVALID_FILE_ATTRIBUTES) << "no output";
    }
}

TEST_F(HostTool, APluginThatFaultsEndsTheHostWithOneLine) {
    const std::wstring out = file(L"fault.wav");
    // The three DLLs fault at successive stages: in the entry function, in effOpen and while
    // processing audio. The message must name the call that was under way.
    const struct {
        const char* dll;
        const char* call;
    } kCases[] = {{FAULTING_ENTRY_DLL, "VSTPluginMain"},
                  {FAULTING_OPEN_DLL, "effOpen"},
                  {FAULTING_PROCESS_DLL, "processReplacing"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.call);
        const Outcome r = run({windowsPath(c.dll), L"--generate", L"0.5", L"--out", out});
        EXPECT_EQ(r.exitCode, 1u);
        // The match is anchored at the start and stops inside the module's file name, so the rest
        // of that name and the code offset are left open. The address is that of a null pointer,
        // in the 16 digits of a 64-bit process.
        EXPECT_EQ(r.err.rfind(std::string("vertexa-host: the plug-in faulted: access violation "
                                          "reading 0000000000000000 in ") +
                                  c.call + " (code at faulting_",
                              0),
                  0u)
            << r;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r;
        EXPECT_EQ(GetFileAttributesW(out.c_str()), INVALID_FILE_ATTRIBUTES) << "no output";
        WIN32_FIND_DATAW found;
        // The wildcard stands for whatever follows the fixed part of the temporary name, so a
        // leftover partial file is found under any ending.
        HANDLE partial = FindFirstFileW((out + L".partial-*").c_str(), &found);
        EXPECT_EQ(partial, INVALID_HANDLE_VALUE) << "a partial output is left behind";
        if (partial != INVALID_HANDLE_VALUE) FindClose(partial);
    }
}

TEST_F(HostTool, RefusesToWriteOverItsInput) {
    // The folder holds source-link.wav, a symbolic link to source.wav made on the Unix side.
    const std::wstring linkFolder = windowsPath(HOST_LINK_FOLDER) + L"\\";
    const std::wstring in = linkFolder + L"source.wav";
    writeWav(in, audioOf(44100, 2, 4410));
    // Kept to prove that the refusal comes before the input is opened for writing, which would
    // already have emptied it.
    const std::string before = readText(in);
    // Neither spelling equals the input path as text: one has an extra dot component, the other
    // goes through the link. Comparing the strings would miss both; the files themselves have to
    // be compared.
    const std::wstring spellings[] = {linkFolder + L".\\source.wav",
                                      linkFolder + L"source-link.wav"};
    for (const std::wstring& target : spellings) {
        SCOPED_TRACE(utf8Of(target));
        const Outcome r = run({dll(), L"--in", in, L"--out", target});
        EXPECT_EQ(r.exitCode, 2u) << r;
        EXPECT_NE(r.err.find("is the input file"), std::string::npos) << r;
        EXPECT_EQ(readText(in), before);
    }
}

TEST_F(HostTool, SummarySaysWhenAnIntegerRenderClips) {
    const std::wstring out = file(L"loud.wav");
    // OutTrim at +12 dB pushes the test signal past full scale.
    const Outcome loud = run(
        {dll(), L"--generate", L"1", L"--param", L"14=1", L"--format", L"pcm24", L"--out", out});
    ASSERT_EQ(loud.exitCode, 0u) << loud;
    // One second at the default 48000 Hz gives the frame count. The plus sign demands a peak above
    // full scale, and the clipped count may not start with 0, so at least one sample was clipped.
    EXPECT_TRUE(
        std::regex_match(loud.err, std::regex("vertexa-host: 48000 frames, peak \\+[0-9.]+ dBFS, "
                                              "[1-9][0-9]* samples clipped, [0-9.]+x real time; "
                                              "the output clipped: render with --format float or "
                                              "a lower OutTrim\n")))
        << loud;
    // The same clipping render again: --quiet drops the summary together with its advice on
    // clipping.
    const Outcome quiet = run({dll(), L"--generate", L"1", L"--param", L"14=1", L"--format",
                               L"pcm24", L"--out", out, L"--quiet"});
    ASSERT_EQ(quiet.exitCode, 0u) << quiet;
    EXPECT_EQ(quiet.err, "") << quiet;
}

TEST_F(HostTool, WarnsAboutAFileCutShort) {
    const std::wstring in = file(L"cut.wav"), out = file(L"cut-out.wav");
    writeWav(in, audioOf(44100, 2, 4410));
    std::string bytes = readText(in);
    // A frame is two 16-bit channels, 4 bytes, so this drops the last 410 frames and leaves 4410 -
    // 410 = 4000.
    bytes.resize(bytes.size() - 4 * 410); // the header still announces 4410 frames
    std::ofstream(in.c_str(), std::ios::binary) << bytes;
    // --quiet silences the summary but not this warning, and the run still succeeds with the
    // frames that are there.
    const Outcome r = run({dll(), L"--in", in, L"--out", out, L"--quiet"});
    ASSERT_EQ(r.exitCode, 0u) << r;
    EXPECT_EQ(r.err, "vertexa-host: warning: " + utf8Of(in) +
                         " is cut short: its data chunk holds 4000 of the 4410 frames its header "
                         "announces\n");
    EXPECT_EQ(readWav(out).frames(), 4000u);
}

TEST_F(HostTool, BenchReportsTheRealTimeFactor) {
    const Outcome r = run({dll(), L"--bench", L"2", L"--program", L"5"});
    ASSERT_EQ(r.exitCode, 0u) << r;
    // Rate and block size were not given, so this also pins the defaults of 48000 Hz and 512
    // frames.
    EXPECT_NE(r.out.find("program 5 \"Dodecagon Dome\", 48000 Hz, 512-frame blocks, 2.0 s"),
              std::string::npos)
        << r;
    // A short run can take less CPU time than the clock resolves: then the wall clock's
    // factor is the one printed.
    EXPECT_TRUE(std::regex_search(r.out, std::regex("real time: +([0-9.]+x \\(CPU\\)|CPU time "
                                                    "below the clock's resolution), [0-9.]+x "
                                                    "\\(wall\\)")))
        << r;
}

// The first line of fixtures/state_texts.tsv: program 0 as a host saved it.
constexpr const char* kSavedText =
    "OVTX1:0:0.666667,0.222222,0.22,0.05,0.0233333,0.24,0.68,0.4,0.72,0.24,0.61,0.62,0.59,0.82,"
    "0.5,1,1,0";

TEST_F(HostTool, PresetFileLoadsAsItsStateTextInCommandLineOrder) {
    // Names program 17 and fills two of the value fields, leaving those in between empty.
    const std::string text = "OVTX1:17:0.25,,,,,,,,,,,,,0.4";
    const std::wstring preset = file(L"Bright.ovtx");
    std::ofstream(preset.c_str(), std::ios::binary) << text;
    auto render = [](std::vector<std::wstring> steps) {
        // Each render writes to a file of its own, so no result can come from an earlier one.
        static int renders = 0;
        const std::wstring out = file((L"preset-" + std::to_wstring(++renders) + L".wav").c_str());
        // The common arguments go in front and the steps follow in the order given, which is the
        // order the checks at the end depend on.
        steps.insert(steps.begin(), {dll(), L"--generate", L"0.5", L"--quiet", L"--out", out});
        const Outcome r = run(steps);
        EXPECT_EQ(r.exitCode, 0u) << r;
        return readWav(out).samples;
    };
    const std::vector<float> loaded = render({L"--preset-file", preset});
    // Widening character by character is correct because the text is plain ASCII.
    const std::wstring wideText(text.begin(), text.end());
    // Sample-exact equality works because equal settings give equal renders, each in a new
    // process.
    EXPECT_EQ(loaded, render({L"--state", wideText}));
    const std::vector<float> plain = render({});
    // Fatal, because the loop below uses one length to index both renders.
    ASSERT_EQ(loaded.size(), plain.size());
    float difference = 0.0f;
    for (size_t i = 0; i < plain.size(); ++i)
        difference = std::max(difference, std::fabs(loaded[i] - plain[i]));
    EXPECT_GT(difference, 0.01f) << "the preset changed nothing";
    // A later --program replaces the preset, a later preset the program.
    EXPECT_EQ(render({L"--preset-file", preset, L"--program", L"0"}), plain);
    // These two runs hold the same options in opposite order and must give different renders; a
    // fixed order of applying them would fail one of the pair.
    EXPECT_EQ(render({L"--program", L"0", L"--preset-file", preset}), loaded);
}

TEST_F(HostTool, ABadPresetFileFailsWithOneLine) {
    std::ofstream(file(L"Broken.ovtx").c_str(), std::ios::binary) << "hello";
    // Past the 4 KB a preset file holds, and read only that far.
    std::ofstream(file(L"Large.ovtx").c_str(), std::ios::binary)
        << kSavedText << std::string(5000, ' ');
    const std::wstring out = file(L"preset-unused.wav");
    // The large file starts with a valid state text followed by blanks, so its size is the one
    // thing to object to. The last entry passes the folder itself, which exists but cannot be read
    // as a file.
    const struct {
        std::wstring file;
        const char* fragment;
    } kCases[] = {
        {file(L"Broken.ovtx"), "does not hold a state text (OVTX1:...)"},
        {file(L"Missing.ovtx"), "cannot read preset file"},
        {file(L"Large.ovtx"), "is larger than a preset (4096 bytes at most)"},
        {folder, "cannot read preset file"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.fragment);
        const Outcome r =
            run({dll(), L"--preset-file", c.file, L"--generate", L"0.5", L"--out", out});
        EXPECT_EQ(r.exitCode, 1u) << r;
        EXPECT_EQ(r.err.rfind("vertexa-host: ", 0), 0u) << r;
        EXPECT_NE(r.err.find(c.fragment), std::string::npos) << r;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r;
        // The failure comes before anything is listed or reported as written.
        EXPECT_EQ(r.out, "") << r;
        EXPECT_EQ(GetFileAttributesW(out.c_str()), INVALID_FILE_ATTRIBUTES) << "no output";
    }
}

TEST_F(HostTool, ListingEndsWithTheUserPresetsInTheBrowsersColumns) {
    // A private APPDATA keeps the presets of whoever runs the test out of the listing.
    const std::wstring appData = file(L"appdata");
    const std::wstring presets = appData + L"\\OrvaneAudio\\Presets";
    // CreateDirectoryW makes one level at a time, so the parents have to come first.
    CreateDirectoryW(appData.c_str(), nullptr);
    CreateDirectoryW((appData + L"\\OrvaneAudio").c_str(), nullptr);
    CreateDirectoryW(presets.c_str(), nullptr);
    std::ofstream((presets + L"\\Glass Hall.ovtx").c_str(), std::ios::binary) << kSavedText;
    std::ofstream((presets + L"\\broken.ovtx").c_str(), std::ios::binary) << "hello";
    // The host reads APPDATA from the environment it inherits.
    wchar_t previous[1024];
    // The answer is the length without the terminator, or 0 when the variable is not set.
    const DWORD n = GetEnvironmentVariableW(L"APPDATA", previous, 1024);
    // Set in the test's own process, since run() gives the child no environment block and it
    // therefore inherits this one.
    SetEnvironmentVariableW(L"APPDATA", appData.c_str());
    const Outcome r = run({dll()});
    // Restored before the first assertion, so a failure cannot leave later tests with the changed
    // folder. A null value removes the variable again if it was not set before.
    SetEnvironmentVariableW(L"APPDATA", n > 0 && n < 1024 ? previous : nullptr);

    ASSERT_EQ(r.exitCode, 0u) << r;
    // The expected order ignores case: by plain character codes the capital G would come before
    // the b. The Glass Hall columns follow from the saved text: Sides 0.222222 gives 3 + 9 *
    // 0.222222 = 5.0, the 0.68 shows as 68% and the Mix of 0.82 as 82%. The unreadable file is
    // listed and counted too.
    const std::string tail = "\n     95  Infinite Poly Morph\n"
                             "\nuser presets: 2 in " +
                             utf8Of(presets) +
                             "\n"
                             "  broken                   UNREADABLE \u00B7 NOT A PRESET\n"
                             "  Glass Hall               5.0-GON \u00B7 GLASS PRISM \u00B7 C3  "
                             "CHB 68% \u00B7 MIX 82%\n";
    // Fatal, because with a shorter output the subtraction on the next line would wrap around and
    // substr would throw.
    ASSERT_GE(r.out.size(), tail.size()) << r;
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r;
}

} // namespace
