#include "editor/PointerInput.h"
#include "editor/BrowserLayout.h"
#include "editor/BrowserNavigation.h"
#include "editor/ChassisLayout.h"
#include "editor/EditorActions.h"
#include "editor/FeedbackForm.h"
#include "editor/HeaderLayout.h"
#include "editor/HostNotices.h"
#include "editor/InputDecisions.h"
#include "editor/KnobTable.h"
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

LogicalPoint logicalPoint(const PluginInstance& instance, int32_t x, int32_t y) {
    const float scale = instance.editor.deviceScale();
    return {logicalFromDevice(x, scale), logicalFromDevice(y, scale)};
}

bool inTopBar(const LogicalPoint& p) {
    return p.y < kTopBarHeight;
}

// A button of the chassis sets its parameter after an undo snapshot; the value is the
// plain value's normalized form from the parameter table.
void setPlainFromButton(PluginInstance& instance, int32_t index, const ParameterSet& changed) {
    instance.pushUndoSnapshot();
    instance.editParameter(index, normalizedFromPlain(changed, index));
}

uint32_t pressTopBar(PluginInstance& instance, const LogicalPoint& p) {
    EditorState& e = instance.editor;
    switch (hitWindowDot(p.x, p.y)) {
    case kDotHide:
        return kPointerHideWindow;
    case kDotZoom:
        e.zoom = e.zoom > 0.9f ? kZoomSmall : kZoomFull;
        repaintEditor(instance);
        return kPointerResizeWindow;
    case kDotBrowser:
        toggleBrowser(instance);
        repaintEditor(instance);
        return kPointerNothing;
    default:
        break;
    }
    switch (hitTopBarButton(p.x, p.y, instance.control.vaultAvailable)) {
    case kTopBarPrevious:
        stepProgramFromEditor(instance, -1);
        break;
    case kTopBarProgram:
        toggleBrowser(instance);
        break;
    case kTopBarNext:
        stepProgramFromEditor(instance, +1);
        break;
    case kTopBarSlot:
        editorSwitchSlot(instance);
        break;
    case kTopBarCopy:
        editorCopySlot(instance);
        break;
    case kTopBarRecover:
        editorRecover(instance); // repaints when it loaded something
        return kPointerNothing;
    case kTopBarFeedback:
        openFeedbackForm(e);
        break;
    case kTopBarVersion:
        return kPointerRunUpdateFlow; // the window repaints when the flow returns
    case kTopBarBypass:
        instance.editParameter(kBypass, instance.currentParameters().Bypass ? 0.0f : 1.0f);
        break;
    default:
        return kPointerNothing;
    }
    repaintEditor(instance);
    return kPointerNothing;
}

void pressBrowser(PluginInstance& instance, const LogicalPoint& p) {
    bool changed = false;
    if (hitBrowserClose(p.x, p.y) || browserPressClosesPanel(p.x, p.y)) {
        closeBrowser(instance);
        changed = true;
    } else if (const int32_t category = hitBrowserCategory(p.x, p.y); category >= -1) {
        changed = browserChooseCategory(instance, category + 1);
    } else if (const int32_t row = hitBrowserRow(p.x, p.y); row >= 0) {
        changed = browserChooseRow(instance, row);
    }
    if (changed) repaintEditor(instance);
}

uint32_t startPolygonDrag(PluginInstance& instance, int32_t x, int32_t y) {
    EditorState& e = instance.editor;
    instance.pushUndoSnapshot();
    const ParameterSet now = instance.currentParameters();
    e.polygonDrag = true;
    e.dragStartX = x;
    e.dragStartY = y;
    e.dragStartSides = now.Sides;
    e.dragStartStar = now.StarTeeth;
    openDragGesture(instance, kSides, kStarTeeth);
    repaintEditor(instance);
    return kPointerCapture;
}

bool pressChassis(PluginInstance& instance, const LogicalPoint& p) {
    ParameterSet changed = instance.currentParameters();
    if (const int32_t mode = hitShapeModeButton(p.x, p.y); mode >= 0) {
        changed.ShapeMode = mode;
        setPlainFromButton(instance, kShapeMode, changed);
    } else if (const int32_t pitchClass = hitNoteButton(p.x, p.y); pitchClass >= 0) {
        // The octave stays and the pitch class is replaced.
        const RootPitch root = rootPitchFromTune(changed.TuneMidi);
        changed.TuneMidi = float(clampNote(pitchClass + (root.octaveButton + 1) * 12));
        setPlainFromButton(instance, kTuneMidi, changed);
    } else if (const int32_t octave = hitOctaveButton(p.x, p.y); octave >= 0) {
        // The pitch class stays, in the octave whose C is 12 (octave + 2).
        const int32_t n = rootPitchFromTune(changed.TuneMidi).note;
        changed.TuneMidi = float(clampNote(n + 12 * (octave + 2 - n / 12)));
        setPlainFromButton(instance, kTuneMidi, changed);
    } else if (const int32_t toggle = hitOutputToggle(p.x, p.y); toggle >= 0) {
        const int32_t index = kOutputToggles[toggle].parameter;
        instance.pushUndoSnapshot();
        instance.editParameter(index, instance.normalizedValue(index) >= 0.5f ? 0.0f : 1.0f);
    } else {
        return false;
    }
    repaintEditor(instance);
    return true;
}

