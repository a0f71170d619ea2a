// The Michael-Scott fifo and the node free list (see fifo.h).
#include "fifo.h"

#include <cassert>
#include <new>

namespace lockfree {

namespace {

// Treiber stack of released nodes, linked through freelink.  Its top is a
// tagged pointer, so a node popped and pushed back meanwhile does not fool
// a pop in progress.
struct alignas(64) free_list_t {
    atomic_ptr top;
    std::atomic<size_t> made{0};
};
free_list_t free_list;

}  // namespace

intrusive_fifo_node *fifo_node_alloc()
{
    for (;;) {
        tagged_ptr t = free_list.top.load();
        if (!t.ptr) break;
        intrusive_fifo_node *nx =
            t.ptr->freelink.load(std::memory_order_relaxed);
        if (free_list.top.cas(t, nx)) {
            t.ptr->data.store(nullptr, std::memory_order_relaxed);
            return t.ptr;
        }
    }
    free_list.made.fetch_add(1, std::memory_order_relaxed);
    void *mem = ::operator new(sizeof(intrusive_fifo_node),
                               std::align_val_t(alignof(intrusive_fifo_node)));
    return new (mem) intrusive_fifo_node;
}

void fifo_node_free(intrusive_fifo_node *n)
{
    if (!n) return;
    for (;;) {
        tagged_ptr t = free_list.top.load();
        n->freelink.store(t.ptr, std::memory_order_relaxed);
        if (free_list.top.cas(t, n)) return;
    }
}

size_t fifo_nodes_made()
{
    return free_list.made.load(std::memory_order_relaxed);
}

// ---- fifo -----------------------------------------------------------------

fifo_base::fifo_base() : ends(new ends_t)
{
    intrusive_fifo_node *dummy = fifo_node_alloc();
    dummy->next.set(nullptr);
    ends->head.set(dummy);
    ends->tail.set(dummy);
}

fifo_base::~fifo_base()
{
    assert(empty());
    fifo_node_free(ends->head.load().ptr);
    delete ends;
}

void fifo_base::enqueue(FifoCell *c)
{
    intrusive_fifo_node *n = c->node;
    n->next.set(nullptr);
    n->data.store(c, std::memory_order_relaxed);
    for (;;) {
        tagged_ptr t = ends->tail.load();
        tagged_ptr nx = t.ptr->next.load();
        if (t != ends->tail.load()) continue;
        if (!nx.ptr) {
            if (t.ptr->next.cas(nx, n)) {
                ends->tail.cas(t, n);
                return;
            }
        } else {
            // help a lagging tail along
            ends->tail.cas(t, nx.ptr);
        }
    }
}

FifoCell *fifo_base::dequeue()
{
    tagged_ptr h;
    FifoCell *c;
    for (;;) {
        h = ends->head.load();
        tagged_ptr t = ends->tail.load();
        intrusive_fifo_node *nx = h.ptr->next.load().ptr;
        if (h != ends->head.load()) continue;
        if (h.ptr == t.ptr) {
            if (!nx) return nullptr;
            ends->tail.cas(t, nx);
            continue;
        }
        c = nx->data.load(std::memory_order_relaxed);
        if (ends->head.cas(h, nx)) break;
    }
    // The cell takes the old dummy as its node.
    c->node = h.ptr;
    return c;
}

bool fifo_base::empty() const
{
    tagged_ptr h = ends->head.load();
    tagged_ptr t = ends->tail.load();
    return !t.ptr || h.ptr == t.ptr;
}

}  // namespace lockfree
