// The paint frame on X11: the back buffer (a cairo image surface whose pixels an XImage
// shares) follows the window's size, the editor is drawn into it whole, and one XPutImage
// copies it out.
#include "drawing/CanvasCairo.h"
#include "editor/EditorWindowX11.h"
#include <X11/Xutil.h>
#include <algorithm>
#include <cmath>

namespace {

bool ensureBackBuffer(X11EditorWindow& window) {
    const int32_t width = std::max(1, window.width), height = std::max(1, window.height);
    if (window.backBuffer && window.image && window.image->width == width &&
        window.image->height == height)
        return true;
    releaseBackBuffer(window);
    // The window's pixels must be 32-bit words of 8-bit red, green and blue, which is how
    // cairo's RGB24 lays them out in memory; any other visual gets the plain line.
    if (!window.visual || window.visual->red_mask != 0xFF0000 ||
        window.visual->green_mask != 0x00FF00 || window.visual->blue_mask != 0x0000FF ||
        (window.depth != 24 && window.depth != 32))
        return false;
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

} // namespace

void releaseBackBuffer(X11EditorWindow& window) {
    if (window.image) {
        window.image->data = nullptr; // the pixels are the surface's
        XDestroyImage(window.image);
        window.image = nullptr;
    }
    if (window.backBuffer) cairo_surface_destroy(window.backBuffer);
    window.backBuffer = nullptr;
}

// Draws the whole editor on the paint's canvas, in logical pixels.
void drawEditorPicture(Canvas& canvas, EditorState& editor);

void paintEditorWindow(EditorState& editor, X11EditorWindow& window) {
    // Read before drawing: a change the instance makes during the paint draws again.
    const uint32_t shown = editor.port.shownChanges();
    window.paintOwed = false;
    editor.redrawPending = false;
    editor.shownChangesPainted = shown;
    if (editor.hidden) {
        paintPlainLine(window, kEditorHiddenText);
        ++window.paints;
        return;
    }
    if (!ensureBackBuffer(window)) {
        paintPlainLine(window, "");
        return;
    }
    {
        CairoCanvas canvas(window.backBuffer);
        canvas.setSmoothing(CanvasSmoothing::AntiAlias);
        const float scale = editor.deviceScale();
        canvas.scale(scale, scale);
        drawEditorPicture(canvas, editor);
        canvas.flush();
    }
    XPutImage(window.display, window.window, window.gc, window.image, 0, 0, 0, 0,
              unsigned(window.image->width), unsigned(window.image->height));
    ++window.paints;
}
