// Real-time safety check: this test executable replaces the C library's
// allocation, locking, sleeping and output functions with counting ones
// that forward to the originals.  A call counts when it is made on the
// host's audio thread while an object's signal routine runs (the
// process-wide in-signal flag) and counting is switched on: the signal path
// must make none.
#include "interpose.h"

#include "obrix.h"

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>
#include <stdarg.h>
#include <stdio.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void __libc_free(void *);
void *__libc_memalign(size_t, size_t);
}

namespace rtcheck {

namespace {

std::atomic<bool> counting{false};
std::atomic<long> counts[fn_count];

const char *const names[fn_count] = {
    "malloc",         "calloc",         "realloc",       "free",
    "aligned alloc",  "mutex lock",     "mutex trylock", "condition wait",
    "rwlock",         "semaphore wait", "sleep",         "write",
    "stdio output",   "stdio flush"};

inline bool on_signal_path()
{
    return counting.load(std::memory_order_relaxed) &&
           obrix_single::InDSP() && hostsim::on_audio_thread();
}

inline void note(Fn f)
{
    if (on_signal_path()) counts[f].fetch_add(1, std::memory_order_relaxed);
}

template <class T>
T next(const char *name)
{
    return reinterpret_cast<T>(dlsym(RTLD_NEXT, name));
}

}  // namespace

void reset()
{
    for (auto &c : counts) c.store(0);
}

void start() { counting.store(true); }

void stop() { counting.store(false); }

long count(Fn f) { return counts[f].load(); }

const char *name(Fn f) { return names[f]; }

}  // namespace rtcheck

using rtcheck::note;

// ---- the originals, resolved before main --------------------------------

namespace {

struct Originals {
    int (*mutex_lock)(pthread_mutex_t *);
    int (*mutex_trylock)(pthread_mutex_t *);
    int (*cond_wait)(pthread_cond_t *, pthread_mutex_t *);
    int (*cond_timedwait)(pthread_cond_t *, pthread_mutex_t *,
                          const struct timespec *);
    int (*rw_rdlock)(pthread_rwlock_t *);
    int (*rw_wrlock)(pthread_rwlock_t *);
    int (*sem_wait)(sem_t *);
    int (*nanosleep)(const struct timespec *, struct timespec *);
    int (*usleep)(useconds_t);
    ssize_t (*write)(int, const void *, size_t);
    ssize_t (*writev)(int, const struct iovec *, int);
    size_t (*fwrite)(const void *, size_t, size_t, FILE *);
    int (*fputs)(const char *, FILE *);
    int (*puts)(const char *);
    int (*fputc)(int, FILE *);
    int (*putchar)(int);
    int (*vfprintf)(FILE *, const char *, va_list);
    int (*vprintf)(const char *, va_list);
    int (*fflush)(FILE *);
};

Originals &orig()
{
    static Originals o = [] {
        Originals r;
        r.mutex_lock = rtcheck::next<decltype(r.mutex_lock)>("pthread_mutex_lock");
        r.mutex_trylock =
            rtcheck::next<decltype(r.mutex_trylock)>("pthread_mutex_trylock");
        r.cond_wait = rtcheck::next<decltype(r.cond_wait)>("pthread_cond_wait");
        r.cond_timedwait =
            rtcheck::next<decltype(r.cond_timedwait)>("pthread_cond_timedwait");
        r.rw_rdlock = rtcheck::next<decltype(r.rw_rdlock)>("pthread_rwlock_rdlock");
        r.rw_wrlock = rtcheck::next<decltype(r.rw_wrlock)>("pthread_rwlock_wrlock");
        r.sem_wait = rtcheck::next<decltype(r.sem_wait)>("sem_wait");
        r.nanosleep = rtcheck::next<decltype(r.nanosleep)>("nanosleep");
        r.usleep = rtcheck::next<decltype(r.usleep)>("usleep");
        r.write = rtcheck::next<decltype(r.write)>("write");
        r.writev = rtcheck::next<decltype(r.writev)>("writev");
        r.fwrite = rtcheck::next<decltype(r.fwrite)>("fwrite");
        r.fputs = rtcheck::next<decltype(r.fputs)>("fputs");
        r.puts = rtcheck::next<decltype(r.puts)>("puts");
        r.fputc = rtcheck::next<decltype(r.fputc)>("fputc");
        r.putchar = rtcheck::next<decltype(r.putchar)>("putchar");
        r.vfprintf = rtcheck::next<decltype(r.vfprintf)>("vfprintf");
        r.vprintf = rtcheck::next<decltype(r.vprintf)>("vprintf");
        r.fflush = rtcheck::next<decltype(r.fflush)>("fflush");
        return r;
    }();
    return o;
}

// Resolved on the main thread before any test runs.
const bool resolved = (orig(), true);

}  // namespace

