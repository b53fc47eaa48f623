// vertexa-host: a command-line VST 2.4 host. Loads one effect DLL, lists what it reports,
// renders a WAV file or a generated signal through it, or measures how fast it runs.
#include "plugin/VstInterface.h"
#include "tools/common/RenderReport.h"
#include "tools/common/TestSignal.h"
#include "tools/common/ToolLimits.h"
#include "tools/common/WavFile.h"
#include "tools/windows/EditorTools.h"
#include <algorithm>
#include <cctype>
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
#include <memory>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// Printed on standard output by --help and -h, which then exit with 0. The ranges and defaults are
// plain text here, while the checks take theirs from kOptionRows and the Options defaults, so a
// changed limit has to be changed in both places.
const char kUsage[] =
    "usage: vertexa-host PLUGIN.dll [options]\n"
    "\n"
    "Without a render or --bench, lists the plug-in's identity, parameters and programs.\n"
    "\n"
    "  --list                 list even when rendering\n"
    "  --program N            select program N first\n"
    "  --param P=VALUE        set parameter P (its index or name) to a normalized value\n"
    "                         0..1 or to a value as the listing shows it, with or without\n"
    "                         its unit: Mix=82, \"OutTrim=-3.0 dB\", TuneMidi=C3 (repeatable)\n"
    "  --in FILE.wav          render this file (16-bit PCM, 24-bit PCM or 32-bit float,\n"
    "                         mono or stereo, 22050..192000 Hz)\n"
    "  --generate SECONDS     render a generated stereo test signal of this length (up to 3600)\n"
    "  --out FILE.wav         where the render goes (RF64 past 4 GiB)\n"
    "  --format float|pcm24   sample format of --out (default float)\n"
    "  --tail SECONDS         render this much silence after the input (0..3600, default 0)\n"
    "  --rate HZ              sample rate of a generated signal or a bench, 22050..192000\n"
    "                         (default 48000); a file is rendered at its own rate\n"
    "  --block FRAMES         frames per process call, 1..16384 (default 512)\n"
    "  --bench [SECONDS]      time the processing of a generated signal (default 20 s)\n"
    "                         and report the real-time factor\n"
    "  --screenshots DIR      PNGs of the editor in named states (--state NAME for one)\n"
    "  --paint-bench [PAINTS] time the editor's paints at zoom 1.0 and 0.8\n"
    "  --quiet                no summary line at the end of a render\n"
    "  --help                 this text\n";

// Host requests answered here; everything else gets 0.
enum : int32_t {
    // hostCallback compares these with the opcode the plug-in passes, so the numbers belong to the
    // plug-in interface and cannot be renumbered.
    kHostGetSampleRate = 16,
    kHostGetBlockSize = 17,
    kHostGetVendorString = 32,
    kHostGetProductString = 33,
    kHostGetVendorVersion = 34,
};

// Indexed by the plug-in's answer to effGetPlugCategory, so the order carries the meaning: an
// answer of 2 prints "synth". listPlugin checks the answer against the size of this table and
// prints "?" for one outside it.
const char* const kCategoryNames[] = {"unknown",     "effect",      "synth", "analysis",
                                      "mastering",   "spatializer", "room",  "surround",
                                      "restoration", "offline",     "shell", "generator"};

// Filled by parseOptions, which also checks how the fields combine, so later code relies on its
// rules: a render has exactly one of inPath and generateSeconds, it has an outPath, and it never
// comes together with a bench.
struct Options {
    std::wstring pluginPath;
    bool list = false;
    bool quiet = false;
    int32_t program = -1;                                      // -1: the plug-in's own
    std::vector<std::pair<std::wstring, std::wstring>> params; // parameter, value as given
    std::wstring inPath;
    double generateSeconds = 0.0;
    std::wstring outPath;
    WavSampleFormat outFormat = WavSampleFormat::Float32;
    double tailSeconds = 0.0;
    int32_t rate = 0; // 0: not given
    int32_t block = 512;
    double benchSeconds = 0.0; // 0: no bench
};

// What hostCallback tells the plug-in. A plug-in can ask while its entry point runs, before
// preparePlugin has stored the real rate and block size, and then hears these defaults.
struct HostState {
    double sampleRate = 48000.0;
    int32_t blockSize = 512;
} gHost;

// The render's temporary file, closed and removed by every failure exit.
std::wstring gPartialOutput;
// OutputFile works on this handle through a reference. It is global because fail leaves through
// std::exit, which does not run the destructors of local objects, so the cleanup has to find the
// file without them.
HANDLE gPartialHandle = INVALID_HANDLE_VALUE;
// A progress bar is on standard error's current line.
bool gProgressLineOpen = false;
// Ctrl-C or a closed console: the render stops at the end of its block and removes its
// temporary file.
volatile LONG gInterrupted = 0;

// Runs on a thread of the system's, so it does no more than set the flag; processAll looks at it
// after each block. For Ctrl-C, TRUE says the event is handled and keeps the default handler from
// ending the process before the temporary file is removed.
BOOL WINAPI onConsoleInterrupt(DWORD) {
    InterlockedExchange(&gInterrupted, 1);
    return TRUE;
}

std::string utf8(const std::wstring& text) {
    // The conversion call reports an error for a length of 0, so empty text is answered here.
    // Otherwise the first call asks for the size and the second one fills the string. The length
    // is passed explicitly, so no terminator is counted in n.
    if (text.empty()) return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr,
                                nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

// A command-line argument as quoted back in a message: cut to a sensible length.
std::string shown(const std::wstring& text) {
    return echoed(utf8(text));
}

// The one way out for errors: it cleans up, prints a single message and exits with the code. It
// may be called from deep inside a render, because it needs nothing from its callers except the
// globals for the partial file and the progress line.
[[noreturn]] void fail(int code, const char* format, ...) {
    // Output printed so far, such as a listing, is pushed out first so that it comes before the
    // message when both streams go to the same place.
    std::fflush(stdout);
    // The handle has to be closed before the delete: the file was opened without sharing, so
    // Windows would refuse to delete it while it is open.
    if (gPartialHandle != INVALID_HANDLE_VALUE) CloseHandle(gPartialHandle);
    if (!gPartialOutput.empty()) DeleteFileW(gPartialOutput.c_str());
    if (gProgressLineOpen) std::fputc('\n', stderr); // the message starts on its own line
    gProgressLineOpen = false;
    std::fputs("vertexa-host: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::exit(code);
}

// Exit codes for scripts. 2 means the request itself cannot be met, for example an unknown option
// or a program number the plug-in does not have; 1 means the work failed, such as a file that
// cannot be read or a fault in the plug-in.
constexpr int kUsageError = 2;
constexpr int kRunError = 1;

std::string systemMessage(DWORD code) {
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in buffer, which
    // is why the address of the pointer is passed under a cast; LocalFree releases it.
    // IGNORE_INSERTS leaves placeholders alone, as there are no arguments to fill them.
    wchar_t* buffer = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = n ? std::wstring(buffer, n) : std::wstring();
    if (buffer) LocalFree(buffer);
    // System texts end in a full stop and a line break. They are stripped so the number can follow
    // on the same line: "The system cannot find the file specified (error 2)".
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L'.'))
        text.pop_back();
    if (text.empty()) text = L"system error";
    return utf8(text) + " (error " + std::to_string(code) + ")";
}

