#pragma once
// What the fuzz targets share: a host that opens one instance through its entry point,
// drives it through the host record and checks what every host may rely on after every
// call.
#include "FuzzInput.h"
#include "plugin/PluginInstance.h"
#include "vst2/Vst2Plugin.h"
#include "vst2/VstInterface.h"

// Reports a broken invariant and aborts, which the fuzzer records as a finding.
void fuzzCheck(bool ok, const char* what);

AEffect* openInstance();
// effClose, then checks that the record has gone inert. The record itself stays
// allocated until the module unloads, so the fuzzer's leak check runs a full scan after
// every input that closes this way: targets close so only now and then.
void closeInstance(AEffect* effect);
// Deletes the instance and its shell directly, the record with them.
void destroyInstance(AEffect* effect);
PluginInstance& fuzzedInstance(AEffect* effect);

// What getParameter must answer after setParameter(index, value) with a valid index.
float storedParameterValue(float value);

// One setParameter call with a fuzzed index and value, checked against the readback.
void setParameterStep(FuzzInput& in, AEffect* effect);
// One short processReplacing block with fuzzed samples and buffer layout; the output
// must be finite and within +-2.
void processStep(FuzzInput& in, AEffect* effect);
// Every getParameter answer lies in 0..1, out-of-range indices answer 0, nothing has
// latched the instance into pass-through.
void checkInstance(AEffect* effect);
