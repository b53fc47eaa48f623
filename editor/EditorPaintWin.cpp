// The paint frame: the back buffer that follows the client size, every section drawn in
// its fixed order (the unchanging ones copied from a layer drawn once per size and scale),
// and a block transfer of the window's invalid area out. What a paint draws (everything, the
// well alone, or nothing) is decided by decidePaintScope (editor/FramePacing.h).
#include "editor/ControlPanels.h"
#include "editor/EditorInput.h"
#include "editor/EditorLayout.h"
#include "editor/EditorState.h"
#include "editor/EditorWindow.h"
#include "editor/KeyRouting.h"
#include "editor/LiveLayerTiles.h"
#include "editor/PolygonWell.h"
#include "editor/PresetBrowser.h"
#include "editor/ValueEntry.h"
#include "plugin/LiveSnapshot.h"
#include <cmath>

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// Without GDI+ the editor still shows its window, in the background colour.
void paintWithoutGdiplus(HDC dc, int32_t width, int32_t height) {
    const RECT all = {0, 0, width, height};
    if (HBRUSH fill = CreateSolidBrush(RGB(0x13, 0x14, 0x16))) {
        FillRect(dc, &all, fill);
        DeleteObject(fill);
    }
}

bool createSurface(EditorBackBuffer& bb, HDC target, int32_t width, int32_t height) {
    bb.memoryDc = CreateCompatibleDC(target);
    if (!bb.memoryDc) return false;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(target, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) return false; // the next paint tries again
    bb.bitmap = bitmap;
    bb.previousObject = SelectObject(static_cast<HDC>(bb.memoryDc), bitmap);
    bb.width = width;
    bb.height = height;
    return true;
}

bool ensureBackBuffer(EditorState& editor, HDC target, int32_t width, int32_t height) {
    EditorBackBuffer& bb = editor.backBuffer;
    if (bb.memoryDc && bb.bitmap && bb.width == width && bb.height == height) return true;
    releaseBackBuffer(editor);
    return createSurface(bb, target, width, height);
}

// A graphics in logical pixels over a DIB section's own pixels (`surface` holds the GDI+
// bitmap that wraps them while the graphics lives).
OwnedGraphics graphicsOn(HBITMAP dib, int32_t width, int32_t height, float scale,
                         OwnedImage& surface) {
    DIBSECTION section = {};
    if (!dib || !GetObjectW(dib, sizeof section, &section) || !section.dsBm.bmBits)
        return OwnedGraphics();
    GpBitmap* bitmap = nullptr;
    if (GdipCreateBitmapFromScan0(width, height, width * 4, PixelFormat32bppRGB,
                                  static_cast<BYTE*>(section.dsBm.bmBits), &bitmap) != Ok)
        return OwnedGraphics();
    surface.reset(bitmap);
    GpGraphics* raw = nullptr;
    if (GdipGetImageGraphicsContext(bitmap, &raw) != Ok) return OwnedGraphics();
    OwnedGraphics g(raw);
    GdipSetSmoothingMode(g, SmoothingModeAntiAlias);
    GdipSetTextRenderingHint(g, TextRenderingHintClearTypeGridFit);
    if (std::fabs(scale - 1.0f) > 0.01f)
        GdipScaleWorldTransform(g, scale, scale, MatrixOrderPrepend);
    return g;
}

// The parts of the picture that no state changes (background, title block, the three
// panels, the well's disc, box and hint, the chassis's labels) are drawn once per size and scale
// into their own layer and copied in on every paint. None of them overlaps what the paint draws
// before them (the top-bar buttons), so the picture is the same as drawing everything in order.
bool ensureStaticLayer(EditorState& editor, HDC target, int32_t width, int32_t height,
                       float scale) {
    EditorState& e = editor;
    EditorBackBuffer& layer = e.staticLayer;
    if (layer.memoryDc && layer.bitmap && layer.width == width && layer.height == height &&
        e.staticLayerScale == scale)
        return true;
    releaseSurface(layer);
    if (!createSurface(layer, target, width, height)) return false;
    OwnedImage surface;
    OwnedGraphics g = graphicsOn(static_cast<HBITMAP>(layer.bitmap), width, height, scale, surface);
    if (!g) {
        releaseSurface(layer);
        return false;
    }
    GdiplusCanvas canvas(std::move(g), CanvasPixels{});
    drawStaticLayer(canvas);
    e.staticLayerScale = scale;
    return true;
}

