// What the open editor costs a host while audio plays, measured from outside as a producer
// feels it: one process that loads the plug-in as a host does, plays the test signal through
// it at real-time pace on an audio thread (512-frame blocks at 48 kHz, each block waiting for
// its moment), and opens the editor in a frame window on its user-interface thread, which
// dispatches the window's messages as a host's does. The process's CPU time (every thread,
// from its own counters) is read over alternating stretches with the editor closed and open;
// the editor's cost is the difference, in per cent of one core, beside the paints a second
// (the pictures the editor put on its window: paints, and ticks that draw into it directly). Under
// Wine the display server's CPU time over the same stretches is given too, read from its /proc
// entry.
//
//   editor-bench PLUGIN.dll [--seconds S] [--rounds N] [--program P]
#include "bench/ProcStat.h"
#include "bench/RealTimePlayback.h"
#include "vst2/VstInterface.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr int32_t kRate = kPlaybackRate;
constexpr int32_t kBlock = kPlaybackBlock;

intptr_t hostCallback(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    switch (opcode) {
    case audioMasterVersion:
        return 2400;
    case audioMasterGetSampleRate:
        return kRate;
    case audioMasterGetBlockSize:
        return kBlock;
    case audioMasterGetCurrentProcessLevel:
        return 2; // real time
    default:
        return 0;
    }
}

double seconds(const FILETIME& t) {
    return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7;
}

double processCpuSeconds() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    return seconds(kernel) + seconds(user);
}

double wallSeconds() {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return double(c.QuadPart) / double(f.QuadPart);
}

// ---- the display server, when the process runs under Wine on a private X display ----

// A /proc/PID/stat file's parent and its user and system clock ticks; false when unreadable.
bool readStat(const std::wstring& pid, long& parent, double& ticks, std::string& name) {
    const std::wstring path = L"Z:\\proc\\" + pid + L"\\stat";
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f) return false;
    char text[1024] = {};
    const size_t n = fread(text, 1, sizeof text - 1, f);
    fclose(f);
    text[n] = 0;
    return parseProcStat(text, parent, ticks, name);
}

// The X server this process draws on: the Xvfb whose arguments name the display in DISPLAY
// (each run under cmake/wine-run.sh has a display of its own). Wine resolves /proc/self to
// its server, so the process cannot look itself up.
std::wstring findDisplayServer() {
    char display[64] = {};
    if (!GetEnvironmentVariableA("DISPLAY", display, sizeof display) || !display[0]) return L"";
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(L"Z:\\proc\\*", &found);
    if (search == INVALID_HANDLE_VALUE) return L"";
    std::wstring server;
    do {
        const std::wstring pid = found.cFileName;
        long parent = 0;
        double ticks = 0;
        std::string name;
        if (pid.empty() || pid.find_first_not_of(L"0123456789") != std::wstring::npos ||
            !readStat(pid, parent, ticks, name) || name != "Xvfb")
            continue;
        FILE* f = _wfopen((L"Z:\\proc\\" + pid + L"\\cmdline").c_str(), L"rb");
        if (!f) continue;
        char args[4096] = {};
        const size_t n = fread(args, 1, sizeof args - 1, f);
        fclose(f);
        for (size_t at = 0; at < n; at += std::strlen(args + at) + 1)
            if (std::strcmp(args + at, display) == 0) server = pid;
    } while (server.empty() && FindNextFileW(search, &found));
    FindClose(search);
    return server;
}

double displayServerSeconds(const std::wstring& pid) {
    long parent = 0;
    double ticks = 0;
    std::string name;
    if (pid.empty() || !readStat(pid, parent, ticks, name)) return 0.0;
    return ticks / 100.0; // USER_HZ
}

// ---- the editor's pictures ----
// The paints a second are the pictures the editor puts on its window: its paints (EndPaint)
// and the timer ticks that draw into the window's own device context (ReleaseDC). The
// plug-in's imports of both are wrapped once it is loaded (its import address table), so the
// count asks nothing of the plug-in and costs it a comparison a call.

