#pragma once
#include "plugin/ParameterStore.h"
#include "plugin/ProgramBank.h"
#include <cstdint>
#include <string>

// The state text a host keeps in its projects and the vault keeps for RECOVER:
// "OVTX1:" + the program + ":" + the 18 normalized values.
struct StateText {
    StateText(ProgramBank& programs, const ParameterStore& params)
        : programs(programs), params(params) {}

    std::string writeStateChunk() const;
    // Loads a state text of exactly `size` bytes: the program with the text's values over
    // it, handed to the engine as one whole set. False (nothing changes) for a text that is
    // not one.
    bool readStateChunk(const void* data, uintptr_t size);

  private:
    ProgramBank& programs;
    const ParameterStore& params;
};

// Locale-independent text conversions for the state text: "." is the decimal point
// whatever locale the host process runs in.
std::string formatStateValue(float value);
// Standard text-to-double reading (leading white space, longest valid prefix, 0 when
// nothing can be read), always in the "C" locale. `consumed` is set to the count of
// characters read.
double parseStateDouble(const char* text, size_t* consumed = nullptr);
