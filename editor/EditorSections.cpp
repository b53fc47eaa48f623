// The frame's two layers, and the background and the section panels under every other
// section.
#include "editor/EditorSections.h"
#include "drawing/DrawingKit.h"
#include "editor/ControlPanels.h"
#include "editor/EditorInput.h"
#include "editor/EditorLayout.h"
#include "editor/EditorState.h"
#include "editor/PolygonWell.h"
#include "editor/PresetBrowser.h"
#include "plugin/LiveSnapshot.h"

// Paints back to front, so call order is stacking order: the opaque background must come first,
// and the popups, browser and feedback form last, to cover what lies beneath. The static layer
// takes no editor state, so its picture can be kept while the live layer is drawn over it.
void drawStaticLayer(Canvas& c) {
    drawBackground(c);
    drawWindowDots(c);
    drawHeader(c, kTitleBlockX, kTitleBlockY);
    drawSectionPanels(c);
    drawPolygonWellFixedParts(c);
    drawChassisFixedParts(c);
}

void drawLiveLayer(Canvas& c, EditorState& editor) {
    EditorState& e = editor;
    // Read once, so the pacing and the well's drawing use the same values within a frame.
    const ParameterSet params = editor.port.currentParameters();

    drawTopBarButtons(c, headerStateOf(editor));
    const LiveSnapshot& snapshot = e.wellPacing.snapshotToDraw(
        params, editor.port.liveSnapshot(params), e.polygonDrag, e.deviceScale());
    drawPolygonWellContents(c, params, snapshot, e.polygonDrag, &e.wellPacing.shownGeometry());
    drawChassisLiveParts(c, editor);
    drawChassisEntryPopup(c, editor);
    drawKnobRow(c, editor); // each knob followed by its value-entry popup
    // Tested independently: with both open, the form lands on top of the browser.
    if (e.browserOpen) drawPresetBrowser(c, editor);
    if (e.feedbackOpen) drawFeedbackForm(c, editor);
}

void drawSectionPanels(Canvas& c) {
    for (EditorPanel section : kSectionPanels) {
        // The panel's enum value is the table index, so the rows must keep the enum's order.
        const EditorPanelRow& row = kEditorPanels[section];
        drawSectionPanel(c, row.rect.x, row.rect.y, row.rect.w, row.rect.h, row.title);
    }
}

void drawBackground(Canvas& c) {
    constexpr float W = kEditorWidth, H = kEditorHeight;
    c.fillRect(0, 0, W, H, CanvasPaint::linear(0, 0, 0, H, 0xFF131416u, 0xFF0B0C0Eu));
    // Faint scan lines on every third row.
    const CanvasPen scan = solidPen(0x06FFFFFFu, 1.0f);
    for (int32_t y = 2; y < int32_t(H); y += 3)
        c.strokeLine(0, float(y), W, float(y), scan);
    // A soft glow from above the top bar.
    CanvasPath glow;
    glow.ellipse(99.2f, -190.0f, 1041.6f, 471.2f);
    c.fillPath(glow, CanvasPaint::pathGradient(0x0ED6DAE0u, 0x00000000u));
    const LayoutRect& bar = panelRect(kPanelTopBar);
    // Opaque, so it hides the glow and scan lines behind the bar.
    c.fillRect(bar.x, bar.y, bar.w, bar.h,
               CanvasPaint::linear(0, bar.y, 0, bar.y + bar.h, 0xFF1E1F23u, 0xFF141518u));
    drawLine(c, 1, 1, W - 2, 1, 0x2AE8EBF0u, 1.0f);
    drawLine(c, 0, bar.y + bar.h, W, bar.y + bar.h, 0xD2383A3Fu, 1.0f);
    // The half-pixel inset keeps the 1-wide stroke inside the canvas: centred on 0.5, it covers 0
    // to 1.
    c.strokeRect(0.5f, 0.5f, W - 1, H - 1, solidPen(0xAF3E4148u, 1.0f));
}
