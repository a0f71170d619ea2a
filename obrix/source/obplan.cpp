// The plan hand-off between an object's message side and its signal
// routine (see obplan.h).
#include "obplan.h"

#include <cstdlib>
#include <cstring>
#include <new>

void obrix_handoff::FreePlan(Plan *p)
{
    ::operator delete(p);
}

obrix_handoff::~obrix_handoff()
{
    for (Plan *p : retired) FreePlan(p);
    if (Plan *p = cur.load(std::memory_order_relaxed)) FreePlan(p);
    for (const Later &l : later) l.release(l.mem);
}

bool obrix_handoff::Publish(const void *record, size_t size, bool collect)
{
    Plan *old = cur.load(std::memory_order_relaxed);
    if (old && old->size == size && std::memcmp(old->bytes, record, size) == 0) {
        if (collect) Collect();
        return false;
    }
    void *m = ::operator new(offsetof(Plan, bytes) + (size ? size : 1));
    Plan *p = static_cast<Plan *>(m);
    p->seq = ++seq;
    p->size = size;
    std::memcpy(p->bytes, record, size);
    cur.store(p, std::memory_order_release);
    if (old) retired.push_back(old);
    if (collect) Collect();
    return true;
}

void obrix_handoff::Retire(void *mem, void (*release)(void *))
{
    if (!mem) return;
    later.push_back(Later{seq, mem, release});
}

// Both lists are in the order things were retired, so what the audio
// thread has passed is at their fronts.
void obrix_handoff::Collect()
{
    const uint64_t d = done.load(std::memory_order_acquire);
    while (!retired.empty() && retired.front()->seq < d) {
        FreePlan(retired.front());
        retired.pop_front();
    }
    while (!later.empty() && later.front().seq < d) {
        later.front().release(later.front().mem);
        later.pop_front();
    }
}

const void *obrix_handoff::Latest() const
{
    const Plan *p = cur.load(std::memory_order_relaxed);
    return p ? p->bytes : nullptr;
}
