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
    for (Plan *p = retired; p;) {
        Plan *o = p->older;
        FreePlan(p);
        p = o;
    }
    if (Plan *p = cur.load(std::memory_order_relaxed)) FreePlan(p);
    for (const Later &l : later) l.release(l.mem);
}

bool obrix_handoff::Publish(const void *record, size_t size)
{
    Plan *old = cur.load(std::memory_order_relaxed);
    if (old && old->size == size && std::memcmp(old->bytes, record, size) == 0) {
        Collect();
        return false;
    }
    void *m = ::operator new(offsetof(Plan, bytes) + (size ? size : 1));
    Plan *p = static_cast<Plan *>(m);
    p->seq = ++seq;
    p->size = size;
    p->older = nullptr;
    std::memcpy(p->bytes, record, size);
    cur.store(p, std::memory_order_release);
    if (old) {
        old->older = retired;
        retired = old;
        ++nretired;
    }
    Collect();
    return true;
}

void obrix_handoff::Retire(void *mem, void (*release)(void *))
{
    if (!mem) return;
    later.push_back(Later{seq, mem, release});
}

void obrix_handoff::Collect()
{
    const uint64_t d = done.load(std::memory_order_acquire);
    // the retired plans, newest first: every one older than the plan the
    // audio thread last used is free
    Plan **link = &retired;
    while (*link && (*link)->seq >= d) link = &(*link)->older;
    Plan *p = *link;
    *link = nullptr;
    while (p) {
        Plan *o = p->older;
        FreePlan(p);
        --nretired;
        p = o;
    }
    size_t k = 0;
    for (size_t i = 0; i < later.size(); ++i) {
        if (later[i].seq < d)
            later[i].release(later[i].mem);
        else
            later[k++] = later[i];
    }
    later.resize(k);
}

const void *obrix_handoff::Latest() const
{
    const Plan *p = cur.load(std::memory_order_relaxed);
    return p ? p->bytes : nullptr;
}
