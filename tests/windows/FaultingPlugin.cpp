// A plug-in that faults on purpose, for the host's guards: built once for each place it
// faults in (ORVANE_FAULT_IN: 1 the entry point, 2 effOpen, 3 processReplacing).
#include "vst2/VstInterface.h"
#include <cstdint>

namespace {

// Read through at run time, so the compiler cannot see the null pointer coming.
volatile uintptr_t gNowhere = 0;

int readNowhere() {
    return *reinterpret_cast<volatile int*>(gNowhere);
}

AEffect gEffect;

intptr_t dispatcher(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    if (ORVANE_FAULT_IN == 2 && opcode == effOpen) return readNowhere();
    return 0;
}

void processReplacing(AEffect*, float** inputs, float** outputs, int32_t frames) {
    if (ORVANE_FAULT_IN == 3) outputs[0][0] = float(readNowhere());
    for (int c = 0; c < 2; ++c)
        for (int32_t i = 0; i < frames; ++i)
            outputs[c][i] = inputs[c][i];
}

void setParameter(AEffect*, int32_t, float) {}
float getParameter(AEffect*, int32_t) {
    return 0.0f;
}

} // namespace

extern "C" __declspec(dllexport) AEffect* VSTPluginMain(audioMasterCallback) {
    if (ORVANE_FAULT_IN == 1) readNowhere();
    gEffect.magic = kEffectMagic;
    gEffect.dispatcher = dispatcher;
    gEffect.process = processReplacing;
    gEffect.processReplacing = processReplacing;
    gEffect.setParameter = setParameter;
    gEffect.getParameter = getParameter;
    gEffect.numInputs = 2;
    gEffect.numOutputs = 2;
    gEffect.flags = effFlagsCanReplacing;
    gEffect.uniqueID = fourCharCode('F', 'l', 't', 'y');
    return &gEffect;
}