uint32_t startKnobDrag(PluginInstance& instance, int32_t knob, int32_t x, int32_t y, uint64_t now) {
    EditorState& e = instance.editor;
    const int32_t parameter = kKnobs[knob].parameter;
    instance.pushUndoSnapshot();
    e.dragKnob = knob;
    e.dragStartX = x;
    e.dragStartY = y;
    e.dragStartValue = instance.normalizedValue(parameter);
    // A press on a knob both starts a drag and makes the knob the target of typed values.
    targetValueEntry(e.valueEntry, parameter, now);
    openDragGesture(instance, parameter);
    repaintEditor(instance);
    return kPointerCapture;
}

bool dragging(const EditorState& e) {
    return e.dragKnob >= 0 || e.polygonDrag;
}

struct HoverFields {
    int32_t topBar = -1, shapeMode = -1, note = -1, octave = -1, toggle = -1, knob = -1;
    int32_t browserCategory = -2, browserRow = -1;
    bool browserClose = false;
    bool operator==(const HoverFields& o) const {
        return topBar == o.topBar && shapeMode == o.shapeMode && note == o.note &&
               octave == o.octave && toggle == o.toggle && knob == o.knob &&
               browserCategory == o.browserCategory && browserRow == o.browserRow &&
               browserClose == o.browserClose;
    }
};

HoverFields hoverAt(const PluginInstance& instance, const LogicalPoint& p) {
    HoverFields h;
    if (inTopBar(p)) {
        h.topBar = hitTopBarButton(p.x, p.y, instance.control.vaultAvailable);
    } else if (instance.editor.browserOpen) {
        if (hitBrowserClose(p.x, p.y))
            h.browserClose = true;
        else if (const int32_t category = hitBrowserCategory(p.x, p.y); category >= -1)
            h.browserCategory = category;
        else
            h.browserRow = hitBrowserRow(p.x, p.y);
    } else {
        h.shapeMode = hitShapeModeButton(p.x, p.y);
        h.note = hitNoteButton(p.x, p.y);
        h.octave = hitOctaveButton(p.x, p.y);
        h.toggle = hitOutputToggle(p.x, p.y);
        h.knob = hitKnobPress(p.x, p.y);
    }
    return h;
}

HoverFields hoverOf(const EditorState& e) {
    HoverFields h;
    h.topBar = e.hoverTopBar;
    h.shapeMode = e.hoverShapeMode;
    h.note = e.hoverNote;
    h.octave = e.hoverOctave;
    h.toggle = e.hoverToggle;
    h.knob = e.hoverKnob;
    h.browserCategory = e.hoverBrowserCategory;
    h.browserRow = e.hoverBrowserRow;
    h.browserClose = e.hoverBrowserClose;
    return h;
}

void storeHover(EditorState& e, const HoverFields& h) {
    e.hoverTopBar = h.topBar;
    e.hoverShapeMode = h.shapeMode;
    e.hoverNote = h.note;
    e.hoverOctave = h.octave;
    e.hoverToggle = h.toggle;
    e.hoverKnob = h.knob;
    e.hoverBrowserCategory = h.browserCategory;
    e.hoverBrowserRow = h.browserRow;
    e.hoverBrowserClose = h.browserClose;
}

} // namespace

uint32_t editorPress(PluginInstance& instance, int32_t x, int32_t y, uint64_t now) {
    EditorState& e = instance.editor;
    const LogicalPoint p = logicalPoint(instance, x, y);
    if (e.feedbackOpen) {
        const int32_t result = feedbackFormPress(e, p.x, p.y);
        repaintEditor(instance);
        return result == kFeedbackPressCopy ? kPointerCopyReport : kPointerNothing;
    }
    if (inTopBar(p)) return pressTopBar(instance, p);
    if (e.browserOpen) {
        pressBrowser(instance, p);
        return kPointerNothing;
    }
    if (hitPolygonWell(p.x, p.y)) return startPolygonDrag(instance, x, y);
    if (pressChassis(instance, p)) return kPointerNothing;
    if (const int32_t knob = hitKnobPress(p.x, p.y); knob >= 0)
        return startKnobDrag(instance, knob, x, y, now);
    // An empty area: the typed text is dropped, the knob stays the target.
    dropValueEntryText(e.valueEntry);
    repaintEditor(instance);
    return kPointerNothing;
}

