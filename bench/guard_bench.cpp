// The framework's per-vector and per-message passage: the signal guard
// taken and left by the perform routine (uncontended: plain stores and
// loads and one fence), the same for a message handler, and a message
// handler's output held and sent after it has left the object's lock.
#include "obguard.h"

#include <benchmark/benchmark.h>

namespace {

void BM_guard_signal_side(benchmark::State &state)
{
    obrix_guard g;
    for (auto _ : state) {
        g.EnterSignal();
        benchmark::ClobberMemory();
        g.ExitSignal();
    }
}
BENCHMARK(BM_guard_signal_side);

void BM_guard_message_side(benchmark::State &state)
{
    obrix_guard g;
    for (auto _ : state) {
        g.EnterMessage();
        g.EnterMessage();   // the holder again, as nested locking does
        benchmark::ClobberMemory();
        g.ExitMessage();
        g.ExitMessage();
    }
}
BENCHMARK(BM_guard_message_side);

}  // namespace
