#pragma once
// Conversions between a parameter's normalized value, its plain value and its texts, all
// read from the parameter table (plugin/ParameterTable.h).
#include "dsp/ParameterSet.h"
#include "plugin/ParameterTable.h"
#include <cstddef>
#include <cstdint>

// What a normalized value x (already within 0..1) means as a plain value, written into
// the matching field of `set`. An index outside the table changes nothing.
void storeNormalizedValue(ParameterSet& set, int32_t index, float x);
// The plain value of normalized x (within 0..1), choices and switches as 0, 1, ...; 0
// outside the table.
float plainFromNormalized(int32_t index, float x);
// The normalized value of a plain field, limited to 0..1; 0 outside the table.
float normalizedFromPlain(const ParameterSet& set, int32_t index);
// The editor's typed values: percent for most parameters, units for a few.
float normalizedFromTypedValue(int32_t index, float typed);
// The display text of a plain value, at most 23 characters and a terminator; "" outside
// the table.
void formatParameterDisplay(const ParameterSet& set, int32_t index, char* text);
// A value as a user writes it, into its plain value: the display form ("82 %", "-3.0 dB",
// "C3", "Prism", "ON"), with or without its unit and in any case, or the plain number. A
// bare number within the plain range is the plain value (Mix=0.5); outside it a number is
// read in the display's unit (Mix=82 is 82 %). Answers false for anything else and for
// values outside the range.
bool plainFromValueText(int32_t index, const char* text, float& plain);
// "C4", "F#2": note name and octave of a MIDI note number, within the tuning range.
void formatNoteName(float note, char* text, size_t size);

// Copies `source` into `dest` of `size` bytes: at most size-1 characters, always
// terminated; a null `dest` gets nothing.
void copyTruncated(char* dest, const char* source, size_t size);
