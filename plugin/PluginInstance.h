#pragma once
#include "ProductIdentity.h"
#include "dsp/ParameterSet.h"
#include "dsp/SignalEngine.h"
#include "dsp/SignalPresence.h"
#include "plugin/FactoryPresets.h"
#include "plugin/GuestPort.h"
#include "plugin/ParameterStore.h"
#include "plugin/ParameterTable.h"
#include "plugin/ProgramBank.h"
#include "plugin/SessionVault.h"
#include "plugin/StateChunk.h"
#include "plugin/UndoHistory.h"
#include "plugin/VstInterface.h"
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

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
    SignalPresence presence; // audio thread only
    // Set by the audio thread when a block carries signal, cleared by it after a quiet
    // stretch; also cleared by the dispatcher (effMainsChanged off) and by the editor when
    // the instance is latched or its window stopped. The editor reads it.
    std::atomic<bool> signalActive{false};
};

// The plug-in object: one per plug-in slot in the host, one heap allocation holding
// everything by value, the signal engine included; the guests (editor, update service)
// are made on first use.
struct PluginInstance {
    // Set by the shield on whichever thread faulted; read by the audio thread. First
    // member, never cleared.
    std::atomic<bool> faultLatch{false};
    HostLink host;
    AudioSide audio;
    // The current plain and normalized values: every thread writes and reads them, and
    // none ever waits (ParameterStore).
    ParameterStore params;
    // Moved on by any thread that changes what the editor shows; the editor reads it.
    std::atomic<uint32_t> shownChanges{0};
    ProgramBank programs{params, shownChanges};             // dispatcher and editor threads
    UndoHistory history{params, programs};                  // editor thread
    StateText stateText{programs, params};                  // dispatcher and editor threads
    CrashVault vault{host.productName, stateText, history}; // construction, then editor
    EditorPort port{*this};
    std::unique_ptr<EditorGuest> editor;       // editor thread: made on the first effEditOpen
    std::unique_ptr<UpdateGuest> updateClient; // editor thread: made on the first request
    ERect editorRect = {};                     // what effEditGetRect handed out

    explicit PluginInstance(audioMasterCallback callback);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    // Teardown steps that run before the memory is released (effClose).
    void teardown();

    // Audio thread.
    void processAudio(float** inputs, float** outputs, int32_t sampleFrames);

    // Parameter setters; any thread, never waiting.
    void setParameterNormalized(int32_t index, float value);
    // A whole set replaces the current one (undo, redo, A/B, a tool's settings).
    void applyParameterSet(const ParameterSet& set) { params.writeSet(set, false); }
    ParameterSet currentParameters() const { return params.current(); }
    float normalizedValue(int32_t index) const { return params.normalized(index); }
    void getParameterDisplay(int32_t index, char* text) const;
    void setTuneFromMidi(int32_t note);
    // An edit the user made in the editor: the host is told (audioMasterAutomate), the
    // autosave follows.
    intptr_t editParameter(int32_t index, float value);

    // Host dispatcher body (everything but effClose): one named operation per opcode.
    intptr_t dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    void selectProgram(int32_t index);
    void setSampleRate(float rate);
    void setBlockSize(intptr_t frames);
    void mainsChanged(intptr_t on);
    intptr_t editorRectangle(void* ptr);
    intptr_t getChunk(void* ptr);
    bool setChunk(const void* data, uintptr_t size);
    intptr_t processEvents(const VstEvents* events);
    void setSoftBypass(intptr_t on);
    bool openEditor(void* parent);
    void closeEditor();
    intptr_t editKeyDown(int32_t character, intptr_t vstKey, float modifiers);

    // The update service, made on first use.
    UpdateGuest& updateService();
    // effClose: frees the instance now, or after an update flow still running has unwound.
    void release();
};

// Creates an instance and its host record; the record stays valid after effClose.
AEffect* createPluginInstance(audioMasterCallback callback);