// Copies the static layer into the back buffer: whole, or after a steady paint only where
// that paint drew outside its tiles (each tile copies or restores its own area).
void copyStaticLayer(EditorState& editor, HDC dc, int32_t width, int32_t height, float scale) {
    HDC layer = static_cast<HDC>(editor.staticLayer.memoryDc);
    if (!paintIsSteady(editor) || !editor.paintTiles.staticCopyInPart(width, height, scale)) {
        BitBlt(dc, 0, 0, width, height, layer, 0, 0, SRCCOPY);
        return;
    }
    for (const LayoutRect& area : kLiveOutsideTiles) {
        const DeviceRect r = deviceRectOf(area, scale, width, height);
        if (!r.empty())
            BitBlt(dc, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0, layer, r.x0, r.y0, SRCCOPY);
    }
}

const uint32_t* pixelsOf(const EditorBackBuffer& surface) {
    DIBSECTION section = {};
    if (!surface.bitmap ||
        !GetObjectW(static_cast<HBITMAP>(surface.bitmap), sizeof section, &section))
        return nullptr;
    return static_cast<const uint32_t*>(section.dsBm.bmBits);
}

// The live layer through the tiles, on the pixels of the back buffer's DIB section.
void drawLiveLayerOnDib(Canvas& canvas, EditorState& editor, HBITMAP dib, int32_t width,
                        int32_t height, float scale, bool layered) {
    DIBSECTION section = {};
    if (!GetObjectW(dib, sizeof section, &section) || !section.dsBm.bmBits) {
        drawLiveLayer(canvas, editor);
        return;
    }
    GdiFlush(); // the static layer's block transfer is in the pixels
    drawLiveLayerThroughTiles(canvas, editor, static_cast<uint32_t*>(section.dsBm.bmBits),
                              layered ? pixelsOf(editor.staticLayer) : nullptr, width, height,
                              scale);
}

// The well's contents and readout drawn again over the last picture, through their tiles
// (each restores the static layer under its own area first), straight into the back buffer's
// pixels without GDI+. Nothing else is touched, so the last paint's steadiness still holds.
void drawWellOnly(EditorState& editor, float scale, const RECT& invalid) {
    EditorBackBuffer& bb = editor.backBuffer;
    const uint32_t* staticPixels = pixelsOf(editor.staticLayer);
    uint32_t* pixels = const_cast<uint32_t*>(pixelsOf(bb));
    if (!pixels || !staticPixels) return;
    PaintTiles& tiles = editor.paintTiles;
    const bool steady = tiles.lastSteady();
    tiles.begin(pixels, staticPixels, bb.width, bb.height, scale);
    // The tick asked for the area where the last picture lies and the next will: outside it
    // the back buffer holds the static pixels already.
    tiles.limitRestoreTo({invalid.left, invalid.top, invalid.right, invalid.bottom});
    setPaintTilesInUse(&tiles);
    const ParameterSet params = editor.port.currentParameters();
    const LiveSnapshot* asked = editor.wellPacing.asked();
    const LiveSnapshot& snapshot = editor.wellPacing.snapshotToDraw(
        params, asked ? *asked : editor.port.liveSnapshot(params), editor.polygonDrag, scale);
    GdiFlush();                   // nothing of GDI's own is pending over these pixels
    GdiplusCanvas masks(nullptr); // draws nothing itself: it only makes the texts' masks
    drawPolygonWellContents(masks, params, snapshot, editor.polygonDrag,
                            &editor.wellPacing.shownGeometry());
    setPaintTilesInUse(nullptr);
    tiles.end(steady);
}

