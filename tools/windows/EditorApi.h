#pragma once
// The window, drawing and image functions of the editor commands, loaded when a command
// runs: the plain host imports nothing of user32, gdi32 or gdiplus, so its start-up never
// waits on Wine's desktop (a program that imports user32 starts one).
#include <algorithm>
#include <objidl.h>
#include <windows.h>
namespace Gdiplus {
using std::max;
using std::min;
} // namespace Gdiplus
#include <gdiplus.h>

struct EditorApi {
    decltype(&::CreateWindowExW) CreateWindowExW = nullptr;
    decltype(&::RegisterClassExW) RegisterClassExW = nullptr;
    decltype(&::DefWindowProcW) DefWindowProcW = nullptr;
    decltype(&::LoadCursorW) LoadCursorW = nullptr;
    decltype(&::AdjustWindowRectEx) AdjustWindowRectEx = nullptr;
    decltype(&::SetWindowPos) SetWindowPos = nullptr;
    decltype(&::GetWindowLongPtrW) GetWindowLongPtrW = nullptr;
    decltype(&::ShowWindow) ShowWindow = nullptr;
    decltype(&::FindWindowExW) FindWindowExW = nullptr;
    decltype(&::DestroyWindow) DestroyWindow = nullptr;
    decltype(&::PeekMessageW) PeekMessageW = nullptr;
    decltype(&::TranslateMessage) TranslateMessage = nullptr;
    decltype(&::DispatchMessageW) DispatchMessageW = nullptr;
    decltype(&::GetClientRect) GetClientRect = nullptr;
    decltype(&::GetDC) GetDC = nullptr;
    decltype(&::ReleaseDC) ReleaseDC = nullptr;
    decltype(&::PrintWindow) PrintWindow = nullptr;
    decltype(&::SendMessageW) SendMessageW = nullptr;
    decltype(&::UpdateWindow) UpdateWindow = nullptr;
    decltype(&::GetDpiForSystem) GetDpiForSystem = nullptr;
    decltype(&::ClientToScreen) ClientToScreen = nullptr;
    decltype(&::SetCursorPos) SetCursorPos = nullptr;
    decltype(&::CreateCompatibleDC) CreateCompatibleDC = nullptr;
    decltype(&::CreateDIBSection) CreateDIBSection = nullptr;
    decltype(&::SelectObject) SelectObject = nullptr;
    decltype(&::DeleteObject) DeleteObject = nullptr;
    decltype(&::DeleteDC) DeleteDC = nullptr;
    decltype(&::GdiFlush) GdiFlush = nullptr;
    decltype(&::CreateCompatibleBitmap) CreateCompatibleBitmap = nullptr;
    decltype(&Gdiplus::GdiplusStartup) GdiplusStartup = nullptr;
    decltype(&Gdiplus::DllExports::GdipCreateBitmapFromScan0) GdipCreateBitmapFromScan0 = nullptr;
    decltype(&Gdiplus::DllExports::GdipSaveImageToFile) GdipSaveImageToFile = nullptr;
    decltype(&Gdiplus::DllExports::GdipDisposeImage) GdipDisposeImage = nullptr;
    bool complete = false; // every function was found
};

// The functions, loaded on the first call (the process exits if one is missing).
const EditorApi& api();
