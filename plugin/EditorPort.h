#pragma once
// The one door between the instance and its two guests, the editor window and the update
// service. The guests see the instance only through EditorPort; the instance sees them
// only through EditorGuest and UpdateGuest, made by the factories its plug-in format hands
// it (GuestFactories) on first use.
#include "dsp/ParameterSet.h"
#include "plugin/LiveSnapshot.h"
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

struct PluginInstance;
class HostNotices;

// The editor window's size in device pixels.
struct EditorSize {
    int32_t width = 0;
    int32_t height = 0;
};

// A key stroke in the editor's own codes; each plug-in format translates the keys its host
// passes on into these, and each window system's glue the keys of its own messages.
enum class EditorKey : int32_t {
    None,
    Back,
    Return,
    Enter,
    Escape,
    Up,
    Down,
    Add,
    Subtract,
    Decimal,
    Numpad0, // Numpad0 + 0..9
    Other = Numpad0 + 10,
};

struct KeyStroke {
    int32_t character = 0; // the character the key types, 0 for none
    EditorKey key = EditorKey::None;
    // The host's or the window system's own code of the key (0 for none): it pairs a key's
    // press with its release and tells apart the keys the editor has no name for.
    int32_t code = 0;
    bool ctrl = false; // Ctrl (or the command key) held
};

// Whether an edit's change is a step of its own in the undo history.
enum class UndoStep : int32_t { Take, Join };

// What the instance shows its guests and the commands they give. Editor thread, unless a
// line says otherwise.
class EditorPort {
  public:
    EditorPort(PluginInstance& instance, HostNotices& notices)
        : instance_(instance), notices_(notices) {}
    EditorPort(const EditorPort&) = delete;
    EditorPort& operator=(const EditorPort&) = delete;

    // ---- what the editor shows ----
    ParameterSet currentParameters() const;
    float normalizedValue(int32_t index) const;
    int32_t currentProgram() const;
    // What the top bar names: the user preset loaded last, else "" (the factory program).
    const std::string& userPresetName() const;
    // The state text a user preset saves.
    std::string stateText() const;
    bool slotBActive() const;
    bool vaultAvailable() const;
    bool faultLatched() const;
    bool signalActive() const;
    double sampleRate() const;
    // The engine's published values (or those of `params` while no signal flows).
    LiveSnapshot liveSnapshot(const ParameterSet& params) const;
    // Counts the changes the instance made to what the editor shows (programs chosen by
    // the host, note-ons, the host's bypass, a whole state); any thread moves it on.
    uint32_t shownChanges() const;
    // The latch the editor's window guard sets when a fault is caught inside it.
    std::atomic<bool>& faultLatch();

    // ---- one edit by the user ----
    // Opens a change of one or two parameters (-1 for none): the undo step before it
    // (unless it joins the step before, as a wheel burst's later notches do) and the
    // host's gesture on each. A change still open is closed first.
    void openEdit(int32_t first, int32_t second = -1, UndoStep undo = UndoStep::Take);
    // A value of the open change, stored and told to the host; the autosave follows. A
    // drag sends many.
    void editParameter(int32_t index, float normalized);
    // Closes the open change: its gestures end.
    void closeEdit();
    // One whole edit: open, one value, close.
    void editOnce(int32_t index, float normalized);
    bool editOpen() const { return openGestures_[0] >= 0 || openGestures_[1] >= 0; }

    // ---- whole changes ----
    void selectProgram(int32_t program);
    // A user preset's state text, loaded as one undo step and shown under its name; false
    // (nothing changes) for a text the state reader refuses.
    bool loadUserPreset(const std::string& stateText, const std::string& name);
    // The sound that plays was just saved as a user preset of this name.
    void nameUserPreset(const std::string& name);
    void pushUndoSnapshot();
    void undo();
    void redo();
    void switchSlot();
    void copySlotToOther();
    // RECOVER; false when the vault had nothing to load.
    bool recoverSessionVault();
    void saveSessionVault();
    void tickAutosave();
    void flushAutosave();
    // A stopped instance shows no signal (its audio is a plain copy, never measured).
    void clearSignalActive();

    // ---- what the host is told besides edits ----
    // A value a whole change replaced (undo, redo, A/B, recover), inside its own gesture.
    void announceParameter(int32_t index);
    // The program or its names changed.
    void announceDisplay();
    // The editor changed its size (device pixels).
    void announceEditorSize(int32_t width, int32_t height);

    // ---- the update service ----
    bool updateAvailable() const;
    // The user's request (the version label): runs the update flow, whose panel is owned
    // by `ownerWindow`. False when the plug-in was closed during the flow: the caller then
    // touches neither the instance nor its window again.
    bool runUpdateFlow(void* ownerWindow);
    // The editor window closes: an update panel over it closes first.
    void closeUpdatePanel();

  private:
    PluginInstance& instance_;
    HostNotices& notices_;
    int32_t openGestures_[2] = {-1, -1};
};

// The editor window as the instance holds it, made on the first editor open and kept
// until the instance goes (so its knob images and browser place survive a close).
class EditorGuest {
  public:
    virtual ~EditorGuest() = default;
    virtual bool open(void* parent) = 0;
    virtual void close() = 0;
    virtual EditorSize size() const = 0;
    // A key the host passes on: true when the editor used it.
    virtual bool keyDown(const KeyStroke& key) = 0;
    // The host's idle call on its user-interface thread (window systems whose events the
    // editor pumps there).
    virtual void idle() {}
};

// The update service as the instance holds it, made on the first update request.
class UpdateGuest {
  public:
    virtual ~UpdateGuest() = default;
    virtual bool updateAvailable() const = 0;
    virtual bool runUpdateFlow(void* ownerWindow) = 0;
    virtual void closeUpdatePanel() = 0;
    // The plug-in closes: the service ends for good; then release(context) frees the
    // instance now, or once an update flow running on the editor's thread has unwound.
    virtual void closeAndRelease(void (*release)(void*), void* context) = 0;
};

// The guests a plug-in format hands its instances; the instance includes nothing of
// the editor or the update service. A null factory makes no guest.
struct GuestFactories {
    std::unique_ptr<EditorGuest> (*makeEditor)(EditorPort& port) = nullptr;
    std::unique_ptr<UpdateGuest> (*makeUpdate)() = nullptr;
    // The editor's size before any editor exists (the window at 100 %).
    EditorSize (*defaultEditorSize)() = nullptr;
};
