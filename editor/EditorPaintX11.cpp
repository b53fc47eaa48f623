// The paint frame on X11: the back buffer (a cairo image surface whose pixels an XImage
// shares, in a shared-memory segment when the X server is local) follows the window's
// size; every section is drawn in its fixed order (the unchanging ones copied from a layer
// drawn once per size and scale, knobs and buttons from the tiles the last paint kept where
// their state is the same), and one put of the image copies the picture out. The whole
// window is painted on every paint.
#include "drawing/CanvasCairo.h"
#include "drawing/PaintTiles.h"
#include "editor/EditorLayout.h"
#include "editor/EditorSections.h"
#include "editor/EditorWindowX11.h"
#include "editor/FramePacing.h"
#include "editor/LiveLayerTiles.h"
#include "editor/PolygonWell.h"
#include <X11/Xutil.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace {

bool gSharedRefused = false;
int noteSharedRefusal(Display*, XErrorEvent*) {
    gSharedRefused = true;
    return 0;
}

// The back buffer's pixels in a segment shared with the X server, or false (a remote
// server, no extension, no segment): the caller then makes an ordinary image.
bool makeSharedImage(X11EditorWindow& window, int32_t width, int32_t height) {
    if (window.sharedCompletion < 0) return false;
    XImage* image = XShmCreateImage(window.display, window.visual, unsigned(window.depth), ZPixmap,
                                    nullptr, &window.shared, unsigned(width), unsigned(height));
    if (!image) return false;
    if (image->bytes_per_line != cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width) ||
        image->bits_per_pixel != 32) {
        XDestroyImage(image);
        return false;
    }
    window.shared.shmid =
        shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
    if (window.shared.shmid < 0) {
        XDestroyImage(image);
        return false;
    }
    window.shared.shmaddr = image->data =
        static_cast<char*>(shmat(window.shared.shmid, nullptr, 0));
    window.shared.readOnly = False;
    bool attached = false;
    if (window.shared.shmaddr != reinterpret_cast<char*>(-1)) {
        gSharedRefused = false;
        XSync(window.display, False);
        const XErrorHandler previous = XSetErrorHandler(noteSharedRefusal);
        XShmAttach(window.display, &window.shared);
        XSync(window.display, False);
        XSetErrorHandler(previous);
        attached = !gSharedRefused;
    }
    // The segment goes when both sides have let go of it, whatever ends the process.
    shmctl(window.shared.shmid, IPC_RMID, nullptr);
    if (!attached) {
        if (window.shared.shmaddr != reinterpret_cast<char*>(-1)) shmdt(window.shared.shmaddr);
        image->data = nullptr;
        XDestroyImage(image);
        window.shared = {};
        window.sharedCompletion = -1; // not offered again for this window
        return false;
    }
    window.sharedAttached = true;
    window.image = image;
    window.backBuffer = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(image->data), CAIRO_FORMAT_RGB24, width, height,
        image->bytes_per_line);
    return cairo_surface_status(window.backBuffer) == CAIRO_STATUS_SUCCESS;
}

bool ensureBackBuffer(EditorState& editor, X11EditorWindow& window) {
    const int32_t width = std::max(1, window.width), height = std::max(1, window.height);
    if (window.backBuffer && window.image && window.image->width == width &&
        window.image->height == height)
        return true;
    releaseBackBuffer(window);
    // A new back buffer holds nothing of the last picture: no tile, no well on screen.
    editor.paintTiles.clear();
    editor.pictureComplete = false;
    editor.wellPacing.forget();
    // The window's pixels must be 32-bit words of 8-bit red, green and blue, which is how
    // cairo's RGB24 lays them out in memory; any other visual gets the plain line.
    if (!window.visual || window.visual->red_mask != 0xFF0000 ||
        window.visual->green_mask != 0x00FF00 || window.visual->blue_mask != 0x0000FF ||
        (window.depth != 24 && window.depth != 32))
        return false;
    if (makeSharedImage(window, width, height)) return true;
    releaseBackBuffer(window);
    window.backBuffer = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(window.backBuffer) != CAIRO_STATUS_SUCCESS) {
        releaseBackBuffer(window);
        return false;
    }
    const int stride = cairo_image_surface_get_stride(window.backBuffer);
    char* pixels = reinterpret_cast<char*>(cairo_image_surface_get_data(window.backBuffer));
    window.image = XCreateImage(window.display, window.visual, unsigned(window.depth), ZPixmap, 0,
                                pixels, unsigned(width), unsigned(height), 32, stride);
    if (!window.image) {
        releaseBackBuffer(window);
        return false;
    }
    window.image->byte_order = LSBFirst; // cairo's words are in this machine's order
    return true;
}

uint32_t* pixelsOf(cairo_surface_t* surface) {
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
}

