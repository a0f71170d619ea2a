// Outlet output: at once under the host's output lock-out, or deferred
// through the queue while a signal handler runs (see obqueue.h).
#include "obqueue.h"

#include <climits>
#include <cstring>

Queue *QVars::queue = nullptr;
t_clock *QVars::qclk = nullptr;
bool obrix_base_single::qustarted = false;

// ---- bundles --------------------------------------------------------------

void obrix_single::MsgBundle::Clear()
{
    msg.target = nullptr;
    msg.outlet = 0;
    msg.selector = nullptr;
    msg.count = 0;
}

void obrix_single::MsgBundle::Release()
{
    if (msg.count > inline_atoms) delete[] msg.a.heap;
    msg.count = 0;
}

obrix_single::MsgBundle *obrix_single::MsgBundle::New()
{
    MsgBundle *b = QVars::queue ? QVars::queue->New() : new MsgBundle;
    b->Clear();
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

obrix_single::MsgBundle *obrix_single::MsgBundle::Add(
    const obrix_base_single *target, int outlet, const symbol *selector,
    int count, const atom *atoms)
{
    Release();
    if (count < 0 || !atoms) count = 0;
    msg.target = target;
    msg.outlet = outlet;
    msg.selector = selector;
    if (count > inline_atoms) {
        msg.a.heap = new atom[count];
        CopyAtoms(count, msg.a.heap, atoms);
    } else if (count) {
        CopyAtoms(count, msg.a.inl, atoms);
    }
    msg.count = count;
    return this;
}

void obrix_single::MsgBundle::Send() const
{
    if (!msg.target) return;
    msg.target->ToSysAnything(msg.outlet, msg.selector, msg.count,
                              msg.Atoms());
}

// ---- queue ----------------------------------------------------------------

void Queue::Push(obrix_single::MsgBundle *b)
{
    Put(b);
    Trigger();
}

void Trigger()
{
    if (QVars::qclk) clock_delay(QVars::qclk, 0);
}

void QTick(void *)
{
    QWork();
}

bool QWork()
{
    Queue *q = QVars::queue;
    if (!q) return false;
    while (!q->Empty()) {
        while (obrix_single::MsgBundle *b = q->Get()) {
            b->Send();
            obrix_single::MsgBundle::Free(b);
        }
    }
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
    b->Add(this, n, s, argc, argv);
    QVars::queue->Push(b);
}

// ---- output at once or deferred ------------------------------------------

void obrix_base_single::ToOutBang(int n) const
{
    if (InDSP())
        ToQueueBang(n);
    else
        ToSysBang(n);
}

void obrix_base_single::ToOutFloat(int n, float f) const
{
    if (InDSP())
        ToQueueFloat(n, f);
    else
        ToSysFloat(n, f);
}

void obrix_base_single::ToOutAnything(int n, const symbol *s, int argc,
                                      const atom *argv) const
{
    if (InDSP())
        ToQueueAnything(n, s, argc, argv);
    else
        ToSysAnything(n, s, argc, argv);
}

void obrix_base_single::ToSysBang(int n) const
{
    void *o = OutletAt(n);
    if (!o) return;
    short prev = lockout_set(1);
    outlet_bang(o);
    lockout_set(prev);
}

void obrix_base_single::ToSysFloat(int n, float f) const
{
    void *o = OutletAt(n);
    if (!o) return;
    short prev = lockout_set(1);
    outlet_float(o, f);
    lockout_set(prev);
}

void obrix_base_single::ToSysAnything(int n, const symbol *s, int argc,
                                      const atom *argv) const
{
    void *o = OutletAt(n);
    if (!o) return;
    // The host takes a 16-bit count: longer lists are cut, never wrapped.
    if (argc < 0) argc = 0;
    if (argc > SHRT_MAX) argc = SHRT_MAX;
    short prev = lockout_set(1);
    outlet_anything(o, const_cast<t_symbol *>(s), (short)argc,
                    const_cast<t_atom *>(argv));
    lockout_set(prev);
}
