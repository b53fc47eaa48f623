// vertexa-host: a command-line VST 2.4 host. Loads one effect DLL, lists what it reports,
// renders a WAV file or a generated signal through it, or measures how fast it runs.
#include "plugin/VstInterface.h"
#include "tools/common/TestSignal.h"
#include "tools/common/WavFile.h"
#include "tools/windows/EditorTools.h"
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <iterator>
#include <string>
#include <vector>
#include <windows.h>

namespace {

const char kUsage[] =
    "usage: vertexa-host PLUGIN.dll [options]\n"
    "\n"
    "Without a render or --bench, lists the plug-in's identity, parameters and programs.\n"
    "\n"
    "  --list                 list even when rendering\n"
    "  --program N            select program N first\n"
    "  --param INDEX=VALUE    set a parameter to a normalized value 0..1 (repeatable)\n"
    "  --in FILE.wav          render this file (16-bit PCM, 24-bit PCM or 32-bit float)\n"
    "  --generate SECONDS     render a generated stereo test signal of this length\n"
    "  --out FILE.wav         where the render goes\n"
    "  --format float|pcm24   sample format of --out (default float)\n"
    "  --tail SECONDS         render this much silence after the input (default 0)\n"
    "  --rate HZ              sample rate of a generated signal or a bench (default 48000);\n"
    "                         a file is rendered at its own rate\n"
    "  --block FRAMES         frames per process call (default 512)\n"
    "  --bench [SECONDS]      time the processing of a generated signal (default 20 s)\n"
    "                         and report the real-time factor\n"
    "  --screenshots DIR      PNGs of the editor in named states (--state NAME for one)\n"
    "  --paint-bench [PAINTS] time the editor's paints at zoom 1.0 and 0.8\n"
    "  --help                 this text\n";

// Host requests answered here; everything else gets 0.
enum : int32_t {
    kHostGetSampleRate = 16,
    kHostGetBlockSize = 17,
    kHostGetVendorString = 32,
    kHostGetProductString = 33,
    kHostGetVendorVersion = 34,
};

const char* const kCategoryNames[] = {"unknown",     "effect",      "synth", "analysis",
                                      "mastering",   "spatializer", "room",  "surround",
                                      "restoration", "offline",     "shell", "generator"};

struct Options {
    std::wstring pluginPath;
    bool list = false;
    int32_t program = -1; // -1: the plug-in's own
    std::vector<std::pair<int32_t, float>> params;
    std::wstring inPath;
    double generateSeconds = 0.0;
    std::wstring outPath;
    WavSampleFormat outFormat = WavSampleFormat::Float32;
    double tailSeconds = 0.0;
    int32_t rate = 0; // 0: not given
    int32_t block = 512;
    double benchSeconds = 0.0; // 0: no bench
};

struct HostState {
    double sampleRate = 48000.0;
    int32_t blockSize = 512;
} gHost;

[[noreturn]] void fail(int code, const char* format, ...) {
    std::fflush(stdout);
    std::fputs("vertexa-host: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::exit(code);
}

constexpr int kUsageError = 2;
constexpr int kRunError = 1;

std::string utf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr,
                                nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

std::string systemMessage(DWORD code) {
    wchar_t* buffer = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = n ? std::wstring(buffer, n) : std::wstring();
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L'.'))
        text.pop_back();
    if (text.empty()) text = L"system error";
    return utf8(text) + " (error " + std::to_string(code) + ")";
}

// ---- command line ----

bool parseNumber(const wchar_t* text, double& value) {
    wchar_t* end = nullptr;
    value = std::wcstod(text, &end);
    return end != text && *end == L'\0' && std::isfinite(value);
}

bool parseInteger(const wchar_t* text, int32_t& value) {
    wchar_t* end = nullptr;
    errno = 0;
    long v = std::wcstol(text, &end, 10);
    if (end == text || *end != L'\0' || errno || v < INT32_MIN || v > INT32_MAX) return false;
    value = int32_t(v);
    return true;
}

struct ArgReader {
    int argc;
    wchar_t** argv;
    int next = 1;

