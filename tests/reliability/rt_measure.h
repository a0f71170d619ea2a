// What a perform routine costs its thread, measured so that a busy machine
// does not count: the thread's own processor time (a routine that spins
// while it waits uses it; a thread taken off the processor does not) and
// the times the thread gave the processor up itself (a routine that blocks
// or sleeps does that; a preempted one does not).  On Linux; elsewhere the
// mark falls back to the clock on the wall, which a busy machine stretches.
// kMeasuresWaits is false where the measure may count a wait that is not
// the routine's.
#ifndef TONBANK_TESTS_RELIABILITY_RT_MEASURE_H
#define TONBANK_TESTS_RELIABILITY_RT_MEASURE_H

#include <chrono>
#include <ctime>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#define TB_RT_MEASURE 1
#endif

namespace rtm {

#if defined(TB_RT_MEASURE)

// The calling thread's processor time and voluntary switches so far.
struct Mark {
    double cpu_us = 0;
    long waits = 0;

    static Mark now()
    {
        Mark m;
        timespec ts;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        m.cpu_us = double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
        rusage ru;
        getrusage(RUSAGE_THREAD, &ru);
        m.waits = ru.ru_nvcsw;
        return m;
    }
};

// The first processor the calling thread may run on, or -1.
inline int first_cpu()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return -1;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) return c;
    return -1;
}

// Pins the calling thread to processor cpu; false when it cannot.
inline bool pin_to_cpu(int cpu)
{
    if (cpu < 0) return false;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0;
}

// The thread sanitizer's own runtime takes locks inside the routine it
// watches, so there a switch of the thread's own may be the sanitizer's.
#if defined(__SANITIZE_THREAD__)
const bool kMeasuresWaits = false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
const bool kMeasuresWaits = false;
#else
const bool kMeasuresWaits = true;
#endif
#else
const bool kMeasuresWaits = true;
#endif

#else

const bool kMeasuresWaits = false;

struct Mark {
    double cpu_us = 0;
    long waits = 0;

    static Mark now()
    {
        Mark m;
        m.cpu_us = std::chrono::duration<double, std::micro>(
                       std::chrono::steady_clock::now().time_since_epoch())
                       .count();
        return m;
    }
};

#endif

}  // namespace rtm

#endif
