#include "plugin/FactoryPresets.h"

const char* factoryPresetName(int32_t index) {
    if (uint32_t(index) >= uint32_t(kNumPrograms)) return "";
    return kFactoryPresets[index].name;
}