    bool done() const { return next >= argc; }
    const wchar_t* take() { return argv[next++]; }
    const wchar_t* value(const wchar_t* option) {
        if (done()) fail(kUsageError, "%s needs a value", utf8(option).c_str());
        return take();
    }
    double number(const wchar_t* option, double lo, double hi) {
        const wchar_t* text = value(option);
        double v;
        if (!parseNumber(text, v) || v < lo || v > hi)
            fail(kUsageError, "%s %s: expected a number from %g to %g", utf8(option).c_str(),
                 utf8(text).c_str(), lo, hi);
        return v;
    }
    int32_t integer(const wchar_t* option, int32_t lo, int32_t hi) {
        const wchar_t* text = value(option);
        int32_t v;
        if (!parseInteger(text, v) || v < lo || v > hi)
            fail(kUsageError, "%s %s: expected a whole number from %d to %d", utf8(option).c_str(),
                 utf8(text).c_str(), lo, hi);
        return v;
    }
};

std::pair<int32_t, float> parseParamAssignment(const wchar_t* text) {
    const wchar_t* equals = std::wcschr(text, L'=');
    int32_t index;
    double value;
    if (!equals || !parseInteger(std::wstring(text, equals).c_str(), index) ||
        !parseNumber(equals + 1, value))
        fail(kUsageError, "--param %s: expected INDEX=VALUE, e.g. --param 1=0.5",
             utf8(text).c_str());
    if (value < 0.0 || value > 1.0)
        fail(kUsageError, "--param %s: the value is normalized, 0 to 1", utf8(text).c_str());
    return {index, float(value)};
}

Options parseOptions(int argc, wchar_t** argv) {
    Options o;
    ArgReader args{argc, argv};
    while (!args.done()) {
        const wchar_t* arg = args.take();
        const std::wstring a = arg;
        if (a == L"--help" || a == L"-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (a == L"--list")
            o.list = true;
        else if (a == L"--program")
            o.program = args.integer(arg, 0, INT32_MAX);
        else if (a == L"--param")
            o.params.push_back(parseParamAssignment(args.value(arg)));
        else if (a == L"--in")
            o.inPath = args.value(arg);
        else if (a == L"--generate")
            o.generateSeconds = args.number(arg, 0.001, 3600.0);
        else if (a == L"--out")
            o.outPath = args.value(arg);
        else if (a == L"--tail")
            o.tailSeconds = args.number(arg, 0.0, 600.0);
        else if (a == L"--rate")
            o.rate = args.integer(arg, 8000, 768000);
        else if (a == L"--block")
            o.block = args.integer(arg, 1, 65536);
        else if (a == L"--format") {
            const std::wstring f = args.value(arg);
            if (f == L"float")
                o.outFormat = WavSampleFormat::Float32;
            else if (f == L"pcm24")
                o.outFormat = WavSampleFormat::Pcm24;
            else
                fail(kUsageError, "--format %s: expected float or pcm24", utf8(f).c_str());
        } else if (a == L"--bench") {
            o.benchSeconds = 20.0;
            double seconds;
            if (!args.done() && parseNumber(argv[args.next], seconds)) {
                o.benchSeconds = args.number(arg, 0.1, 3600.0);
            }
        } else if (a.size() > 1 && a[0] == L'-') {
            fail(kUsageError, "unknown option %s (try --help)", utf8(a).c_str());
        } else if (o.pluginPath.empty()) {
            o.pluginPath = a;
        } else {
            fail(kUsageError, "unexpected argument %s: one plug-in path only", utf8(a).c_str());
        }
    }
    if (o.pluginPath.empty()) fail(kUsageError, "missing the plug-in path (try --help)");
    if (!o.inPath.empty() && o.generateSeconds > 0.0)
        fail(kUsageError, "choose either --in or --generate");
    const bool render = !o.inPath.empty() || o.generateSeconds > 0.0;
    if (render && o.outPath.empty()) fail(kUsageError, "a render needs --out FILE.wav");
    if (!render && !o.outPath.empty())
        fail(kUsageError, "--out needs something to render: --in FILE.wav or --generate SECONDS");
    if (o.benchSeconds > 0.0 && render) fail(kUsageError, "--bench does not combine with a render");
    if (!render && o.tailSeconds > 0.0) fail(kUsageError, "--tail needs a render");
    return o;
}

// ---- files ----

bool readFileBytes(const std::wstring& path, std::vector<uint8_t>& bytes, DWORD& error) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return false;
    }
    LARGE_INTEGER size;
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart < (1ll << 32);
    if (ok) {
        bytes.resize(size_t(size.QuadPart));
        size_t done = 0;
        while (ok && done < bytes.size()) {
            DWORD n = 0;
            ok = ReadFile(file, bytes.data() + done,
                          DWORD(std::min<size_t>(bytes.size() - done, 1u << 30)), &n, nullptr) &&
                 n > 0;
            done += n;
        }
    }
    error = ok ? 0 : GetLastError();
    CloseHandle(file);
    return ok;
}

