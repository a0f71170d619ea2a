// The substitute host's own costs: one vector of an empty chain (what a
// vector costs beyond its perform routines, in each audio thread mode) and
// the teardown of many objects and buffers.
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <string>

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
