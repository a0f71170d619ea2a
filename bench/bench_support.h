// Helpers of the microbenchmarks: the library loaded into the substitute
// host, buffers filled with noise, position ramps.
#ifndef TONBANK_BENCH_SUPPORT_H
#define TONBANK_BENCH_SUPPORT_H

#include "hostsim.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tbbench {

// Loads the library once; outlet and console output is discarded.
void load_library();

// Parses words as a message box does.
std::vector<t_atom> atoms(const std::string &words);

// A host buffer of frames x chans filled with reproducible noise.
t_buffer *noise_buffer(const std::string &name, int frames, int chans);

// Pseudo-random numbers (xorshift), reproducible.
struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed ? seed : 1) {}
    uint64_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
};

// Buffer sizes used by the benchmarks: one that fits in the first-level
// caches and one far larger than the last-level cache.
enum { small_frames = 4096, large_frames = 1 << 23 };

}  // namespace tbbench

#endif
