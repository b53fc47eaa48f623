/*
 * Turns mouse events, given in device pixels, into host parameter edits and changes of the
 * editor's state. The press, move and wheel handlers convert the position to logical pixels for
 * hit testing and try the areas in a fixed order, where the first hit wins. A drag spans several
 * calls: the press opens an edit and stores the start position and start values in EditorState,
 * moves compute from those starts, and editorRelease closes the edit. Buttons use editOnce instead
 * and start no drag. The returned PointerEffect is work left to the window, such as capturing the
 * mouse or resizing.
 */
#include "editor/PointerInput.h"
#include "editor/BrowserLayout.h"
#include "editor/BrowserNavigation.h"
#include "editor/ChassisLayout.h"
#include "editor/EditAnnouncements.h"
#include "editor/EditorActions.h"
#include "editor/FeedbackForm.h"
#include "editor/HeaderLayout.h"
#include "editor/InputDecisions.h"
#include "editor/KeyRouting.h"
#include "editor/KnobTable.h"
#include "editor/UserPresetBrowser.h"
#include "editor/ValueEntry.h"
#include "editor/WellGeometry.h"
#include "plugin/ParameterModel.h"
#include <algorithm>

namespace {

constexpr float kZoomFull = 1.0f;
constexpr float kZoomSmall = 0.8f;

struct LogicalPoint {
    float x, y;
};

// Hit tests take this point. Drags store the device position instead, because polygonDragValues
// and knobDragValue are given the scale themselves.
LogicalPoint logicalPoint(const EditorState& editor, int32_t x, int32_t y) {
    const float scale = editor.deviceScale();
    return {logicalFromDevice(x, scale), logicalFromDevice(y, scale)};
}

// Only y is compared, so the bar spans the whole width, and a point above the window counts as in
// it.
bool inTopBar(const LogicalPoint& p) {
    return p.y < kTopBarHeight;
}

// A button of the chassis sets its parameter as one edit; the value is the plain value's
// normalized form from the parameter table.
void setPlainFromButton(EditorState& editor, int32_t index, const ParameterSet& changed) {
    editor.port.editOnce(index, normalizedFromPlain(changed, index));
}

// The window dots are tried before the buttons, and each dot returns, so a button is reached only
// where no dot was hit. Buttons that break share the repaint at the end.
uint32_t pressTopBar(EditorState& editor, const LogicalPoint& p) {
    switch (hitWindowDot(p.x, p.y)) {
    case kDotHide:
        // The window stays (a host's frame around it would be left empty): it shows one
        // line until a click brings the editor back.
        editor.hidden = true;
        repaintEditor(editor);
        return kPointerNothing;
    case kDotZoom:
        // Comparing with 0.9, between the two levels, avoids an exact float test: 1.0 goes to 0.8,
        // and 0.8 goes back to 1.0.
        editor.zoom = editor.zoom > 0.9f ? kZoomSmall : kZoomFull;
        repaintEditor(editor);
        return kPointerResizeWindow;
    case kDotBrowser:
        toggleBrowser(editor);
        repaintEditor(editor);
        return kPointerNothing;
    default:
        break;
    }
    // hoverAt passes the same vaultAvailable() answer, so the button that lights up is the one a
    // press hits.
    switch (hitTopBarButton(p.x, p.y, editor.port.vaultAvailable())) {
    case kTopBarPrevious:
        stepProgramFromEditor(editor, -1);
        break;
    case kTopBarProgram:
        toggleBrowser(editor);
        break;
    case kTopBarNext:
        stepProgramFromEditor(editor, +1);
        break;
    case kTopBarSlot:
        editorSwitchSlot(editor);
        break;
    case kTopBarCopy:
        editorCopySlot(editor);
        break;
    case kTopBarRecover:
        editorRecover(editor); // repaints when it loaded something
        return kPointerNothing;
    case kTopBarFeedback:
        openFeedbackForm(editor);
        break;
    case kTopBarVersion:
        return kPointerRunUpdateFlow; // the window repaints when the flow returns
    case kTopBarBypass:
        editor.port.editOnce(kBypass, editor.port.currentParameters().Bypass ? 0.0f : 1.0f);
        break;
    default:
        return kPointerNothing;
    }
    repaintEditor(editor);
    return kPointerNothing;
}

// The order of the tests decides what a press means. While the name field is open, a press on a
// category or row only closes the field, because that branch stands before the lists; a second
// press is needed to choose.
void pressBrowser(EditorState& editor, const LogicalPoint& p) {
    bool changed = false;
    const int32_t button = hitBrowserButton(p.x, p.y, highlightedUserPreset(editor) >= 0);
    if (button == 0) {
        toggleSaveField(editor);
        changed = true;
    } else if (button == 1) {
        askToDeleteHighlighted(editor);
        changed = true;
    } else if (editor.nameField.open() && rectContains(kBrowserNameField, p.x, p.y)) {
        // a press in the field keeps it as it is
    } else if (hitBrowserClose(p.x, p.y) || browserPressClosesPanel(p.x, p.y)) {
        closeBrowser(editor);
        changed = true;
    } else if (editor.nameField.open()) {
        closeNameField(editor); // a press elsewhere in the browser leaves the field
        changed = true;
    } else if (const int32_t category = hitBrowserCategory(p.x, p.y); category >= -1) {
        // Category -1 is a valid hit, so a miss lies below it. The chooser counts from 0: -1 is
        // sent as 0, and 0 as 1.
        changed = browserChooseCategory(editor, category + 1);
    } else if (const int32_t row = hitBrowserRow(p.x, p.y); row >= 0) {
        changed = browserChooseRow(editor, row);
    }
    if (changed) repaintEditor(editor);
}

// One edit covers both parameters, since each move of this drag sends both, and it stays open
// until editorRelease. The start values are kept in plain units, as polygonDragValues works from
// sides and star depth.
uint32_t startPolygonDrag(EditorState& editor, int32_t x, int32_t y) {
    editor.port.openEdit(kSides, kStarTeeth);
    const ParameterSet now = editor.port.currentParameters();
    editor.polygonDrag = true;
    editor.dragStartX = x;
    editor.dragStartY = y;
    editor.dragStartSides = now.Sides;
    editor.dragStartStar = now.StarTeeth;
    repaintEditor(editor);
    return kPointerCapture;
}

// Returns false with nothing changed when no button was hit, which lets editorPress go on to the
// knobs. `changed` starts as a copy of the current parameters, so the note and octave buttons can
// keep the half of the tuning they don't set.
bool pressChassis(EditorState& editor, const LogicalPoint& p) {
    ParameterSet changed = editor.port.currentParameters();
    if (const int32_t mode = hitShapeModeButton(p.x, p.y); mode >= 0) {
        changed.ShapeMode = mode;
        setPlainFromButton(editor, kShapeMode, changed);
    } else if (const int32_t pitchClass = hitNoteButton(p.x, p.y); pitchClass >= 0) {
        // The octave stays and the pitch class is replaced.
        const RootPitch root = rootPitchFromTune(changed.TuneMidi);
        // With octaveButton 3, pitch class 9 gives 9 + 4 * 12 = 57 before the clamp.
        changed.TuneMidi = float(clampNote(pitchClass + (root.octaveButton + 1) * 12));
        setPlainFromButton(editor, kTuneMidi, changed);
    } else if (const int32_t octave = hitOctaveButton(p.x, p.y); octave >= 0) {
        // The pitch class stays, in the octave whose C is 12 (octave + 2).
        const int32_t n = rootPitchFromTune(changed.TuneMidi).note;
        // The integer division n / 12 finds the present octave, and whole octaves are added to
        // reach the chosen one. For n = 45 and octave 2: 45 / 12 = 3, so 45 + 12 * (4 - 3) = 57,
        // and both leave 9 when divided by 12.
        changed.TuneMidi = float(clampNote(n + 12 * (octave + 2 - n / 12)));
        setPlainFromButton(editor, kTuneMidi, changed);
    } else if (const int32_t toggle = hitOutputToggle(p.x, p.y); toggle >= 0) {
        const int32_t index = kOutputToggles[toggle].parameter;
        editor.port.editOnce(index, editor.port.normalizedValue(index) >= 0.5f ? 0.0f : 1.0f);
    } else {
        return false;
    }
    repaintEditor(editor);
    return true;
}

// The edit opened here must be closed by editorRelease, so the window has to act on
// kPointerCapture to see the button come up outside its area. The start value is normalized,
// unlike those of the polygon drag.
uint32_t startKnobDrag(EditorState& editor, int32_t knob, int32_t x, int32_t y, uint64_t now) {
    const int32_t parameter = kKnobs[knob].parameter;
    editor.port.openEdit(parameter);
    editor.dragKnob = knob;
    editor.dragStartX = x;
    editor.dragStartY = y;
    editor.dragStartValue = editor.port.normalizedValue(parameter);
    // A press on a knob both starts a drag and makes the knob the target of typed values.
    targetValueEntry(editor.valueEntry, parameter, now);
    repaintEditor(editor);
    return kPointerCapture;
}

// Knob 0 is a real knob and -1 means none, hence the >= 0.
bool dragging(const EditorState& editor) {
    return editor.dragKnob >= 0 || editor.polygonDrag;
}

// Follows the order of a press: top bar, then browser, then chassis. Only the fields of the area
// under the pointer are set; the others keep their defaults, which clears a highlight left in
// another area.
HoverState hoverAt(const EditorState& editor, const LogicalPoint& p) {
    HoverState h;
    if (inTopBar(p)) {
        h.topBar = hitTopBarButton(p.x, p.y, editor.port.vaultAvailable());
    } else if (editor.browserOpen) {
        if (hitBrowserClose(p.x, p.y))
            h.browserClose = true;
        else if (const int32_t button =
                     hitBrowserButton(p.x, p.y, highlightedUserPreset(editor) >= 0);
                 button >= 0)
            h.browserButton = button;
        else if (const int32_t category = hitBrowserCategory(p.x, p.y); category >= -1)
            h.browserCategory = category;
        else
            h.browserRow = hitBrowserRow(p.x, p.y);
    } else {
        // These are separate fields, so all five are tested rather than stopping at the first hit.
        h.shapeMode = hitShapeModeButton(p.x, p.y);
        h.note = hitNoteButton(p.x, p.y);
        h.octave = hitOctaveButton(p.x, p.y);
        h.toggle = hitOutputToggle(p.x, p.y);
        h.knob = hitKnobPress(p.x, p.y);
    }
    return h;
}

} // namespace

