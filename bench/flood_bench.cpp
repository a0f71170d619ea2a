// One playing object of each kind, its perform routine as the host calls it
// once per vector, while another thread floods the object with every message
// and attribute (as a main thread does while the chain runs), optionally
// with both threads on one processor.  Items are vectors of 64 frames.
// Args: kind (0 tbreader~, 1 tblooper~, 2 tbcapture~), flood (0 none, 1
// messages meanwhile), one processor (0 no, 1 both threads pinned to the
// first one).
#include "bench_support.h"
#include "obrix.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

namespace {

const char *const kClass[3] = {"tbreader~", "tblooper~", "tbcapture~"};
const char *const kArgs[3] = {"2 fb", "2 fb", "1 fb"};
// Semicolons separate messages; BM_perform_under_flood splits them and sends each on its own.
const char *const kStart[3] = {"units 0; start", "units 0; loop 1; start",
                               "loop 1; start"};

// Every message of each kind, in rounds; the ones that stop are followed by
// one that starts again.
const std::vector<std::string> &messages(int kind)
{
    // Built on first use and constant afterwards, so the reference handed to the sender stays
    // valid throughout the run.
    static const std::vector<std::string> reader = {
        "help", "print", "set fb", "refresh", "reset", "buffer fb", "units 1",
        "units 0", "sclmode 1", "sclmode 0", "getscale", "stop", "start",
        "interp 0", "interp 2", "interp 1", "loop 1", "loop 0", "getloop",
        "getattributes", "getmethods", "bang"};
    static const std::vector<std::string> looper = {
        "help", "print", "set fb", "refresh", "reset", "buffer fb", "units 1",
        "units 0", "sclmode 3", "sclmode 0", "stop", "start", "interp 0",
        "interp 1", "all", "min 10", "max 30000", "getmin", "pos 100",
        "getpos", "posmod 5000", "loop 2", "loop 1", "xzone 50", "xfade 1",
        "xfade 0", "xshape 1", "xshape 0", "xzone 0", "getattributes",
        "getmethods", "bang"};
    static const std::vector<std::string> capture = {
        "help", "print", "set fb", "refresh", "reset", "buffer fb", "units 1",
        "units 0", "sclmode 2", "sclmode 0", "stop", "start", "pos 100",
        "getpos", "min 10", "max 30000", "all", "draw", "mixmode 1",
        "mixmode 0", "sigmode 1", "sigmode 0", "append 0", "append 1",
        "getattributes", "getmethods", "bang"};
    return kind == 0 ? reader : kind == 1 ? looper : capture;
}

// Binds the calling thread alone, so each thread must call it for itself. Returns false on failure
// and on systems other than Linux, where the one-processor cases are therefore skipped.
bool pin(int cpu)
{
#if defined(__linux__)
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0;
#else
    (void)cpu;
    return false;
#endif
}

// Takes the lowest processor in the affinity mask, not simply 0: a process confined to 2 and 3
// gets 2. Returns -1 if the mask cannot be read.
int first_cpu()
{
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return -1;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) return c;
#endif
    return -1;
}

void BM_perform_under_flood(benchmark::State &st)
{
    const int kind = int(st.range(0));
    const bool flood = st.range(1) != 0;
    const bool onecpu = st.range(2) != 0;
    tbbench::load_library();
    hostsim::reset();
    hostsim::set_audio_params(44100, 64);
    tbbench::noise_buffer("fb", 44100, 2);
    t_object *x = hostsim::new_object(kClass[kind], tbbench::atoms(kArgs[kind]));
    std::string setup = kStart[kind];
    // For "units 0; start" the semicolon is at 7, so "units 0" is sent and at becomes 8. The next
    // search finds none, end becomes 14 and " start" is sent; atoms skips the leading blank.
    for (size_t at = 0; at < setup.size();) {
        size_t end = setup.find(';', at);
        if (end == std::string::npos) end = setup.size();
        hostsim::send_box(x, 0, tbbench::atoms(setup.substr(at, end - at)));
        at = end + 1;
    }
    hostsim::dsp_start();

    obrix_hdr *h = reinterpret_cast<obrix_hdr *>(x);
    obrix_dsp_single *d = static_cast<obrix_dsp_single *>(h->instance);
    const int nin = hostsim::signal_inlet_count(x), nout = d->CntOutSig();
    // Inputs come first, then outputs, 64 samples each. The pointers taken below lead into mem, so
    // it must not be resized afterwards.
    std::vector<std::vector<double>> mem(size_t(nin + nout),
                                         std::vector<double>(64, 0.5));
    std::vector<double *> ins, outs;
    for (int i = 0; i < nin; ++i) ins.push_back(mem[size_t(i)].data());
    for (int i = 0; i < nout; ++i) outs.push_back(mem[size_t(nin + i)].data());

    const int cpu = first_cpu();
#if defined(__linux__)
    // Kept to undo the pinning after the run; otherwise later benchmarks in this process would
    // stay on one processor.
    cpu_set_t before;
    sched_getaffinity(0, sizeof before, &before);
#endif
    if (onecpu && !pin(cpu)) st.SkipWithError("cannot pin to one processor");
    std::atomic<bool> stop(false);
    std::atomic<long> sent(0);
    std::thread sender;
    if (flood)
        sender = std::thread([&] {
            if (onecpu) pin(cpu);
            const std::vector<std::string> &m = messages(kind);
            // The flag is tested only between rounds, so a round runs to its end and every stop in
            // it is followed by its start. Relaxed order suffices because the flag publishes no
            // data.
            while (!stop.load(std::memory_order_relaxed)) {
                for (const std::string &w : m) {
                    hostsim::send_box(x, 0, tbbench::atoms(w));
                    sent.fetch_add(1, std::memory_order_relaxed);
                }
                hostsim::run_clocks();   // what the perform routine queued
            }
        });

    for (auto _ : st) {
        // The 64 must match the vector size given to set_audio_params and the buffer lengths in
        // mem.
        obrix_dsp_single::dspmeth64(h, nullptr, ins.data(), long(nin),
                                    outs.data(), long(nout), 64, 0, d);
        benchmark::DoNotOptimize(outs[0][63]);
        benchmark::ClobberMemory();
    }
    // Must be set before join, or the sender would loop forever. The join in turn precedes the
    // reset, since the sender uses x.
    stop = true;
    if (sender.joinable()) sender.join();
#if defined(__linux__)
    sched_setaffinity(0, sizeof before, &before);
#endif
    // Runs what was queued after the sender's last run_clocks.
    hostsim::run_clocks();
    st.SetItemsProcessed(int64_t(st.iterations()));
    st.counters["messages"] = double(sent.load());
    hostsim::dsp_stop();
    hostsim::reset();
}
// Real time is measured because, on a shared processor, the main thread's CPU time would not show
// its waits for the sender.
BENCHMARK(BM_perform_under_flood)
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {0, 1}})
    ->ArgNames({"kind", "flood", "onecpu"})
    ->UseRealTime();

}  // namespace
