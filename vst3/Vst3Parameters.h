#pragma once
// The host's parameter list: the 18 rows of the parameter table under IDs 0 to 17 for
// ever, then the program list's selector. Every fact comes from the table and its
// conversions; nothing here repeats a range, a name or a step.
#include "dsp/ParameterSet.h"
#include "plugin/ParameterTable.h"
#include "vst3/Vst3Controller.h"
#include "vst3/Vst3Units.h"

namespace vst3 {

// The program selector's ID, apart from the table's so that rows added later keep their
// index as their ID.
constexpr ParamID kProgramParameterId = 1000;
constexpr int32_t kHostParameterCount = kNumParameters + 1;
// The one program list, over the root unit.
constexpr ProgramListID kFactoryProgramListId = 1;

// The host's record of the parameter at `index` (0..18); false outside.
bool describeParameter(int32_t index, ParameterInfo& info);
// True for the table's IDs and the program selector.
bool knownParameter(ParamID id);

// The normalized value's plain value and back (choices and switches as 0, 1, ...; the
// program as 0..95). Values outside 0..1 or the plain range are limited.
double plainOfNormalized(ParamID id, double normalized);
double normalizedOfPlain(ParamID id, double plain);
// The program a normalized selector value names.
int32_t programOfNormalized(double normalized);
double normalizedOfProgram(int32_t program);

// The display text of `normalized` for the parameter, with `current` standing for the
// other parameters (texts never depend on them today); false for an unknown ID.
bool textOfValue(ParamID id, double normalized, const ParameterSet& current, String128 text);
// A value as a user types it into the host ("82 %", "C3", "Prism", a program's name or
// number); false, and `normalized` untouched, for anything the parameter cannot read.
bool valueOfText(ParamID id, const char16* text, double& normalized);

} // namespace vst3
