// Recording kernels of tbcapture~: one signal vector per iteration, called
// directly on plain arrays, and through the object's recfun; the position
// output in closed form against the sequential chain.  Items are frames.
#include "bench_support.h"
#include "tbcapture.h"
#include "dsp/reckernel.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using tbbench::Rng;

// args: vector size, buffer frames, signal mode (0/1), mix mode.  Looping
// recording over the whole buffer, control 0.75.
template <int C, int I>
void BM_reckernel(benchmark::State &st)
{
    const int n = int(st.range(0));
    const int frames = int(st.range(1));
    const bool sig = st.range(2) != 0;
    const int mix = int(st.range(3));
    std::vector<float> buf(size_t(frames) * C);
    std::vector<std::vector<double>> in(I + 1, std::vector<double>(size_t(n)));
    Rng r(5);
    for (auto &s : buf) s = float(r.uniform() * 2 - 1);
    for (int c = 0; c < I; ++c)
        for (auto &s : in[size_t(c)]) s = r.uniform() * 2 - 1;
    for (auto &s : in[size_t(I)]) s = 0.75;
    std::vector<const double *> ptrs;
    for (auto &v : in) ptrs.push_back(v.data());
    std::vector<double> out(static_cast<size_t>(n));
    int fixed;
    const tbrec::RecKernel k = tbrec::select(C, I, sig, mix, true, fixed);
    tbrec::RecBlock b{buf.data(), C, frames, 0, frames, 0, 1000.f / 44100.f,
                      I, ptrs.data(), out.data(), n, 0, true, true, false,
                      false};
    for (auto _ : st) {
        k(b);
        tbrec::scaled_positions(out.data(), n, b.sclfact, b.scloffs);
        benchmark::DoNotOptimize(out[size_t(n) - 1]);
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * n);
}

void recargs(benchmark::internal::Benchmark *b)
{
    for (int n : {64, 512})
        for (int f : {1 << 12, int(tbbench::large_frames)})
            for (int sig : {0, 1})
                for (int mix : {0, 1, 2}) b->Args({n, f, sig, mix});
    b->ArgNames({"vs", "frames", "sig", "mix"});
}

BENCHMARK_TEMPLATE(BM_reckernel, 1, 1)->Apply(recargs);
BENCHMARK_TEMPLATE(BM_reckernel, 2, 2)->Apply(recargs);

// The whole per-vector routine of a mono recorder in milliseconds (buffer
// check, kernel, refresh), as the perform routine calls it.
void BM_recobject(benchmark::State &st)
{
    const int n = int(st.range(0));
    tbbench::load_library();
    hostsim::reset();
    hostsim::set_audio_params(44100, n);
    tbbench::noise_buffer("rb", 441000, 1);
    t_object *x = hostsim::new_object("tbcapture~", tbbench::atoms("1 rb"));
    tbcapture *rc =
        static_cast<tbcapture *>(reinterpret_cast<obrix_hdr *>(x)->instance);
    hostsim::send_box(x, 0, tbbench::atoms("loop 1"));
    hostsim::dsp_start();
    hostsim::send_box(x, 0, tbbench::atoms("start"));
    double *const in = hostsim::signal_input(x, 0);
    for (int i = 0; i < n; ++i) in[i] = 0.25;
    hostsim::run_vector();   // the object now holds the vectors
    for (auto _ : st) {
        rc->CbSignal();
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * n);
    hostsim::dsp_stop();
    hostsim::reset();
}
BENCHMARK(BM_recobject)->Arg(64)->Arg(512)->ArgName("vs");

// Positions of one vector: args vector size, start frame; milliseconds at
// 44.1 kHz.
template <bool CLOSED>
void BM_recpositions(benchmark::State &st)
{
    const int n = int(st.range(0));
    std::vector<double> out(static_cast<size_t>(n));
    const float f = 1000.f / 44100.f;
    float s0 = f * float(st.range(1));
    for (auto _ : st) {
        if (CLOSED)
            tbrec::positions(out.data(), n, s0, f);
        else
            tbrec::positions_chain(out.data(), n, s0, f);
        benchmark::DoNotOptimize(out[size_t(n) - 1]);
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * n);
}
BENCHMARK_TEMPLATE(BM_recpositions, true)
    ->Args({64, 300000})->Args({512, 300000})->ArgNames({"vs", "start"});
BENCHMARK_TEMPLATE(BM_recpositions, false)
    ->Args({64, 300000})->Args({512, 300000})->ArgNames({"vs", "start"});

}  // namespace

namespace {

// 64 mono recorders in milliseconds, each on its own buffer of 10 s, run
// by the substitute host's signal chain one vector per iteration, with the
// clocks after each vector as the runner runs them.  Items are voice
// samples.
void BM_recchain(benchmark::State &st)
{
    const int n = 64, voices = 64;
    tbbench::load_library();
    hostsim::reset();
    hostsim::set_audio_params(44100, n);
    std::vector<t_object *> xs;
    for (int v = 0; v < voices; ++v) {
        const std::string name = "rc" + std::to_string(v);
        tbbench::noise_buffer(name, 441000, 1);
        t_object *x =
            hostsim::new_object("tbcapture~", tbbench::atoms("1 " + name));
        hostsim::send_box(x, 0, tbbench::atoms("loop 1"));
        xs.push_back(x);
    }
    hostsim::dsp_start();
    for (t_object *x : xs) {
        double *in = hostsim::signal_input(x, 0);
        for (int i = 0; i < n; ++i) in[i] = 0.25;
        hostsim::send_box(x, 0, tbbench::atoms("start"));
    }
    for (auto _ : st) {
        hostsim::run_vector();
        hostsim::run_clocks();
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * n * voices);
    hostsim::dsp_stop();
    hostsim::reset();
}
BENCHMARK(BM_recchain);

}  // namespace