bool writeFileBytes(const std::wstring& path, const std::vector<uint8_t>& bytes, DWORD& error) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return false;
    }
    bool ok = true;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        DWORD n = 0;
        ok = WriteFile(file, bytes.data() + done,
                       DWORD(std::min<size_t>(bytes.size() - done, 1u << 30)), &n, nullptr) &&
             n > 0;
        done += n;
    }
    error = ok ? 0 : GetLastError();
    ok = CloseHandle(file) && ok;
    return ok;
}

// ---- the plug-in ----

intptr_t hostCallback(AEffect*, int32_t opcode, int32_t, intptr_t, void* ptr, float) {
    switch (opcode) {
    case audioMasterVersion:
        return 2400;
    case kHostGetSampleRate:
        return intptr_t(gHost.sampleRate);
    case kHostGetBlockSize:
        return gHost.blockSize;
    case kHostGetVendorString:
        if (ptr) std::snprintf(static_cast<char*>(ptr), 64, "Orvane Audio");
        return ptr ? 1 : 0;
    case kHostGetProductString:
        if (ptr) std::snprintf(static_cast<char*>(ptr), 64, "vertexa-host");
        return ptr ? 1 : 0;
    case kHostGetVendorVersion:
        return 1;
    default:
        return 0;
    }
}

struct Plugin {
    HMODULE module = nullptr;
    AEffect* effect = nullptr;

