#include "editor/HostNotices.h"

namespace {

intptr_t callHost(PluginInstance& instance, int32_t opcode, int32_t index, float opt = 0.0f,
                  intptr_t value = 0) {
    if (!instance.hostCallback || !instance.effect) return 0;
    return instance.hostCallback(instance.effect, opcode, index, value, nullptr, opt);
}

bool validIndex(int32_t index) {
    return index >= 0 && index < kNumParameters;
}

} // namespace

void beginParameterGesture(PluginInstance& instance, int32_t index) {
    if (validIndex(index)) callHost(instance, audioMasterBeginEdit, index);
}

void endParameterGesture(PluginInstance& instance, int32_t index) {
    if (validIndex(index)) callHost(instance, audioMasterEndEdit, index);
}

void openDragGesture(PluginInstance& instance, int32_t first, int32_t second) {
    closeDragGesture(instance);
    int32_t* open = instance.editor.input.gestureParams;
    open[0] = validIndex(first) ? first : -1;
    open[1] = validIndex(second) ? second : -1;
    for (int32_t i = 0; i < 2; ++i)
        beginParameterGesture(instance, open[i]);
}

void closeDragGesture(PluginInstance& instance) {
    int32_t* open = instance.editor.input.gestureParams;
    for (int32_t i = 0; i < 2; ++i) {
        endParameterGesture(instance, open[i]);
        open[i] = -1;
    }
}

NormalizedValues captureNormalizedValues(const PluginInstance& instance) {
    NormalizedValues v;
    for (int32_t i = 0; i < kNumParameters; ++i)
        v.values[i] = instance.normalizedValue(i);
    return v;
}

int32_t announceChangedParameters(PluginInstance& instance, const NormalizedValues& before) {
    int32_t sent = 0;
    for (int32_t i = 0; i < kNumParameters; ++i) {
        const float now = instance.normalizedValue(i);
        if (now == before.values[i]) continue;
        beginParameterGesture(instance, i);
        callHost(instance, audioMasterAutomate, i, now);
        endParameterGesture(instance, i);
        ++sent;
    }
    return sent;
}

void announceProgramChange(PluginInstance& instance) {
    callHost(instance, audioMasterUpdateDisplay, 0);
}

void announceEditorSize(PluginInstance& instance, int32_t width, int32_t height) {
    callHost(instance, audioMasterSizeWindow, width, 0.0f, height);
}
