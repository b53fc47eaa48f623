#pragma once
// The few drawing calls the update panel makes, in the update service's own namespace
// until the editor's drawing kit bodies are built into the library (the panel then uses
// the kit's functions of the same names and this file goes).
#include "editor/DrawingKit.h"

namespace OrvaneUpdateShield {

void ensureGdiplus(); // started once per process, never shut down
OwnedPen makePen(Argb colour, float width);
void fillRect(GpGraphics* g, float x, float y, float w, float h, Argb colour);
void fillEllipse(GpGraphics* g, float x, float y, float w, float h, Argb colour);
void drawLine(GpGraphics* g, float x1, float y1, float x2, float y2, Argb colour, float width);
void drawPanelText(GpGraphics* g, const wchar_t* text, const TextStyle& style, float x, float y,
                   float w, float h, TextBox box);
inline void drawPanelTextCentred(GpGraphics* g, const wchar_t* text, const TextStyle& style,
                                 float x, float y, float w, float h) {
    drawPanelText(g, text, style, x, y, w, h, {TextAlign::Centre, TextAlign::Centre, false});
}

} // namespace OrvaneUpdateShield
