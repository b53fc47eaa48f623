#pragma once
#include "ProductIdentity.h"
#include "dsp/ParameterSet.h"
#include "dsp/SignalEngine.h"
#include "editor/EditorState.h"
#include "plugin/FactoryPresets.h"
#include "plugin/ParameterStore.h"
#include "plugin/ParameterTable.h"
#include "plugin/VstInterface.h"
#include "update/OrvaneUpdateClient.h"
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kUndoLimit = 40;
constexpr int32_t kAutosaveTicks = 30;

// The threads that reach an instance. The host picks the thread of each call, but:
//  - audio thread: processReplacing, and during playback setParameter, effProcessEvents
//    and whatever opcodes the host sends while processing; getParameter from any thread;
//  - control threads: the host's other dispatcher calls and its automation;
//  - editor thread: the host's user-interface thread, running the editor window, its
//    timer and the editor opcodes (the host's control calls often come on it too).
// Each record below says which of them writes and which reads its members.

// Fixed at construction, read by every thread.
struct HostLink {
    AEffect* effect = nullptr;                  // the host record; outlives the instance
    audioMasterCallback hostCallback = nullptr; // the host's callback (automation, resizing)
    std::string productName = kProductName;
    std::string productVersion = kProductVersionText;
};

// The audio side. Written by the audio thread except where a line says otherwise.
struct AudioSide {
    // Written by the dispatcher (effSetSampleRate, effSetBlockSize) while the host is not
    // processing; read there.
    double sampleRate = 48000.0;
    int32_t blockSize = 512;
    // The engine's block state belongs to the audio thread; its prepare runs on the
    // dispatcher thread while the host is not processing; the editor reads its published
    // values.
    SignalEngine engine{kDefaultParameters};
    int32_t quietBlocks = 100;             // audio thread only
    std::atomic<bool> signalActive{false}; // audio thread writes; the editor reads
};

// The control side: program, A/B slots, histories, state text. Written and read by the
// control and editor threads; the audio thread reaches only `currentProgram`, and only
// when a host selects a program from its audio thread.
struct ControlSide {
    std::atomic<int32_t> currentProgram{0}; // program selection writes; every thread reads
    char programName[24] = {};              // dispatcher (program name opcodes, selection)
    ParameterSet otherSlot;                 // editor thread (A/B)
    bool slotBActive = false;               // editor thread (A/B)
    std::string chunkText;                  // dispatcher (effGetChunk keeps it alive)
    std::vector<ParameterSet> undoStack;    // editor thread
    std::vector<ParameterSet> redoStack;    // editor thread
    bool vaultAvailable = false;            // construction, then the editor thread
    // The vault's text as this instance found it at start-up: RECOVER loads it, so the
    // instance's own saves never overwrite the state before the user could recover it.
    std::string vaultTextAtStart; // construction, then the editor thread
    std::string vaultLastWritten; // editor thread: the state text of the last save
};

// The plug-in object: one per plug-in slot in the host, one heap allocation holding
// everything by value, the signal engine included.
struct PluginInstance {
    // Set by the shield on whichever thread faulted; read by the audio thread. First
    // member, never cleared.
    std::atomic<bool> faultLatch{false};
    HostLink host;
    AudioSide audio;
    // The current plain and normalized values: every thread writes and reads them, and
    // none ever waits (ParameterStore).
    ParameterStore params;
    ControlSide control;
    EditorState editor;              // editor thread (editor/EditorState.h)
    OrvaneUpdateClient updateClient; // editor thread (update/OrvaneUpdateClient.h)

    explicit PluginInstance(audioMasterCallback callback);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    // Teardown steps that run before the memory is released (effClose).
    void teardown();

    // Audio thread.
    void processAudio(float** inputs, float** outputs, int32_t sampleFrames);

    // Parameter model; any thread, never waiting.
    void setParameterNormalized(int32_t index, float value);
    void applyParameterSet(const ParameterSet& set);
    ParameterSet currentParameters() const;
    float normalizedValue(int32_t index) const;
    void getParameterDisplay(int32_t index, char* text) const;
    void setTuneFromMidi(int32_t note);
    // Editor edits: the host is told (audioMasterAutomate), a repaint and the autosave follow.
    intptr_t editParameter(int32_t index, float value);
    void editParameterPlain(int32_t index, float plain);
    bool finishValueEntry(void* window, int32_t action);

    // Typed-value entry; answers 0 (key not used), 1 (text changed), 2 (commit) or
    // 3 (cancelled).
    int32_t entryPushChar(int32_t character);

    // Programs.
    void selectProgram(int32_t index);
    int32_t collectBrowserPresets(int32_t* out) const;
    void scrollBrowserToCurrentProgram();

    // State text.
    std::string writeStateChunk() const;
    bool readStateChunk(const void* data, uintptr_t size);

    // A/B slots and undo (editor thread).
    void pushUndoSnapshot();
    void undo();
    void redo();
    void switchSlot();
    void copySlotToOther();

    // Session vault (editor thread).
    void saveSessionVault();
    void recoverSessionVault();
    void tickAutosave();  // one editor timer tick
    void flushAutosave(); // writes a save still pending (the editor closes)

    // Host dispatcher body (everything but effClose): one named operation per opcode.
    intptr_t dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    void setProgramName(const char* text);
    void getProgramName(char* text) const;
    void setSampleRate(float rate);
    void setBlockSize(intptr_t frames);
    void mainsChanged(intptr_t on);
    intptr_t editorRectangle(void* ptr);
    intptr_t getChunk(void* ptr);
    intptr_t processEvents(const VstEvents* events);
    void setSoftBypass(intptr_t on);
    intptr_t editKeyDown(int32_t character, intptr_t vstKey);

    // Editor hand-over; without an editor these do nothing and answer 0.
    bool openEditor(void* parent);
    void closeEditor();
    void requestRepaint();
};

// Creates an instance and its host record; the record stays valid after effClose.
AEffect* createPluginInstance(audioMasterCallback callback);
