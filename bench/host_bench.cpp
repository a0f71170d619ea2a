// The substitute host's own costs: one vector of an empty chain (what a
// vector costs beyond its perform routines, in each audio thread mode) and
// the teardown of many objects and buffers.
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void nothing(void *) {}

// One vector of a running chain without objects; with a prepare step (as
// the runner has when it feeds signals) the vector is handed to the audio
// thread even so, which shows what that costs in each mode.
void BM_EmptyChainVector(benchmark::State &state)
{
    tbbench::load_library();
    hostsim::reset();
    hostsim::set_audio_thread(state.range(0) ? hostsim::AudioThreadMode::own
                                             : hostsim::AudioThreadMode::caller);
    hostsim::set_audio_params(44100, 64);
    hostsim::dsp_start();
    if (state.range(1))
        for (auto _ : state) hostsim::run_vector(&nothing, nullptr);
    else
        for (auto _ : state) hostsim::run_vector();
    hostsim::reset();
}
BENCHMARK(BM_EmptyChainVector)
    ->ArgNames({"own_thread", "prepare"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1});

// The same vectors run in batches as the runner runs them (run_vectors):
// the cost per vector when nothing is left for the main thread between
// them.
void BM_EmptyChainBatch(benchmark::State &state)
{
    tbbench::load_library();
    hostsim::reset();
    hostsim::set_audio_thread(hostsim::AudioThreadMode::caller);
    hostsim::set_audio_params(44100, 64);
    hostsim::dsp_start();
    const long n = long(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(hostsim::run_vectors(n, nullptr, nullptr));
    state.SetItemsProcessed(state.iterations() * n);
    hostsim::reset();
}
BENCHMARK(BM_EmptyChainBatch)->ArgName("vectors")->Arg(4096);

// A chain of N signal objects whose perform routines do nothing, connected
// one to the next or not at all: what the host's loop costs per object and
// vector (Pd's loop is one indirect call per routine).
struct Nop {
    t_pxobject z;
};
t_class *nop_class = nullptr;

void nop_perform(t_object *, t_object *, double **, long, double **, long, long,
                 long, void *)
{
}

void nop_dsp64(Nop *x, t_object *chain, short *, double, long, long)
{
    dsp_add64(chain, &x->z.z_ob, nop_perform, 0, x);
}

void *nop_new(t_symbol *, short, t_atom *)
{
    Nop *x = static_cast<Nop *>(newobject(nop_class));
    z_dsp_setup(&x->z, 1);
    outlet_new(x, "signal");
    return x;
}

void nop_free(Nop *x) { z_dsp_free(&x->z); }

t_object *nop()
{
    if (!nop_class) {
        setup(&nop_class, nop_new, reinterpret_cast<t_freemethod>(&nop_free),
              sizeof(Nop), nullptr, A_GIMME, 0);
        addmess(reinterpret_cast<method>(reinterpret_cast<hostfn>(&nop_dsp64)),
                "dsp64", A_CANT, 0);
        z_add_signalmethod();
        alias("bench.nop~");
    }
    return hostsim::new_object("bench.nop~", {});
}

void BM_ChainVector(benchmark::State &state)
{
    tbbench::load_library();
    hostsim::reset();
    hostsim::set_audio_thread(hostsim::AudioThreadMode::caller);
    hostsim::set_audio_params(44100, 64);
    const int n = int(state.range(0));
    t_object *prev = nullptr;
    for (int k = 0; k < n; ++k) {
        t_object *x = nop();
        if (prev && state.range(1)) hostsim::connect_signal(prev, 0, x, 0);
        prev = x;
    }
    hostsim::dsp_start();
    for (auto _ : state) benchmark::DoNotOptimize(hostsim::run_vectors(64, nullptr, nullptr));
    state.SetItemsProcessed(state.iterations() * 64 * n);
    hostsim::reset();
}
BENCHMARK(BM_ChainVector)
    ->ArgNames({"objects", "connected"})
    ->Args({64, 0})
    ->Args({64, 1})
    ->Args({1024, 0});

// Freeing N loopers one by one while the chain runs (built, between
// vectors); the time per object should not grow with N.
void BM_FreeWhileRunning(benchmark::State &state)
{
    tbbench::load_library();
    const int n = int(state.range(0));
    std::vector<t_object *> objs;
    for (auto _ : state) {
        state.PauseTiming();
        hostsim::reset();
        hostsim::buffer_create("tb", 64, 1);
        const auto args = tbbench::atoms("1 tb");
        objs.clear();
        for (int k = 0; k < n; ++k) objs.push_back(hostsim::new_object("tblooper~", args));
        hostsim::dsp_start();
        hostsim::run_vector();
        state.ResumeTiming();
        for (t_object *x : objs) hostsim::free_object(x);
    }
    state.SetItemsProcessed(state.iterations() * n);
    hostsim::reset();
}
BENCHMARK(BM_FreeWhileRunning)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

// Creating and then destroying (by reset) N loopers, or N buffers; the time
// per item should not grow with N.
void BM_TeardownLoopers(benchmark::State &state)
{
    tbbench::load_library();
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        hostsim::reset();
        hostsim::buffer_create("tb", 64, 1);
        const auto args = tbbench::atoms("1 tb");
        for (int k = 0; k < n; ++k) hostsim::new_object("tblooper~", args);
        state.ResumeTiming();
        hostsim::reset();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TeardownLoopers)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_TeardownBuffers(benchmark::State &state)
{
    tbbench::load_library();
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        hostsim::reset();
        for (int k = 0; k < n; ++k)
            hostsim::buffer_create("b" + std::to_string(k), 4, 1);
        state.ResumeTiming();
        hostsim::reset();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TeardownBuffers)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
