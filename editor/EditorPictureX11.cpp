// A provisional picture of the editor on the canvas, from the layout tables: the
// background, the panels and the knobs with their values.
#include "drawing/DrawingKit.h"
#include "editor/EditorWindowX11.h"
#include "editor/KnobTable.h"

void releaseKnobFace(void*) {} // no knob images are kept

void drawEditorPicture(Canvas& c, EditorState& editor) {
    c.fillRect(0, 0, kEditorWidth, kEditorHeight,
               CanvasPaint::linear(0, 0, 0, kEditorHeight, 0xFF131416u, 0xFF0B0C0Eu));
    CanvasPath glow;
    glow.ellipse(99.2f, -190.0f, 1041.6f, 471.2f);
    c.fillPath(glow, CanvasPaint::pathGradient(0x0ED6DAE0u, 0x00000000u));
    for (EditorPanel section : kSectionPanels) {
        const EditorPanelRow& row = kEditorPanels[section];
        drawSectionPanel(c, row.rect.x, row.rect.y, row.rect.w, row.rect.h, row.title);
    }
    for (const KnobLayout& knob : kKnobs) {
        const float value = editor.port.normalizedValue(knob.parameter);
        fillEllipse(c, knob.x - knob.radius, knob.y - knob.radius, 2 * knob.radius, 2 * knob.radius,
                    0xFF2A2C31u);
        const float r = knob.radius + 5;
        c.strokeArc(knob.x - r, knob.y - r, 2 * r, 2 * r, 135, value * 270,
                    solidPen(knob.accent, 3.0f));
        drawTextCentred(c, knob.label, {kUiFamily, 11, true, 0xFFD4D8DEu}, knob.x - 50,
                        knob.y + knob.radius + 6, 100, 16);
    }
}