uint32_t editorPress(EditorState& editor, int32_t x, int32_t y, uint64_t now) {
    forgetKeyEcho(editor); // a key after a press is never the echo of one before it
    // The click that brings the editor back does nothing else, so it can't press a control that
    // wasn't on show.
    if (editor.hidden) {
        editor.hidden = false;
        repaintEditor(editor);
        return kPointerNothing;
    }
    const LogicalPoint p = logicalPoint(editor, x, y);
    // The open form takes the press before the top bar is tried, so the bar's buttons don't react
    // until the form is closed.
    if (editor.feedbackOpen) {
        const int32_t result = feedbackFormPress(editor, p.x, p.y);
        repaintEditor(editor);
        return result == kFeedbackPressCopy ? kPointerCopyReport : kPointerNothing;
    }
    if (inTopBar(p)) return pressTopBar(editor, p);
    if (editor.browserOpen) {
        pressBrowser(editor, p);
        return kPointerNothing;
    }
    if (hitPolygonWell(p.x, p.y)) return startPolygonDrag(editor, x, y);
    if (pressChassis(editor, p)) return kPointerNothing;
    if (const int32_t knob = hitKnobPress(p.x, p.y); knob >= 0)
        return startKnobDrag(editor, knob, x, y, now);
    // An empty area: the typed text is dropped, the knob stays the target.
    dropValueEntryText(editor.valueEntry);
    repaintEditor(editor);
    return kPointerNothing;
}