// ---- guarded calls into the plug-in ----

// What a fault in the plug-in was: its code, the address it touched and where it ran.
struct Fault {
    DWORD code = 0;
    ULONG_PTR access = 0; // access violations: 0 read, 1 write, 8 execute
    ULONG_PTR address = 0;
    void* instruction = nullptr;
    bool hasAddress = false;
};

// Runs as the filter of the __except, while the exception record is still valid, and copies what
// the message needs into fault. It always chooses to execute the handler, so a fault is never
// passed on to an outer one.
LONG captureFault(EXCEPTION_POINTERS* pointers, Fault& fault) {
    const EXCEPTION_RECORD* record = pointers ? pointers->ExceptionRecord : nullptr;
    if (record) {
        fault.code = record->ExceptionCode;
        fault.instruction = record->ExceptionAddress;
        // These two codes carry the kind of access and the address as their first two parameters.
        // The count is checked before they are read, and hasAddress records that they were there.
        if ((fault.code == EXCEPTION_ACCESS_VIOLATION || fault.code == EXCEPTION_IN_PAGE_ERROR) &&
            record->NumberParameters >= 2) {
            fault.access = record->ExceptionInformation[0];
            fault.address = record->ExceptionInformation[1];
            fault.hasAddress = true;
        }
    }
    return EXCEPTION_EXECUTE_HANDLER;
}

// The body runs out of line, behind a function pointer: the compiler's structured
// exception handling only catches faults raised in functions called from the __try block.
__attribute__((noinline)) bool runGuarded(void (*body)(void*), void* context, Fault& fault) {
    __try {
        body(context);
        return true;
    } __except (captureFault(GetExceptionInformation(), fault)) {
    }
    // Reached when the body was abandoned by a fault. The plug-in's state is unknown from then on,
    // so guarded ends the host and does not return to its caller.
    return false;
}

std::string faultName(const Fault& fault) {
    char text[160];
    switch (fault.code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_IN_PAGE_ERROR: {
        // Follows the encoding noted at Fault::access; a value other than 1 or 8 reads as
        // "reading".
        const char* verb = fault.access == 1   ? "writing"
                           : fault.access == 8 ? "executing"
                                               : "reading";
        std::snprintf(text, sizeof text, "%s %s %016llX",
                      fault.code == EXCEPTION_ACCESS_VIOLATION ? "access violation" : "page error",
                      verb, (unsigned long long)fault.address);
        return text;
    }
    case EXCEPTION_STACK_OVERFLOW:
        return "stack overflow";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
        return "integer division by zero";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
        return "illegal instruction";
    case EXCEPTION_PRIV_INSTRUCTION:
        return "privileged instruction";
    case EXCEPTION_BREAKPOINT:
        return "breakpoint";
    case 0x20474343u:
        return "uncaught C++ exception";
    default:
        std::snprintf(text, sizeof text, "exception 0x%08lX", (unsigned long)fault.code);
        return text;
    }
}

// "faulty.dll+0x1a2b": the module and offset of the faulting instruction.
std::string codeLocation(void* instruction) {
    HMODULE module = nullptr;
    // FROM_ADDRESS makes the name argument an address inside the module, hence the cast. The
    // reference count stays unchanged, so there is no handle to give back.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(instruction), &module)) {
        // The address lies in no loaded module, as after a jump through a bad pointer, so the bare
        // address is all there is to show.
        char text[32];
        std::snprintf(text, sizeof text, "%p", instruction);
        return text;
    }
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(module, path, MAX_PATH);
    const wchar_t* name = std::wcsrchr(path, L'\\');
    char offset[32];
    // The offset from the load address stays the same wherever the DLL is loaded: code at
    // 0x180001A2B in a module loaded at 0x180000000 gives "+0x1a2b".
    std::snprintf(offset, sizeof offset, "+0x%llx",
                  (unsigned long long)(uintptr_t(instruction) - uintptr_t(module)));
    return utf8(name ? name + 1 : path) + offset;
}

// Runs `body` (a call into the plug-in named `call`); a fault ends the host with one line.
template <typename Body> void guarded(const char* call, Body&& body) {
    Fault fault;
    // runGuarded takes a plain function pointer, so the callable travels as the context and this
    // captureless lambda casts it back. The callable outlives the call, because it belongs to the
    // caller's expression. Results come back through variables that the body captures by
    // reference.
    auto thunk = [](void* context) { (*static_cast<Body*>(context))(); };
    if (runGuarded(thunk, &body, fault)) return;
    fail(kRunError, "the plug-in faulted: %s in %s (code at %s)", faultName(fault).c_str(), call,
         codeLocation(fault.instruction).c_str());
}

// ---- command line ----

bool parseNumber(const wchar_t* text, double& value) {
    // The whole text has to be consumed: "12x" stops at the x and is refused. Infinity and NaN are
    // refused too, which matters to ArgReader::number, where NaN would pass both range
    // comparisons. value is written even when the answer is false.
    wchar_t* end = nullptr;
    value = std::wcstod(text, &end);
    return end != text && *end == L'\0' && std::isfinite(value);
}

bool parseInteger(const wchar_t* text, int32_t& value) {
    wchar_t* end = nullptr;
    // wcstol sets errno when the number does not fit but does not clear it on success, so an old
    // error has to be wiped first. Unlike parseNumber, this leaves value untouched when it answers
    // false.
    errno = 0;
    long v = std::wcstol(text, &end, 10);
    if (end == text || *end != L'\0' || errno || v < INT32_MIN || v > INT32_MAX) return false;
    value = int32_t(v);
    return true;
}

// A cursor over the arguments, shared by parseOptions and the option rows. An option takes its
// value by moving the cursor, so the main loop goes on with the argument after it.
struct ArgReader {
    int argc;
    wchar_t** argv;
    // Argument 0 is the program's own name.
    int next = 1;

