// Counting replacements of the C library's allocation, locking, waiting,
// sleeping, file and console functions (interpose.cpp): calls made on the
// host's audio thread while it runs a vector and counting is on.
#ifndef TONBANK_TESTS_REALTIME_INTERPOSE_H
#define TONBANK_TESTS_REALTIME_INTERPOSE_H

#include "hostsim.h"

namespace rtcheck {

enum Fn {
    fn_malloc, fn_calloc, fn_realloc, fn_free, fn_aligned, fn_mmap,
    fn_mutex_lock, fn_mutex_trylock, fn_mutex_timedlock, fn_spin,
    fn_cond_wait, fn_rwlock, fn_sem_wait, fn_futex, fn_yield, fn_sleep,
    fn_file, fn_write, fn_stdio, fn_flush,
    fn_count
};

// Main thread: counters cleared; counting on; counting off.  Counters keep
// what they counted over every start/stop until the next reset.
void reset();
void start();
void stop();
long count(Fn f);
const char *name(Fn f);

}  // namespace rtcheck

#endif
