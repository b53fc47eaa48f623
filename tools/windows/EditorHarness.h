#pragma once
// The plug-in's editor opened the way a host opens it: the DLL loaded by path, a frame
// window of the editor's size, effEditOpen with that frame as parent. Used by the
// screenshot command and the paint benchmark of vertexa-host.
#include "tools/windows/EditorApi.h"
#include "vst2/VstInterface.h"
#include <cstdint>
#include <string>
#include <vector>
#include <windows.h>

struct EditorSession {
    HMODULE module = nullptr;
    AEffect* effect = nullptr;
    HWND frame = nullptr;  // the host's frame
    HWND editor = nullptr; // the plug-in's window inside it

    intptr_t call(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                  float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
};

// A 32-bit image, rows top-down, pixels 0xAARRGGBB (alpha ignored).
struct CapturedImage {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int32_t x, int32_t y) const {
        return pixels[size_t(y) * size_t(width) + size_t(x)];
    }
};

// Loads the DLL (once per process), makes an instance, a frame and the editor in it.
// `beforeOpen`, when given, runs on the instance just before effEditOpen. A session that
// is not `shown` keeps its frame hidden, so nothing paints until asked to. Answers false
// with a reason in `error`.
bool openEditorSession(const std::wstring& dllPath, EditorSession& session, std::string& error,
                       void (*beforeOpen)(AEffect*) = nullptr, bool shown = true);
// Closes the editor and the instance, destroys the frame (the module stays loaded).
void closeEditorSession(EditorSession& session);
// Dispatches the thread's messages for about `milliseconds` (timer ticks, paints).
void pumpMessages(int32_t milliseconds);
// Feeds the generated test signal through the instance's audio callback.
void feedAudio(AEffect* effect, double seconds, int32_t sampleRate = 48000);
// Captures the editor's client area with PrintWindow.
bool captureEditor(HWND editor, CapturedImage& image);
// Writes the image as a PNG with the GDI+ encoder (GDI+ is started for the tool itself).
bool savePng(const CapturedImage& image, const std::wstring& path);
// Mouse and key input as Windows delivers it to the editor (device coordinates).
void sendMouse(HWND editor, UINT message, int32_t x, int32_t y, WPARAM keys = 0);
void sendKey(HWND editor, UINT virtualKey);