    bool done() const { return next >= argc; }
    const wchar_t* take() { return argv[next++]; }
    // Looks without moving, for options whose value may be left out; null at the end of the
    // arguments.
    const wchar_t* peek() const { return done() ? nullptr : argv[next]; }
    // The next argument is taken whatever it starts with. A negative number therefore reaches the
    // range check: "--program -1" is answered with the allowed range and not as an unknown option.
    const wchar_t* value(const wchar_t* option) {
        if (done()) fail(kUsageError, "%s needs a value", utf8(option).c_str());
        return take();
    }
    double number(const wchar_t* option, double lo, double hi) {
        const wchar_t* text = value(option);
        double v;
        // The order matters: v has no value until parseNumber has succeeded, and the short circuit
        // keeps it from being read before that. Both limits are included in the range.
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

std::pair<std::wstring, std::wstring> parseParamAssignment(const wchar_t* text) {
    // The first equals sign separates the two, so a value may contain more of them: "A=b=c" gives
    // "A" and "b=c". An empty side is refused, as in "=5" or "Mix=".
    const wchar_t* equals = std::wcschr(text, L'=');
    if (!equals || equals == text || !equals[1])
        fail(kUsageError, "--param %s: expected INDEX=VALUE or NAME=VALUE, e.g. --param 1=0.5",
             shown(text).c_str());
    return {std::wstring(text, equals), std::wstring(equals + 1)};
}

// One row per option: its name and what it does to the options. New options (another
// command, another setting) are one more row.
struct OptionRow {
    const wchar_t* name;
    void (*apply)(Options& o, ArgReader& args, const wchar_t* name);
};

const OptionRow kOptionRows[] = {
    {L"--help",
     [](Options&, ArgReader&, const wchar_t*) {
         std::fputs(kUsage, stdout);
         std::exit(0);
     }},
    {L"-h",
     [](Options&, ArgReader&, const wchar_t*) {
         std::fputs(kUsage, stdout);
         std::exit(0);
     }},
    {L"--list", [](Options& o, ArgReader&, const wchar_t*) { o.list = true; }},
    {L"--quiet", [](Options& o, ArgReader&, const wchar_t*) { o.quiet = true; }},
    {L"--program",
     [](Options& o, ArgReader& a, const wchar_t* n) { o.program = a.integer(n, 0, INT32_MAX); }},
    {L"--param", [](Options& o, ArgReader& a,
                    const wchar_t* n) { o.params.push_back(parseParamAssignment(a.value(n))); }},
    {L"--in", [](Options& o, ArgReader& a, const wchar_t* n) { o.inPath = a.value(n); }},
    {L"--generate",
     [](Options& o, ArgReader& a, const wchar_t* n) {
         // The lower limit is above 0, so a generateSeconds greater than 0 is proof that the
         // option was given. The checks in parseOptions and loadInput depend on that.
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
         // The value is optional. "--bench 5" takes the 5, while in "--bench plugin.dll" the next
         // argument is no number and is left for the main loop as the plug-in path. A number
         // outside the range, such as 0.05, is taken and refused.
         o.benchSeconds = 20.0;
         double seconds;
         if (a.peek() && parseNumber(a.peek(), seconds)) o.benchSeconds = a.number(n, 0.1, 3600.0);
     }},
};

Options parseOptions(int argc, wchar_t** argv) {
    Options o;
    ArgReader args{argc, argv};
    while (!args.done()) {
        const wchar_t* arg = args.take();
        const std::wstring a = arg;
        const OptionRow* row = nullptr;
        // Names have to match in full and are unique in the table, so the loop can run to its end
        // without changing the result.
        for (const OptionRow& r : kOptionRows)
            if (a == r.name) row = &r;
        if (row) {
            row->apply(o, args, arg);
        } else if (a.size() > 1 && a[0] == L'-') {
            fail(kUsageError, "unknown option %s (try --help)", shown(a).c_str());
        } else if (o.pluginPath.empty()) {
            o.pluginPath = a;
        } else {
            fail(kUsageError, "unexpected argument %s: one plug-in path only", shown(a).c_str());
        }
    }
    // The combinations are checked after the loop, when all arguments have been seen, so the
    // options may come in any order.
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

// The identity of an existing file (volume and file index), so that other spellings of a
// path and links to it are recognised as the same file.
struct FileIdentity {
    bool exists = false;
    DWORD volume = 0;
    DWORD indexHigh = 0, indexLow = 0;
    bool operator==(const FileIdentity& o) const {
        return exists && o.exists && volume == o.volume && indexHigh == o.indexHigh &&
               indexLow == o.indexLow;
    }
};

FileIdentity identityOf(const std::wstring& path) {
    FileIdentity id;
    // No access rights are requested, since only the file's identity is needed, and full sharing
    // avoids a conflict with programs that have the file open. BACKUP_SEMANTICS lets the call open
    // a directory as well.
    HANDLE file =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return id;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(file, &info)) {
        id.exists = true;
        id.volume = info.dwVolumeSerialNumber;
        id.indexHigh = info.nFileIndexHigh;
        id.indexLow = info.nFileIndexLow;
    }
    CloseHandle(file);
    return id;
}

// Has to run before the output is committed, because the commit replaces whatever file has that
// name. An output that does not exist yet cannot be one of the inputs, so the check ends early.
void refuseOverwritingInputs(const Options& o) {
    if (o.outPath.empty()) return;
    const FileIdentity out = identityOf(o.outPath);
    if (!out.exists) return;
    if (!o.inPath.empty() && out == identityOf(o.inPath))
        fail(kUsageError, "--out %s is the input file", shown(o.outPath).c_str());
    if (out == identityOf(o.pluginPath))
        fail(kUsageError, "--out %s is the plug-in", shown(o.outPath).c_str());
}

bool readFileBytes(const std::wstring& path, std::vector<uint8_t>& bytes, DWORD& error) {
    // Other readers are allowed, writers are not, so the contents cannot be changed by another
    // program during the read.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return false;
    }
    LARGE_INTEGER size;
    bool ok = GetFileSizeEx(file, &size);
    if (ok && size.QuadPart >= (1ll << 32)) {
        CloseHandle(file);
        error = ERROR_FILE_TOO_LARGE; // read whole into memory: 4 GiB is the most
        return false;
    }
    if (ok) {
        bytes.resize(size_t(size.QuadPart));
        size_t done = 0;
        // ReadFile takes a 32-bit count and may deliver less than asked for, so the file is read
        // in pieces of at most 1 GiB: 2.5 GiB needs at least three calls. A read of 0 bytes before
        // the expected end counts as a failure; without that test the loop would never finish.
        while (ok && done < bytes.size()) {
            DWORD n = 0;
            ok = ReadFile(file, bytes.data() + done,
                          DWORD(std::min<size_t>(bytes.size() - done, 1u << 30)), &n, nullptr) &&
                 n > 0;
            done += n;
        }
    }
    // Fetched before CloseHandle, which could replace the error code.
    error = ok ? 0 : GetLastError();
    CloseHandle(file);
    return ok;
}

// The render is written under a temporary name beside the output and moved over it only
// when complete, so a failed render leaves neither a partial file nor a damaged old one.
struct OutputFile {
    std::wstring finalPath;
    // A reference to the global, so fail can close the file in the middle of a render. It also
    // means that just one OutputFile can be in use at a time.
    HANDLE& handle = gPartialHandle;