extern "C" {

// ---- allocation -----------------------------------------------------------

void *malloc(size_t n)
{
    note(rtcheck::fn_malloc);
    return __libc_malloc(n);
}

void *calloc(size_t n, size_t m)
{
    note(rtcheck::fn_calloc);
    return __libc_calloc(n, m);
}

void *realloc(void *p, size_t n)
{
    note(rtcheck::fn_realloc);
    return __libc_realloc(p, n);
}

void free(void *p)
{
    if (p) note(rtcheck::fn_free);
    __libc_free(p);
}

void *memalign(size_t a, size_t n)
{
    note(rtcheck::fn_aligned);
    return __libc_memalign(a, n);
}

void *aligned_alloc(size_t a, size_t n)
{
    note(rtcheck::fn_aligned);
    return __libc_memalign(a, n);
}

int posix_memalign(void **p, size_t a, size_t n)
{
    note(rtcheck::fn_aligned);
    void *r = __libc_memalign(a, n);
    if (!r) return 12;   // ENOMEM
    *p = r;
    return 0;
}

// ---- locks and waits ------------------------------------------------------

int pthread_mutex_lock(pthread_mutex_t *m)
{
    note(rtcheck::fn_mutex_lock);
    return orig().mutex_lock(m);
}

int pthread_mutex_trylock(pthread_mutex_t *m)
{
    note(rtcheck::fn_mutex_trylock);
    return orig().mutex_trylock(m);
}

int pthread_cond_wait(pthread_cond_t *c, pthread_mutex_t *m)
{
    note(rtcheck::fn_cond_wait);
    return orig().cond_wait(c, m);
}

int pthread_cond_timedwait(pthread_cond_t *c, pthread_mutex_t *m,
                           const struct timespec *t)
{
    note(rtcheck::fn_cond_wait);
    return orig().cond_timedwait(c, m, t);
}

int pthread_rwlock_rdlock(pthread_rwlock_t *l)
{
    note(rtcheck::fn_rwlock);
    return orig().rw_rdlock(l);
}

int pthread_rwlock_wrlock(pthread_rwlock_t *l)
{
    note(rtcheck::fn_rwlock);
    return orig().rw_wrlock(l);
}

int sem_wait(sem_t *s)
{
    note(rtcheck::fn_sem_wait);
    return orig().sem_wait(s);
}

int nanosleep(const struct timespec *t, struct timespec *rem)
{
    note(rtcheck::fn_sleep);
    return orig().nanosleep(t, rem);
}

int usleep(useconds_t us)
{
    note(rtcheck::fn_sleep);
    return orig().usleep(us);
}

// ---- output ---------------------------------------------------------------

ssize_t write(int fd, const void *b, size_t n)
{
    note(rtcheck::fn_write);
    return orig().write(fd, b, n);
}

ssize_t writev(int fd, const struct iovec *v, int n)
{
    note(rtcheck::fn_write);
    return orig().writev(fd, v, n);
}

size_t fwrite(const void *b, size_t s, size_t n, FILE *f)
{
    note(rtcheck::fn_stdio);
    return orig().fwrite(b, s, n, f);
}

int fputs(const char *s, FILE *f)
{
    note(rtcheck::fn_stdio);
    return orig().fputs(s, f);
}

int puts(const char *s)
{
    note(rtcheck::fn_stdio);
    return orig().puts(s);
}

int fputc(int c, FILE *f)
{
    note(rtcheck::fn_stdio);
    return orig().fputc(c, f);
}

int putchar(int c)
{
    note(rtcheck::fn_stdio);
    return orig().putchar(c);
}

int vfprintf(FILE *f, const char *fmt, va_list ap)
{
    note(rtcheck::fn_stdio);
    return orig().vfprintf(f, fmt, ap);
}

int vprintf(const char *fmt, va_list ap)
{
    note(rtcheck::fn_stdio);
    return orig().vprintf(fmt, ap);
}

int fprintf(FILE *f, const char *fmt, ...)
{
    note(rtcheck::fn_stdio);
    va_list ap;
    va_start(ap, fmt);
    const int r = orig().vfprintf(f, fmt, ap);
    va_end(ap);
    return r;
}

int printf(const char *fmt, ...)
{
    note(rtcheck::fn_stdio);
    va_list ap;
    va_start(ap, fmt);
    const int r = orig().vprintf(fmt, ap);
    va_end(ap);
    return r;
}

int fflush(FILE *f)
{
    note(rtcheck::fn_flush);
    return orig().fflush(f);
}

}  // extern "C"
