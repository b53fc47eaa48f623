#include "editor/LiveLayerTiles.h"

#include "drawing/PaintTiles.h"
#include "editor/EditorSections.h"
#include "editor/EditorState.h"

bool paintIsSteady(const EditorState& editor) {
    return !editor.browserOpen && !editor.feedbackOpen && editor.valueEntry.text.empty();
}

void drawLiveLayerThroughTiles(Canvas& canvas, EditorState& editor, uint32_t* pixels,
                               const uint32_t* staticPixels, int32_t width, int32_t height,
                               float scale) {
    // Unbound again however the drawing ends, so no later drawing reaches these tiles; only
    // a paint that ends here counts as steady.
    struct Binding {
        PaintTiles& tiles;
        bool steady = false;
        ~Binding() {
            setPaintTilesInUse(nullptr);
            tiles.end(steady);
        }
    } binding{editor.paintTiles};
    binding.tiles.begin(pixels, staticPixels, width, height, scale);
    setPaintTilesInUse(&binding.tiles);
    const bool steady = paintIsSteady(editor);
    drawLiveLayer(canvas, editor);
    canvas.flush();
    binding.steady = steady && paintIsSteady(editor);
}
