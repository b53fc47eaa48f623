// The entry points Windows hosts call after loading the module and before unloading it;
// the module handle for the editor's window class comes from DllMain.
#define ORVANE_EXPORT extern "C" __declspec(dllexport)

ORVANE_EXPORT bool InitDll() {
    return true;
}

ORVANE_EXPORT bool ExitDll() {
    return true;
}
