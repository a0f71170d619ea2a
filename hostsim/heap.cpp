/*
 * heap.cpp - the host heap and critical regions.  [any-thread]
 */
#include "kernel.h"

using namespace hostsim::internal;
using namespace hostsim::kernel;

namespace hostsim {
namespace kernel {

std::recursive_mutex &global_region()
{
    // Never deleted, so the region still works while static objects are destroyed at exit.
    static std::recursive_mutex *m = new std::recursive_mutex;
    return *m;
}

}  // namespace kernel
}  // namespace hostsim

extern "C" {

void critical_new(t_critical *x)
{
    if (x) *x = new std::recursive_mutex;
}

void critical_free(t_critical x)
{
    delete static_cast<std::recursive_mutex *>(x);
}

// Null picks the one global region. A thread may enter again, and must exit as often before others
// get in.
void critical_enter(t_critical x)
{
    (x ? *static_cast<std::recursive_mutex *>(x) : global_region()).lock();
}

void critical_exit(t_critical x)
{
    (x ? *static_cast<std::recursive_mutex *>(x) : global_region()).unlock();
}

void *sysmem_newptr(size_t size)
{
    // A request for 0 bytes takes 1, so success gives a non-null pointer, counted in heap_live.
    void *p = std::malloc(size ? size : 1);
    if (p) H().heap_live.fetch_add(1);
    return p;
}

void sysmem_freeptr(void *p)
{
    // Null was never counted, so it must not lower heap_live.
    if (!p) return;
    std::free(p);
    H().heap_live.fetch_sub(1);
}

}  // extern "C"

namespace hostsim {

long sysmem_live() { return H().heap_live.load(); }

}  // namespace hostsim