uint32_t editorDoubleClick(EditorState& editor, int32_t x, int32_t y, uint64_t now) {
    if (editor.hidden) return editorPress(editor, x, y, now);
    const LogicalPoint p = logicalPoint(editor, x, y);
    // A knob covered by the form or the browser must not reset; the click then goes to editorPress
    // and so to whatever covers the knob.
    const bool knobsReachable = !editor.feedbackOpen && !(editor.browserOpen && !inTopBar(p));
    const int32_t knob = knobsReachable ? hitKnobPress(p.x, p.y) : -1;
    if (knob < 0) return editorPress(editor, x, y, now);
    // The reset is a complete edit and starts no drag, so the button release that follows finds
    // nothing to end.
    editor.port.editOnce(kKnobs[knob].parameter, knobResetValue(knob));
    repaintEditor(editor);
    return kPointerNothing;
}

uint32_t editorPointerMove(EditorState& editor, int32_t x, int32_t y, bool shift,
                           bool leftButtonHeld) {
    // The release can be missed, and without this the edit would stay open and the knob would
    // follow a pointer with no button down.
    if (dragging(editor) && !leftButtonHeld) return editorRelease(editor);
    if (editor.polygonDrag) {
        // Computed from the values and position at the press, not from the last move, so rounding
        // doesn't build up over a long drag.
        const PolygonDragValues v =
            polygonDragValues(editor.dragStartSides, editor.dragStartStar, editor.dragStartX,
                              editor.dragStartY, x, y, editor.deviceScale(), shift);
        ParameterSet changed = editor.port.currentParameters();
        changed.Sides = v.sides;
        changed.StarTeeth = v.star;
        editor.port.editParameter(kSides, normalizedFromPlain(changed, kSides));
        editor.port.editParameter(kStarTeeth, normalizedFromPlain(changed, kStarTeeth));
        repaintEditor(editor);
        return kPointerNothing;
    }
    if (editor.dragKnob >= 0) {
        const int32_t parameter = kKnobs[editor.dragKnob].parameter;
        editor.port.editParameter(parameter, knobDragValue(editor.dragStartValue, editor.dragStartY,
                                                           y, editor.deviceScale(), shift));
        repaintEditor(editor);
        return kPointerNothing;
    }
    // Reached only when no drag runs, so the hover highlight stays as it was during one.
    const HoverState now = hoverAt(editor, logicalPoint(editor, x, y));
    if (now == editor.hover) return kPointerNothing;
    editor.hover = now;
    repaintEditor(editor);
    return kPointerNothing;
}

