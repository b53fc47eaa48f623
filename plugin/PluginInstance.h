#pragma once
#include "ProductIdentity.h"
#include "dsp/ParameterSet.h"
#include "dsp/SignalEngine.h"
#include "dsp/SignalPresence.h"
#include "plugin/EditorPort.h"
#include "plugin/FactoryPresets.h"
#include "plugin/HostNotices.h"
#include "plugin/ParameterStore.h"
#include "plugin/ParameterTable.h"
#include "plugin/ProgramBank.h"
#include "plugin/SessionVault.h"
#include "plugin/StateText.h"
#include "plugin/UndoHistory.h"
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The threads that reach an instance. The host picks the thread of each call, but:
//  - audio thread: processAudio, and during playback parameter changes, note-ons and
//    whatever else the host sends while processing; normalizedValue from any thread;
//  - control threads: the host's other calls and its automation;
//  - editor thread: the host's user-interface thread, running the editor window, its
//    timer and the editor calls (the host's control calls often come on it too).
// Each record below says which of them writes and which reads its members. The instance
// speaks no plug-in format: a format's shell translates its host's calls into the plain
// calls below, and the instance answers its host through HostNotices.

// The audio side. Written by the audio thread except where a line says otherwise.
struct AudioSide {
    // Written by setSampleRate while the host is not processing; read there.
    double sampleRate = 48000.0;
    // The engine's block state belongs to the audio thread; its prepare runs on a control
    // thread while the host is not processing; the editor reads its published values.
    SignalEngine engine{kDefaultParameters};
    SignalPresence presence; // audio thread only
    // Set by the audio thread when a block carries signal, cleared by it after a quiet
    // stretch; also cleared by setActive(false) and by the editor when the instance is
    // latched or its window stopped. The editor reads it.
    std::atomic<bool> signalActive{false};
};

// The plug-in object: one per plug-in slot in the host, one heap allocation holding
// everything by value, the signal engine included; the guests (editor, update service)
// are made on first use by the factories the format handed in.
struct PluginInstance {
    // Set by the shield on whichever thread faulted; read by the audio thread. First
    // member, never cleared.
    std::atomic<bool> faultLatch{false};
    HostNotices& notices; // the format's host; outlives the instance
    const GuestFactories guests;
    const std::string productName = kProductName;
    AudioSide audio;
    // The current plain and normalized values: every thread writes and reads them, and
    // none ever waits (ParameterStore).
    ParameterStore params;
    // Moved on by any thread that changes what the editor shows; the editor reads it.
    std::atomic<uint32_t> shownChanges{0};
    ProgramBank programs{params, shownChanges};        // control and editor threads
    UndoHistory history{params, programs};             // editor thread
    StateText stateText{programs, params};             // control and editor threads
    CrashVault vault{productName, stateText, history}; // construction, then editor
    EditorPort port{*this, notices};
    std::unique_ptr<EditorGuest> editor;       // editor thread: made on the first open
    std::unique_ptr<UpdateGuest> updateClient; // editor thread: made on the first request

    PluginInstance(HostNotices& notices, const GuestFactories& guests);
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    // Teardown steps that run before the memory is released (the host closes the plug-in).
    void teardown();
    // Frees the instance now, or after an update flow still running has unwound.
    void release();

    // Audio thread. Null buffers write nothing; a missing input reads the output.
    void processAudio(float** inputs, float** outputs, int32_t sampleFrames);

    // Parameter setters; any thread, never waiting.
    void setParameterNormalized(int32_t index, float value);
    // A whole set replaces the current one (undo, redo, A/B, a tool's settings).
    void applyParameterSet(const ParameterSet& set) { params.writeSet(set, false); }
    ParameterSet currentParameters() const { return params.current(); }
    float normalizedValue(int32_t index) const { return params.normalized(index); }
    void getParameterDisplay(int32_t index, char* text) const;
    // A MIDI note-on: the chamber's pitch follows it.
    void noteOn(int32_t note);
    // An edit the user made in the editor: the host is told, the autosave follows.
    void editParameter(int32_t index, float value);
    // The host's own bypass switch: it drives the Bypass parameter.
    void setSoftBypass(bool on);

    // Programs and state; control threads.
    void selectProgram(int32_t index);
    int32_t currentProgram() const { return programs.currentProgram.load(); }
    void setSampleRate(double rate);
    // Processing switched on or off; off clears the signal memory at the next block.
    void setActive(bool on);
    // The state text a host keeps in its project.
    std::string saveState() const { return stateText.writeStateChunk(); }
    // A state text from the host; false (and nothing changes) for one that is not.
    bool loadState(const void* data, size_t size);
    int32_t latencySamples() const { return 0; }
    // How long the output rings on after the input stops, at the current rate and settings.
    int32_t tailSamples() const;

    // The editor; editor thread.
    bool openEditor(void* parent);
    void closeEditor();
    EditorSize editorSize() const;
    bool editorKeyDown(const KeyStroke& key);
    void editorIdle();

    // The update service, made on first use (none when the format hands no factory).
    UpdateGuest* updateService();
};
