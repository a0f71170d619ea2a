// Outlet output: at once under the host's output lock-out, held back until
// a message handler has left its object's lock (obdefer.h), or deferred
// through the queue while a signal handler runs (see obqueue.h).
#include "obqueue.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#if defined(__has_feature)
#if __has_feature(realtime_sanitizer)
#include <sanitizer/rtsan_interface.h>
#endif
#endif

Queue *QVars::queue = nullptr;
t_clock *QVars::qclk = nullptr;

namespace {

// A top-up waits for the main thread.
std::atomic<bool> topup_waiting{false};

// The one allocation an audio thread may make, while the main thread does
// not run: the realtime sanitizer lets it pass.
#if defined(__has_feature)
#if __has_feature(realtime_sanitizer)
#define OBRIX_RTSAN 1
#endif
#endif
#if defined(OBRIX_RTSAN)
struct AllowedOnAudio {
    AllowedOnAudio() { __rtsan_disable(); }
    ~AllowedOnAudio() { __rtsan_enable(); }
};
#else
struct AllowedOnAudio {
    AllowedOnAudio() {}
};
#endif

// The host's output lock-out, raised for the lifetime of the guard and put
// back to what it was (main thread or any thread sending at once).
class OutputLockout {
public:
    OutputLockout() : prev(lockout_set(1)) {}
    ~OutputLockout() { lockout_set(prev); }

private:
    short prev;
    OutputLockout(const OutputLockout &) = delete;
    OutputLockout &operator=(const OutputLockout &) = delete;
};

}  // namespace

// ---- bundles --------------------------------------------------------------

void MsgBundle::Clear()
{
    msg.target = obrix_target{nullptr, nullptr};
    msg.outlet = 0;
    msg.selector = nullptr;
    msg.count = 0;
    msg.block = nullptr;
}

void MsgBundle::Release()
{
    if (msg.block) {
        if (QVars::queue)
            QVars::queue->GiveBlock(msg.block);
        else
            delete msg.block;
        msg.block = nullptr;
    } else if (msg.count > inline_atoms) {
        delete[] msg.a.heap;
    }
    msg.count = 0;
}

MsgBundle *MsgBundle::New()
{
    MsgBundle *b = nullptr;
    try {
        if (Queue *q = QVars::queue) {
            b = q->New(false);
            if (!b && obrix_single::InDSP() && q->MainLate()) {
                // the pool is used up because the main thread has not run
                // for longer than it holds room for: memory is taken here
                // rather than output lost (counted, said later, given back)
                q->MadeOnAudio();
                AllowedOnAudio allowed;
                b = new MsgBundle;
            } else if (!b) {
                // on an audio thread a fault of the pool's size (counted;
                // the realtime sanitizer stops here)
                if (obrix_single::InDSP()) q->MadeOnAudio();
                b = new MsgBundle;
            }
        } else {
            b = new MsgBundle;
        }
    } catch (...) {
        return nullptr;
    }
    if (b) b->Clear();
    return b;
}

void MsgBundle::Free(MsgBundle *b)
{
    if (!b) return;
    b->Release();
    if (QVars::queue)
        QVars::queue->Free(b);
    else
        delete b;
}

bool MsgBundle::Add(obrix_target target, int outlet,
                    const symbol *selector, int count, const atom *atoms)
{
    Release();
    if (count < 0 || !atoms) count = 0;
    if (count > inline_atoms) {
        // on an audio thread a spare block when one fits; otherwise (and on
        // other threads) an array of its own
        AtomBlock *blk = obrix_single::InDSP() && count <= AtomBlock::size && QVars::queue
                             ? QVars::queue->TakeBlock()
                             : nullptr;
        if (blk) {
            msg.block = blk;
            msg.a.heap = blk->a;
        } else {
            atom *arr = new (std::nothrow) atom[count];
            if (!arr) return false;
            msg.a.heap = arr;
        }
        obrix_single::CopyAtoms(count, msg.a.heap, atoms);
    } else if (count) {
        obrix_single::CopyAtoms(count, msg.a.inl, atoms);
    }
    msg.target = target;
    msg.outlet = outlet;
    msg.selector = selector;
    msg.count = count;
    return true;
}

void MsgBundle::Send() const
{
    if (!msg.target) return;
    if (msg.outlet < 0) {
        // a call for the target, not output
        msg.target.fns->call(msg.target.self, -1 - msg.outlet);
        return;
    }
    msg.target.fns->anything(msg.target.self, msg.outlet, msg.selector,
                             msg.count, msg.Atoms());
}

// ---- queue ----------------------------------------------------------------

Queue::Queue()
{
    Reserve(spare_bundles);
    for (int k = 0; k < spare_blocks; ++k)
        blocks.Put(new MsgBundle::AtomBlock);
}

Queue::~Queue()
{
    while (MsgBundle::AtomBlock *b = blocks.Get()) delete b;
}

void Queue::Push(MsgBundle *b)
{
    Put(b);
    Trigger();
}

MsgBundle::AtomBlock *Queue::TakeBlock() { return blocks.Get(); }

void Queue::GiveBlock(MsgBundle::AtomBlock *b) { blocks.Put(b); }

void Queue::Delivered(long n)
{
    long m = recent.load(std::memory_order_relaxed);
    while (n > m && !recent.compare_exchange_weak(m, n, std::memory_order_relaxed)) {
    }
}

long Queue::Want() const
{
    const long chain = expected * per_vector * vectors_ahead;
    return std::max<long>({long(spare_bundles), 2 * MostDelivered(), chain});
}

