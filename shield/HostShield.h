#pragma once
#include <cstdint>

struct PluginInstance;

// The guarded host entry points: a fault inside a body is recorded, latches the
// instance into pass-through and yields a neutral result instead of taking the host down.
void shieldedProcess(PluginInstance* instance, float** inputs, float** outputs, int32_t frames);
void shieldedSetParameter(PluginInstance* instance, int32_t index, float value);
intptr_t shieldedDispatch(PluginInstance* instance, int32_t opcode, int32_t index, intptr_t value,
                          void* ptr, float opt);
