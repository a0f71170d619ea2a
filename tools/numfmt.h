// Number words and number texts of the runner's scripts and transcripts.
//
// Parsing and printing go through std::from_chars / std::to_chars so that a
// script reads the same values, and a transcript prints the same bytes, on
// every platform (the C library's printf and strtod differ between them).
// Any thread.
#ifndef TONBANK_TOOLS_NUMFMT_H
#define TONBANK_TOOLS_NUMFMT_H

#include "maxhost.h"

#include <cstdint>
#include <string>

namespace tbrun {

enum class NumberKind { none, integer, real };

// What a word is as a message box reads it: a whole decimal integer
// ([+-]digits), a decimal number with a point or an exponent, or neither.
NumberKind classify_number(const std::string &word);

// The value of a word classify_number() accepted.  An integer beyond the
// 64-bit range yields false from parse_integer (the caller reads it as a
// real); a real beyond the double range reads as +-inf, one below it as +-0.
bool parse_integer(const std::string &word, int64_t &value);
double parse_real(const std::string &word);

// The 32-bit float nearest to a double, as the hardware rounds: values beyond
// the float range become +-inf (a plain conversion of those is undefined).
float to_float(double value);

// A float atom's text: the shortest form that reads back as the same 32-bit
// float, with ".0" added when it has no point, exponent, inf or nan.
std::string format_float_atom(double value);
// Shortest text that reads back as the same double (signal values).
std::string format_double(double value);
// Shortest text that reads back as the same float (buffer samples).
std::string format_sample(float value);
// An atom as the transcript prints it.
std::string format_atom(const t_atom &atom);

}  // namespace tbrun

#endif
