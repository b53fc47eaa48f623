#pragma once
// When the editor window paints and what a paint draws again. While audio plays only the
// polygon well moves: a timer tick asks for the well's area alone, and only when its live
// values would move something on screen by a pixel; the well is then drawn into the back
// buffer, which still holds the rest of the last picture, and that area alone is copied out
// (by the tick itself, where the window system's paint cycle costs more than the copy).
// Everything else (input, the instance's changes, popups, drags) repaints the whole window.
#include "drawing/LayoutRect.h"
#include "dsp/ParameterSet.h"
#include "editor/WellGeometry.h"
#include "plugin/LiveSnapshot.h"
#include <cstdint>

// The well as a paint draws it: geometry, texts and the drag glow.
struct WellPicture {
    WellGeometry geometry;
    wchar_t sides[kWellNumberTextSize];
    wchar_t note[kWellNumberTextSize];
    wchar_t readout[kWellReadoutTextSize];
    bool dragging;
};
void makeWellPicture(const ParameterSet& params, const LiveSnapshot& snapshot, bool dragging,
                     WellPicture& out);

// What drawing `next` where `shown` is on screen would change, at `scale` device pixels per
// logical pixel: the contents (a text, a colour, a flag, or any point moved by a device
// pixel or more) and the readout above the disc.
struct WellChange {
    bool contents = false;
    bool readout = false;
    // The part of the contents area the change touches: where the shown picture lies and where
    // the next one will (the whole area when that is not known).
    LayoutRect area = kWellContentsArea;
    bool any() const { return contents || readout; }
};
WellChange wellPictureChange(const WellPicture& shown, const WellPicture& next, float scale);

// Where a picture draws: its points and the widest pen or marker around them, and the hub
// with its texts, within the contents area (logical pixels).
LayoutRect wellPictureBounds(const WellPicture& picture);

// The well's values as the window shows them. Every paint draws the well from
// snapshotToDraw: a snapshot that changes nothing by a pixel leaves the shown one in place,
// so the well's tile (keyed by the values drawn) is copied and a drift below a pixel never
// adds up unseen, since each new snapshot is compared with the one on screen.
class WellPacing {
  public:
    WellChange changeFor(const ParameterSet& params, const LiveSnapshot& snapshot, bool dragging,
                         float scale);
    const LiveSnapshot& snapshotToDraw(const ParameterSet& params, const LiveSnapshot& snapshot,
                                       bool dragging, float scale);
    // The snapshot the last changeFor measured, or null: a paint that follows a tick draws
    // those values, so that it draws within the area the tick asked for.
    const LiveSnapshot* asked() const { return haveAsked_ ? &askedSnapshot_ : nullptr; }
    // The geometry of what snapshotToDraw last returned, for the drawing.
    const WellGeometry& shownGeometry() const { return shown_.geometry; }
    void forget() { // a new window or back buffer shows the live values
        haveShown_ = false;
        haveOffered_ = false;
        haveAsked_ = false;
    }

  private:
    // The values a picture is made from, as last offered: offered again unchanged (every
    // steady paint), they give the same answer without making the picture again.
    struct Inputs {
        int32_t shapeMode;
        float stereo, chamber, tuneMidi, spinHz, scale;
        bool dragging;
        LiveSnapshot snapshot;
    };
    static Inputs inputsOf(const ParameterSet& params, const LiveSnapshot& snapshot, bool dragging,
                           float scale);
    static bool same(const Inputs& a, const Inputs& b);

    bool haveShown_ = false;
    LiveSnapshot shownSnapshot_;
    WellPicture shown_{};
    bool haveOffered_ = false;
    Inputs offered_{};
    WellChange offeredChange_;
    // What changeFor last made: the paint that follows a tick draws the same values as a rule.
    bool haveAsked_ = false;
    Inputs asked_{};
    WellPicture askedPicture_{};
    LiveSnapshot askedSnapshot_;
};

// What one timer tick finds.
struct TickFacts {
    bool redrawPending;   // the editor's own change waits for a paint
    bool instanceChanged; // the instance changed something shown since the last paint
    bool dragging;        // a knob or polygon drag runs
    bool entryShown;      // a typed value's popup shows
    bool wellShown;       // the well is on screen (not while the editor is hidden)
    WellChange well;      // what the live values change in the well
};

// What the tick invalidates: the whole window, or the part of the well's contents that the
// change touches and, when its text changed, the readout (logical pixels), or nothing.
struct TickRepaint {
    bool whole = false;
    int32_t count = 0;
    LayoutRect areas[2] = {};
};
TickRepaint decideTickRepaint(const TickFacts& facts);

// What a paint owes since the last one: ticks and the editor's own changes add to it, the
// paint clears it.
struct PaintOwed {
    bool whole = false;
    bool well = false;    // the well's contents area
    bool readout = false; // and the readout's
    void add(const TickRepaint& tick) {
        whole = whole || tick.whole;
        well = well || tick.count > 0;
        readout = readout || tick.count > 1;
    }
};

// The device pixels the owed well areas cover together (empty when none is owed).
DeviceRect owedWellBounds(const PaintOwed& owed, float scale, int32_t width, int32_t height);

// What one paint draws into the back buffer before it copies the window's invalid area out.
enum class PaintScope : uint8_t {
    Whole,    // every section, through the tiles
    WellOnly, // the well's contents and readout, over the last picture
};
struct PaintFacts {
    bool pictureComplete; // the back buffer holds the last whole picture at this size and scale
    bool steady;          // no browser, form or typed value now, and none in the last paint
    bool wholeOwed;       // a tick or the editor asked for the whole, or the instance changed
    bool wellOwed;
    // The window's invalid area lies within owedWellBounds: nothing but the ticks asked for
    // this paint (a window uncovered or invalidated from outside is painted whole).
    bool invalidWithinWell;
};
PaintScope decidePaintScope(const PaintFacts& facts);

// Whether a tick puts the well on screen itself, drawing it over the last picture and copying
// its areas straight to the window, instead of asking the window system for a paint (whose
// cycle costs more than the copy): only where that paint would draw the well alone. Any
// part of the window the system invalidates meanwhile (uncovered, say) still comes as a
// paint, which finds no well owed and draws the whole.
bool tickDrawsWell(const TickRepaint& tick, const PaintFacts& facts);
