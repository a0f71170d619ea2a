/*
 * obguard.h - the signal guard of one object: a spin lock keyed by the
 * owning thread, re-entrant for that thread, that keeps the object's
 * message handlers and its signal routine apart.  obguard.cpp also defines
 * obrix_obj_single's locks (Lock, Unlock, SysLock, SysUnlock, Locker),
 * which take the guard.
 *
 * Threads: Enter/Exit from the main thread (inside the object's lock) and
 * from the audio thread (around the signal handler).
 */
#ifndef OBRIX_SOURCE_OBGUARD_H
#define OBRIX_SOURCE_OBGUARD_H

#include <atomic>
#include <thread>

class obrix_guard {
public:
    obrix_guard() : owner(std::thread::id()), depth(0) {}
    void Enter();
    void Exit();

private:
    std::atomic<std::thread::id> owner;   // null id when free
    int depth;                            // touched only by the owner

    obrix_guard(const obrix_guard &) = delete;
    obrix_guard &operator=(const obrix_guard &) = delete;
};

#endif
