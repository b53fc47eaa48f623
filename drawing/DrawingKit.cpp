// The drawing kit's composite primitives on the canvas.
#include "drawing/DrawingKit.h"
#include <algorithm>
#include <cwchar>

// Builds buttons, panels, screws and the value popup by layering canvas calls, so later calls
// paint over earlier ones and their order matters. The rounded shapes get their outline from
// roundedRectPath and are painted by drawRoundedRect. drawButtonThroughTile wraps drawButton in a
// tile lookup, so a button whose inputs have not changed can be copied instead of redrawn. These
// functions keep no state of their own; what they draw follows from their arguments.
CanvasPath roundedRectPath(float x, float y, float w, float h, float radius) {
    CanvasPath path;
    // The corner diameter, capped by both sides so opposite corners never overlap: an 88 x 21 box
    // with radius 4 gives 8, with radius 20 it gives 21.
    const float d = std::min(std::min(2.0f * radius, w), h);
    if (d <= 0.5f) {
        path.rectangle(x, y, w, h);
    } else {
        // The corners run clockwise from the top left. GDI+ joins each arc to the end of the
        // previous one, which supplies the straight edges, and close() adds the left one; another
        // order would cross the shape.
        path.arc(x, y, d, d, 180, 90);
        path.arc(x + w - d, y, d, d, 270, 90);
        path.arc(x + w - d, y + h - d, d, d, 0, 90);
        path.arc(x, y + h - d, d, d, 90, 90);
        path.close();
    }
    return path;
}

void drawRoundedRect(Canvas& c, float x, float y, float w, float h, float radius,
                     const CanvasPaint* fill, const CanvasPen* outline) {
    // One path serves both calls, and the outline comes second so the fill does not cover its
    // inner half.
    const CanvasPath path = roundedRectPath(x, y, w, h, radius);
    if (fill) c.fillPath(path, *fill);
    if (outline) c.strokePath(path, *outline);
}

void drawButton(Canvas& c, float x, float y, float w, float h, const wchar_t* label, bool active,
                bool hover, Argb accent, float fontSizePx) {
    // Active is tested before hover here and in each choice below, so a button that is both looks
    // active.
    const Argb faceTop = active ? 0xFF27292Eu : hover ? 0xFF24262Au : 0xFF18191Du;
    const Argb faceBottom = active ? 0xFF1A1C20u : hover ? 0xFF1B1D21u : 0xFF111215u;
    const CanvasPaint face = CanvasPaint::linear(x, y, x, y + h, faceTop, faceBottom);
    const CanvasPen outline = active  ? solidPen(withAlpha(accent, 0xE1), 1.2f)
                              : hover ? solidPen(0xB9767A82u, 1.0f)
                                      : solidPen(0xC8383B40u, 1.0f);
    drawRoundedRect(c, x, y, w, h, 3.8f, &face, &outline);

    if (active)
        fillRect(c, x + 4, y + 1.5f, std::max(w - 8, 4.0f), 1.8f, accent);
    else
        drawLine(c, x + 3, y + 1, x + w - 3, y + 1, 0x20E8EBF0u, 1.0f);

    if (label && *label) {
        const Argb colour = active ? accent : hover ? 0xFFE8EAEEu : 0xFF989CA4u;
        // The label sinks by one pixel while the button is pressed.
        c.drawTextIn(label, {kUiFamily, fontSizePx, active, colour}, x + 2, y + (active ? 1 : 0),
                     w - 4, h, {TextAlign::Centre, TextAlign::Centre, true});
    }
}

void drawButtonThroughTile(Canvas& c, int32_t slot, float x, float y, float w, float h,
                           const wchar_t* label, bool active, bool hover, Argb accent,
                           float fontSizePx) {
    // Every input that changes the picture has to enter the key, or a tile with the old look would
    // be copied.
    TileKey key;
    for (float f : {x, y, w, h, fontSizePx})
        key.addFloat(f);
    key.add(accent);
    // One bit per state keeps the four combinations distinct: active and hover together give 3.
    key.add((active ? 1u : 0u) | (hover ? 2u : 0u));
    key.addText(label);
    drawThroughTile(c, slot, key, {x - 2, y - 2, w + 4, h + 4},
                    [&] { drawButton(c, x, y, w, h, label, active, hover, accent, fontSizePx); });
}

