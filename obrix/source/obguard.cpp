// The signal guard.  Messages reach an object on the main thread while its
// signal routine runs on the audio thread, and both read and change the same
// settings, ranges, update masks and kernel pointers.  Rather than making
// every shared value atomic (which still lets a routine see a half-applied
// update), each object has one guard that serialises the two sides:
//
//  - Lock() (every host entry into the object: messages, "dsp64", "assist",
//    "loadbang", "dblclick") enters the object's critical region and then
//    the guard's message side; Unlock() leaves them in reverse order.  The
//    critical region already serialises message threads among themselves,
//    so the message side has one holder at a time, who may enter again.
//  - The perform routine enters only the signal side around the handler.
//
// So an update never runs while the object's own signal routine runs, and
// no shared value is ever seen torn.  Between its two sides the guard is
// Peterson's lock: each side raises its flag, says it yields, and waits
// only while the other side wants the guard and it is still the one that
// yields.  The full fence between the stores and the loads is what makes
// that work on a processor that reorders a store with a later load; the
// flags are plain atomic stores and loads, so an uncontended guard costs no
// read-modify-write.  A waiting side spins with a pause instruction: no
// system call, no allocation, and the audio thread waits at most for one
// message handler of that object (whose output and console posts are sent
// after it has left the guard, obdefer.cpp).
//
// Under the thread sanitizer, which does not follow fences, the same steps
// use sequentially consistent stores and loads instead.
//
// The object's locks are here too: Lock() takes the critical region, then
// the guard's message side; Unlock() leaves them and then sends what the
// handler sent meanwhile (obdefer.h).
#include "obguard.h"
#include "obdefer.h"
#include "obobj.h"

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
#include <immintrin.h>
#define OBRIX_CPU_RELAX() _mm_pause()
#else
#define OBRIX_CPU_RELAX() std::atomic_signal_fence(std::memory_order_seq_cst)
#endif

#if defined(__SANITIZE_THREAD__)
#define OBRIX_GUARD_SC 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define OBRIX_GUARD_SC 1
#endif
#endif

namespace {

#if defined(OBRIX_GUARD_SC)
const std::memory_order kStore = std::memory_order_seq_cst;
const std::memory_order kLoad = std::memory_order_seq_cst;
inline void StoreLoadFence() {}
#else
const std::memory_order kStore = std::memory_order_release;
const std::memory_order kLoad = std::memory_order_acquire;
inline void StoreLoadFence()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
}
#endif

// One side's entry: raise mine, yield, wait while the other wants it and I
// am still the one that yields.
inline void EnterSide(std::atomic<bool> &mine, const std::atomic<bool> &other,
                      std::atomic<int> &yields, int me)
{
    mine.store(true, kStore);
    yields.store(me, kStore);
    StoreLoadFence();
    while (other.load(kLoad) && yields.load(kLoad) == me) OBRIX_CPU_RELAX();
}

}  // namespace

void obrix_guard::EnterMessage()
{
    if (depth++ > 0) return;   // the holder again
    EnterSide(message, signal, yields, message_side);
}

void obrix_guard::ExitMessage()
{
    if (--depth == 0) message.store(false, std::memory_order_release);
}

void obrix_guard::EnterSignal()
{
    EnterSide(signal, message, yields, signal_side);
}

void obrix_guard::ExitSignal()
{
    signal.store(false, std::memory_order_release);
}

// ---- the object's locks --------------------------------------------------

void obrix_obj_single::Lock()
{
    critical_enter(lock);
    GuardEnter();
    obrix_defer::Enter();
}

// What the handler sent meanwhile leaves once the thread holds no object's
// lock any more.
void obrix_obj_single::Unlock()
{
    const bool outermost = obrix_defer::Leave();
    GuardExit();
    critical_exit(lock);
    if (outermost) obrix_defer::Send();
}

void obrix_obj_single::SysLock()
{
    critical_enter(nullptr);
}

void obrix_obj_single::SysUnlock()
{
    critical_exit(nullptr);
}

obrix_obj_single::Locker::Locker(obrix_hdr *h)
    : obj(h ? h->instance : nullptr), global(obj == nullptr)
{
    if (global)
        SysLock();
    else
        obj->Lock();
}

obrix_obj_single::Locker::Locker(obrix_obj_single *o)
    : obj(o), global(o == nullptr)
{
    if (global)
        SysLock();
    else
        obj->Lock();
}

obrix_obj_single::Locker::~Locker()
{
    if (global)
        SysUnlock();
    else
        obj->Unlock();
}
