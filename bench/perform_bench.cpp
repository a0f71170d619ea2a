// The players' whole perform routines, as the host calls them once per
// vector (buffer check, engine or kernel, position outlet), and the loop
// positions alone in closed form and by the proved sweep.  Items are
// frames; one voice, mono, 4-point unless said otherwise.
#include "bench_support.h"
#include "dsp/loop.h"
#include "tblooper.h"
#include "support/looper_probe.h"
#include "tbreader.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using tbbench::Rng;

void send(t_object *x, const std::string &words)
{
    hostsim::send_box(x, 0, tbbench::atoms(words));
}

struct Perform {
    t_object *x;
    std::vector<std::vector<double>> mem;
    std::vector<double *> ins, outs;
    Perform(t_object *obj, int n, int nin, int nout)
        : x(obj), mem(static_cast<size_t>(nin + nout), std::vector<double>(n))
    {
        for (int i = 0; i < nin; ++i) ins.push_back(mem[size_t(i)].data());
        for (int i = 0; i < nout; ++i) outs.push_back(mem[size_t(nin + i)].data());
    }
    void operator()(int n)
    {
        obrix_hdr *h = reinterpret_cast<obrix_hdr *>(x);
        obrix_dsp_single::dspmeth64(h, nullptr, ins.data(), long(ins.size()),
                                    outs.data(), long(outs.size()), n, 0,
                                    static_cast<obrix_dsp_single *>(h->instance));
    }
};

t_object *setup(const char *cls, const std::string &args, int n)
{
    tbbench::load_library();
    hostsim::reset();
    hostsim::set_audio_params(44100, n);
    tbbench::noise_buffer("pb", 529200, 1);   // 12 s
    return hostsim::new_object(cls, tbbench::atoms(args));
}

// tblooper~ looping at 1.0123 frames per sample; arg 1: crossfade zone of
// 4096 frames (the vectors between the zones, as most are); arg 2: whether
// anything reads the position outlet (0: the host counts no reader, as for
// an unconnected outlet).  Args: vector size, zone, position read.
void BM_looper_perform(benchmark::State &st)
{
    const int n = int(st.range(0));
    t_object *x = setup("tblooper~", "1 pb", n);
    hostsim::watch_all_outputs(st.range(2) != 0);
    if (st.range(1)) {
        // a loop with room for the zones outside it, in milliseconds
        send(x, "min 500");
        send(x, "max 11500");
        send(x, "xzone " + std::to_string(4096 / 44.1));
        if (tbtest::looper_probe::zone_len(static_cast<tblooper *>(
                reinterpret_cast<obrix_hdr *>(x)->instance)) <= 0)
            st.SkipWithError("no crossfade zone");
    }
    hostsim::dsp_start();
    send(x, "start");
    Perform p(x, n, 1, 2);
    for (int i = 0; i < n; ++i) p.ins[0][i] = 1.0123;
    for (auto _ : st) {
        p(n);
        benchmark::DoNotOptimize(p.outs[0][n - 1]);
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * n);
    hostsim::dsp_stop();
    hostsim::reset();
}
BENCHMARK(BM_looper_perform)->Args({1, 0, 0})->Args({4, 0, 0})->Args({16, 0, 0})->Args({64, 0, 1})->Args({64, 1, 1})->Args({512, 0, 1})->Args({512, 1, 1})
    ->Args({64, 0, 0})->Args({64, 1, 0})
    ->ArgNames({"vs", "zone", "posread"});

// tbreader~ on a ramp of positions; arg 1: 0 units in frames (no unit
// multiply), 1 milliseconds.
void BM_reader_perform(benchmark::State &st)
{
    const int n = int(st.range(0));
    const bool ms = st.range(1) != 0;
    t_object *x = setup("tbreader~", "1 pb", n);
    if (!ms) send(x, "units 0");
    hostsim::dsp_start();
    send(x, "start");
    Perform p(x, n, 1, 1);
    // 256 ramps from random places, one per vector (the inlet is only read)
    Rng r(5);
    const double step = ms ? 0.1987 / 44.1 : 0.1987;
    std::vector<std::vector<double>> ramps(256, std::vector<double>(size_t(n)));
    for (auto &v : ramps) {
        const double o = 1000 + r.uniform() * 500000;
        for (int i = 0; i < n; ++i) v[size_t(i)] = (ms ? o / 44.1 : o) + i * step;
    }
    int k = 0;
    for (auto _ : st) {
        p.ins[0] = ramps[size_t(k)].data();
        p(n);
        benchmark::DoNotOptimize(p.outs[0][n - 1]);
        benchmark::ClobberMemory();
        k = (k + 1) & 255;
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * n);
    hostsim::dsp_stop();
    hostsim::reset();
}
BENCHMARK(BM_reader_perform)->Args({64, 0})->Args({64, 1})->ArgNames({"vs", "ms"});

// The positions of one looping vector; arg 1: 1 constant speed (the closed
// form), 0 a speed that varies by one ulp (the proved sweep).
void BM_loop_positions(benchmark::State &st)
{
    const int n = int(st.range(0));
    const size_t len = static_cast<size_t>(n);
    std::vector<double> spd(len, 1.0123), pos(len);
    if (!st.range(1)) spd[size_t(n) / 2] = std::nextafter(1.0123, 2.0);
    tbdsp::loop_rule rule{0, 529200, 529200};
    Rng r(3);
    for (auto _ : st) {
        double o = 1000 + r.uniform() * 500000;
        benchmark::DoNotOptimize(tbdsp::positions(rule, o, spd.data(), pos.data(), n));
        benchmark::DoNotOptimize(o);
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * n);
}
BENCHMARK(BM_loop_positions)->Args({64, 1})->Args({64, 0})->ArgNames({"vs", "constant"});

}  // namespace