uint32_t editorDoubleClick(PluginInstance& instance, int32_t x, int32_t y, uint64_t now) {
    const EditorState& e = instance.editor;
    const LogicalPoint p = logicalPoint(instance, x, y);
    const bool knobsReachable = !e.feedbackOpen && !(e.browserOpen && !inTopBar(p));
    const int32_t knob = knobsReachable ? hitKnobPress(p.x, p.y) : -1;
    if (knob < 0) return editorPress(instance, x, y, now);
    const int32_t parameter = kKnobs[knob].parameter;
    instance.pushUndoSnapshot();
    beginParameterGesture(instance, parameter);
    instance.editParameter(parameter, knobResetValue(knob));
    endParameterGesture(instance, parameter);
    repaintEditor(instance);
    return kPointerNothing;
}

uint32_t editorPointerMove(PluginInstance& instance, int32_t x, int32_t y, bool shift,
                           bool leftButtonHeld) {
    EditorState& e = instance.editor;
    if (dragging(e) && !leftButtonHeld) return editorRelease(instance);
    if (e.polygonDrag) {
        const PolygonDragValues v =
            polygonDragValues(e.dragStartSides, e.dragStartStar, e.dragStartX, e.dragStartY, x, y,
                              e.deviceScale(), shift);
        ParameterSet changed = instance.currentParameters();
        changed.Sides = v.sides;
        changed.StarTeeth = v.star;
        instance.editParameter(kSides, normalizedFromPlain(changed, kSides));
        instance.editParameter(kStarTeeth, normalizedFromPlain(changed, kStarTeeth));
        repaintEditor(instance);
        return kPointerNothing;
    }
    if (e.dragKnob >= 0) {
        const int32_t parameter = kKnobs[e.dragKnob].parameter;
        instance.editParameter(
            parameter, knobDragValue(e.dragStartValue, e.dragStartY, y, e.deviceScale(), shift));
        repaintEditor(instance);
        return kPointerNothing;
    }
    const HoverFields now = hoverAt(instance, logicalPoint(instance, x, y));
    if (now == hoverOf(e)) return kPointerNothing;
    storeHover(e, now);
    repaintEditor(instance);
    return kPointerNothing;
}

uint32_t editorRelease(PluginInstance& instance) {
    EditorState& e = instance.editor;
    if (!dragging(e)) return kPointerNothing;
    e.dragKnob = -1;
    e.polygonDrag = false;
    closeDragGesture(instance);
    instance.saveSessionVault();
    repaintEditor(instance);
    return kPointerReleaseCapture;
}

uint32_t editorWheel(PluginInstance& instance, int32_t x, int32_t y, int32_t delta, bool shift) {
    EditorState& e = instance.editor;
    const int32_t steps = wheelSteps(e.input.wheelRemainder, delta);
    if (steps == 0) return kPointerNothing;
    const bool up = steps > 0;
    const LogicalPoint p = logicalPoint(instance, x, y);
    const int32_t count = steps < 0 ? -steps : steps;
    int32_t knob = -1;
    if (e.browserOpen && !inTopBar(p)) {
        for (int32_t i = 0; i < count; ++i)
            browserWheelScroll(instance, up);
    } else if (hitPolygonWell(p.x, p.y)) {
        ParameterSet changed = instance.currentParameters();
        for (int32_t i = 0; i < count; ++i)
            changed.Rotation = wheelRotationDegrees(changed.Rotation, up);
        instance.editParameter(kRotation, normalizedFromPlain(changed, kRotation));
    } else if ((knob = hitKnobWheel(p.x, p.y)) >= 0) {
        const int32_t parameter = kKnobs[knob].parameter;
        float value = instance.normalizedValue(parameter);
        for (int32_t i = 0; i < count; ++i)
            value = knobWheelValue(value, up, shift);
        instance.editParameter(parameter, value);
    } else {
        return kPointerNothing;
    }
    repaintEditor(instance);
    return kPointerNothing;
}

void editorWindowResized(PluginInstance& instance) {
    announceEditorSize(instance, editorDeviceWidth(instance.editor.deviceScale()),
                       editorDeviceHeight(instance.editor.deviceScale()));
}