void drawScrew(Canvas& c, float cx, float cy) {
    fillEllipse(c, cx - 4.2f, cy - 4.2f, 8.4f, 8.4f, 0xEB040506u);
    c.fillEllipse(cx - 3, cy - 3, 6, 6,
                  CanvasPaint::linear(cx - 3, cy - 3, cx + 3, cy + 3, 0xFF484B52u, 0xFF18191Cu));
    strokeEllipse(c, cx - 3, cy - 3, 6, 6, 0xA55C6068u, 0.7f);
    drawLine(c, cx - 1.8f, cy - 1.2f, cx + 1.8f, cy + 1.2f, 0xD70A0B0Du, 1.0f);
}

void drawSectionPanel(Canvas& c, float x, float y, float w, float h, const wchar_t* title) {
    const CanvasPaint shadow = CanvasPaint::solid(0xEB050607u);
    // Grown by 1.5 px on each side, with the radius grown alike (7 + 1.5 = 8.5), so an even dark
    // edge shows around the body drawn over it.
    drawRoundedRect(c, x - 1.5f, y - 1.5f, w + 3, h + 3, 8.5f, &shadow, nullptr);
    const CanvasPaint body = CanvasPaint::linear(x, y, x, y + h, 0xFF1B1C1Fu, 0xFF131417u);
    const CanvasPen rim = solidPen(0xD234363Bu, 1.0f);
    drawRoundedRect(c, x, y, w, h, 7.0f, &body, &rim);
    drawLine(c, x + 9, y + 1, x + w - 9, y + 1, 0x34E2E4E8u, 1.0f);
    drawLine(c, x + 9, y + h - 1, x + w - 9, y + h - 1, 0xA5040506u, 1.0f);
    // The top-left corner has no screw: the title sits there.
    drawScrew(c, x + w - 10, y + 11);
    drawScrew(c, x + 10, y + h - 10);
    drawScrew(c, x + w - 10, y + h - 10);
    if (title && *title) {
        fillRect(c, x + 12, y + 11, 2.5f, 10, 0xFFDA8E3Au);
        c.drawText(title, {kUiFamily, 9.5f, true, 0xFFD4D8DEu}, x + 20, y + 9);
    }
}

void drawValueEntryPopup(Canvas& c, float cx, float cy, float r, const std::string& typed) {
    if (typed.empty()) return;
    // "KEY: " + the typed characters (each one wide character) + a cursor.
    wchar_t shown[32] = L"KEY: ";
    size_t n = std::wcslen(shown);
    for (char ch : typed) {
        // Keeps two places for the cursor and the terminator: after the 5 characters of the
        // prefix, 25 typed ones fit (indices 5 to 29), and the rest are dropped.
        if (n + 2 >= sizeof shown / sizeof shown[0]) break;
        // Going through unsigned char stops a negative char from being sign-extended: byte 0xE9
        // becomes 0x00E9, not 0xFFE9.
        shown[n++] = wchar_t(static_cast<unsigned char>(ch));
    }
    shown[n++] = L'_';
    shown[n] = L'\0';

    // The box is 21 high, so this leaves 9 px above the knob. With cy = 40 and r = 20 it gives
    // -10, and the box moves to 82.
    float top = cy - r - 30;
    if (top < 4) top = cy + r + 22; // no room above: below the knob
    const CanvasPaint fill = CanvasPaint::solid(0xF60C0D0Fu);
    const CanvasPen rim = solidPen(0xFFEEAE5Cu, 1.35f);
    drawRoundedRect(c, cx - 44, top, 88, 21, 4, &fill, &rim);
    drawTextCentred(c, shown, {kUiFamily, 10.0f, true, 0xFFEEAE5Cu}, cx - 44, top, 88, 21);
}