// What decides a paint's scope that the window and the editor's state tell (all but whether
// the invalid area lies within what the ticks asked for). `shown` is the instance's count of
// shown changes, read before drawing.
PaintFacts paintFactsOf(const EditorState& editor, HWND window, uint32_t shown) {
    const float scale = editor.deviceScale();
    const EditorBackBuffer& bb = editor.backBuffer;
    RECT client = {};
    GetClientRect(window, &client);
    const bool sameSize =
        bb.width == client.right - client.left && bb.height == client.bottom - client.top;
    PaintFacts facts;
    facts.pictureComplete = editor.pictureComplete && sameSize && !editor.hidden &&
                            editor.staticLayerScale == scale && bb.memoryDc;
    facts.steady = paintIsSteady(editor) && editor.paintTiles.lastSteady();
    facts.wholeOwed =
        editor.redrawPending || editor.paintOwed.whole || shown != editor.shownChangesPainted;
    facts.wellOwed = editor.paintOwed.well;
    facts.invalidWithinWell = false;
    return facts;
}

void paintFrame(EditorState& editor, HWND window) {
    // Read before drawing: a change the instance makes during the paint draws again.
    const uint32_t shown = editor.port.shownChanges();
    const float scale = editor.deviceScale();
    const EditorBackBuffer& bb = editor.backBuffer;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    const DeviceRect owed = owedWellBounds(editor.paintOwed, scale, bb.width, bb.height);
    const RECT& invalid = ps.rcPaint;
    PaintFacts facts = paintFactsOf(editor, window, shown);
    facts.invalidWithinWell = invalid.left >= owed.x0 && invalid.top >= owed.y0 &&
                              invalid.right <= owed.x1 && invalid.bottom <= owed.y1;
    const PaintScope scope = decidePaintScope(facts);
    editor.paintOwed = PaintOwed();

    if (dc && scope == PaintScope::Whole) {
        paintEditor(editor, dc);
    } else if (dc) {
        drawWellOnly(editor, scale, invalid);
        // Only the invalid area goes out: the rest of the window already shows these pixels.
        BitBlt(dc, invalid.left, invalid.top, invalid.right - invalid.left,
               invalid.bottom - invalid.top, static_cast<HDC>(bb.memoryDc), invalid.left,
               invalid.top, SRCCOPY);
    }
    EndPaint(window, &ps);
    if (scope == PaintScope::Whole) {
        editor.redrawPending = false;
        editor.shownChangesPainted = shown;
    }
}

} // namespace

bool drawTickIntoWindow(EditorState& editor, HWND window, const TickRepaint& tick) {
    if (!tickDrawsWell(tick, paintFactsOf(editor, window, editor.port.shownChanges())))
        return false;
    const float scale = editor.deviceScale();
    const EditorBackBuffer& bb = editor.backBuffer;
    DeviceRect areas[2];
    int32_t count = 0;
    for (int32_t i = 0; i < tick.count && i < 2; ++i) {
        const DeviceRect r = deviceRectOf(tick.areas[i], scale, bb.width, bb.height);
        if (!r.empty()) areas[count++] = r;
    }
    if (count == 0) return false;
    HDC dc = GetDC(window);
    if (!dc) return false;
    // The well is drawn where the tick's areas lie together; each area goes out on its own.
    RECT all = {areas[0].x0, areas[0].y0, areas[0].x1, areas[0].y1};
    for (int32_t i = 1; i < count; ++i)
        all = {std::min<LONG>(all.left, areas[i].x0), std::min<LONG>(all.top, areas[i].y0),
               std::max<LONG>(all.right, areas[i].x1), std::max<LONG>(all.bottom, areas[i].y1)};
    editor.paintOwed = PaintOwed();
    drawWellOnly(editor, scale, all);
    HDC from = static_cast<HDC>(bb.memoryDc);
    for (int32_t i = 0; i < count; ++i) {
        const DeviceRect& r = areas[i];
        BitBlt(dc, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0, from, r.x0, r.y0, SRCCOPY);
    }
    ReleaseDC(window, dc);
    return true;
}

