// Signal sources that feed signal inlets from a script (`sig`).  Filled on
// the main thread between vectors.
#ifndef TONBANK_TOOLS_SOURCES_H
#define TONBANK_TOOLS_SOURCES_H

#include <cstdint>
#include <vector>

namespace tbrun {

// sin(2*pi*cycles), computed with additions and multiplications only so that
// every platform produces the same bits (C libraries' sin differ in the last
// place).  Accurate to a few units in the last place.
double sine_of_cycles(double cycles);

struct SignalSource {
    enum Kind { constant, sequence, ramp, line, sine, samples };
    Kind kind = constant;
    double a = 0.0;  // constant: value; ramp, line: start; sine: Hz
    double b = 0.0;  // ramp: step; line: end; sine: amplitude
    double c = 0.0;  // line: duration in samples (when d is 0)
    double d = 0.0;  // line: duration in seconds (when c is 0)
    std::vector<double> values;  // sequence (last value held), samples
                                 // (zeros after the end)
    int64_t position = 0;        // samples produced so far

    // Writes the next n samples; samplerate is the chain's.
    void fill(double *out, int n, double samplerate);
};

}  // namespace tbrun

#endif
