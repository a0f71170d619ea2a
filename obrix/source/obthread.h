/*
 * obthread.h - the framework's per-thread state: the storage class of its
 * thread-local variables and the flag that tells whether the calling
 * thread runs a signal handler.
 *
 * [any-thread]: each thread answers for itself.
 */
#ifndef OBRIX_SOURCE_OBTHREAD_H
#define OBRIX_SOURCE_OBTHREAD_H

// Per-thread state of the framework.  In an ELF module it lives in the
// static TLS block (initial-exec): a thread's first access allocates
// nothing, which matters on an audio thread, and the module's threads carry
// no dynamic TLS vectors.
#if defined(__ELF__)
#define OBRIX_THREAD_LOCAL thread_local __attribute__((tls_model("initial-exec")))
#else
#define OBRIX_THREAD_LOCAL thread_local
#endif

// Marks a function of the audio thread (a perform routine, a signal
// handler): clang's realtime sanitizer (-fsanitize=realtime) stops at run
// time where anything called from it allocates, frees, locks, waits or
// does I/O, and -Wfunction-effects checks at compile time the calls it
// can follow.  Written after the parameter list; nothing for compilers
// without it.
#if defined(__clang__) && defined(__has_cpp_attribute)
#if __has_cpp_attribute(clang::nonblocking)
#define OBRIX_NONBLOCKING [[clang::nonblocking]]
#endif
#endif
#ifndef OBRIX_NONBLOCKING
#define OBRIX_NONBLOCKING
#endif

namespace obrix_thread {

// Set by the perform routine on its own thread around the signal handler
// (obthread.cpp); read through InSignal.
extern OBRIX_THREAD_LOCAL bool t_insignal;

// The flag is in the static TLS block (OBRIX_THREAD_LOCAL): reading or
// writing it allocates nothing, which the compiler's check of nonblocking
// functions cannot know.
#if defined(__clang__) && __clang_major__ >= 20
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wfunction-effects"
#endif

// True while a perform routine runs an object's signal handler on the
// calling thread: each audio thread answers for itself, and a message
// thread is never taken for one.
inline bool InSignal() OBRIX_NONBLOCKING { return t_insignal; }

// Marks the calling thread as running a signal handler for its lifetime:
// made by the perform routine on its own thread.
class SignalScope {
public:
    SignalScope() OBRIX_NONBLOCKING : was(t_insignal) { t_insignal = true; }
    ~SignalScope() OBRIX_NONBLOCKING { t_insignal = was; }

private:
    bool was;
    SignalScope(const SignalScope &) = delete;
    SignalScope &operator=(const SignalScope &) = delete;
};

#if defined(__clang__) && __clang_major__ >= 20
#pragma clang diagnostic pop
#endif

}  // namespace obrix_thread

#endif