bool ensureStaticLayer(X11EditorWindow& window, float scale) {
    const int32_t width = cairo_image_surface_get_width(window.backBuffer);
    const int32_t height = cairo_image_surface_get_height(window.backBuffer);
    if (window.staticLayer && cairo_image_surface_get_width(window.staticLayer) == width &&
        cairo_image_surface_get_height(window.staticLayer) == height &&
        window.staticLayerScale == scale)
        return true;
    if (window.staticLayer) cairo_surface_destroy(window.staticLayer);
    window.staticLayer = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(window.staticLayer) != CAIRO_STATUS_SUCCESS ||
        cairo_image_surface_get_stride(window.staticLayer) !=
            cairo_image_surface_get_stride(window.backBuffer)) {
        cairo_surface_destroy(window.staticLayer);
        window.staticLayer = nullptr;
        return false;
    }
    CairoCanvas canvas(window.staticLayer);
    canvas.setSmoothing(CanvasSmoothing::AntiAlias);
    canvas.setTextHint(CanvasTextHint::Hinted);
    canvas.scale(scale, scale);
    drawStaticLayer(canvas);
    canvas.flush();
    window.staticLayerScale = scale;
    return true;
}

// Copies the static layer into the back buffer: whole, or after a steady paint only where
// that paint drew outside its tiles (each tile copies or restores its own area).
void copyStaticLayer(EditorState& editor, X11EditorWindow& window, float scale) {
    const int32_t width = cairo_image_surface_get_width(window.backBuffer);
    const int32_t height = cairo_image_surface_get_height(window.backBuffer);
    const int32_t stride = cairo_image_surface_get_stride(window.backBuffer);
    auto* to = reinterpret_cast<uint8_t*>(pixelsOf(window.backBuffer));
    const auto* from = reinterpret_cast<const uint8_t*>(pixelsOf(window.staticLayer));
    if (!paintIsSteady(editor) || !editor.paintTiles.staticCopyInPart(width, height, scale)) {
        std::memcpy(to, from, size_t(stride) * size_t(height));
    } else {
        for (const LayoutRect& r : kLiveOutsideTiles) {
            const int32_t x0 = std::max(0, int32_t(std::floor(r.x * scale)));
            const int32_t y0 = std::max(0, int32_t(std::floor(r.y * scale)));
            const int32_t x1 = std::min(width, int32_t(std::ceil((r.x + r.w) * scale)));
            const int32_t y1 = std::min(height, int32_t(std::ceil((r.y + r.h) * scale)));
            for (int32_t y = y0; y < y1; ++y)
                std::memcpy(to + size_t(y) * stride + size_t(x0) * 4,
                            from + size_t(y) * stride + size_t(x0) * 4, size_t(x1 - x0) * 4);
        }
    }
    cairo_surface_mark_dirty(window.backBuffer);
}

} // namespace

void releaseBackBuffer(X11EditorWindow& window) {
    if (window.backBuffer) cairo_surface_destroy(window.backBuffer);
    window.backBuffer = nullptr;
    if (window.sharedAttached) {
        // The server lets go of the segment before this side does.
        XShmDetach(window.display, &window.shared);
        XSync(window.display, False);
        shmdt(window.shared.shmaddr);
        window.shared = {};
        window.sharedAttached = false;
        window.sharedBusy = false;
    }
    if (window.image) {
        window.image->data = nullptr; // the pixels are the surface's, or the segment's
        XDestroyImage(window.image);
        window.image = nullptr;
    }
    if (window.staticLayer) cairo_surface_destroy(window.staticLayer);
    window.staticLayer = nullptr;
    window.staticLayerScale = 0.0f;
}

bool backBufferBusy(const X11EditorWindow& window) {
    return window.sharedAttached && window.sharedBusy;
}

void noteSharedCopyDone(X11EditorWindow& window, const XEvent& event) {
    if (window.sharedCompletion >= 0 && event.type == window.sharedCompletion)
        window.sharedBusy = false;
}