void releaseSurface(EditorBackBuffer& bb) {
    if (bb.memoryDc) {
        HDC dc = static_cast<HDC>(bb.memoryDc);
        if (bb.previousObject) SelectObject(dc, static_cast<HGDIOBJ>(bb.previousObject));
        if (bb.bitmap) DeleteObject(static_cast<HGDIOBJ>(bb.bitmap));
        DeleteDC(dc);
    }
    bb = EditorBackBuffer();
}

void releaseBackBuffer(EditorState& editor) {
    editor.paintTiles.clear();
    editor.pictureComplete = false;
    editor.wellPacing.forget();
    releaseSurface(editor.backBuffer);
    releaseSurface(editor.staticLayer);
}

void paintEditor(EditorState& editor, HDC target) {
    if (!target) return;
    if (editor.hidden) {
        paintPlainLine(static_cast<HWND>(editor.editorWindow), target, kEditorHiddenText);
        return;
    }
    RECT client = {};
    GetClientRect(static_cast<HWND>(editor.editorWindow), &client);
    const int32_t width = std::max<int32_t>(1, client.right - client.left);
    const int32_t height = std::max<int32_t>(1, client.bottom - client.top);
    if (!ensureBackBuffer(editor, target, width, height)) return;
    EditorBackBuffer& bb = editor.backBuffer;
    HDC dc = static_cast<HDC>(bb.memoryDc);

    if (!startGdiplusOnce()) {
        paintWithoutGdiplus(dc, width, height);
    } else {
        const float scale = editor.deviceScale();
        const bool layered = ensureStaticLayer(editor, target, width, height, scale);
        if (layered) copyStaticLayer(editor, dc, width, height, scale);
        OwnedImage surface;
        OwnedGraphics g =
            graphicsOn(static_cast<HBITMAP>(bb.bitmap), width, height, scale, surface);
        if (g) {
            GdiplusCanvas canvas(std::move(g),
                                 CanvasPixels{const_cast<uint32_t*>(pixelsOf(bb)), width, height});
            if (!layered) drawStaticLayer(canvas);
            drawLiveLayerOnDib(canvas, editor, static_cast<HBITMAP>(bb.bitmap), width, height,
                               scale, layered);
            editor.pictureComplete = layered;
        } else {
            editor.paintTiles.clear(); // nothing drawn: the next paint copies the layer whole
            editor.pictureComplete = false;
        }
    }
    BitBlt(target, 0, 0, width, height, dc, 0, 0, SRCCOPY);
}

LRESULT editorWindowMessage(EditorState& editor, HWND window, UINT message, WPARAM wParam,
                            LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        paintFrame(editor, window);
        return 0;
    case WM_PRINTCLIENT:
        // A capture (PrintWindow) paints into the device context it hands over. It draws the
        // well from the live values: an area a tick asked for no longer bounds what the back
        // buffer shows, so the paint that follows draws everything.
        paintEditor(editor, reinterpret_cast<HDC>(wParam));
        if (editor.paintOwed.well) editor.paintOwed.whole = true;
        return 0;
    case WM_ERASEBKGND:
        return 1; // the paint covers every pixel
    case WM_TIMER:
        if (wParam == kEditorTimerId) {
            if (editorInputTick(editor, editorTickNow())) editor.redrawPending = true;
            onEditorTimer(editor, window);
        }
        return 0;
    case WM_DESTROY:
        forgetEditorWindow(editor, window);
        return 0;
    default:
        return editorInputMessage(editor, window, message, wParam, lParam);
    }
}