    void open(const std::wstring& path) {
        finalPath = path;
        // The process ID keeps two hosts that render to the same output from sharing a temporary
        // file. Being beside the output, it is normally on the same volume, so the commit can be a
        // rename and need not copy.
        gPartialOutput = path + L".partial-" + std::to_wstring(GetCurrentProcessId());
        handle = CreateFileW(gPartialOutput.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            // The file was not opened by this run, so its name is forgotten before fail is called;
            // otherwise fail would delete whatever has that name.
            gPartialOutput.clear();
            fail(kRunError, "cannot write %s: %s", shown(path).c_str(),
                 systemMessage(error).c_str());
        }
    }
    void write(const std::vector<uint8_t>& bytes) {
        size_t done = 0;
        // WriteFile also takes a 32-bit count and may write less than asked for, hence pieces of
        // at most 1 GiB and a loop. An empty vector writes nothing, which is the case when the WAV
        // data needs no padding.
        while (done < bytes.size()) {
            DWORD n = 0;
            if (!WriteFile(handle, bytes.data() + done,
                           DWORD(std::min<size_t>(bytes.size() - done, 1u << 30)), &n, nullptr) ||
                n == 0)
                failWrite(GetLastError());
            done += n;
        }
    }
    void commit() {
        // The file is closed before the move, as it was opened without sharing and could not be
        // renamed while open. The global handle is reset at once, so that no failure path closes
        // it a second time.
        const bool closed = CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
        if (!closed) failWrite(GetLastError());
        if (!MoveFileExW(gPartialOutput.c_str(), finalPath.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            failWrite(GetLastError());
        // From here on the render is finished: a later failure, for instance a fault while the
        // plug-in closes, has no partial file to remove and leaves the new output in place.
        gPartialOutput.clear();
    }
    // The error code arrives as an argument, so closing the handle here cannot change it.
    // Resetting the handle leaves fail with nothing but the deletion of the partial file.
    [[noreturn]] void failWrite(DWORD error) {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
        fail(kRunError, "cannot write %s: %s", shown(finalPath).c_str(),
             systemMessage(error).c_str());
    }
};

// ---- the plug-in ----

intptr_t hostCallback(AEffect*, int32_t opcode, int32_t, intptr_t, void* ptr, float) {
    // Called by the plug-in, possibly before loadPlugin has its record, which is why the effect
    // argument is left unnamed and the answers come from gHost and constants. 2400 announces VST
    // 2.4. Texts are cut to 64 bytes including the terminator, and a null pointer gets 0.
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

struct OpcodeName {
    int32_t opcode;
    const char* name;
};

// Names for fault messages only. An opcode missing here can still be sent; opcodeName then calls
// it "the dispatcher".
const OpcodeName kOpcodeNames[] = {
    {effOpen, "effOpen"},
    {effClose, "effClose"},
    {effSetProgram, "effSetProgram"},
    {effGetProgram, "effGetProgram"},
    {effGetProgramName, "effGetProgramName"},
    {effGetParamLabel, "effGetParamLabel"},
    {effGetParamDisplay, "effGetParamDisplay"},
    {effGetParamName, "effGetParamName"},
    {effSetSampleRate, "effSetSampleRate"},
    {effSetBlockSize, "effSetBlockSize"},
    {effMainsChanged, "effMainsChanged"},
    {effGetProgramNameIndexed, "effGetProgramNameIndexed"},
    {effGetPlugCategory, "effGetPlugCategory"},
    {effGetEffectName, "effGetEffectName"},
    {effGetVendorString, "effGetVendorString"},
    {effGetProductString, "effGetProductString"},
    {effGetVendorVersion, "effGetVendorVersion"},
};

const char* opcodeName(int32_t opcode) {
    for (const OpcodeName& o : kOpcodeNames)
        if (o.opcode == opcode) return o.name;
    return "the dispatcher";
}

// A plain pair of handles that can be copied freely and releases nothing by itself; closePlugin
// has to be called once at the end. The calls expect an effect that loadPlugin has accepted.
struct Plugin {
    HMODULE module = nullptr;
    AEffect* effect = nullptr;

    intptr_t call(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                  float opt = 0.0f) {
        intptr_t answer = 0;
        AEffect* e = effect;
        guarded(opcodeName(opcode),
                [&] { answer = e->dispatcher(e, opcode, index, value, ptr, opt); });
        return answer;
    }
    // Text answers, with room to spare for plug-ins that overrun the VST limits.
    std::string text(int32_t opcode, int32_t index = 0) {
        // The buffer starts out zeroed, so a plug-in that ignores the request gives an empty
        // string. The last byte is set to zero again after the call, which ends a text that filled
        // the buffer.
        char buffer[256] = {};
        call(opcode, index, 0, buffer);
        buffer[sizeof buffer - 1] = '\0';
        return buffer;
    }
    void setParameter(int32_t index, float value) {
        // The setter in the record is used without a test; preparePlugin makes sure that it exists
        // before a --param is applied.
        AEffect* e = effect;
        guarded("setParameter", [&] { e->setParameter(e, index, value); });
    }
};

Plugin loadPlugin(const std::wstring& path) {
    const std::string name = shown(path);
    wchar_t full[MAX_PATH * 4];
    // The altered search path used below is defined for absolute paths only. If the buffer is too
    // small the function returns the size it needs, so a result at or above the buffer's size
    // means that full was not filled.
    DWORD n = GetFullPathNameW(path.c_str(), DWORD(std::size(full)), full, nullptr);
    if (n == 0 || n >= std::size(full)) fail(kRunError, "cannot load %s: bad path", name.c_str());
    // Asked separately so that a missing plug-in file is told apart from a DLL that exists but
    // cannot load, for example because one of its own dependencies is missing.
    if (GetFileAttributesW(full) == INVALID_FILE_ATTRIBUTES)
        fail(kRunError, "cannot load %s: %s", name.c_str(), systemMessage(GetLastError()).c_str());

    Plugin plugin;
    // The altered search path lets the plug-in find DLLs that sit beside it.
    DWORD error = 0;
    // Loading runs the DLL's own start-up code, so it is guarded like any other call. The error
    // code is read inside the body, before another system call can replace it.
    guarded("DllMain", [&] {
        plugin.module = LoadLibraryExW(full, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        error = GetLastError();
    });
    if (!plugin.module) {
        if (error == ERROR_BAD_EXE_FORMAT)
            fail(kRunError, "cannot load %s: not a 64-bit Windows DLL", name.c_str());
        fail(kRunError, "cannot load %s: %s", name.c_str(), systemMessage(error).c_str());
    }
    using EntryProc = AEffect* (*)(audioMasterCallback);
    // The name is kept in a variable because it also names the call if the entry point faults.
    // "main" is the older export name and is tried second.
    const char* entryName = "VSTPluginMain";
    auto entry = reinterpret_cast<EntryProc>(GetProcAddress(plugin.module, entryName));
    if (!entry) {
        entryName = "main";
        entry = reinterpret_cast<EntryProc>(GetProcAddress(plugin.module, entryName));
    }
    if (!entry)
        fail(kRunError, "%s is not a VST 2.4 plug-in: it exports neither VSTPluginMain nor main",
             name.c_str());
    guarded(entryName, [&] { plugin.effect = entry(hostCallback); });
    if (!plugin.effect) fail(kRunError, "%s: the entry point created no instance", name.c_str());
    // The record is copied under the guard, so an entry point that returns a bad pointer ends in a
    // message. The checks below use the copy; the magic comes first, since the other fields mean
    // nothing without it.
    AEffect header = {};
    guarded("reading the plug-in record", [&] { header = *plugin.effect; });
    if (header.magic != kEffectMagic)
        fail(kRunError, "%s: the entry point returned a record without the VST magic",
             name.c_str());
    if (!header.dispatcher)
        fail(kRunError, "%s: the plug-in record has no dispatcher", name.c_str());
    // processAll allocates one buffer per channel from these counts. A plug-in without inputs is
    // accepted, as a synth may have none, but one without outputs has nothing to render.
    if (header.numOutputs < 1 || header.numOutputs > 64 || header.numInputs < 0 ||
        header.numInputs > 64)
        fail(kRunError, "%s: unusable channel counts (%d in, %d out)", name.c_str(),
             header.numInputs, header.numOutputs);
    return plugin;
}

void closePlugin(Plugin& plugin) {
    // The order is fixed: processing is switched off, the instance is closed, then the module is
    // released. After effClose the record may no longer exist, and after FreeLibrary the plug-in's
    // code is gone, so no call may follow.
    plugin.call(effMainsChanged, 0, 0);
    plugin.call(effClose);
    FreeLibrary(plugin.module);
}

std::string fourCharText(int32_t code) {
    std::string text;
    // Goes from the highest byte to the lowest: 0x41424344 reads "ABCD". Bytes outside printable
    // ASCII become "?", so the result always has four characters and cannot upset a terminal.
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
    // Known bits are removed one by one; whatever remains is printed as a hexadecimal number, so a
    // flag without a name still shows up in the listing.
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
    // An answer of 0 means that the plug-in gave no name, and the buffer is then ignored.
    if (plugin.call(effGetProgramNameIndexed, index, 0, buffer)) return buffer;
    return "";
}

// One table row, without the padding that an empty last column would leave.
void printRow(const char* format, const char* a, const char* b, const char* c, const char* d) {
    // The format has to take exactly four strings. The row is built in memory first, because the
    // trailing blanks can only be trimmed once the columns have been padded; a row longer than 511
    // bytes is cut.
    char line[512];
    std::snprintf(line, sizeof line, format, a, b, c, d);
    size_t n = std::strlen(line);
    while (n > 0 && line[n - 1] == ' ')
        --n;
    std::printf("%.*s\n", int(n), line);
}

// Runs after preparePlugin, so the displays and the current program already reflect --program and
// --param. It sets nothing itself: program names are asked for by index, which avoids switching
// programs.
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

// Letters and digits only, in lower case: "-3.0 dB" and "-3.0dB" read alike.
std::string foldedText(const std::string& text) {
    std::string folded;
    // Whitespace is all that is dropped; signs, points and units stay, so "-3.0" and "3.0" remain
    // different. The casts to unsigned char are needed because the character functions are
    // undefined for negative values, which UTF-8 bytes can be.
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            folded += char(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

// A value as the plug-in shows it ("82 %", "-3.0 dB", "C3"), found among the plug-in's own
// display texts: the normalized values whose display (with or without the label) reads as
// `wanted` form a run, and its middle is the value. Numbers also match numerically, so
// "7" finds the run shown as "7.00". Answers -1 when no value shows that way.
float normalizedFromShownValue(Plugin& plugin, int32_t index, const std::string& wanted) {
    const std::string target = foldedText(wanted);
    char* end = nullptr;
    const double wantedNumber = std::strtod(wanted.c_str(), &end);
    const bool numeric = end != wanted.c_str();
    // What follows the number is taken as its unit: "82 %" gives 82 and "%", "7" gives 7 and no
    // unit. Text such as "C3" does not start with a number and can match only as text.
    const std::string wantedUnit = numeric ? foldedText(end) : "";
    // Numbers compare as the display rounds them: the wanted number printed with the
    // display's decimals.
    auto showsAs = [&](float x) {
        // Displays can only be read for the current value, so every probe really sets the
        // parameter. That is why the old value is saved before the search and put back after it.
        plugin.setParameter(index, x);
        const std::string display = plugin.text(effGetParamDisplay, index);
        const std::string label = foldedText(plugin.text(effGetParamLabel, index));
        const std::string folded = foldedText(display);
        // Plain text comes first: "-3.0 dB" matches a display of "-3.0" with the label "dB", or a
        // display that already includes the unit.
        if (folded == target || folded + label == target) return true;
        // A unit that was given has to be the parameter's label, so "5 ms" cannot match a value
        // shown in Hz. Without a unit the number alone decides.
        if (!numeric || !(wantedUnit.empty() || wantedUnit == label)) return false;
        char* shownEnd = nullptr;
        const double shownNumber = std::strtod(display.c_str(), &shownEnd);
        // The display itself has to be a number and nothing else; one with text after the number
        // could match only as text above.
        if (shownEnd == display.c_str() || !foldedText(shownEnd).empty()) return false;
        const char* point = std::strchr(display.c_str(), '.');
        // With a display of "3.1" there is one decimal, so a wanted 3.14 is printed as "3.1" and
        // matches. With "7.00" there are two, and a wanted 7 becomes "7.00". Reading the text back
        // makes both sides equal doubles.
        const int decimals = point ? int(std::strspn(point + 1, "0123456789")) : 0;
        char printed[64];
        std::snprintf(printed, sizeof printed, "%.*f", decimals, wantedNumber);
        return std::strtod(printed, nullptr) == shownNumber;
    };
    float before = 0.0f;
    if (AEffect* e = plugin.effect; e->getParameter)
        guarded("getParameter", [&] { before = e->getParameter(e, index); });
    constexpr int kSteps = 2000;
    int first = -1, last = -1;
    // Walks the range in steps of 1/2000, or 0.0005, and stops after the first run of matches, so
    // a text that shows again further up is not considered.
    for (int step = 0; step <= kSteps; ++step) {
        const bool match = showsAs(float(step) / kSteps);
        if (match && first < 0) first = step;
        if (match) last = step;
        if (!match && first >= 0) break;
    }
    float answer = -1.0f;
    if (first >= 0) {
        // The run's edges to float precision: the middle of all values that show so.
        auto edge = [&](float inside, float outside) {
            // Halves the gap between a matching and a non-matching point. The gap starts at
            // 0.0005, and 40 halvings bring it below what a float can tell apart. inside always
            // matches, so the value returned is one that shows the wanted text.
            for (int i = 0; i < 40; ++i) {
                const float middle = 0.5f * (inside + outside);
                (showsAs(middle) ? inside : outside) = middle;
            }
            return inside;
        };
        const float low =
            first == 0 ? 0.0f : edge(float(first) / kSteps, float(first - 1) / kSteps);
        const float high =
            last == kSteps ? 1.0f : edge(float(last) / kSteps, float(last + 1) / kSteps);
        // A run that touches an end of the range answers with that end, so asking for the lowest
        // or highest shown value gives exactly 0 or 1. Otherwise it is the middle: edges at 0.4
        // and 0.5 give 0.45, well away from both neighbours.
        answer = first == 0 ? 0.0f : last == kSteps ? 1.0f : 0.5f * (low + high);
    }
    // Also done when nothing matched, so the search leaves behind the value that was read before
    // it. A plug-in without a getter is set to 0.
    plugin.setParameter(index, before);
    return answer;
}

int32_t parameterIndexOf(Plugin& plugin, const std::wstring& given) {
    const int32_t count = plugin.effect->numParams;
    int32_t index = -1;
    // Text that reads as a whole number is always an index, even if a parameter has that number as
    // its name. An index out of range ends the host and is not tried as a name.
    if (parseInteger(given.c_str(), index)) {
        if (index < 0 || index >= count)
            fail(kUsageError, "--param %d: the plug-in has parameters 0 to %d", index, count - 1);
        return index;
    }
    const std::string name = foldedText(utf8(given));
    // Both sides are folded, so "out trim" finds "OutTrim". If two parameters share a name, the
    // one with the lower index is taken, and the other can be reached by its index.
    for (int32_t i = 0; i < count; ++i)
        if (foldedText(plugin.text(effGetParamName, i)) == name) return i;
    fail(kUsageError, "--param %s: the plug-in has no parameter of that name",
         shown(given).c_str());
}

// Brings the instance into the state that the listing, the render and the bench start from. What
// can be checked on the record alone is checked first, before the plug-in is opened; names and
// shown values need the opened plug-in.
void preparePlugin(Plugin& plugin, const Options& o, int32_t rate) {
    AEffect& e = *plugin.effect;
    if (o.program >= e.numPrograms)
        fail(kUsageError, "--program %d: the plug-in has programs 0 to %d", o.program,
             e.numPrograms - 1);
    if (!o.params.empty() && !e.setParameter)
        fail(kRunError, "the plug-in record has no parameter setter");
    // Stored before effOpen, so a plug-in that asks the host while it opens hears the same rate
    // and block size that it is told right after.
    gHost.sampleRate = rate;
    gHost.blockSize = o.block;
    plugin.call(effOpen);
    plugin.call(effSetSampleRate, 0, 0, nullptr, float(rate));
    plugin.call(effSetBlockSize, 0, o.block);
    // The program comes before the parameters, because selecting one afterwards would replace the
    // values set by --param. With -1 the plug-in keeps the program it started with.
    if (o.program >= 0) plugin.call(effSetProgram, 0, o.program);
    // Applied in command-line order, so the last one wins when a parameter is given twice.
    for (const auto& [parameter, valueText] : o.params) {
        const int32_t index = parameterIndexOf(plugin, parameter);
        double number = 0.0;
        float value = -1.0f;
        // "0.5" is used directly, and "82" is looked up among the displays. "1" is always the
        // normalized maximum, even for a parameter that could show 1; with its unit, as in "1 dB",
        // it is no bare number and is looked up.
        if (parseNumber(valueText.c_str(), number) && number >= 0.0 && number <= 1.0)
            value = float(number); // a bare number in 0..1 is the normalized value
        else
            value = normalizedFromShownValue(plugin, index, utf8(valueText));
        if (value < 0.0f)
            fail(kUsageError,
                 "--param %s=%s: expected a normalized value 0..1 or a value the plug-in shows "
                 "for %s",
                 shown(parameter).c_str(), shown(valueText).c_str(),
                 plugin.text(effGetParamName, index).c_str());
        plugin.setParameter(index, value);
    }
}

// ---- rendering ----

// Where a render's input comes from: a decoded file or the generated signal, either way
// read forward block by block.
struct Input {
    int32_t sampleRate = 0;
    int32_t channels = 0;
    size_t frames = 0;
    std::vector<float> fileSamples; // interleaved, `channels` wide
    std::unique_ptr<TestSignalSource> generated;
    size_t position = 0;

    // The next `count` frames, interleaved `channels` wide, silence past the end.
    void read(float* out, size_t count) {
        if (generated) {
            generated->render(out, count);
        } else {
            // Near the end, a file of 1000 frames read at position 768 with a count of 512 has 232
            // frames left to copy, and the other 280 are filled with zeros. This is how --tail
            // gets its silence.
            const size_t available = position < frames ? std::min(count, frames - position) : 0;
            std::copy_n(fileSamples.data() + position * size_t(channels),
                        available * size_t(channels), out);
            std::fill(out + available * size_t(channels), out + count * size_t(channels), 0.0f);
        }
        position += count;
    }
};

Input generatedInput(int32_t rate, double seconds) {
    Input in;
    in.sampleRate = rate;
    in.channels = 2;
    in.generated = std::make_unique<TestSignalSource>(rate, seconds);
    // Taken from the source and not worked out again from the seconds, so both agree on the
    // length.
    in.frames = in.generated->frames();
    return in;
}

Input loadInput(const Options& o) {
    // A generated signal uses --rate or the default; a file brings its own rate, and a --rate that
    // differs from it is refused below because nothing here resamples.
    if (o.generateSeconds > 0.0)
        return generatedInput(o.rate > 0 ? o.rate : 48000, o.generateSeconds);
    Input in;
    const std::string name = shown(o.inPath);
    std::vector<uint8_t> bytes;
    DWORD error = 0;
    if (!readFileBytes(o.inPath, bytes, error))
        fail(kRunError, "cannot read %s: %s", name.c_str(), systemMessage(error).c_str());
    WavAudio audio;
    std::string reason;
    if (!decodeWav(bytes, audio, reason)) fail(kRunError, "%s: %s", name.c_str(), reason.c_str());
    bytes = {};
    if (audio.channels > kToolMaxChannels)
        fail(kRunError, "%s", channelRefusal(name, audio.channels).c_str());
    if (!toolRateAllowed(audio.sampleRate))
        fail(kRunError, "%s", rateRefusal(name, audio.sampleRate).c_str());
    if (o.rate > 0 && o.rate != audio.sampleRate)
        fail(kUsageError, "--rate %d: %s is %d Hz and is rendered at its own rate", o.rate,
             name.c_str(), audio.sampleRate);
    if (audio.frames() == 0) fail(kRunError, "%s has no audio frames", name.c_str());
    // A truncated file is still rendered with the frames that are present, so this is a warning
    // and not a failure.
    if (audio.declaredFrames > audio.frames())
        std::fprintf(stderr,
                     "vertexa-host: warning: %s is cut short: its data chunk holds %zu of the "
                     "%llu frames its header announces\n",
                     name.c_str(), audio.frames(), (unsigned long long)audio.declaredFrames);
    in.sampleRate = audio.sampleRate;
    in.channels = audio.channels;
    in.frames = audio.frames();
    in.fileSamples = std::move(audio.samples);
    return in;
}

double wallSeconds() {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    // The counter starts at an arbitrary point, so only differences between two calls mean
    // anything. Ticks are divided by ticks per second: 25,000,000 at 10,000,000 per second is 2.5
    // s.
    return double(now.QuadPart) / double(frequency.QuadPart);
}

// A bar on standard error while a render runs, when standard error is a terminal.
struct Progress {
    bool enabled = false;
    size_t total = 0;
    // No real percentage is -1, so the first update always draws, even at 0.
    int shown = -1;

    explicit Progress(size_t totalFrames) : total(totalFrames) {
        HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
        DWORD mode = 0;
        // Both tests are needed: other character devices exist besides consoles, and
        // GetConsoleMode succeeds for a console only. In a redirected log the bar would leave its
        // carriage returns behind.
        enabled =
            totalFrames > 0 && GetFileType(err) == FILE_TYPE_CHAR && GetConsoleMode(err, &mode);
    }
    ~Progress() {
        // Ends the bar's line after a normal run. A failing run ends it in fail, as std::exit
        // skips this destructor; the shared flag keeps the two from printing the line break twice.
        if (gProgressLineOpen) std::fputc('\n', stderr);
        gProgressLineOpen = false;
    }
    void update(size_t done) {
        if (!enabled) return;
        // Redrawn only when the whole percentage changes, which limits the console output for
        // small blocks. With 1200 frames in blocks of 512 the bar shows 42, 85 and 100.
        const int percent = int(std::min<size_t>(100, done * 100 / std::max<size_t>(total, 1)));
        if (percent == shown) return;
        shown = percent;
        std::fprintf(stderr, "\rvertexa-host %s", progressBar(percent).c_str());
        std::fflush(stderr);
        gProgressLineOpen = true;
    }
};

// Runs `totalFrames` frames of the input (then silence) through the plug-in block by block
// and hands each block of output (interleaved, the plug-in's output count wide) to `sink`.
template <typename Sink>
void processAll(Plugin& plugin, Input& input, size_t totalFrames, int32_t block, Progress* progress,
                Sink&& sink) {
    AEffect& e = *plugin.effect;
    const int32_t ins = e.numInputs, outs = e.numOutputs;
    const std::vector<float> blockBuffer(static_cast<size_t>(block));
    // A plug-in without inputs still gets one buffer, so the pointer array it receives is not
    // empty. The pointers below lead into these vectors, which must keep their size until the loop
    // ends.
    std::vector<std::vector<float>> inBuf(static_cast<size_t>(std::max(ins, 1)), blockBuffer);
    std::vector<std::vector<float>> outBuf(static_cast<size_t>(outs), blockBuffer);
    std::vector<float*> inPtr, outPtr;
    for (auto& b : inBuf)
        inPtr.push_back(b.data());
    for (auto& b : outBuf)
        outPtr.push_back(b.data());
    // The replacing callback needs both its flag and its pointer; if either is missing the older
    // process is used, and with neither callback there is nothing to run.
    const bool replacing = (e.flags & effFlagsCanReplacing) && e.processReplacing;
    AEffectProcessProc process = replacing ? e.processReplacing : e.process;
    if (!process) fail(kRunError, "the plug-in record has no audio callback");
    const char* callName = replacing ? "processReplacing" : "process";

    std::vector<float> interleavedIn(size_t(block) * size_t(input.channels));
    std::vector<float> interleavedOut(size_t(block) * size_t(outs));
    for (size_t at = 0; at < totalFrames; at += size_t(block)) {
        // The last block is cut to what is left: 1200 frames in blocks of 512 run as 512, 512 and
        // 176. Only the first n samples of each buffer count.
        const int32_t n = int32_t(std::min<size_t>(size_t(block), totalFrames - at));
        input.read(interleavedIn.data(), size_t(n));
        for (int32_t c = 0; c < ins; ++c) {
            // Fewer input channels than plug-in inputs: the last channel repeats.
            const int32_t source = std::min(c, input.channels - 1);
            for (int32_t i = 0; i < n; ++i)
                inBuf[size_t(c)][size_t(i)] =
                    interleavedIn[size_t(i) * size_t(input.channels) + size_t(source)];
        }
        // The older callback adds to what is in the output buffers, so they have to be silent
        // before each call or the previous block would be heard again.
        if (!replacing)
            for (auto& b : outBuf)
                std::fill(b.begin(), b.end(), 0.0f);
        AEffect* effect = plugin.effect;
        float** inputs = inPtr.data();
        float** outputs = outPtr.data();
        guarded(callName, [&] { process(effect, inputs, outputs, n); });
        for (int32_t c = 0; c < outs; ++c)
            for (int32_t i = 0; i < n; ++i)
                interleavedOut[size_t(i) * size_t(outs) + size_t(c)] = outBuf[size_t(c)][size_t(i)];
        // The sink gets a buffer that is used again for the next block: it may change the samples
        // but must not keep the pointer.
        sink(interleavedOut.data(), size_t(n));
        if (progress) progress->update(at + size_t(n));
        // Tested between blocks, when no plug-in call is running; fail then removes the partial
        // file.
        if (gInterrupted) fail(kRunError, "interrupted");
    }
}

void renderToFile(Plugin& plugin, const Options& o, Input& input) {
    // The tail is cut to whole frames: 0.5 s at 44100 Hz adds 22050. read supplies the silence for
    // them.
    const size_t totalFrames = input.frames + size_t(o.tailSeconds * input.sampleRate);
    const int32_t outs = plugin.effect->numOutputs;
    plugin.call(effMainsChanged, 0, 1);

    OutputFile file;
    file.open(o.outPath);
    // The header already carries the final frame count and is not written again, so processAll has
    // to deliver exactly totalFrames frames for the file to be valid.
    file.write(wavHeader(input.sampleRate, outs, o.outFormat, totalFrames));
    RenderReport report;
    report.integerOutput = o.outFormat != WavSampleFormat::Float32;
    size_t nonFinite = 0;
    std::vector<uint8_t> bytes;
    const double start = wallSeconds();
    {
        // The scope destroys the progress bar before the results are printed, so its line is ended
        // first.
        Progress progress(totalFrames);
        processAll(plugin, input, totalFrames, o.block, &progress, [&](float* samples, size_t n) {
            const size_t count = n * size_t(outs);
            // Infinities and NaNs are replaced before the report and the conversion see them: a
            // single one could spoil the peak, and it has no meaning in an integer format. The
            // count is reported at the end.
            for (size_t i = 0; i < count; ++i)
                if (!std::isfinite(samples[i])) {
                    samples[i] = 0.0f;
                    ++nonFinite;
                }
            report.add(samples, count);
            report.frames += n;
            bytes.clear();
            appendWavSamples(samples, count, o.outFormat, bytes);
            file.write(bytes);
        });
    }
    bytes.assign(wavPadBytes(outs, o.outFormat, totalFrames), 0);
    file.write(bytes);
    // Up to this point an existing output is untouched, and the lines printed below are true only
    // once it has succeeded.
    file.commit();
    const double seconds = wallSeconds() - start;

    std::printf("rendered:    %zu frames (%.3f s) at %d Hz, %d-frame blocks, program %lld \"%s\"\n",
                totalFrames, double(totalFrames) / input.sampleRate, input.sampleRate, o.block,
                (long long)plugin.call(effGetProgram), plugin.text(effGetProgramName).c_str());
    // A peak of 0.5 prints as -6.0 dBFS and 2.0 as 6.0. Zero has no logarithm, so silence gets its
    // own text.
    if (report.peak > 0.0f)
        std::printf("peak:        %.1f dBFS\n", 20.0 * std::log10(double(report.peak)));
    else
        std::printf("peak:        silent\n");
    if (nonFinite) std::printf("warning:     %zu non-finite samples written as 0\n", nonFinite);
    std::printf("wrote:       %s (%d channels, %s%s)\n", utf8(o.outPath).c_str(), outs,
                wavFormatName(o.outFormat),
                wavNeedsRf64(outs, o.outFormat, totalFrames) ? ", RF64" : "");
    std::fflush(stdout);
    if (!o.quiet)
        std::fprintf(stderr, "vertexa-host: %s\n",
                     renderSummary(report, input.sampleRate, seconds, "--format float").c_str());
}

double processSeconds() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME& t) {
        // The two halves form a 64-bit count of 100 ns units, so 30,000,000 units are 3 s.
        return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7;
    };
    // Adds up the time of all threads in the process, so a plug-in that works on several threads
    // can use more CPU time than wall time.
    return seconds(kernel) + seconds(user);
}

void bench(Plugin& plugin, const Options& o, int32_t rate) {
    Input input = generatedInput(rate, o.benchSeconds);
    const size_t frames = input.frames;
    plugin.call(effMainsChanged, 0, 1);

    const double cpu0 = processSeconds(), wall0 = wallSeconds();
    // An empty sink and no progress bar keep file and console output out of the measurement.
    // Generating the signal and copying the channels are still part of it.
    processAll(plugin, input, frames, o.block, nullptr, [](float*, size_t) {});
    const double cpu = processSeconds() - cpu0, wall = wallSeconds() - wall0;

    // The speed is audio time divided by computing time: 20 s of audio in 0.5 s gives 40.0x. The
    // wall time is kept above zero for the division.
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
    // In text mode the C library would turn each line feed into a carriage return and a line feed.
    _setmode(_fileno(stderr), _O_BINARY);
    // A fault the guards miss ends the process instead of opening a dialog.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetConsoleCtrlHandler(onConsoleInterrupt, TRUE);
    // Comes before parseOptions, which would refuse the editor options because they have no row in
    // its table. A negative status means that no editor tool was asked for and the run goes on.
    if (const int status = runEditorToolsIfAsked(argc, argv); status >= 0) return status;
    const Options o = parseOptions(argc, argv);
    const bool render = !o.inPath.empty() || o.generateSeconds > 0.0;
    const bool benching = o.benchSeconds > 0.0;
    // Done before anything is loaded, while the output file is still untouched.
    refuseOverwritingInputs(o);

    Input input;
    if (render) input = loadInput(o); // before loading the plug-in: a bad file fails fast
    Plugin plugin = loadPlugin(o.pluginPath);
    // A render runs at the rate of its input, which for a file is the file's own. Without a
    // render, --rate or the default applies to both the listing and the bench.
    const int32_t rate = render ? input.sampleRate : (o.rate > 0 ? o.rate : 48000);
    preparePlugin(plugin, o, rate);

    // The listing is what the host does when nothing else was asked for; --list adds it in front
    // of a render or a bench.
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
