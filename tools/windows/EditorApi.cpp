/*
 * Resolves user32, gdi32 and gdiplus functions by name at run time and hands them out as one
 * shared table of pointers. The first call of api() fills the table, with each lookup noting
 * failure in a common flag; later calls reuse the result. The flag is tested only after all
 * lookups, so one run names every missing function before the process ends.
 */
#include "tools/windows/EditorApi.h"
#include <cstdio>
#include <cstdlib>

namespace {

// F is deduced from the field, so the compiler cannot check that `name` matches it: a wrong string
// would store another function under this signature.
template <class F> void load(HMODULE module, const char* name, F& into, bool& complete) {
    // A null module skips the lookup, so a DLL that failed to load is reported once per function
    // wanted from it.
    into = module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                  : nullptr;
    if (!into) {
        std::fprintf(stderr, "vertexa-host: the editor commands need %s, which is missing\n", name);
        complete = false;
    }
}

EditorApi loadApi() {
    EditorApi a;
    // Starts true because load() only ever clears it.
    a.complete = true;
    // No handle is passed to FreeLibrary, which keeps the modules mapped and the stored pointers
    // valid.
    HMODULE user = LoadLibraryW(L"user32.dll");
    HMODULE gdi = LoadLibraryW(L"gdi32.dll");
    HMODULE gdiplus = LoadLibraryW(L"gdiplus.dll");
    load(user, "CreateWindowExW", a.CreateWindowExW, a.complete);
    load(user, "RegisterClassExW", a.RegisterClassExW, a.complete);
    load(user, "DefWindowProcW", a.DefWindowProcW, a.complete);
    load(user, "LoadCursorW", a.LoadCursorW, a.complete);
    load(user, "AdjustWindowRectEx", a.AdjustWindowRectEx, a.complete);
    load(user, "SetWindowPos", a.SetWindowPos, a.complete);
    load(user, "GetWindowLongPtrW", a.GetWindowLongPtrW, a.complete);
    load(user, "ShowWindow", a.ShowWindow, a.complete);
    load(user, "FindWindowExW", a.FindWindowExW, a.complete);
    load(user, "DestroyWindow", a.DestroyWindow, a.complete);
    load(user, "PeekMessageW", a.PeekMessageW, a.complete);
    load(user, "TranslateMessage", a.TranslateMessage, a.complete);
    load(user, "DispatchMessageW", a.DispatchMessageW, a.complete);
    load(user, "GetClientRect", a.GetClientRect, a.complete);
    load(user, "GetDC", a.GetDC, a.complete);
    load(user, "ReleaseDC", a.ReleaseDC, a.complete);
    load(user, "PrintWindow", a.PrintWindow, a.complete);
    load(user, "SendMessageW", a.SendMessageW, a.complete);
    load(user, "UpdateWindow", a.UpdateWindow, a.complete);
    load(user, "GetDpiForSystem", a.GetDpiForSystem, a.complete);
    load(user, "ClientToScreen", a.ClientToScreen, a.complete);
    load(user, "SetCursorPos", a.SetCursorPos, a.complete);
    load(gdi, "CreateCompatibleDC", a.CreateCompatibleDC, a.complete);
    load(gdi, "CreateDIBSection", a.CreateDIBSection, a.complete);
    load(gdi, "SelectObject", a.SelectObject, a.complete);
    load(gdi, "DeleteObject", a.DeleteObject, a.complete);
    load(gdi, "DeleteDC", a.DeleteDC, a.complete);
    load(gdi, "GdiFlush", a.GdiFlush, a.complete);
    load(gdi, "CreateCompatibleBitmap", a.CreateCompatibleBitmap, a.complete);
    // This only finds the function; GDI+ still has to be started before the Gdip calls below work.
    load(gdiplus, "GdiplusStartup", a.GdiplusStartup, a.complete);
    load(gdiplus, "GdipCreateBitmapFromScan0", a.GdipCreateBitmapFromScan0, a.complete);
    load(gdiplus, "GdipSaveImageToFile", a.GdipSaveImageToFile, a.complete);
    load(gdiplus, "GdipDisposeImage", a.GdipDisposeImage, a.complete);
    return a;
}

} // namespace

const EditorApi& api() {
    // A function-local static is initialised once, even when threads race to the first call.
    static const EditorApi loaded = loadApi();
    if (!loaded.complete) std::exit(1);
    return loaded;
}
