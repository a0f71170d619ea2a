// The plan hand-off between an object's message side and its signal
// routine (see obplan.h).
#include "obplan.h"

#include <cstring>
#include <new>

obrix_handoff::~obrix_handoff()
{
    for (const Later &l : later) l.release(l.mem);
    ::operator delete(mem);
}

bool obrix_handoff::Init(size_t bytes)
{
    if (mem) return true;
    const size_t head = offsetof(Slot, bytes);
    stride = (head + (bytes ? bytes : 1) + alignof(Slot) - 1) / alignof(Slot) *
             alignof(Slot);
    void *m = ::operator new(3 * stride, std::nothrow);
    if (!m) return false;
    std::memset(m, 0, 3 * stride);
    mem = static_cast<unsigned char *>(m);
    size = bytes;
    last.assign(bytes, 0);
    return true;
}

bool obrix_handoff::Publish(const void *record, bool collect)
{
    if (collect) Collect();
    if (!mem) return false;
    if (seq && pending.Empty() && std::memcmp(last.data(), record, size) == 0)
        return false;
    std::memcpy(last.data(), record, size);

    // The signal routine is at the plan known taken or, if it took the one
    // waiting since the last publish meanwhile, at that one: the plan
    // carries the commands from either.
    obrix_delta full = since;
    full.Then(pending);
    Slot *s = slot(back);
    s->seq = ++seq;
    s->from = known + 1;
    s->full = full;
    s->tail = pending;
    std::memcpy(s->bytes, record, size);
    const unsigned old = mid.exchange(back | fresh_bit, std::memory_order_acq_rel);
    back = old & index_mask;
    if (old & fresh_bit) {
        // the plan before was replaced untaken: its commands go with this one
        since = full;
    } else {
        // the signal routine took the plan before (or there was none)
        known = seq - 1;
        since = pending;
    }
    pending = obrix_delta();
    return true;
}

obrix_transport obrix_handoff::View() const
{
    const uint64_t d = done.load(std::memory_order_acquire);
    obrix_transport t;
    t.pos = pubpos.load(std::memory_order_relaxed);
    t.dir = pubdir.load(std::memory_order_relaxed);
    t.run = pubrun.load(std::memory_order_relaxed);
    if (d != seq) since.Apply(t);   // the plans it has not used yet
    pending.Apply(t);
    return t;
}

void obrix_handoff::Retire(void *m, void (*release)(void *))
{
    if (!m) return;
    later.push_back(Later{seq, m, release});
}

// The list is in the order things were retired, so what the audio thread
// has passed is at its front.
void obrix_handoff::Collect()
{
    const uint64_t d = done.load(std::memory_order_acquire);
    while (!later.empty() && later.front().seq < d) {
        later.front().release(later.front().mem);
        later.pop_front();
    }
}

void obrix_handoff::TakeNew(obrix_transport *t)
{
    // only this thread clears the bit: the exchange gets the new plan
    const unsigned old = mid.exchange(front, std::memory_order_acq_rel);
    front = old & index_mask;
    const Slot *s = slot(front);
    if (t) (applied + 1 == s->from ? s->full : s->tail).Apply(*t);
    applied = s->seq;
}
