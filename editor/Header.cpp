// The top bar: window dots, the title block with its pentagon logo, the button row.
#include "drawing/DrawingKit.h"
#include "editor/EditorSections.h"
#include <cmath>

void drawWindowDots(Canvas& c) {
    for (const WindowDotSpec& dot : kWindowDots)
        fillEllipse(c, dot.x, dot.y, kWindowDotSize, kWindowDotSize, dot.colour);
}

// x and y are the top-left corner of the whole block; the logo and the three texts sit at fixed
// offsets from it, so moving the block means changing only the caller's point.
void drawHeader(Canvas& c, float x, float y) {
    // Pentagon logo, vertex 0 straight up, with an amber dot in its centre.
    const float cx = x + 10, cy = y + 12;
    CanvasPoint vertices[5];
    for (int i = 0; i < 5; ++i) {
        // Canvas y grows downwards, so -90 degrees points up: vertex 0 lands at (cx, cy - 9.5),
        // and vertex 1, at -18 degrees, to its upper right.
        const float a = (72.0f * float(i) - 90.0f) * 3.1415927f / 180.0f;
        vertices[i] = {cx + 9.5f * std::cos(a), cy + 9.5f * std::sin(a)};
    }
    c.strokePolygon(vertices, 5, solidPen(0xFFC8CCD2u, 1.5f));
    fillEllipse(c, cx - 2.2f, cy - 2.2f, 4.4f, 4.4f, 0xFFDA8E3Au);

    c.drawText(L"ORVANE", {kUiFamily, 14.5f, true, 0xFFE8EBF0u}, x + 26, y + 2);
    c.drawText(L"VERTEXA", {kUiFamily, 14.5f, false, 0xFFDA8E3Au}, x + 98, y + 2);
    c.drawText(L"MORPHING GEOMETRIC RESONATOR", {kMonoFamily, 8.5f, false, 0xFF888C94u}, x + 27,
               y + 19);
}

// The tile slot follows the button's index, not its place among the shown ones, so hiding RECOVER
// shifts no other button's tile.
void drawTopBarButtons(Canvas& c, const HeaderState& state) {
    TopBarButtonView buttons[kTopBarButtonCount];
    layoutTopBar(state, buttons);
    for (int32_t i = 0; i < kTopBarButtonCount; ++i) {
        const TopBarButtonView& b = buttons[i];
        if (b.shown)
            drawButtonThroughTile(c, kTopBarTileSlot + i, b.x, kTopBarButtonY, b.width,
                                  kTopBarButtonHeight, b.label, b.active, b.hovered, b.accent,
                                  b.fontPx);
    }
}
