// Real-time safety check: this test executable replaces the C library's
// allocation, locking, waiting, sleeping, file and console functions with
// counting ones that forward to the originals.  A call counts when it is
// made on the host's audio thread while it runs a vector (the host's own
// loop and every perform routine) and counting is switched on: the audio
// thread must make none.
#include "interpose.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <stdarg.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

extern "C" {
// The heap wrappers below forward to these glibc entry points directly instead of looking the
// originals up with dlsym. The heap is used before the lookup table exists, and dlsym may allocate
// itself, so a malloc that depended on the table could re-enter its own set-up.
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void __libc_free(void *);
void *__libc_memalign(size_t, size_t);
}

namespace rtcheck {

namespace {

// Constant-initialized to false, so wrappers called during program start-up, before dynamic
// initializers have run, forward without counting.
std::atomic<bool> counting{false};
// One counter per Fn value, in static storage and therefore zero before the first reset().
std::atomic<long> counts[fn_count];

// Indexed by Fn, so the order here must follow the enumerators. A new enumerator needs its label
// at the same position: too few initializers would leave a null pointer at the end, and a swapped
// pair would report one function's count under another's name.
const char *const names[fn_count] = {
    "malloc",          "calloc",         "realloc",          "free",
    "aligned alloc",   "memory map",     "mutex lock",       "mutex trylock",
    "mutex timedlock", "spin lock",      "condition wait",   "rwlock",
    "semaphore wait",  "futex",          "yield",            "sleep",
    "file",            "write",          "stdio output",     "stdio flush"};

// The flag is tested first, so the thread query is not made at all while counting is off. That
// query must not call a function wrapped below: with counting on, the wrapper would come back here
// through note() and recurse without end.
inline bool on_audio_path()
{
    return counting.load(std::memory_order_relaxed) && hostsim::on_audio_thread();
}

// The wrappers call this before they forward, so a call that blocks for long or fails is still
// counted. Relaxed order is enough because the increment only has to be atomic; no other data is
// published through it.
inline void note(Fn f)
{
    if (on_audio_path()) counts[f].fetch_add(1, std::memory_order_relaxed);
}

// RTLD_NEXT continues the symbol search after this executable, which is what skips the wrapper of
// the same name; a default search would find the wrapper again and make it call itself. A name
// that is not found gives a null pointer, and T must match the real signature because the cast
// checks nothing.
template <class T>
T next(const char *name)
{
    return reinterpret_cast<T>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// Clears the counts but leaves the counting flag as it is. The usual order for one measurement is
// reset(), start(), run the vectors, stop(), then count().
void reset()
{
    for (auto &c : counts) c.store(0);
}

// Does not clear anything, so several start/stop spans without a reset() between them add up.
void start() { counting.store(true); }

// An audio thread that has already passed the check in note() can still add its one count after
// this returns, so read the counts once that thread has finished its vector.
void stop() { counting.store(false); }

// f is used as an index without a range check and must be below fn_count.
long count(Fn f) { return counts[f].load(); }

const char *name(Fn f) { return names[f]; }

}  // namespace rtcheck

using rtcheck::note;

// ---- the originals, resolved before main --------------------------------

namespace {

// Each field's type is also the type its lookup casts to, through decltype, so the signature is
// written only here. A mistake in it would compile and then call the C library with the wrong
// arguments.
struct Originals {
    int (*mutex_lock)(pthread_mutex_t *);
    int (*mutex_trylock)(pthread_mutex_t *);
    int (*mutex_timedlock)(pthread_mutex_t *, const struct timespec *);
    int (*mutex_clocklock)(pthread_mutex_t *, clockid_t, const struct timespec *);
    int (*spin_lock)(pthread_spinlock_t *);
    int (*spin_trylock)(pthread_spinlock_t *);
    int (*cond_clockwait)(pthread_cond_t *, pthread_mutex_t *, clockid_t,
                          const struct timespec *);
    int (*rw_tryrdlock)(pthread_rwlock_t *);
    int (*rw_trywrlock)(pthread_rwlock_t *);
    int (*rw_timedrdlock)(pthread_rwlock_t *, const struct timespec *);
    int (*rw_timedwrlock)(pthread_rwlock_t *, const struct timespec *);
    int (*sem_timedwait)(sem_t *, const struct timespec *);
    int (*sem_trywait)(sem_t *);
    int (*sched_yield)(void);
    int (*clock_nanosleep)(clockid_t, int, const struct timespec *, struct timespec *);
    unsigned (*sleep)(unsigned);
    // The system call number followed by six arguments, the most a Linux system call takes.
    long (*syscall)(long, long, long, long, long, long, long);
    void *(*mmap)(void *, size_t, int, int, int, off_t);
    int (*munmap)(void *, size_t);
    // The mode is a fixed parameter here, so the wrapper passes one on each call, zero when its
    // caller gave none.
    int (*open)(const char *, int, mode_t);
    int (*openat)(int, const char *, int, mode_t);
    int (*close)(int);
    ssize_t (*read)(int, void *, size_t);
    ssize_t (*pread)(int, void *, size_t, off_t);
    ssize_t (*pwrite)(int, const void *, size_t, off_t);
    off_t (*lseek)(int, off_t, int);
    int (*fsync)(int);
    FILE *(*fopen)(const char *, const char *);
    int (*fclose)(FILE *);
    size_t (*fread)(void *, size_t, size_t, FILE *);
    char *(*fgets)(char *, int, FILE *);
    int (*fgetc)(FILE *);
    int (*fseek)(FILE *, long, int);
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
    // The two v-forms also serve printf, fprintf and their checked variants, because a wrapper
    // cannot hand its own "..." on to another variadic function.
    int (*vfprintf)(FILE *, const char *, va_list);
    int (*vprintf)(const char *, va_list);
    int (*fflush)(FILE *);
};

// The table is filled on the first call and only returned afterwards, so a wrapper reached from
// another file's static initializer still finds it ready. The heap wrappers stay clear of this
// function, so an allocation made by dlsym during the fill does not re-enter the unfinished
// initialization.
Originals &orig()
{
    static Originals o = [] {
        Originals r;
        r.mutex_lock = rtcheck::next<decltype(r.mutex_lock)>("pthread_mutex_lock");
        r.mutex_trylock =
            rtcheck::next<decltype(r.mutex_trylock)>("pthread_mutex_trylock");
// The symbol is passed separately because the field names drop prefixes: TB_NEXT(spin_lock,
// "pthread_spin_lock") sets r.spin_lock from the symbol pthread_spin_lock.
#define TB_NEXT(field, sym) r.field = rtcheck::next<decltype(r.field)>(sym)
        TB_NEXT(mutex_timedlock, "pthread_mutex_timedlock");
        TB_NEXT(mutex_clocklock, "pthread_mutex_clocklock");
        TB_NEXT(spin_lock, "pthread_spin_lock");
        TB_NEXT(spin_trylock, "pthread_spin_trylock");
        TB_NEXT(cond_clockwait, "pthread_cond_clockwait");
        TB_NEXT(rw_tryrdlock, "pthread_rwlock_tryrdlock");
        TB_NEXT(rw_trywrlock, "pthread_rwlock_trywrlock");
        TB_NEXT(rw_timedrdlock, "pthread_rwlock_timedrdlock");
        TB_NEXT(rw_timedwrlock, "pthread_rwlock_timedwrlock");
        TB_NEXT(sem_timedwait, "sem_timedwait");
        TB_NEXT(sem_trywait, "sem_trywait");
        TB_NEXT(sched_yield, "sched_yield");
        TB_NEXT(clock_nanosleep, "clock_nanosleep");
        TB_NEXT(sleep, "sleep");
        TB_NEXT(syscall, "syscall");
        TB_NEXT(mmap, "mmap");
        TB_NEXT(munmap, "munmap");
        TB_NEXT(open, "open");
        TB_NEXT(openat, "openat");
        TB_NEXT(close, "close");
        TB_NEXT(read, "read");
        TB_NEXT(pread, "pread");
        TB_NEXT(pwrite, "pwrite");
        TB_NEXT(lseek, "lseek");
        TB_NEXT(fsync, "fsync");
        TB_NEXT(fopen, "fopen");
        TB_NEXT(fclose, "fclose");
        TB_NEXT(fread, "fread");
        TB_NEXT(fgets, "fgets");
        TB_NEXT(fgetc, "fgetc");
        TB_NEXT(fseek, "fseek");
#undef TB_NEXT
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
    // The C++ library's default operator new obtains its memory from malloc, so plain new
    // expressions are counted here too.
    note(rtcheck::fn_malloc);
    return __libc_malloc(n);
}

void *calloc(size_t n, size_t m)
{
    // Zeroing and the overflow check on n * m are left to the original.
    note(rtcheck::fn_calloc);
    return __libc_calloc(n, m);
}

void *realloc(void *p, size_t n)
{
    // Counts once as a realloc whatever it amounts to: growing, shrinking, or a first allocation
    // with a null p.
    note(rtcheck::fn_realloc);
    return __libc_realloc(p, n);
}

void free(void *p)
{
    // Freeing null does no work, so it is not held against the audio thread.
    if (p) note(rtcheck::fn_free);
    __libc_free(p);
}

// The three aligned allocators share one count and one original. Their blocks come from the same
// glibc heap as malloc's, so the free above releases them as well.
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
    // Held in a local first, so that *p is left untouched when the allocation fails. Failure is
    // reported through the return value.
    void *r = __libc_memalign(a, n);
    if (!r) return 12;   // ENOMEM
    *p = r;
    return 0;
}

// ---- locks and waits ------------------------------------------------------

int pthread_mutex_lock(pthread_mutex_t *m)
{
    // Counts whether or not the mutex is contended: an uncontended lock on the audio thread is
    // still a lock that could have waited.
    note(rtcheck::fn_mutex_lock);
    return orig().mutex_lock(m);
}

int pthread_mutex_trylock(pthread_mutex_t *m)
{
    // Kept apart from the blocking lock, so a report can tell an attempt that returns at once from
    // one that may wait.
    note(rtcheck::fn_mutex_trylock);
    return orig().mutex_trylock(m);
}

int pthread_mutex_timedlock(pthread_mutex_t *m, const struct timespec *t)
{
    note(rtcheck::fn_mutex_timedlock);
    return orig().mutex_timedlock(m, t);
}

int pthread_mutex_clocklock(pthread_mutex_t *m, clockid_t c, const struct timespec *t)
{
    // Shares the timedlock count; the two differ only in which clock the deadline is measured
    // against.
    note(rtcheck::fn_mutex_timedlock);
    return orig().mutex_clocklock(m, c, t);
}

int pthread_spin_lock(pthread_spinlock_t *l)
{
    note(rtcheck::fn_spin);
    return orig().spin_lock(l);
}

int pthread_spin_trylock(pthread_spinlock_t *l)
{
    // The attempt and the spinning lock go into the same count.
    note(rtcheck::fn_spin);
    return orig().spin_trylock(l);
}

int pthread_cond_clockwait(pthread_cond_t *c, pthread_mutex_t *m, clockid_t id,
                           const struct timespec *t)
{
    // All three forms of condition wait, with or without a deadline, share this count.
    note(rtcheck::fn_cond_wait);
    return orig().cond_clockwait(c, m, id, t);
}

int pthread_rwlock_tryrdlock(pthread_rwlock_t *l)
{
    // The try, timed and plain forms, for reading and for writing, share one rwlock count.
    note(rtcheck::fn_rwlock);
    return orig().rw_tryrdlock(l);
}

int pthread_rwlock_trywrlock(pthread_rwlock_t *l)
{
    note(rtcheck::fn_rwlock);
    return orig().rw_trywrlock(l);
}

int pthread_rwlock_timedrdlock(pthread_rwlock_t *l, const struct timespec *t)
{
    note(rtcheck::fn_rwlock);
    return orig().rw_timedrdlock(l, t);
}

int pthread_rwlock_timedwrlock(pthread_rwlock_t *l, const struct timespec *t)
{
    note(rtcheck::fn_rwlock);
    return orig().rw_timedwrlock(l, t);
}

int sem_timedwait(sem_t *s, const struct timespec *t)
{
    note(rtcheck::fn_sem_wait);
    return orig().sem_timedwait(s, t);
}

int sem_trywait(sem_t *s)
{
    // Counted with the blocking waits, although this form returns at once when the semaphore is
    // zero.
    note(rtcheck::fn_sem_wait);
    return orig().sem_trywait(s);
}

int sched_yield(void)
{
    note(rtcheck::fn_yield);
    return orig().sched_yield();
}

int clock_nanosleep(clockid_t c, int flags, const struct timespec *t,
                    struct timespec *rem)
{
    // All four sleeping functions share this count, and a zero duration counts like any other.
    note(rtcheck::fn_sleep);
    return orig().clock_nanosleep(c, flags, t, rem);
}

unsigned sleep(unsigned s)
{
    note(rtcheck::fn_sleep);
    return orig().sleep(s);
}

// What the C++ library's atomic waits and some locks call directly.
long syscall(long number, ...)
{
    va_list ap;
    va_start(ap, number);
    long a[6];
    // The number of arguments actually meant depends on the system call, which is not examined
    // here, so six are taken and forwarded each time; the kernel ignores the surplus.
    for (long &v : a) v = va_arg(ap, long);
    va_end(ap);
    // Only futex calls count: syscall(SYS_gettid), for example, is forwarded without a trace. The
    // futex operation is not examined, so a wake counts just like a wait.
    if (number == SYS_futex) note(rtcheck::fn_futex);
    return orig().syscall(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

void *mmap(void *p, size_t n, int prot, int flags, int fd, off_t off)
{
    note(rtcheck::fn_mmap);
    return orig().mmap(p, n, prot, flags, fd, off);
}

int munmap(void *p, size_t n)
{
    // Unmapping goes into the same count as mapping.
    note(rtcheck::fn_mmap);
    return orig().munmap(p, n);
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

// ---- files -------------------------------------------------------------------

int open(const char *path, int flags, ...)
{
    note(rtcheck::fn_file);
    mode_t mode = 0;
    // The third argument exists only when the flags call for a mode, and reading one that was not
    // passed is undefined. open(p, O_RDONLY) therefore forwards mode 0, which is ignored, while
    // open(p, O_WRONLY | O_CREAT, 0644) forwards 0644.
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        // Read as int, the type in which the argument travels through "...", and then converted.
        mode = mode_t(va_arg(ap, int));
        va_end(ap);
    }
    return orig().open(path, flags, mode);
}

int openat(int dir, const char *path, int flags, ...)
{
    note(rtcheck::fn_file);
    mode_t mode = 0;
    // Same rule as in open: the mode is fetched only when the flags ask for it.
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = mode_t(va_arg(ap, int));
        va_end(ap);
    }
    return orig().openat(dir, path, flags, mode);
}

int close(int fd)
{
    note(rtcheck::fn_file);
    return orig().close(fd);
}

ssize_t read(int fd, void *b, size_t n)
{
    // The descriptor is not examined, so reading from a pipe or socket counts as file access too.
    note(rtcheck::fn_file);
    return orig().read(fd, b, n);
}

ssize_t pread(int fd, void *b, size_t n, off_t off)
{
    note(rtcheck::fn_file);
    return orig().pread(fd, b, n, off);
}

ssize_t pwrite(int fd, const void *b, size_t n, off_t off)
{
    // Counts as file access, unlike write and writev, which have a count of their own.
    note(rtcheck::fn_file);
    return orig().pwrite(fd, b, n, off);
}

off_t lseek(int fd, off_t off, int whence)
{
    note(rtcheck::fn_file);
    return orig().lseek(fd, off, whence);
}

int fsync(int fd)
{
    note(rtcheck::fn_file);
    return orig().fsync(fd);
}

FILE *fopen(const char *path, const char *mode)
{
    note(rtcheck::fn_file);
    return orig().fopen(path, mode);
}

int fclose(FILE *f)
{
    note(rtcheck::fn_file);
    return orig().fclose(f);
}

size_t fread(void *b, size_t s, size_t n, FILE *f)
{
    // Counts each call, even one served wholly from the stream's buffer without a system call.
    note(rtcheck::fn_file);
    return orig().fread(b, s, n, f);
}

char *fgets(char *b, int n, FILE *f)
{
    note(rtcheck::fn_file);
    return orig().fgets(b, n, f);
}

int fgetc(FILE *f)
{
    note(rtcheck::fn_file);
    return orig().fgetc(f);
}

int fseek(FILE *f, long off, int whence)
{
    note(rtcheck::fn_file);
    return orig().fseek(f, off, whence);
}

// ---- output ---------------------------------------------------------------

ssize_t write(int fd, const void *b, size_t n)
{
    // Covers any descriptor, so output to a regular file lands here and not in the file count.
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
    // Counts the call itself, whether the bytes stay in the stream's buffer or go out at once.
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
    // Goes to the original vfprintf and not to the wrapper above, which would count the same call
    // twice.
    const int r = orig().vfprintf(f, fmt, ap);
    va_end(ap);
    return r;
}

int printf(const char *fmt, ...)
{
    note(rtcheck::fn_stdio);
    va_list ap;
    va_start(ap, fmt);
    // Also calls the original directly, so one printf is one count.
    const int r = orig().vprintf(fmt, ap);
    va_end(ap);
    return r;
}

// What calls of the printing functions become with _FORTIFY_SOURCE.
int __vfprintf_chk(FILE *f, int, const char *fmt, va_list ap)
{
    // The unnamed int is the fortify level. It is dropped and the plain vfprintf does the
    // printing, so the extra run-time format checks do not take place in this executable.
    note(rtcheck::fn_stdio);
    return orig().vfprintf(f, fmt, ap);
}

int __fprintf_chk(FILE *f, int, const char *fmt, ...)
{
    note(rtcheck::fn_stdio);
    va_list ap;
    va_start(ap, fmt);
    // Drops the level and forwards as fprintf does, for one count per call.
    const int r = orig().vfprintf(f, fmt, ap);
    va_end(ap);
    return r;
}

int __printf_chk(int, const char *fmt, ...)
{
    note(rtcheck::fn_stdio);
    va_list ap;
    va_start(ap, fmt);
    // Same path as printf once the level is dropped.
    const int r = orig().vprintf(fmt, ap);
    va_end(ap);
    return r;
}

int fflush(FILE *f)
{
    // Has its own count because a flush pushes buffered data out to the system, where a buffered
    // print may not. A null f flushes all open output streams and still counts once.
    note(rtcheck::fn_flush);
    return orig().fflush(f);
}

}  // extern "C"