HWND gFrame = nullptr;
int32_t gPictures = 0; // the user-interface thread's
BOOL(WINAPI* gEndPaint)(HWND, const PAINTSTRUCT*) = nullptr;
int(WINAPI* gReleaseDC)(HWND, HDC) = nullptr;

bool isEditorWindow(HWND window) {
    return window && window != gFrame && GetParent(window) == gFrame;
}

BOOL WINAPI countedEndPaint(HWND window, const PAINTSTRUCT* paint) {
    if (isEditorWindow(window)) ++gPictures;
    return gEndPaint(window, paint);
}

int WINAPI countedReleaseDC(HWND window, HDC dc) {
    if (isEditorWindow(window)) ++gPictures;
    return gReleaseDC(window, dc);
}

// Points the module's import of `name` from `library` at `wrapper`; the original goes to
// `original`. False when the module does not import it by name.
template <class Function>
bool wrapImport(HMODULE module, const char* library, const char* name, Function wrapper,
                Function& original) {
    auto* base = reinterpret_cast<uint8_t*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!imports.VirtualAddress) return false;
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         d->Name; ++d) {
        if (_stricmp(reinterpret_cast<const char*>(base + d->Name), library) != 0) continue;
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(
            base + (d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk));
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), name) != 0) continue;
            DWORD protection = 0;
            if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE,
                                &protection))
                return false;
            original = reinterpret_cast<Function>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(wrapper);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
            return true;
        }
    }
    return false;
}

bool countPictures(HMODULE plugin) {
    return wrapImport(plugin, "user32.dll", "EndPaint", &countedEndPaint, gEndPaint) &&
           wrapImport(plugin, "user32.dll", "ReleaseDC", &countedReleaseDC, gReleaseDC);
}

// ---- the host ----

struct Plugin {
    HMODULE module = nullptr;
    AEffect* effect = nullptr;
    intptr_t call(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr) {
        return effect->dispatcher(effect, opcode, index, value, ptr, 0.0f);
    }
};

bool load(const std::wstring& path, Plugin& p) {
    p.module = LoadLibraryW(path.c_str());
    if (!p.module) return false;
    using Entry = AEffect* (*)(audioMasterCallback);
    auto entry =
        reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(p.module, "VSTPluginMain")));
    p.effect = entry ? entry(hostCallback) : nullptr;
    if (!p.effect || p.effect->magic != kEffectMagic) return false;
    p.call(effOpen);
    p.effect->dispatcher(p.effect, effSetSampleRate, 0, 0, nullptr, float(kRate));
    p.call(effSetBlockSize, 0, kBlock);
    p.call(effMainsChanged, 0, 1);
    p.call(effStartProcess);
    return true;
}

const wchar_t kFrameClass[] = L"EditorBenchFrame";

HWND makeFrame() {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kFrameClass;
    RegisterClassExW(&wc);
    return CreateWindowExW(0, kFrameClass, L"editor-bench", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                           nullptr, nullptr, wc.hInstance, nullptr);
}

// Dispatches the thread's messages for `duration` seconds; counts the editor's pictures.
int32_t runMessages(double duration) {
    const int32_t before = gPictures;
    const double until = wallSeconds() + duration;
    while (wallSeconds() < until) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    }
    return gPictures - before;
}

struct Stretch {
    double cpu, display, wall;
    int32_t paints;
};

Stretch measure(double duration, const std::wstring& server) {
    const double cpu0 = processCpuSeconds(), x0 = displayServerSeconds(server), w0 = wallSeconds();
    const int32_t paints = runMessages(duration);
    const double wall = wallSeconds() - w0;
    return {(processCpuSeconds() - cpu0) / wall * 100.0,
            (displayServerSeconds(server) - x0) / wall * 100.0, wall, paints};
}

