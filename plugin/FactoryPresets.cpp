#include "plugin/FactoryPresets.h"
#include "plugin/PluginInstance.h"
#include <algorithm>

const char* factoryPresetName(int32_t index) {
    if (uint32_t(index) >= uint32_t(kNumPrograms)) return "";
    return kFactoryPresets[index].name;
}

void PluginInstance::selectProgram(int32_t index) {
    index = std::min(std::max(index, 0), kNumPrograms - 1);
    control.currentProgram = index;
    control.programName[0] = '\0';
    // The engine resets at the start of the block that takes the new set, so a program
    // change made while a block renders never tears that block.
    params.writeSet(parameterSetFromPreset(kFactoryPresets[index]), true);
    editor.redrawPending = true;
}

int32_t PluginInstance::collectBrowserPresets(int32_t* out) const {
    int32_t count = 0;
    for (int32_t i = 0; i < kNumPrograms; ++i)
        if (editor.browserCategory < 0 || kFactoryPresets[i].category == editor.browserCategory)
            out[count++] = i;
    return count;
}

void PluginInstance::scrollBrowserToCurrentProgram() {
    int32_t list[kNumPrograms];
    const int32_t count = collectBrowserPresets(list);
    int32_t pos = 0;
    for (int32_t i = 0; i < count; ++i)
        if (list[i] == control.currentProgram) {
            pos = i;
            break;
        }
    const int32_t maxScroll = count > 10 ? count - 10 : 0;
    editor.browserScroll = std::min(maxScroll, std::max(0, pos - 2));
}
