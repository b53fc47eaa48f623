#pragma once
// What the editor reads from the X server's resource string (the desktop's settings as
// XResourceManagerString hands them over). Portable text handling: the X11 window glue
// passes the string in, the native tests pass their own.

// The display's scale from its "Xft.dpi" line (96 dots per inch is 1), within 1..4 as on
// Windows; 1 when the string is missing or says nothing usable.
float displayScaleFromResources(const char* resources);
