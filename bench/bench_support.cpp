/*
 * Loads the library and makes the atoms and buffers that the benchmarks feed to the host. Words
 * are typed by trial parsing, and noise comes from a fixed seed, so repeated runs see the same
 * samples.
 */
#include "bench_support.h"

#include "tonbank_library.h"

#include <cstdlib>
#include <sstream>

namespace tbbench {

void load_library()
{
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    // Set before tonbank_load so that output during loading is discarded too.
    hostsim::set_outlet_sink([](const hostsim::OutletMessage &) {});
    hostsim::set_console_sink([](const hostsim::ConsoleLine &) {});
    tonbank_load();
}

std::vector<t_atom> atoms(const std::string &words)
{
    std::vector<t_atom> out;
    std::istringstream in(words);
    std::string w;
    while (in >> w) {
        t_atom a;
        char *end = nullptr;
        long long iv = std::strtoll(w.c_str(), &end, 10);
        // A number must use up the whole word: 12 gives a long, 1.5 a float, 2x a symbol.
        if (*end == 0) {
            a.a_type = A_LONG;
            a.a_w.w_long = iv;
        } else {
            double dv = std::strtod(w.c_str(), &end);
            if (*end == 0) {
                a.a_type = A_FLOAT;
                a.a_w.w_float = dv;
            } else {
                a.a_type = A_SYM;
                a.a_w.w_sym = gensym(w.c_str());
            }
        }
        out.push_back(a);
    }
    return out;
}

t_buffer *noise_buffer(const std::string &name, int frames, int chans)
{
    t_buffer *b = hostsim::buffer_create(name, frames, chans);
    Rng r(12345);
    const int64_t n = int64_t(frames) * chans;
    for (int64_t i = 0; i < n; ++i)
        b->b_samples[i] = float(r.uniform() * 2 - 1);
    return b;
}

}  // namespace tbbench
