// A provisional picture of the editor drawn with cairo from the layout tables: the
// background, the panels and the knobs with their values.
#include "editor/EditorWindowX11.h"
#include "editor/KnobTable.h"
#include <cmath>

void releaseKnobFace(void*) {} // no knob images are kept

void drawEditorPicture(cairo_t* cr, EditorState& editor) {
    cairo_set_source_rgb(cr, 0x13 / 255.0, 0x14 / 255.0, 0x16 / 255.0);
    cairo_paint(cr);
    for (EditorPanel section : kSectionPanels) {
        const LayoutRect& r = panelRect(section);
        cairo_rectangle(cr, r.x + 0.5, r.y + 0.5, r.w - 1, r.h - 1);
        cairo_set_source_rgb(cr, 0.24, 0.25, 0.28);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
    }
    for (const KnobLayout& knob : kKnobs) {
        const double value = editor.port.normalizedValue(knob.parameter);
        cairo_new_path(cr);
        cairo_arc(cr, knob.x, knob.y, knob.radius, 0, 2 * M_PI);
        cairo_set_source_rgb(cr, 0.16, 0.17, 0.19);
        cairo_fill(cr);
        cairo_new_path(cr);
        const double start = 0.75 * M_PI;
        cairo_arc(cr, knob.x, knob.y, knob.radius + 5, start, start + value * 1.5 * M_PI);
        cairo_set_source_rgb(cr, ((knob.accent >> 16) & 0xFF) / 255.0,
                             ((knob.accent >> 8) & 0xFF) / 255.0, (knob.accent & 0xFF) / 255.0);
        cairo_set_line_width(cr, 3.0);
        cairo_stroke(cr);
    }
}