void openEditor(Plugin& p, HWND frame) {
    ERect* rect = nullptr;
    p.call(effEditGetRect, 0, 0, &rect);
    RECT r = {0, 0, rect ? rect->right - rect->left : 1240, rect ? rect->bottom - rect->top : 760};
    AdjustWindowRectEx(&r, DWORD(GetWindowLongPtrW(frame, GWL_STYLE)), FALSE, 0);
    SetWindowPos(frame, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    ShowWindow(frame, SW_SHOWNOACTIVATE);
    p.call(effEditOpen, 0, 0, frame);
}

void closeEditor(Plugin& p, HWND frame) {
    p.call(effEditClose);
    ShowWindow(frame, SW_HIDE);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring dll;
    double stretch = 10.0;
    int32_t rounds = 3, program = -1;
    for (int i = 1; i < argc; ++i) {
        const std::wstring a = argv[i];
        if (a == L"--seconds" && i + 1 < argc)
            stretch = std::max(1.0, std::wcstod(argv[++i], nullptr));
        else if (a == L"--rounds" && i + 1 < argc)
            rounds = std::max(1, int32_t(std::wcstol(argv[++i], nullptr, 10)));
        else if (a == L"--program" && i + 1 < argc)
            program = int32_t(std::wcstol(argv[++i], nullptr, 10));
        else
            dll = a;
    }
    Plugin p;
    if (dll.empty() || !load(dll, p)) {
        std::fprintf(stderr, "usage: editor-bench PLUGIN.dll [--seconds S] [--rounds N] "
                             "[--program P] (the plug-in did not load)\n");
        return 2;
    }
    if (program >= 0) p.call(effSetProgram, 0, program);
    if (!countPictures(p.module)) {
        std::fprintf(stderr, "editor-bench: the plug-in imports no EndPaint and ReleaseDC by "
                             "name from user32.dll: its pictures cannot be counted\n");
        return 2;
    }
    const std::wstring server = findDisplayServer();
    HWND frame = makeFrame();
    gFrame = frame;
    RealTimePlayback playback;
    playback.start(p.effect);
    // The editor is made on its first opening, and its knob bodies are drawn on its first
    // paint: both once per instance, before anything is measured.
    openEditor(p, frame);
    runMessages(1.0);
    closeEditor(p, frame);
    runMessages(0.5);

    std::printf("editor-bench: %d-frame blocks at %d Hz in real time, %.0f s stretches; "
                "display server %ls\n",
                kBlock, kRate, stretch,
                server.empty() ? L"not found" : (L"Xvfb, process " + server).c_str());
    std::vector<double> extra, extraDisplay, rates;
    for (int32_t round = 0; round < rounds; ++round) {
        const Stretch closed = measure(stretch, server);
        openEditor(p, frame);
        runMessages(0.5); // the first paint after opening
        const Stretch open = measure(stretch, server);
        closeEditor(p, frame);
        runMessages(0.5);
        const double rate = open.paints / open.wall;
        std::printf("  round %d: closed %5.2f %%, open %5.2f %%: editor %+5.2f %% of a core, "
                    "%5.1f paints/s",
                    round + 1, closed.cpu, open.cpu, open.cpu - closed.cpu, rate);
        if (!server.empty())
            std::printf(", display server %+5.2f %%", open.display - closed.display);
        std::printf("\n");
        extra.push_back(open.cpu - closed.cpu);
        extraDisplay.push_back(open.display - closed.display);
        rates.push_back(rate);
    }
    std::printf("editor open while audio plays: %+.2f %% of one core (median of %d), %.1f "
                "paints/s",
                median(extra), rounds, median(rates));
    if (!server.empty()) std::printf("; display server %+.2f %%", median(extraDisplay));
    std::printf("\n");
    playback.stop();
    p.call(effMainsChanged, 0, 0);
    p.call(effClose);
    DestroyWindow(frame);
    return 0;
}
