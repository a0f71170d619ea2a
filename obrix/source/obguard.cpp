// The signal guard.  Messages reach an object on the main thread while its
// signal routine runs on the audio thread, and both read and change the same
// settings, ranges, update masks and kernel pointers.  Rather than making
// every shared value atomic (which still lets a routine see a half-applied
// update), each object has one guard that serialises the two sides:
//
//  - Lock() (every host entry into the object: messages, "dsp64", "assist",
//    "loadbang", "dblclick") enters the object's critical region and then
//    the guard; Unlock() leaves them in reverse order.
//  - The perform routine enters only the guard around the signal handler.
//
// So an update never runs while the object's own signal routine runs, and
// no shared value is ever seen torn.  The guard is a spin lock keyed by the
// owning thread's id: the owner may enter it again (a handler that locks its
// object while dispatch already holds it), and any other thread spins with a
// pause instruction.  It makes no system call and allocates nothing, so the
// audio thread waits at most for one message handler of that object to end
// and never blocks in the kernel; the critical region is taken before the
// guard on the main thread and never by the audio thread, so the two cannot
// deadlock.  The nesting depth is only touched by the owner.
#include "obguard.h"
#include "obobj.h"

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
#include <immintrin.h>
#define OBRIX_CPU_RELAX() _mm_pause()
#else
#define OBRIX_CPU_RELAX() std::atomic_signal_fence(std::memory_order_seq_cst)
#endif

static_assert(std::atomic<std::thread::id>::is_always_lock_free,
              "the signal guard needs a lock-free thread id");

// ---- the guard ----------------------------------------------------------

void obrix_guard::Enter()
{
    const std::thread::id me = std::this_thread::get_id();
    // Only this thread can have stored its own id.
    if (owner.load(std::memory_order_relaxed) == me) {
        ++depth;
        return;
    }
    for (;;) {
        std::thread::id expected;
        if (owner.load(std::memory_order_relaxed) == expected &&
            owner.compare_exchange_weak(expected, me,
                                        std::memory_order_acquire,
                                        std::memory_order_relaxed))
            break;
        OBRIX_CPU_RELAX();
    }
    depth = 1;
}

void obrix_guard::Exit()
{
    if (--depth == 0)
        owner.store(std::thread::id(), std::memory_order_release);
}

// ---- the object's locks --------------------------------------------------

void obrix_obj_single::Lock()
{
    critical_enter(lock);
    GuardEnter();
}

void obrix_obj_single::Unlock()
{
    GuardExit();
    critical_exit(lock);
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
