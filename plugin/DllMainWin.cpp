// Windows module entry: keeps the module handle for the editor's window class.
#include <windows.h>

HINSTANCE gModuleHandle = nullptr;

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        gModuleHandle = module;
        DisableThreadLibraryCalls(module);
    }
    return TRUE;
}
