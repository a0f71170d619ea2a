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
// no shared value is ever seen torn.  Each side raises its own flag and
// then, after a full fence, looks at the other's: the fence is what makes
// that work on a processor that reorders a store with a later load, and it
// ensures that two sides entering at once cannot both miss the other.  The
// signal side has precedence: the message side backs off (lowers its flag
// and waits for the signal side to leave) whenever it finds the signal
// side's flag raised, so the audio thread waits only while a message
// handler actually holds the guard, never for a message thread that merely
// wants it and has been preempted.  The flags are plain atomic stores and
// loads, so an uncontended guard costs no read-modify-write.  The audio
// thread waits by spinning with a pause instruction (no system call, no
// allocation), at most for one message handler of that object, whose output
// and console posts are sent after it has left the guard (obdefer.cpp); a
// waiting message thread spins briefly and then yields its processor.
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

#include <thread>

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

}  // namespace

void obrix_guard::EnterMessage()
{
    if (depth++ > 0) return;   // the holder again
    for (;;) {
        message.store(true, kStore);
        StoreLoadFence();
        if (!signal.load(kLoad)) return;
        // the signal side wants it or holds it: it goes first
        message.store(false, std::memory_order_release);
        // spin (the signal routine usually ends within microseconds), now
        // and then giving the processor away: this is not the audio thread
        for (int spins = 1; signal.load(kLoad); ++spins) {
            if (spins % 4096)
                OBRIX_CPU_RELAX();
            else
                std::this_thread::yield();
        }
    }
}

void obrix_guard::ExitMessage()
{
    if (--depth == 0) message.store(false, std::memory_order_release);
}

void obrix_guard::EnterSignal()
{
    signal.store(true, kStore);
    StoreLoadFence();
    // a message side that only wants the guard backs off at once; one that
    // holds it is inside a handler's own few steps
    while (message.load(kLoad)) OBRIX_CPU_RELAX();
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
