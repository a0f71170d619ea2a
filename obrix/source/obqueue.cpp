// Outlet output: at once under the host's output lock-out, held back until
// a message handler has left its object's lock (obdefer.h), or deferred
// through the queue while a signal handler runs (see obqueue.h).
#include "obqueue.h"
#include "obdefer.h"

#include <climits>
#include <cstring>
#include <new>

Queue *QVars::queue = nullptr;
t_clock *QVars::qclk = nullptr;
bool obrix_base_single::qustarted = false;

namespace {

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

void obrix_single::MsgBundle::Clear()
{
    msg.target = nullptr;
    msg.outlet = 0;
    msg.selector = nullptr;
    msg.count = 0;
    msg.block = nullptr;
}

void obrix_single::MsgBundle::Release()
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

obrix_single::MsgBundle *obrix_single::MsgBundle::New()
{
    MsgBundle *b = nullptr;
    try {
        b = QVars::queue ? QVars::queue->New(true) : new MsgBundle;
    } catch (...) {
        return nullptr;
    }
    if (b) b->Clear();
    return b;
}

void obrix_single::MsgBundle::Free(MsgBundle *b)
{
    if (!b) return;
    b->Release();
    if (QVars::queue)
        QVars::queue->Free(b);
    else
        delete b;
}

bool obrix_single::MsgBundle::Add(const obrix_base_single *target, int outlet,
                                  const symbol *selector, int count,
                                  const atom *atoms)
{
    Release();
    if (count < 0 || !atoms) count = 0;
    if (count > inline_atoms) {
        // on an audio thread a spare block when one fits; otherwise (and on
        // other threads) an array of its own
        AtomBlock *blk = InDSP() && count <= AtomBlock::size && QVars::queue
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
        CopyAtoms(count, msg.a.heap, atoms);
    } else if (count) {
        CopyAtoms(count, msg.a.inl, atoms);
    }
    msg.target = target;
    msg.outlet = outlet;
    msg.selector = selector;
    msg.count = count;
    return true;
}

void obrix_single::MsgBundle::Send() const
{
    if (!msg.target) return;
    if (msg.outlet < 0) {
        // a call for the target, not output
        obrix_base_single *t = const_cast<obrix_base_single *>(msg.target);
        obrix_obj_single::Locker lock(t);
        t->CbQueued(-1 - msg.outlet);
        return;
    }
    msg.target->ToSysAnything(msg.outlet, msg.selector, msg.count,
                              msg.Atoms());
}

// ---- queue ----------------------------------------------------------------

Queue::Queue()
{
    Reserve(spare_bundles);
    for (int k = 0; k < spare_blocks; ++k)
        blocks.Put(new obrix_single::MsgBundle::AtomBlock);
}

Queue::~Queue()
{
    while (obrix_single::MsgBundle::AtomBlock *b = blocks.Get()) delete b;
}

void Queue::Push(obrix_single::MsgBundle *b)
{
    Put(b);
    Trigger();
}

obrix_single::MsgBundle::AtomBlock *Queue::TakeBlock() { return blocks.Get(); }

void Queue::GiveBlock(obrix_single::MsgBundle::AtomBlock *b) { blocks.Put(b); }

void Queue::TopUp(long n)
{
    if (n > most) most = n;
    const long want = 2 * most;
    try {
        for (long have = Pooled(); have < want; ++have) Reserve(1);
    } catch (...) {
        // no memory now: the next tick tries again
    }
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

void QTick(void *)
{
    long sent = 0;
    // An audio thread that queues faster than this thread sends would keep
    // one tick going for ever: a tick sends a bounded number, and the rest
    // goes with the next.
    if (QWork(&sent, Queue::most_per_tick)) Trigger();
    if (QVars::queue) QVars::queue->TopUp(sent);
    // said once per tick, on the main thread, never where it was dropped
    if (QVars::queue) {
        if (const long n = QVars::queue->NewlyDropped())
            obrix_root_single::post(
                "obrix - %ld deferred outputs dropped: the main thread fell "
                "behind the audio thread",
                n);
    }
}

bool QWork(long *sent, long most)
{
    Queue *q = QVars::queue;
    if (!q) return false;
    long n = 0;
    while (!q->Empty() && n < most) {
        while (n < most) {
            obrix_single::MsgBundle *b = q->Get();
            if (!b) break;
            b->Send();
            obrix_single::MsgBundle::Free(b);
            ++n;
        }
    }
    if (sent) *sent += n;
    return !q->Empty();
}

// ---- obrix_base_single ----------------------------------------------------

void obrix_base_single::StartQueue()
{
    if (qustarted) return;
    QVars::queue = new Queue;
    QVars::qclk = clock_new(nullptr, QTick);
    qustarted = true;
}

void obrix_base_single::QFlush(obrix_base_single *)
{
    if (!QVars::queue) return;
    while (!QVars::queue->Empty()) QWork();
}

void obrix_base_single::ToQueueBang(int n) const
{
    ToQueueAnything(n, sym_bang, 0, nullptr);
}

void obrix_base_single::ToQueueFloat(int n, float f) const
{
    atom a;
    SetFloat(a, f);
    ToQueueAnything(n, sym_float, 1, &a);
}

void obrix_base_single::ToQueueAnything(int n, const symbol *s, int argc,
                                        const atom *argv) const
{
    if (!QVars::queue) return;
    obrix_single::MsgBundle *b = obrix_single::MsgBundle::New();
    if (b && b->Add(this, n, s, argc, argv)) {
        QVars::queue->Push(b);
        return;
    }
    // no memory for it: dropped, counted, and said at the next tick, for
    // which the clock is set here
    obrix_single::MsgBundle::Free(b);
    QVars::queue->Dropped();
    Trigger();
}

void obrix_base_single::ToQueueCall(int what) const
{
    if (what < 0) return;
    ToQueueAnything(-1 - what, sym_bang, 0, nullptr);
}

// ---- output at once or deferred ------------------------------------------

// On an audio thread: queued.  Inside an object's lock (a message handler):
// held and sent when the lock is left (obdefer.h).  Otherwise at once.
void obrix_base_single::ToOutBang(int n) const
{
    if (InDSP())
        ToQueueBang(n);
    else if (obrix_defer::Holding())
        obrix_defer::OutBang(this, n);
    else
        ToSysBang(n);
}

void obrix_base_single::ToOutFloat(int n, float f) const
{
    if (InDSP()) {
        ToQueueFloat(n, f);
    } else if (obrix_defer::Holding()) {
        obrix_defer::OutFloat(this, n, f);
    } else {
        ToSysFloat(n, f);
    }
}

void obrix_base_single::ToOutAnything(int n, const symbol *s, int argc,
                                      const atom *argv) const
{
    if (InDSP())
        ToQueueAnything(n, s, argc, argv);
    else if (obrix_defer::Holding())
        obrix_defer::Out(this, n, s, argc, argv);
    else
        ToSysAnything(n, s, argc, argv);
}

void obrix_base_single::ToSysBang(int n) const
{
    void *o = OutletAt(n);
    if (!o) return;
    OutputLockout lockout;
    outlet_bang(o);
}

void obrix_base_single::ToSysFloat(int n, float f) const
{
    void *o = OutletAt(n);
    if (!o) return;
    OutputLockout lockout;
    outlet_float(o, f);
}

void obrix_base_single::ToSysAnything(int n, const symbol *s, int argc,
                                      const atom *argv) const
{
    void *o = OutletAt(n);
    if (!o) return;
    // The host takes a 16-bit count: longer lists are cut, never wrapped.
    if (argc < 0) argc = 0;
    if (argc > SHRT_MAX) argc = SHRT_MAX;
    OutputLockout lockout;
    outlet_anything(o, const_cast<t_symbol *>(s), (short)argc,
                    const_cast<t_atom *>(argv));
}
