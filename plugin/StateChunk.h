#pragma once
#include <string>

// Locale-independent text conversions for the state text: "." is the decimal point
// whatever locale the host process runs in.
std::string formatStateValue(float value);
// Standard text-to-double reading (leading white space, longest valid prefix, 0 when
// nothing can be read), always in the "C" locale. `consumed` is set to the count of
// characters read.
double parseStateDouble(const char* text, size_t* consumed = nullptr);
