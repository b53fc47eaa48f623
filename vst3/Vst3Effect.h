#pragma once
// The plug-in as a VST3 host sees it: one object that is component, audio processor, edit
// controller and unit information at once, over one instance of the core. Hosts find the
// controller by asking the component for it, so both sides share the instance in-process
// and a parameter, a program or a state never has to travel between two copies.
#include "plugin/HostNotices.h"
#include "plugin/PluginInstance.h"
#include "vst3/Vst3Component.h"
#include "vst3/Vst3Controller.h"
#include "vst3/Vst3Processor.h"
#include "vst3/Vst3Units.h"
#include "vst3/Vst3View.h"
#include <atomic>

namespace vst3 {

// The effect's class identity: generated once, never to change (hosts keep it in their
// projects and plug-in lists).
inline constexpr Tuid kEffectClassId = makeTuid(0xFC910F45, 0xF033F09B, 0x134C79D9, 0xD2CCCA35);

class EditorView;

// The component's and the controller's state calls have one name and one signature; each
// side's entry hands on to a function of its own, so one object can answer both.
class ComponentSide : public IComponent {
  public:
    tresult setState(IBStream* state) final { return setComponentStream(state); }
    tresult getState(IBStream* state) final { return getComponentStream(state); }

  protected:
    virtual tresult setComponentStream(IBStream* state) = 0;
    virtual tresult getComponentStream(IBStream* state) = 0;
};

class ControllerSide : public IEditController {
  public:
    tresult setState(IBStream* state) final { return setControllerStream(state); }
    tresult getState(IBStream* state) final { return getControllerStream(state); }

  protected:
    virtual tresult setControllerStream(IBStream* state) = 0;
    virtual tresult getControllerStream(IBStream* state) = 0;
};

class Effect final : public ComponentSide,
                     public IAudioProcessor,
                     public ControllerSide,
                     public IUnitInfo {
  public:
    // The host holds the one reference it gets.
    static Effect* create();

    // ---- FUnknown ----
    tresult queryInterface(const TUID iid, void** object) override;
    uint32_t addRef() override;
    uint32_t release() override;

    // ---- IPluginBase (through either base) ----
    tresult initialize(FUnknown* context) override;
    tresult terminate() override;

    // ---- IComponent ---- (control threads)
    tresult getControllerClassId(TUID classId) override;
    tresult setIoMode(int32_t mode) override;
    int32_t getBusCount(int32_t type, int32_t direction) override;
    tresult getBusInfo(int32_t type, int32_t direction, int32_t index, BusInfo& bus) override;
    tresult getRoutingInfo(RoutingInfo& in, RoutingInfo& out) override;
    tresult activateBus(int32_t type, int32_t direction, int32_t index, TBool state) override;
    tresult setActive(TBool state) override;
    // setState, getState: the state text, the same bytes as the VST 2.4 chunk.
    tresult setComponentStream(IBStream* state) override;
    tresult getComponentStream(IBStream* state) override;

    // ---- IAudioProcessor ---- (process on the audio thread, the rest on control threads)
    tresult setBusArrangements(SpeakerArrangement* inputs, int32_t numIns,
                               SpeakerArrangement* outputs, int32_t numOuts) override;
    tresult getBusArrangement(int32_t direction, int32_t index,
                              SpeakerArrangement& arrangement) override;
    tresult canProcessSampleSize(int32_t symbolicSampleSize) override;
    uint32_t getLatencySamples() override;
    tresult setupProcessing(ProcessSetup& setup) override;
    tresult setProcessing(TBool state) override;
    tresult process(ProcessData& data) override;
    uint32_t getTailSamples() override;

    // ---- IEditController ---- (the host's user-interface thread)
    tresult setComponentState(IBStream* state) override;
    // setState, getState: the controller keeps nothing of its own.
    tresult setControllerStream(IBStream* state) override;
    tresult getControllerStream(IBStream* state) override;
    int32_t getParameterCount() override;
    tresult getParameterInfo(int32_t paramIndex, ParameterInfo& info) override;
    tresult getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                  String128 string) override;
    tresult getParamValueByString(ParamID id, char16* string, ParamValue& valueNormalized) override;
    ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override;
    ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) override;
    ParamValue getParamNormalized(ParamID id) override;
    tresult setParamNormalized(ParamID id, ParamValue value) override;
    tresult setComponentHandler(IComponentHandler* handler) override;
    IPlugView* createView(FIDString name) override;

    // ---- IUnitInfo ---- (user-interface thread)
    int32_t getUnitCount() override;
    tresult getUnitInfo(int32_t unitIndex, UnitInfo& info) override;
    int32_t getProgramListCount() override;
    tresult getProgramListInfo(int32_t listIndex, ProgramListInfo& info) override;
    tresult getProgramName(ProgramListID listId, int32_t programIndex, String128 name) override;
    tresult getProgramInfo(ProgramListID listId, int32_t programIndex, const char* attributeId,
                           String128 attributeValue) override;
    tresult hasProgramPitchNames(ProgramListID listId, int32_t programIndex) override;
    tresult getProgramPitchName(ProgramListID listId, int32_t programIndex, int16_t midiPitch,
                                String128 name) override;
    UnitID getSelectedUnit() override;
    tresult selectUnit(UnitID unitId) override;
    tresult getUnitByBus(int32_t type, int32_t direction, int32_t busIndex, int32_t channel,
                         UnitID& unitId) override;
    tresult setUnitProgramData(int32_t listOrUnitId, int32_t programIndex, IBStream* data) override;

    // ---- for the view ----
    PluginInstance& core() { return *core_; }
    void viewOpened(EditorView* view) { view_ = view; }
    void viewClosed(EditorView* view) {
        if (view_ == view) view_ = nullptr;
    }

  private:
    // What the core tells the host, turned into the component handler's and the frame's
    // calls; the user-interface thread. It outlives the effect (an instance whose update
    // flow is still unwinding goes later than its effect) and then tells nobody.
    class Notices final : public HostNotices {
      public:
        explicit Notices(Effect& effect) : effect_(&effect) {}
        void parameterEdited(int32_t index, float normalized) override;
        void gestureBegan(int32_t index) override;
        void gestureEnded(int32_t index) override;
        void displayChanged() override;
        bool editorResized(int32_t width, int32_t height) override;
        void effectGone() { effect_ = nullptr; }

      private:
        IComponentHandler* handler() const { return effect_ ? effect_->handler_ : nullptr; }
        Effect* effect_;
    };

    Effect();
    ~Effect();

    std::atomic<bool>& latch() { return core_->faultLatch; }

    // The guarded bodies.
    tresult findInterface(const TUID iid, void** object);
    tresult loadComponentState(IBStream* state);
    tresult saveComponentState(IBStream* state);
    tresult followComponentState(IBStream* state);
    tresult processBlock(ProcessData& data);
    tresult setValue(ParamID id, ParamValue value);

    std::atomic<uint32_t> references_{1};
    Notices* notices_ = nullptr; // kept until the module unloads
    PluginInstance* core_ = nullptr;
    IComponentHandler* handler_ = nullptr; // held with a reference
    EditorView* view_ = nullptr;           // the open view, not held
    bool inputBusActive_ = true;           // audio input bus 0; read by the audio thread
    bool outputBusActive_ = true;          // audio output bus 0
    bool eventBusActive_ = true;           // event input bus 0
};

// The view on the host's parent window, or null where this build has no editor.
IPlugView* createEditorView(Effect& effect);

} // namespace vst3