void Queue::Visited()
{
    main_ms.store(double(gettime()), std::memory_order_relaxed);
}

bool Queue::MainLate() const
{
    // gettime() counts whole milliseconds: one more is allowed for that
    return double(gettime()) - main_ms.load(std::memory_order_relaxed) >
           ahead_ms.load(std::memory_order_relaxed) + 1;
}

void Queue::Expect(int n, double vector_ms)
{
    expected = std::max<long>(0, expected + n);
    if (vector_ms > 0)
        ahead_ms.store(vectors_ahead * vector_ms, std::memory_order_relaxed);
    if (n >= 0) {
        Visited();
        Fill();
    }
}

long Queue::Fill()
{
    const long want = Want();
    try {
        for (long have = Pooled(); have < want; ++have) Reserve(1);
    } catch (...) {
        // no memory now: the next tick tries again
    }
    return want;
}

void Queue::TopUp()
{
    Visited();
    const long made = MadeOnAudioCount();
    const long n = recent.exchange(0, std::memory_order_relaxed);
    if (n > most_cur) most_cur = n;
    most = std::max(most_cur, most_prev);
    if (++epoch == epoch_ticks) {
        most_prev = most_cur;
        most_cur = 0;
        epoch = 0;
    }
    const long want = Fill();
    // What the pool holds beyond twice its need goes back (what an audio
    // thread took while this thread did not run, once the recent ticks
    // have forgotten that backlog; a steady pattern neither takes nor
    // gives).
    if (Pooled() > 2 * want) {
        while (Pooled() > want) {
            MsgBundle *b = New(false);
            if (!b) break;
            delete b;
        }
    }
    // Said once, when the audio thread has stopped taking memory.
    if (made == made_seen && made > made_reported) {
        obrix_root_single::post(
            "obrix - %ld deferred outputs took memory on the audio thread: "
            "the main thread did not run for a long time",
            made - made_reported);
        made_reported = made;
    }
    // one more tick tells whether they stopped
    if (made != made_seen) Trigger();
    made_seen = made;
}

long Queue::NewlyDropped()
{
    const long now = DroppedCount();
    const long n = now - reported;
    reported = now;
    return n;
}

void Trigger()
{
    if (QVars::qclk) clock_delay(QVars::qclk, 0);
}

namespace {

// The message side's part of a tick, on the main thread.
void MainTopUp()
{
    Queue *q = QVars::queue;
    if (!q) return;
    q->TopUp();
    // said once per tick, on the main thread, never where it was dropped
    if (const long n = q->NewlyDropped())
        obrix_root_single::post(
            "obrix - %ld deferred outputs dropped: the main thread fell "
            "behind the audio thread",
            n);
}

void DeferredTopUp(void *, t_symbol *, short, t_atom *)
{
    topup_waiting.store(false, std::memory_order_release);
    MainTopUp();
}

}  // namespace

void QTick(void *)
{
    long sent = 0;
    // An audio thread that queues faster than this thread sends would keep
    // one tick going for ever: a tick sends a bounded number, and the rest
    // goes with the next.
    if (QWork(&sent, Queue::most_per_tick)) Trigger();
    if (!QVars::queue) return;
    QVars::queue->Delivered(sent);
    // Memory is taken and given back on the main thread only.
    if (systhread_ismainthread())
        MainTopUp();
    else if (!topup_waiting.exchange(true, std::memory_order_acq_rel))
        defer_low(nullptr, obrix_fncast<method>(&DeferredTopUp), nullptr, 0, nullptr);
}

bool QWork(long *sent, long most)
{
    Queue *q = QVars::queue;
    if (!q) return false;
    long n = 0;
    while (!q->Empty() && n < most) {
        while (n < most) {
            MsgBundle *b = q->Get();
            if (!b) break;
            b->Send();
            MsgBundle::Free(b);
            ++n;
        }
    }
    if (sent) *sent += n;
    return !q->Empty();
}

// ---- output ---------------------------------------------------------------

namespace obrix_output {

void StartQueue()
{
    if (QVars::queue) return;
    QVars::queue = new Queue;
    QVars::qclk = clock_new(nullptr, QTick);
}

bool QueueStarted() { return QVars::queue != nullptr; }

void ExpectInChain(int n, double vector_ms)
{
    if (QVars::queue) QVars::queue->Expect(n, vector_ms);
}

void Flush()
{
    if (!QVars::queue) return;
    while (!QVars::queue->Empty()) QWork();
}

void ToQueue(obrix_target target, int n, const symbol *s, int argc,
             const atom *argv)
{
    if (!QVars::queue) return;
    MsgBundle *b = MsgBundle::New();
    if (b && b->Add(target, n, s, argc, argv)) {
        QVars::queue->Push(b);
        return;
    }
    // no memory for it: dropped, counted, and said at the next tick, for
    // which the clock is set here
    MsgBundle::Free(b);
    QVars::queue->Dropped();
    Trigger();
}

void SysBang(void *o)
{
    if (!o) return;
    OutputLockout lockout;
    outlet_bang(o);
}

void SysFloat(void *o, float f)
{
    if (!o) return;
    OutputLockout lockout;
    outlet_float(o, f);
}

void SysAnything(void *o, const symbol *s, int argc, const atom *argv)
{
    if (!o) return;
    // The host takes a 16-bit count: longer lists are cut, never wrapped.
    if (argc < 0) argc = 0;
    if (argc > SHRT_MAX) argc = SHRT_MAX;
    OutputLockout lockout;
    outlet_anything(o, const_cast<t_symbol *>(s), (short)argc,
                    const_cast<t_atom *>(argv));
}

}  // namespace obrix_output
