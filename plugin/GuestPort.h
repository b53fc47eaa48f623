#pragma once
// The one door between the instance and its two guests, the editor window and the update
// service. The guests see the instance only through EditorPort; the instance sees them
// only through EditorGuest and UpdateGuest, made by their factories
// (editor/EditorFactory.h, update/UpdateFactory.h) on first use.
#include "dsp/ParameterSet.h"
#include "plugin/LiveSnapshot.h"
#include "plugin/VstInterface.h"
#include <atomic>
#include <cstdint>
#include <string>

struct PluginInstance;

// What the instance shows its guests and the commands they give. Editor thread, unless a
// line says otherwise.
class EditorPort {
  public:
    explicit EditorPort(PluginInstance& instance) : instance_(instance) {}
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
    const std::string& productName() const;
    const std::string& productVersion() const;
    // The engine's published values (or those of `params` while no signal flows).
    LiveSnapshot liveSnapshot(const ParameterSet& params) const;
    // Counts the changes the instance made to what the editor shows (programs chosen by
    // the host, note-ons, the host's bypass, a whole state); any thread moves it on.
    uint32_t shownChanges() const;
    // The latch the editor's window guard sets when a fault is caught inside it.
    std::atomic<bool>& faultLatch();

    // ---- the editor's commands ----
    // A user edit: stored, told to the host (audioMasterAutomate), kept for the autosave.
    intptr_t editParameter(int32_t index, float normalized);
    // The touch gesture around an edit (audioMasterBeginEdit / audioMasterEndEdit).
    void beginEdit(int32_t index);
    void endEdit(int32_t index);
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
    // Any other request to the host (audioMasterUpdateDisplay, audioMasterSizeWindow).
    intptr_t callHost(int32_t opcode, int32_t index, intptr_t value, float opt);
    // A stopped instance shows no signal (its audio is a plain copy, never measured).
    void clearSignalActive();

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
};

// The editor window as the instance holds it, made on the first effEditOpen and kept
// until the instance goes (so its knob images and browser place survive a close).
class EditorGuest {
  public:
    virtual ~EditorGuest() = default;
    virtual bool open(void* parent) = 0;
    virtual void close() = 0;
    // effEditGetRect: the window's size in device pixels.
    virtual ERect rectangle() const = 0;
    // effEditKeyDown: 1 when the editor used the key.
    virtual intptr_t keyDown(int32_t character, int32_t vstKey, float modifiers) = 0;
};

// The update service as the instance holds it, made on the first update request.
class UpdateGuest {
  public:
    virtual ~UpdateGuest() = default;
    virtual bool updateAvailable() const = 0;
    virtual bool runUpdateFlow(void* ownerWindow) = 0;
    virtual void closeUpdatePanel() = 0;
    // effClose: the service ends for good; then release(context) frees the instance now,
    // or once an update flow running on the editor's thread has unwound.
    virtual void closeAndRelease(void (*release)(void*), void* context) = 0;
};