    intptr_t call(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                  float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    // Text answers, with room to spare for plug-ins that overrun the VST limits.
    std::string text(int32_t opcode, int32_t index = 0) {
        char buffer[256] = {};
        call(opcode, index, 0, buffer);
        buffer[sizeof buffer - 1] = '\0';
        return buffer;
    }
};

Plugin loadPlugin(const std::wstring& path) {
    const std::string shown = utf8(path);
    wchar_t full[MAX_PATH * 4];
    DWORD n = GetFullPathNameW(path.c_str(), DWORD(std::size(full)), full, nullptr);
    if (n == 0 || n >= std::size(full)) fail(kRunError, "cannot load %s: bad path", shown.c_str());
    if (GetFileAttributesW(full) == INVALID_FILE_ATTRIBUTES)
        fail(kRunError, "cannot load %s: %s", shown.c_str(), systemMessage(GetLastError()).c_str());

    Plugin plugin;
    // The altered search path lets the plug-in find DLLs that sit beside it.
    plugin.module = LoadLibraryExW(full, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!plugin.module) {
        const DWORD error = GetLastError();
        if (error == ERROR_BAD_EXE_FORMAT)
            fail(kRunError, "cannot load %s: not a 64-bit Windows DLL", shown.c_str());
        fail(kRunError, "cannot load %s: %s", shown.c_str(), systemMessage(error).c_str());
    }
    using EntryProc = AEffect* (*)(audioMasterCallback);
    auto entry = reinterpret_cast<EntryProc>(GetProcAddress(plugin.module, "VSTPluginMain"));
    if (!entry) entry = reinterpret_cast<EntryProc>(GetProcAddress(plugin.module, "main"));
    if (!entry)
        fail(kRunError, "%s is not a VST 2.4 plug-in: it exports neither VSTPluginMain nor main",
             shown.c_str());
    plugin.effect = entry(hostCallback);
    if (!plugin.effect) fail(kRunError, "%s: the entry point created no instance", shown.c_str());
    if (plugin.effect->magic != kEffectMagic)
        fail(kRunError, "%s: the entry point returned a record without the VST magic",
             shown.c_str());
    if (!plugin.effect->dispatcher)
        fail(kRunError, "%s: the plug-in record has no dispatcher", shown.c_str());
    if (plugin.effect->numOutputs < 1 || plugin.effect->numOutputs > 64 ||
        plugin.effect->numInputs < 0 || plugin.effect->numInputs > 64)
        fail(kRunError, "%s: unusable channel counts (%d in, %d out)", shown.c_str(),
             plugin.effect->numInputs, plugin.effect->numOutputs);
    return plugin;
}

void closePlugin(Plugin& plugin) {
    plugin.call(effMainsChanged, 0, 0);
    plugin.call(effClose);
    FreeLibrary(plugin.module);
}

std::string fourCharText(int32_t code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((uint32_t(code) >> shift) & 0xFF);
        text += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return text;
}

std::string flagNames(int32_t flags) {
    struct Named {
        int32_t bit;
        const char* name;
    };
    const Named kFlags[] = {{effFlagsHasEditor, "HasEditor"},
                            {effFlagsCanReplacing, "CanReplacing"},
                            {effFlagsProgramChunks, "ProgramChunks"},
                            {effFlagsIsSynth, "IsSynth"},
                            {effFlagsNoSoundInStop, "NoSoundInStop"},
                            {effFlagsCanDoubleReplacing, "CanDoubleReplacing"}};
    std::string text;
    int32_t rest = flags;
    for (const Named& f : kFlags) {
        if (flags & f.bit) text += std::string(" ") + f.name;
        rest &= ~f.bit;
    }
    if (rest) {
        char other[32];
        std::snprintf(other, sizeof other, " other:0x%X", unsigned(rest));
        text += other;
    }
    return text;
}

std::string programName(Plugin& plugin, int32_t index) {
    char buffer[256] = {};
    if (plugin.call(effGetProgramNameIndexed, index, 0, buffer)) return buffer;
    return "";
}

// One table row, without the padding that an empty last column would leave.
void printRow(const char* format, const char* a, const char* b, const char* c, const char* d) {
    char line[512];
    std::snprintf(line, sizeof line, format, a, b, c, d);
    size_t n = std::strlen(line);
    while (n > 0 && line[n - 1] == ' ')
        --n;
    std::printf("%.*s\n", int(n), line);
}

void listPlugin(Plugin& plugin, const std::wstring& path) {
    AEffect& e = *plugin.effect;
    const intptr_t category = plugin.call(effGetPlugCategory);
    std::printf("plug-in:     %s\n", utf8(path).c_str());
    std::printf("effect:      %s\n", plugin.text(effGetEffectName).c_str());
    std::printf("vendor:      %s\n", plugin.text(effGetVendorString).c_str());
    std::printf("product:     %s\n", plugin.text(effGetProductString).c_str());
    std::printf("unique ID:   '%s' (0x%08X)\n", fourCharText(e.uniqueID).c_str(),
                unsigned(e.uniqueID));
    std::printf("version:     %d (vendor version %lld)\n", e.version,
                (long long)plugin.call(effGetVendorVersion));
    std::printf("category:    %s\n", category >= 0 && category < intptr_t(std::size(kCategoryNames))
                                         ? kCategoryNames[category]
                                         : "?");
    std::printf("inputs:      %d\n", e.numInputs);
    std::printf("outputs:     %d\n", e.numOutputs);
    std::printf("flags:       0x%X%s\n", unsigned(e.flags), flagNames(e.flags).c_str());
    std::printf("latency:     %d samples\n", e.initialDelay);

    std::printf("\nparameters:  %d\n", e.numParams);
    printRow("  %5s  %-24s %-24s %s", "index", "name", "display", "label");
    for (int32_t i = 0; i < e.numParams; ++i) {
        const std::string index = std::to_string(i);
        printRow("  %5s  %-24s %-24s %s", index.c_str(), plugin.text(effGetParamName, i).c_str(),
                 plugin.text(effGetParamDisplay, i).c_str(),
                 plugin.text(effGetParamLabel, i).c_str());
    }

    const intptr_t current = plugin.call(effGetProgram);
    std::printf("\nprograms:    %d (current %lld: %s)\n", e.numPrograms, (long long)current,
                plugin.text(effGetProgramName).c_str());
    for (int32_t i = 0; i < e.numPrograms; ++i)
        std::printf("  %5d  %s\n", i, programName(plugin, i).c_str());
}

void preparePlugin(Plugin& plugin, const Options& o, int32_t rate) {
    AEffect& e = *plugin.effect;
    if (o.program >= e.numPrograms)
        fail(kUsageError, "--program %d: the plug-in has programs 0 to %d", o.program,
             e.numPrograms - 1);
    for (const auto& [index, value] : o.params)
        if (index < 0 || index >= e.numParams)
            fail(kUsageError, "--param %d=%g: the plug-in has parameters 0 to %d", index, value,
                 e.numParams - 1);
    gHost.sampleRate = rate;
    gHost.blockSize = o.block;
    plugin.call(effOpen);
    plugin.call(effSetSampleRate, 0, 0, nullptr, float(rate));
    plugin.call(effSetBlockSize, 0, o.block);
    if (o.program >= 0) plugin.call(effSetProgram, 0, o.program);
    if (!o.params.empty() && !e.setParameter)
        fail(kRunError, "the plug-in record has no parameter setter");
    for (const auto& [index, value] : o.params)
        e.setParameter(plugin.effect, index, value);
}

// ---- rendering ----

struct Render {
    int32_t sampleRate = 0;
    int32_t inChannels = 0;
    std::vector<float> input; // interleaved, inChannels wide
};

// Runs the whole input through the plug-in block by block; the answer is interleaved with
// the plug-in's output count. Frames past the input (the tail) are fed silence.
std::vector<float> processAll(Plugin& plugin, const Render& r, size_t totalFrames, int32_t block) {
    AEffect& e = *plugin.effect;
    const size_t inFrames = r.inChannels ? r.input.size() / size_t(r.inChannels) : 0;
    const int32_t ins = e.numInputs, outs = e.numOutputs;
    const std::vector<float> blockBuffer(static_cast<size_t>(block));
    std::vector<std::vector<float>> inBuf(static_cast<size_t>(std::max(ins, 1)), blockBuffer);
    std::vector<std::vector<float>> outBuf(static_cast<size_t>(outs), blockBuffer);
    std::vector<float*> inPtr, outPtr;
    for (auto& b : inBuf)
        inPtr.push_back(b.data());
    for (auto& b : outBuf)
        outPtr.push_back(b.data());
    const bool replacing = (e.flags & effFlagsCanReplacing) && e.processReplacing;
    AEffectProcessProc process = replacing ? e.processReplacing : e.process;
    if (!process) fail(kRunError, "the plug-in record has no audio callback");

    std::vector<float> out(totalFrames * size_t(outs));
    for (size_t at = 0; at < totalFrames; at += size_t(block)) {
        const int32_t n = int32_t(std::min<size_t>(size_t(block), totalFrames - at));
        for (int32_t c = 0; c < ins; ++c) {
            // Fewer file channels than plug-in inputs: the last file channel repeats.
            const int32_t source = std::min(c, r.inChannels - 1);
            for (int32_t i = 0; i < n; ++i) {
                const size_t frame = at + size_t(i);
                inBuf[size_t(c)][size_t(i)] =
                    frame < inFrames ? r.input[frame * size_t(r.inChannels) + size_t(source)]
                                     : 0.0f;
            }
        }
        if (!replacing)
            for (auto& b : outBuf)
                std::fill(b.begin(), b.end(), 0.0f);
        process(plugin.effect, inPtr.data(), outPtr.data(), n);
        for (int32_t c = 0; c < outs; ++c)
            for (int32_t i = 0; i < n; ++i)
                out[(at + size_t(i)) * size_t(outs) + size_t(c)] = outBuf[size_t(c)][size_t(i)];
    }
    return out;
}

Render loadInput(const Options& o) {
    Render r;
    if (o.generateSeconds > 0.0) {
        r.sampleRate = o.rate > 0 ? o.rate : 48000;
        r.inChannels = 2;
        r.input = generateTestSignal(r.sampleRate, o.generateSeconds);
        return r;
    }
    std::vector<uint8_t> bytes;
    DWORD error = 0;
    if (!readFileBytes(o.inPath, bytes, error))
        fail(kRunError, "cannot read %s: %s", utf8(o.inPath).c_str(), systemMessage(error).c_str());
    WavAudio audio;
    std::string reason;
    if (!decodeWav(bytes, audio, reason))
        fail(kRunError, "%s: %s", utf8(o.inPath).c_str(), reason.c_str());
    if (o.rate > 0 && o.rate != audio.sampleRate)
        fail(kUsageError, "--rate %d: %s is %d Hz and is rendered at its own rate", o.rate,
             utf8(o.inPath).c_str(), audio.sampleRate);
    r.sampleRate = audio.sampleRate;
    r.inChannels = audio.channels;
    r.input = std::move(audio.samples);
    return r;
}

void renderToFile(Plugin& plugin, const Options& o, const Render& r) {
    const size_t inFrames = r.input.size() / size_t(r.inChannels);
    const size_t totalFrames = inFrames + size_t(o.tailSeconds * r.sampleRate);
    plugin.call(effMainsChanged, 0, 1);
    WavAudio out;
    out.sampleRate = r.sampleRate;
    out.channels = plugin.effect->numOutputs;
    out.format = o.outFormat;
    out.samples = processAll(plugin, r, totalFrames, o.block);

    size_t nonFinite = 0;
    float peak = 0.0f;
    for (float& v : out.samples) {
        if (!std::isfinite(v)) {
            v = 0.0f;
            ++nonFinite;
        }
        peak = std::max(peak, std::fabs(v));
    }
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!encodeWav(out, bytes, reason))
        fail(kRunError, "%s: %s", utf8(o.outPath).c_str(), reason.c_str());
    DWORD error = 0;
    if (!writeFileBytes(o.outPath, bytes, error))
        fail(kRunError, "cannot write %s: %s", utf8(o.outPath).c_str(),
             systemMessage(error).c_str());

