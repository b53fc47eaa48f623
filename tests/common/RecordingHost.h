#pragma once
// A host callback that records every call the plug-in makes to its host (automation, edit
// gestures, window sizes, display updates) in order, for the tests to read back. It answers
// the version query as a VST 2.4 host does and everything else with 0. One record for the
// whole test executable; each test clears it before the calls it checks.
#include "vst2/VstInterface.h"
#include <cstdint>
#include <vector>

struct HostCall {
    int32_t opcode;
    int32_t index;
    intptr_t value;
    float opt;
    bool operator==(const HostCall& o) const {
        return opcode == o.opcode && index == o.index && value == o.value && opt == o.opt;
    }
};

inline std::vector<HostCall>& hostCalls() {
    static std::vector<HostCall> calls;
    return calls;
}

inline void clearHostCalls() {
    hostCalls().clear();
}

inline intptr_t recordingHost(AEffect*, int32_t opcode, int32_t index, intptr_t value, void*,
                              float opt) {
    hostCalls().push_back({opcode, index, value, opt});
    return opcode == audioMasterVersion ? 2400 : 0;
}

// The recorded calls with this opcode (and this index, unless it is negative).
inline std::vector<HostCall> callsOf(int32_t opcode, int32_t index = -1) {
    std::vector<HostCall> out;
    for (const HostCall& c : hostCalls())
        if (c.opcode == opcode && (index < 0 || c.index == index)) out.push_back(c);
    return out;
}

inline int32_t countOf(int32_t opcode, int32_t index = -1) {
    return int32_t(callsOf(opcode, index).size());
}
