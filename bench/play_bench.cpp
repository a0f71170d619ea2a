// Playback kernels (no, linear, 4-point interpolation) at the layouts that
// have their own instances, reading a ramp of positions (a voice playing at
// a speed near 1) from a buffer that fits in the cache and from one that
// does not.  Each iteration is one signal vector of a voice starting at a
// new random place, as when many voices play one buffer.  Items are frames.
#include "bench_support.h"
#include "support/kernel_adapters.h"
#include "tbvoice.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using tbbench::Rng;
typedef tbvoice::t_sample t_sample;
typedef tbvoice::Element Element;
typedef void (*kernel)(const Element *, int, int, int, int, int,
                       t_sample *const *, t_sample *const *, bool);

template <int FAM, int B, int O>
kernel pick()
{
    return FAM == 4 ? &tbkern::st_play4<B, O>
           : FAM == 2 ? &tbkern::st_play2<B, O>
                      : &tbkern::st_play1<B, O>;
}

// args: vector size, buffer frames
template <int FAM, int B, int O, bool WRAP>
void BM_play(benchmark::State &st)
{
    const int n = int(st.range(0));
    const int frames = int(st.range(1));
    const int bc = B > 0 ? B : 2, oc = O > 0 ? O : 2;
    std::vector<Element> buf(size_t(frames) * bc);
    Rng r(7);
    for (auto &v : buf) v = float(r.uniform() * 2 - 1);

    // 256 start positions across the buffer (kept away from the ends, so
    // the fast path is measured), speed 1.0123
    const int nstarts = 256;
    std::vector<std::vector<t_sample>> pos(nstarts, std::vector<t_sample>(n));
    for (auto &p : pos) {
        double x = 2 + r.uniform() * (frames - 2 * n - 8);
        for (int i = 0; i < n; ++i, x += 1.0123) p[i] = x;
    }
    std::vector<std::vector<t_sample>> out(oc, std::vector<t_sample>(n));
    std::vector<t_sample *> outv(oc);
    for (int c = 0; c < oc; ++c) outv[c] = out[c].data();

    const kernel k = pick<FAM, B, O>();
    int v = 0;
    for (auto _ : st) {
        t_sample *posv[1] = {pos[v].data()};
        k(buf.data(), 0, frames, n, bc, oc, posv, outv.data(), WRAP);
        benchmark::DoNotOptimize(outv[0][n - 1]);
        benchmark::ClobberMemory();
        v = (v + 1) & (nstarts - 1);
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * n);
}

void sizes(benchmark::internal::Benchmark *b)
{
    for (int n : {64, 512})
        for (int f : {int(tbbench::small_frames), int(tbbench::large_frames)})
            b->Args({n, f});
    b->ArgNames({"vs", "frames"});
}

}  // namespace

#define TB_PLAY(FAM, B, O)                                                   \
    BENCHMARK_TEMPLATE(BM_play, FAM, B, O, false)->Apply(sizes);

TB_PLAY(1, 1, 1)
TB_PLAY(1, 2, 2)
TB_PLAY(1, 4, 4)
TB_PLAY(1, 8, 8)
TB_PLAY(1, -1, -1)
TB_PLAY(2, 1, 1)
TB_PLAY(2, 2, 2)
TB_PLAY(2, 4, 4)
TB_PLAY(2, 8, 8)
TB_PLAY(2, -1, -1)
TB_PLAY(4, 1, 1)
TB_PLAY(4, 2, 2)
TB_PLAY(4, 4, 4)
TB_PLAY(4, 8, 8)
TB_PLAY(4, -1, -1)
// looped reading, as tblooper~ plays by default
BENCHMARK_TEMPLATE(BM_play, 4, 1, 1, true)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_play, 2, 1, 1, true)->Apply(sizes);

BENCHMARK_MAIN();
