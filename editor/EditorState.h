#pragma once
#include "drawing/Canvas.h"
#include "drawing/PaintTiles.h"
#include "editor/EditorInputState.h"
#include "editor/EditorLayout.h"
#include "editor/FramePacing.h"
#include "editor/HoverState.h"
#include "plugin/EditorPort.h"
#include "plugin/UserPresets.h"
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

// What the editor window owns, made on the instance's first editor open. Everything here
// is written and read on the host's user-interface thread (dispatcher editor opcodes, the
// window procedure, its timer); the instance is reached only through `port`.

struct EditorBackBuffer {
    void* memoryDc = nullptr;
    void* bitmap = nullptr;
    void* previousObject = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

// Knob images (each knob body with its face) by radius and device scale, owned here:
// freed by clear() and when the instance goes.
class KnobFaceCache {
  public:
    KnobFaceCache() = default;
    KnobFaceCache(const KnobFaceCache&) = delete;
    KnobFaceCache& operator=(const KnobFaceCache&) = delete;

    CanvasImage* find(int32_t key) const {
        auto found = faces_.find(key);
        return found == faces_.end() ? nullptr : found->second.get();
    }
    void store(int32_t key, std::unique_ptr<CanvasImage> face) {
        faces_[key] = std::move(face);
        ++generation_;
    }
    size_t size() const { return faces_.size(); }
    void clear() {
        faces_.clear();
        ++generation_;
    }
    // Changes whenever an image is stored or freed: a picture made from the images (a
    // knob's paint tile) is keyed by it.
    uint32_t generation() const { return generation_; }

  private:
    std::unordered_map<int32_t, std::unique_ptr<CanvasImage>> faces_;
    uint32_t generation_ = 0;
};

// The browser's one-line name field: naming a preset to save, or asking before a preset
// is replaced or deleted.
enum class NameFieldMode : int32_t { Closed, Naming, ConfirmReplace, ConfirmDelete };
struct PresetNameField {
    NameFieldMode mode = NameFieldMode::Closed;
    std::string text;    // the name typed (or the preset asked about)
    std::string message; // why a name was refused, or the question; "" for none
    bool open() const { return mode != NameFieldMode::Closed; }
};

struct ValueEntry {
    int32_t paramIndex = -1; // -1: no target
    std::string text;
    uint64_t lastKeyTick = 0;
    uint64_t targetTick = 0; // tick of the knob press that made paramIndex the target; 0 none
};

struct EditorState {
    explicit EditorState(EditorPort& port) : port(port) {}
    EditorState(const EditorState&) = delete;
    EditorState& operator=(const EditorState&) = delete;

    EditorPort& port; // the editor

    // Window.
    void* editorWindow = nullptr;
    float zoom = 1.0f;
    // The host window's display scale (its DPI / 96), read when the editor opens; hosts
    // that are not DPI-aware see 96 and so 1.
    float displayScale = 1.0f;
    // Device pixels per logical pixel: the window size, the back buffer, the drawing and
    // the hit tests all follow it.
    float deviceScale() const { return zoom * displayScale; }
    EditorBackBuffer backBuffer;
    EditorBackBuffer staticLayer; // the unchanging parts of the picture, at staticLayerScale
    float staticLayerScale = 0.0f;
    KnobFaceCache knobFaceCache; // lives across editor open and close
    PaintTiles paintTiles;       // knobs and buttons as the last paint drew them
    // The back buffer holds a whole picture (of its size, at staticLayerScale), so a paint
    // may draw only what moved over it.
    bool pictureComplete = false;
    WellPacing wellPacing; // the well's values on screen
    PaintOwed paintOwed;   // what the ticks asked the next paint for
    // Set once a fault inside the window procedure was caught: from then on the editor
    // draws one plain line of text and nothing with GDI+.
    bool windowStopped = false;
    // The red dot: the window shows one line instead of the editor until a click.
    bool hidden = false;

    // Set by the editor's own changes; cleared by the paint. The instance's changes are
    // seen by its change count moving past the one the last paint showed.
    bool redrawPending = true;
    uint32_t shownChangesPainted = 0;

    // Pointer state.
    HoverState hover;
    int32_t dragKnob = -1;
    bool polygonDrag = false;
    int32_t dragStartX = 0, dragStartY = 0;
    float dragStartValue = 0.0f, dragStartSides = 5.0f, dragStartStar = 0.25f;

    // Preset browser.
    bool browserOpen = false;
    int32_t browserCategory = -1; // -1: all categories; kBrowserUserCategory: user presets
    int32_t browserScroll = 0;
    // The user presets as the browser lists them: read when it opens and after a save or a
    // delete, never while it paints.
    UserPresetList userPresets;
    PresetNameField nameField;

    ValueEntry valueEntry;
    EditorInputState input;

    // Feedback form.
    bool feedbackOpen = false;
    int32_t feedbackCategory = 0;
    const char* feedbackCategories[4] = {"BUG REPORT", "DSP GLITCH", "UI ISSUE", "FEATURE REQUEST"};
    char feedbackMessage[1024] = {};
    int32_t feedbackLength = 0;
    char feedbackContact[260] = {};
};
