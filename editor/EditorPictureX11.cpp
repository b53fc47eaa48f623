// The editor's two layers on the paint's canvas: every section in the paint frame's order.
#include "editor/ControlPanels.h"
#include "editor/EditorInput.h"
#include "editor/EditorSections.h"
#include "editor/EditorWindowX11.h"
#include "editor/PresetBrowser.h"

void drawStaticSections(Canvas& c) {
    drawBackground(c);
    drawWindowDots(c);
    drawHeader(c, 80, 11);
    drawSectionPanels(c);
    drawChassisFixedParts(c);
}

void drawLiveSections(Canvas& c, EditorState& editor) {
    drawTopBarButtons(c, headerStateOf(editor));
    drawChassisLiveParts(c, editor);
    drawChassisEntryPopup(c, editor);
    drawKnobRow(c, editor); // each knob followed by its value-entry popup
    if (editor.browserOpen) drawPresetBrowser(c, editor);
    if (editor.feedbackOpen) drawFeedbackForm(c, editor);
}
