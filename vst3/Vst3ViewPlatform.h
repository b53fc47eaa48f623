#pragma once
// What the plug-in view needs to know of the window system it attaches to.

namespace vst3 {

// The host's window type the view opens on (an HWND, an X11 window's ID).
const char* viewPlatformType();
// True where the editor pumps its window system's events itself, from a timer of the
// host's run loop; false where the system sends them to the editor's window.
bool viewIdlesFromRunLoop();

} // namespace vst3