uint32_t editorRelease(EditorState& editor) {
    // When the window gives up the capture, Windows sends WM_CAPTURECHANGED, which leads here
    // again. The drag fields are already cleared by then, so the second call returns here and
    // doesn't close the edit or save twice.
    if (!dragging(editor)) return kPointerNothing;
    editor.dragKnob = -1;
    editor.polygonDrag = false;
    editor.port.closeEdit();
    editor.port.saveSessionVault();
    repaintEditor(editor);
    return kPointerReleaseCapture;
}

namespace {

// A burst of wheel notches on one control is one undo step, taken at its first notch;
// each notch is an edit of its own for the host.
void openWheelEdit(EditorState& editor, int32_t control, int32_t parameter, uint64_t now) {
    WheelBurst& burst = editor.input.wheelBurst;
    // A tick of 0 means no burst yet, and now >= burst.tick keeps the unsigned subtraction from
    // wrapping. Each notch moves the tick on, so the limit applies between neighbours: with 600
    // ms, notches at 1000, 1500 and 2000 are one undo step, and one at 2600 starts another. The
    // caller must close the edit.
    const bool burstGoesOn = control == burst.control && burst.tick != 0 && now >= burst.tick &&
                             now - burst.tick < kWheelBurstMs;
    editor.port.openEdit(parameter, -1, burstGoesOn ? UndoStep::Join : UndoStep::Take);
    burst.control = control;
    burst.tick = now;
}

// -1 already stands for no knob, so the well needs a number of its own.
constexpr int32_t kWheelOnWell = -2; // the polygon well's rotation, beside the knob numbers

} // namespace

uint32_t editorWheel(EditorState& editor, int32_t x, int32_t y, int32_t delta, bool shift,
                     uint64_t now) {
    // Runs before any hit test, so the remainder is kept up to date even where the wheel changes
    // nothing.
    const int32_t steps = wheelSteps(editor.input.wheelRemainder, delta);
    if (steps == 0) return kPointerNothing;
    const bool up = steps > 0;
    const LogicalPoint p = logicalPoint(editor, x, y);
    const int32_t count = steps < 0 ? -steps : steps;
    int32_t knob = -1;
    if (editor.browserOpen && !inTopBar(p)) {
        for (int32_t i = 0; i < count; ++i)
            browserWheelScroll(editor, up);
    } else if (hitPolygonWell(p.x, p.y)) {
        openWheelEdit(editor, kWheelOnWell, kRotation, now);
        ParameterSet changed = editor.port.currentParameters();
        // Each call moves by one step, so several steps are applied in turn and the host gets a
        // single edit with the final value.
        for (int32_t i = 0; i < count; ++i)
            changed.Rotation = wheelRotationDegrees(changed.Rotation, up);
        editor.port.editParameter(kRotation, normalizedFromPlain(changed, kRotation));
        editor.port.closeEdit();
    } else if ((knob = hitKnobWheel(p.x, p.y)) >= 0) {
        // The wheel reaches one pixel further than a press: 28 + 16 = 44 from the centre of a knob
        // of radius 28, against 43.
        const int32_t parameter = kKnobs[knob].parameter;
        openWheelEdit(editor, knob, parameter, now);
        float value = editor.port.normalizedValue(parameter);
        for (int32_t i = 0; i < count; ++i)
            value = knobWheelValue(value, up, shift);
        editor.port.editParameter(parameter, value);
        editor.port.closeEdit();
    } else {
        return kPointerNothing;
    }
    repaintEditor(editor);
    return kPointerNothing;
}

// Reads the scale afresh, so the new zoom must be set before this is called.
void editorWindowResized(EditorState& editor) {
    editor.port.announceEditorSize(editorDeviceWidth(editor.deviceScale()),
                                   editorDeviceHeight(editor.deviceScale()));
}