namespace {

// Puts the back buffer's pixels in the device rectangle out to the window.
void copyOut(X11EditorWindow& window, const DeviceRect& r) {
    if (r.empty()) return;
    if (window.sharedAttached) {
        XShmPutImage(window.display, window.window, window.gc, window.image, r.x0, r.y0, r.x0, r.y0,
                     unsigned(r.x1 - r.x0), unsigned(r.y1 - r.y0), True);
        window.sharedBusy = true;
    } else {
        XPutImage(window.display, window.window, window.gc, window.image, r.x0, r.y0, r.x0, r.y0,
                  unsigned(r.x1 - r.x0), unsigned(r.y1 - r.y0));
    }
}

// Every section through the tiles, over the static layer.
void paintWhole(EditorState& editor, X11EditorWindow& window, float scale) {
    const bool layered = ensureStaticLayer(window, scale);
    if (layered) copyStaticLayer(editor, window, scale);
    CairoCanvas canvas(window.backBuffer);
    canvas.setSmoothing(CanvasSmoothing::AntiAlias);
    canvas.setTextHint(CanvasTextHint::Hinted);
    canvas.scale(scale, scale);
    if (!layered) drawStaticLayer(canvas);
    drawLiveLayerThroughTiles(canvas, editor, pixelsOf(window.backBuffer),
                              layered ? pixelsOf(window.staticLayer) : nullptr,
                              cairo_image_surface_get_width(window.backBuffer),
                              cairo_image_surface_get_height(window.backBuffer), scale);
    editor.pictureComplete = layered;
}

// The well's contents and readout drawn again over the last picture, through their tiles
// (each restores the static layer under its own area first), straight into the back buffer's
// pixels. Nothing else is touched, so the last paint's steadiness still holds.
void paintWellOnly(EditorState& editor, X11EditorWindow& window, float scale,
                   const DeviceRect& owed) {
    PaintTiles& tiles = editor.paintTiles;
    const bool steady = tiles.lastSteady();
    tiles.begin(pixelsOf(window.backBuffer), pixelsOf(window.staticLayer),
                cairo_image_surface_get_width(window.backBuffer),
                cairo_image_surface_get_height(window.backBuffer), scale);
    // The tick asked for the area where the last picture lies and the next will: outside it
    // the back buffer holds the static pixels already.
    tiles.limitRestoreTo(owed);
    setPaintTilesInUse(&tiles);
    const ParameterSet params = editor.port.currentParameters();
    const LiveSnapshot* asked = editor.wellPacing.asked();
    const LiveSnapshot& snapshot = editor.wellPacing.snapshotToDraw(
        params, asked ? *asked : editor.port.liveSnapshot(params), editor.polygonDrag, scale);
    // This canvas only makes the texts' masks; the well draws into the tiles' pixels.
    CairoCanvas masks(window.staticLayer);
    drawPolygonWellContents(masks, params, snapshot, editor.polygonDrag,
                            &editor.wellPacing.shownGeometry());
    setPaintTilesInUse(nullptr);
    tiles.end(steady);
    cairo_surface_mark_dirty(window.backBuffer);
}

} // namespace

bool paintIsOwed(const EditorState& editor, const X11EditorWindow& window) {
    return window.exposed || editor.redrawPending || editor.paintOwed.whole ||
           editor.paintOwed.well || editor.port.shownChanges() != editor.shownChangesPainted;
}

// What a paint draws (everything, or the well alone over the last picture) is decided as on
// Windows (decidePaintScope); what goes out to the window is the whole picture, or the area
// the ticks asked for.
void paintEditorWindow(EditorState& editor, X11EditorWindow& window) {
    // Read before drawing: a change the instance makes during the paint draws again.
    const uint32_t shown = editor.port.shownChanges();
    const float scale = editor.deviceScale();
    if (editor.hidden) {
        window.exposed = false;
        editor.paintOwed = PaintOwed();
        editor.redrawPending = false;
        editor.shownChangesPainted = shown;
        editor.pictureComplete = false;
        paintPlainLine(window, kEditorHiddenText);
        ++window.paints;
        return;
    }
    const bool sameSize = window.backBuffer && window.image &&
                          window.image->width == std::max(1, window.width) &&
                          window.image->height == std::max(1, window.height);
    if (!ensureBackBuffer(editor, window)) {
        editor.paintTiles.clear(); // nothing drawn: the next paint copies the layer whole
        editor.pictureComplete = false;
        paintPlainLine(window, "");
        return;
    }
    const int32_t width = window.image->width, height = window.image->height;
    const DeviceRect owed = owedWellBounds(editor.paintOwed, scale, width, height);
    PaintFacts facts;
    facts.pictureComplete = editor.pictureComplete && sameSize &&
                            window.staticLayerScale == scale && window.staticLayer;
    facts.steady = paintIsSteady(editor) && editor.paintTiles.lastSteady();
    facts.wholeOwed = editor.redrawPending || editor.paintOwed.whole ||
                      shown != editor.shownChangesPainted || window.exposed;
    facts.wellOwed = editor.paintOwed.well;
    facts.invalidWithinWell = !window.exposed; // only the ticks asked
    const PaintScope scope = decidePaintScope(facts);
    editor.paintOwed = PaintOwed();
    window.exposed = false;

    if (scope == PaintScope::Whole) {
        paintWhole(editor, window, scale);
        copyOut(window, {0, 0, width, height});
        editor.redrawPending = false;
        editor.shownChangesPainted = shown;
    } else {
        paintWellOnly(editor, window, scale, owed);
        copyOut(window, owed);
    }
    ++window.paints;
}
