/*
 * obguard.h - the signal guard of one object: it keeps the object's message
 * handlers and its signal routine apart (see obguard.cpp).  Two sides: the
 * message side, entered by whoever holds the object's critical region (and
 * again by that holder, nested), and the signal side, entered by the
 * perform routine, which has precedence: it never waits for a message
 * side that only wants the guard.  Entering and leaving an uncontended
 * guard costs plain loads and stores and one fence, no atomic
 * read-modify-write.
 * obguard.cpp also defines obrix_obj_single's locks (Lock, Unlock, SysLock,
 * SysUnlock, Locker), which take the guard.
 *
 * Threads: EnterMessage/ExitMessage from a thread holding the object's
 * critical region; EnterSignal/ExitSignal from the audio thread that runs
 * the object's perform routine.
 */
#ifndef OBRIX_SOURCE_OBGUARD_H
#define OBRIX_SOURCE_OBGUARD_H

#include <atomic>

class obrix_guard {
public:
    obrix_guard() {}
    void EnterMessage();
    void ExitMessage();
    void EnterSignal();
    void ExitSignal();

private:
    std::atomic<bool> message{false};   // the message side wants or holds it
    std::atomic<bool> signal{false};    // the signal side wants or holds it
    int depth = 0;   // message-side nesting: touched under the critical region

    obrix_guard(const obrix_guard &) = delete;
    obrix_guard &operator=(const obrix_guard &) = delete;
};

#endif
