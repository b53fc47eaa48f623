#pragma once
#include "dsp/ParameterSet.h"
#include "dsp/SignalEngine.h"
#include "editor/EditorState.h"
#include "plugin/ParameterTable.h"
#include "plugin/VstInterface.h"
#include "update/OrvaneUpdateClient.h"
#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

constexpr int32_t kNumPrograms = 96;
constexpr int32_t kUniqueId = fourCharCode('O', 'v', 'V', 'x');
constexpr int32_t kPluginVersion = 1110;
constexpr int32_t kUndoLimit = 40;
constexpr int32_t kAutosaveTicks = 30;

// A tiny spin gate that serialises the control threads (host automation, editor) while
// they change the parameter set. The audio thread never takes it.
class ControlGate {
  public:
    void lock() {
        while (busy.test_and_set(std::memory_order_acquire)) {
        }
    }
    void unlock() { busy.clear(std::memory_order_release); }

  private:
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
};

// The plug-in object: one per plug-in slot in the host, one heap allocation holding
// everything by value, the signal engine included.
struct PluginInstance {
    std::atomic<bool> faultLatch{false};
    AEffect* effect = nullptr;
    audioMasterCallback hostCallback = nullptr;
    double sampleRate = 48000.0;
    int32_t blockSize = 512;
    std::atomic<int32_t> currentProgram{0};
    char programName[24] = {};
    SignalEngine engine{kDefaultParameters};
    ParameterSet params;
    ParameterSet otherSlot;
    bool slotBActive = false;
    std::atomic<float> normalized[kNumParameters] = {};
    std::string chunkText;
    std::vector<ParameterSet> undoStack;
    std::vector<ParameterSet> redoStack;
    EditorState editor; // the editor window's own state (editor/EditorState.h)
    int32_t quietBlocks = 100;
    std::atomic<bool> signalActive{false};
    OrvaneUpdateClient updateClient;
    std::string productName;
    std::string productVersion;
    bool vaultAvailable = false;
    // The vault's text as this instance found it at start-up: RECOVER loads it, so the
    // instance's own saves never overwrite the state before the user could recover it.
    std::string vaultTextAtStart;
    std::string vaultLastWritten; // the state text of this instance's last save

    // Serialises writers of params/normalized; see ControlGate.
    mutable ControlGate paramGate;

    explicit PluginInstance(audioMasterCallback callback);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    // Teardown steps that run before the memory is released (effClose).
    void teardown();

    // Audio (host audio thread).
    void processAudio(float** inputs, float** outputs, int32_t sampleFrames);

    // Parameter model.
    void setParameterNormalized(int32_t index, float value);
    intptr_t editParameter(int32_t index, float value);
    void editParameterPlain(int32_t index, float plain);
    void applyParameterSet(const ParameterSet& set);
    void getParameterDisplay(int32_t index, char* text) const;
    ParameterSet currentParameters() const;
    void handParametersToEngine(); // the whole current set, as after every change
    float normalizedValue(int32_t index) const;
    void setTuneFromMidi(int32_t note);
    bool finishValueEntry(void* window, int32_t action);

    // Typed-value entry; each answers 0 (key not used), 1 (text changed), 2 (commit) or
    // 3 (cancelled).
    int32_t entryPushChar(int32_t character);
    int32_t entryKeyDown(int32_t windowsKey);
    int32_t entryHostKey(int32_t character, int32_t vstKey);

    // Programs.
    void selectProgram(int32_t index);
    int32_t collectBrowserPresets(int32_t* out) const;
    void scrollBrowserToCurrentProgram();

    // State text.
    std::string writeStateChunk() const;
    bool readStateChunk(const void* data, uintptr_t size);

    // A/B slots and undo.
    void pushUndoSnapshot();
    void undo();
    void redo();
    void switchSlot();
    void copySlotToOther();

    // Session vault.
    void saveSessionVault();
    void recoverSessionVault();
    void tickAutosave();  // one editor timer tick
    void flushAutosave(); // writes a save still pending (the editor closes)

    // Host dispatcher body (everything but effClose).
    intptr_t dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

    // Editor hand-over; without an editor these do nothing and answer 0.
    bool openEditor(void* parent);
    void closeEditor();
    void requestRepaint();
};

// Creates an instance and its host record; the record stays valid after effClose.
AEffect* createPluginInstance(audioMasterCallback callback);
