// Position engines of tblooper~, each called directly for one signal vector
// per iteration on an object created through the substitute host.  Items
// are frames.
#include "bench_support.h"
#include "tblooper.h"
#include "support/looper_probe.h"

#include <benchmark/benchmark.h>

#include <cmath>

#include <string>
#include <vector>

namespace {

using tbbench::Rng;
using tbtest::looper_probe;
typedef tonbank::t_sample t_sample;

template <class T>
T *instance(t_object *x)
{
    return static_cast<T *>(reinterpret_cast<obrix_hdr *>(x)->instance);
}

void send(t_object *x, const std::string &words)
{
    hostsim::send_box(x, 0, tbbench::atoms(words));
}

// Signal vectors of one call: nin inputs, nout outputs of n samples.
struct Vectors {
    std::vector<std::vector<t_sample>> mem;
    std::vector<t_sample *> in, out;
    Vectors(int n, int nin, int nout)
        : mem(size_t(nin + nout), std::vector<t_sample>(size_t(n)))
    {
        for (int i = 0; i < nin; ++i) in.push_back(mem[size_t(i)].data());
        for (int i = 0; i < nout; ++i) out.push_back(mem[size_t(nin + i)].data());
    }
};

void start_host(int n)
{
    tbbench::load_library();
    hostsim::reset();
    hostsim::set_audio_params(44100, n);
}

enum Engine { e_once, e_loop, e_bidir, e_zone_out, e_zone_in, e_loop_vary };

// args: vector size, buffer frames.  4-point, mono, speed 1.0123.  The zone
// engine runs with a zone of 4096 frames, either with every vector between
// the zones (e_zone_out) or with every vector inside the end zone
// (e_zone_in); the other engines play from the same places.  e_loop_vary
// loops at a speed that changes every sample, 1.0123 + 0.01 sin.
template <int E>
void BM_engine(benchmark::State &st)
{
    const int n = int(st.range(0));
    const int frames = int(st.range(1));
    start_host(n);
    tbbench::noise_buffer("bb", frames, 1);
    t_object *x = hostsim::new_object("tblooper~", tbbench::atoms("1 bb"));
    tblooper *lp = instance<tblooper>(x);
    send(x, "units 0");
    send(x, std::string("loop ") +
                (E == e_once ? "0" : E == e_bidir ? "2" : "1"));
    const int zone = 4096;
    if (E == e_zone_out || E == e_zone_in) {
        // a loop with room for the zones outside it (over the whole buffer
        // the keep-loop mode would leave no zone)
        send(x, "min " + std::to_string(zone));
        send(x, "max " + std::to_string(frames - zone));
        send(x, "xzone " + std::to_string(zone));
        if (looper_probe::zone_len(lp) <= 0) st.SkipWithError("no crossfade zone");
    }
    hostsim::dsp_start();
    send(x, "start");
    hostsim::run_vector();   // the engines read what the signal routine took

    // places to play from: inside the end zone (just before its seam) or
    // between the zones
    const int nstarts = 256;
    std::vector<double> starts(nstarts);
    Rng r(3);
    const double lo = looper_probe::zone_min(lp), hi = looper_probe::zone_max(lp);
    for (auto &s : starts) {
        if (E == e_zone_in)
            s = hi - looper_probe::zone_len(lp) + r.uniform() * (looper_probe::zone_len(lp) / 2 - n * 1.02 - 2);
        else
            s = lo + zone + 8 + r.uniform() * (hi - lo - 2 * zone - 2 * n - 16);
    }

    Vectors v(n, 1, 2);
    for (int i = 0; i < n; ++i)
        v.in[0][i] = E == e_loop_vary ? 1.0123 + 0.01 * std::sin(0.05 * i)
                                      : 1.0123;
    const tblooper::Engine fn = E == e_once    ? &tblooper::engine_once
                         : E == e_bidir ? &tblooper::engine_bidir
                         : E == e_loop || E == e_loop_vary
                             ? &tblooper::engine_loop
                             : &tblooper::engine_crossfade;
    int k = 0;
    for (auto _ : st) {
        lp->setpos(starts[size_t(k)]);
        lp->RunEngine(fn, n, v.in.data(), v.out.data());
        benchmark::DoNotOptimize(v.out[0][n - 1]);
        benchmark::ClobberMemory();
        k = (k + 1) & (nstarts - 1);
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * n);
    hostsim::dsp_stop();
    hostsim::reset();
}

void sizes(benchmark::internal::Benchmark *b)
{
    for (int n : {64, 512})
        for (int f : {1 << 15, int(tbbench::large_frames)}) b->Args({n, f});
    b->ArgNames({"vs", "frames"});
}

BENCHMARK_TEMPLATE(BM_engine, e_once)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_engine, e_loop)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_engine, e_loop_vary)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_engine, e_bidir)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_engine, e_zone_out)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_engine, e_zone_in)->Apply(sizes);

}  // namespace
