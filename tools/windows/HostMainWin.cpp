// vertexa-host: a command-line VST 2.4 host. Loads one effect DLL, lists what it reports,
// renders a WAV file or a generated signal through it, or measures how fast it runs.
#include "tools/windows/EditorTools.h"
#include "tools/windows/HostFiles.h"
#include "tools/windows/HostOptions.h"
#include "tools/windows/HostPlugin.h"
#include "tools/windows/HostRender.h"
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

// Ctrl-C or a closed console, on a thread the system starts for it.
BOOL WINAPI onConsoleInterrupt(DWORD) {
    gInterrupted.store(true);
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    // Plain line ends: the tool's output is mostly read by scripts under Wine.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // A fault the guards miss ends the process instead of opening a dialog.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetConsoleCtrlHandler(onConsoleInterrupt, TRUE);
    if (const int status = runEditorToolsIfAsked(argc, argv); status >= 0) return status;
    const Options o = parseOptions(argc, argv);
    const bool render = o.renders();
    const bool benching = o.benchSeconds > 0.0;
    refuseOverwritingInputs(o);

    Input input;
    if (render) input = loadInput(o); // before loading the plug-in: a bad file fails fast
    Plugin plugin = loadPlugin(o.pluginPath);
    const int32_t rate = render ? input.sampleRate : (o.rate > 0 ? o.rate : kDefaultRate);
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