    std::printf("rendered:    %zu frames (%.3f s) at %d Hz, %d-frame blocks, program %lld \"%s\"\n",
                totalFrames, double(totalFrames) / r.sampleRate, r.sampleRate, o.block,
                (long long)plugin.call(effGetProgram), plugin.text(effGetProgramName).c_str());
    if (peak > 0.0f)
        std::printf("peak:        %.1f dBFS\n", 20.0 * std::log10(double(peak)));
    else
        std::printf("peak:        silent\n");
    if (nonFinite) std::printf("warning:     %zu non-finite samples written as 0\n", nonFinite);
    std::printf("wrote:       %s (%d channels, %s)\n", utf8(o.outPath).c_str(), out.channels,
                wavFormatName(out.format));
}

double processSeconds() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME& t) {
        return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7;
    };
    return seconds(kernel) + seconds(user);
}

double wallSeconds() {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return double(now.QuadPart) / double(frequency.QuadPart);
}

void bench(Plugin& plugin, const Options& o, int32_t rate) {
    Render r;
    r.sampleRate = rate;
    r.inChannels = 2;
    r.input = generateTestSignal(rate, o.benchSeconds);
    const size_t frames = r.input.size() / 2;
    plugin.call(effMainsChanged, 0, 1);

    const double cpu0 = processSeconds(), wall0 = wallSeconds();
    processAll(plugin, r, frames, o.block);
    const double cpu = processSeconds() - cpu0, wall = wallSeconds() - wall0;

    const double audio = double(frames) / rate;
    std::printf(
        "bench:       program %lld \"%s\", %d Hz, %d-frame blocks, %.1f s of stereo audio\n",
        (long long)plugin.call(effGetProgram), plugin.text(effGetProgramName).c_str(), rate,
        o.block, audio);
    std::printf("time:        %.3f s CPU, %.3f s wall\n", cpu, wall);
    // The process clock ticks coarsely on some systems: a run shorter than a tick has no
    // CPU figure.
    if (cpu > 0.0)
        std::printf("real time:   %.1fx (CPU), %.1fx (wall)\n", audio / cpu,
                    audio / std::max(wall, 1e-9));
    else
        std::printf("real time:   CPU time below the clock's resolution, %.1fx (wall)\n",
                    audio / std::max(wall, 1e-9));
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    // Plain line ends: the tool's output is mostly read by scripts under Wine.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    if (const int status = runEditorToolsIfAsked(argc, argv); status >= 0) return status;
    const Options o = parseOptions(argc, argv);
    const bool render = !o.inPath.empty() || o.generateSeconds > 0.0;
    const bool benching = o.benchSeconds > 0.0;

    Render input;
    if (render) input = loadInput(o); // before loading the plug-in: a bad file fails fast
    Plugin plugin = loadPlugin(o.pluginPath);
    const int32_t rate = render ? input.sampleRate : (o.rate > 0 ? o.rate : 48000);
    preparePlugin(plugin, o, rate);

    if (o.list || (!render && !benching)) listPlugin(plugin, o.pluginPath);
    if (render) {
        if (o.list) std::printf("\n");
        renderToFile(plugin, o, input);
    }
    if (benching) {
        if (o.list) std::printf("\n");
        bench(plugin, o, rate);
    }
    closePlugin(plugin);
    return 0;
}
