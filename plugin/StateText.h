#pragma once
#include "dsp/ParameterSet.h"
#include "plugin/ParameterStore.h"
#include "plugin/ParameterTable.h"
#include "plugin/ProgramBank.h"
#include <cstddef>
#include <cstdint>
#include <string>

// The state text a host keeps in its projects, the vault keeps for RECOVER and a user
// preset file holds: "OVTX1:" + the program + ":" + the 18 normalized values.

// Why a text is not a state text.
enum class StateTextError : int32_t { None, Missing, TooShort, TooLong, NotOurs, NoProgram };

// A state text read whole, before anything is applied: the program with the text's values
// over it.
struct ParsedState {
    StateTextError error = StateTextError::None;
    int32_t program = 0;
    ParameterSet set;
    float normalized[kNumParameters] = {};
    bool ok() const { return error == StateTextError::None; }
};

// Reads exactly `size` bytes. Pure: nothing is changed, whatever the text holds.
ParsedState parseStateText(const void* data, size_t size);

struct StateText {
    StateText(ProgramBank& programs, const ParameterStore& params)
        : programs(programs), params(params) {}

    std::string writeStateChunk() const;
    // Hands a parsed state to the engine as one whole set.
    void apply(const ParsedState& state);
    // Parses and applies a state text of exactly `size` bytes; false (nothing changes) for
    // a text that is not one.
    bool readStateChunk(const void* data, size_t size);

  private:
    ProgramBank& programs;
    const ParameterStore& params;
};

// Locale-independent text conversions for the state text: "." is the decimal point
// whatever locale the host process runs in.
std::string formatStateValue(float value);
// Standard text-to-double reading (leading white space, an optional sign, the longest
// valid decimal prefix, 0 when nothing can be read), the same in every locale. `consumed`
// is set to the count of characters read.
double parseStateDouble(const char* text, size_t* consumed = nullptr);
