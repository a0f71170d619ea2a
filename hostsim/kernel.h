/*
 * kernel.h - the state and the helpers that the files of the kernel library
 * MaxAPI share among themselves (nothing outside MaxAPI includes it).
 *
 * Threads: everything runs on the main thread except what maxhost.h allows
 * elsewhere (gensym, the console, critical regions, clock_delay, gettime,
 * the heap, "dirty" to a buffer~).
 */
#ifndef TONBANK_HOSTSIM_KERNEL_H
#define TONBANK_HOSTSIM_KERNEL_H

#include "internal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace hostsim {
namespace kernel {

using namespace hostsim::internal;

/* ---- process-wide state ---------------------------------------------- */

struct Symbols {
    std::mutex m;
    std::unordered_map<std::string, t_symbol *> table;
};

enum Kind { K_RECORD, K_INLET, K_OUTLET, K_CLOCK };

/* A clock is a host object: its header first, so freeobject takes it. */
struct ClockRec {
    t_object hdr{};
    void *owner = nullptr;
    t_clockmethod fn = nullptr;
    std::atomic<bool> armed{false};
    std::atomic<double> due{0.0};
    uint64_t serial = 0;
    bool dead = false;
    /* the run_clocks call in which it last came up (scheduler): a clock
     * ticks at most once per call */
    uint64_t call = 0;
};
/* A clock due, as a pass collects it. */
struct ClockDue {
    double due;
    uint64_t serial;
    ClockRec *c;
};
static_assert(std::atomic<double>::is_always_lock_free,
              "clock_delay must not block");

struct Host {
    /* registry of live host objects: record, inlet, outlet */
    std::mutex regm;
    std::unordered_map<const void *, Kind> live;

    /* classes */
    std::vector<ClassInfo *> classes;             /* every setup, in order */
    std::map<t_symbol *, ClassInfo *> names;      /* creatable names */
    ClassInfo *current = nullptr;
    bool registering = false;                     /* current class open */
    std::vector<t_symbol *> pending_aliases;
    ClassInfo *buffer_class = nullptr;
    std::map<std::string, ClassInfo *> plain_classes;

    /* records */
    uint64_t serial = 0;
    std::map<uint64_t, t_object *> boxes;         /* by creation serial */
    std::map<t_symbol *, t_object *> bindings;    /* host-made bindings */

    /* console and outlet records */
    std::mutex consolem;
    std::vector<hostsim::ConsoleLine> console;
    std::atomic<bool> console_lines{false};   /* console not empty */
    std::recursive_mutex console_sinkm;
    std::function<void(const hostsim::ConsoleLine &)> console_sink;
    std::mutex outletm;
    std::vector<hostsim::OutletMessage> outlets;
    std::atomic<bool> outlet_records{false};  /* outlets not empty */
    std::recursive_mutex outlet_sinkm;
    std::function<void(const hostsim::OutletMessage &)> outlet_sink;
    std::atomic<short> lockout{0};

    /* clocks */
    std::mutex clockm;
    std::vector<ClockRec *> clocks;
    uint64_t clock_serial = 0;
    uint64_t clock_calls = 0;   /* run_clocks calls so far (main thread) */
    bool running_clocks = false;
    std::vector<ClockRec *> clock_graveyard;
    /* the clocks a pass collects, room for every clock made ahead of it by
     * clock_new: a pass allocates nothing */
    std::vector<ClockDue> clock_due;
    std::atomic<double> time_ms{0.0};
    /* set by clock_delay, cleared by run_clocks when nothing is armed: a
     * call with no clock armed returns at once */
    std::atomic<bool> any_armed{false};
    /* no later than the due time of every armed clock (lowered by
     * clock_delay, recomputed by run_clocks); infinite when none is armed */
    std::atomic<double> next_due{HUGE_VAL};

    /* vectors in flight, one counter per thread that runs them (odd while
     * it runs one), for waiting until no vector can still hold a buffer
     * record's address; threads beyond the table share `vec_overflow`, a
     * count of the vectors they run now */
    static constexpr int vec_threads = 256;
    struct alignas(64) VecSlot {
        std::atomic<uint64_t> seq{0};
        std::atomic<bool> used{false};
    };
    VecSlot vec[vec_threads];
    std::atomic<int> vec_high{0};      /* slots ever used: 0 .. vec_high-1 */
    std::atomic<long> vec_overflow{0};
    std::atomic<double> samplerate{44100.0};   /* new buffers take it */

    /* buffer names and references */
    std::mutex refm;
    std::unordered_map<t_symbol *, _buffer_obj *> bufobjs;   /* never freed */
    std::unordered_set<_buffer_ref *> refs;
    uint64_t note_serial = 0;   /* notifications of references made */
    /* records released so far: a notification's owners found before it
     * are still alive while this is unchanged */
    std::atomic<uint64_t> records_released{0};
    /* names with a "buffer_modified" queued (a stack linked through
     * next_modified) */
    std::atomic<_buffer_obj *> modified_head{nullptr};
    /* the names notifications carry (hostsim::NoticeNames) */
    std::atomic<int> notice_names{0};
    /* a buffer~'s change told at the next run_clocks (hostsim.h) */
    std::atomic<bool> notices_later{false};

    /* heap */
    std::atomic<long> heap_live{0};

    /* main thread */
    std::mutex mainm;
    std::thread::id main_id;
    std::atomic<bool> main_known{false};   /* read without the lock */

    const AudioHooks *audio = nullptr;
};

/* The one host state; never destroyed, so that modules unloading late at
 * exit still find a working host. */
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline Host &H()
{
    static Host *h = new Host;
    return *h;
}
Symbols &symbols();
t_symbol *sym(const char *s);

/* live host objects (state.cpp) */
void note_main_thread(bool force);
void register_live(const void *p, Kind k);
void unregister_live(const void *p);
bool is_live(const void *p, Kind k);

/* console (console.cpp) */
/* One console line, about the object x (null: none). */
void console_line(bool error, std::string text, t_object *x = nullptr);
std::string vformat(const char *fmt, va_list ap);

/* classes (classes.cpp) */
ClassInfo *make_class(long size, t_newmethod newfn, t_freemethod freefn);
ClassInfo *class_info(const t_class *c);
void add_method(ClassInfo *ci, const char *name, method f,
                std::vector<short> args);
ClassInfo *make_host_class(const char *name, long size);

/* records, inlets (objects.cpp) */
t_object *new_record(ClassInfo *ci);
void remove_connections_to(t_object *x);
void release_record(t_object *x);
void destroy_record(t_object *x);
void add_connection(Outlet *o, t_object *target, int inlet);
void clear_outlet(Outlet *o);   /* every connection from o removed */
void bind_name(t_symbol *s, t_object *x);
Inlet *new_inlet(void *x, InletKind kind, int num, int32_t *stuffloc);

/* message delivery (messages.cpp) */
bool atom_number(const t_atom &a);
t_atom_long to_long(double d);
t_atom_long atom_long(const t_atom &a);
double atom_float(const t_atom &a);
bool call_entry(const MethodEntry &e, t_object *x, t_symbol *s, short argc,
                t_atom *argv);
bool dispatch(t_object *x, ObjectInfo *info, t_symbol *s, short argc,
              t_atom *argv);
void deliver(t_object *x, int inlet, t_symbol *s, short argc, t_atom *argv);
int current_inlet(const t_object *x);   /* of this thread's deliveries */
/* True when n atoms fit in one message; otherwise reports it for what. */
bool atoms_fit(const char *what, size_t n);
void *emit(void *o, t_symbol *s, short argc, t_atom *argv);

/* buffers (buffers.cpp) */
/* Symbols of the audio-thread "dirty" path, made once (buffer_create makes
 * them on the main thread before any buffer can receive "dirty"). */
struct BufferSyms {
    t_symbol *dirty;
    t_symbol *buffer;
};
const BufferSyms &buffer_syms();
void buffer_dirty(t_object *x, t_symbol *, short, t_atom *);
bool sample_count(int frames, int channels, size_t &n);
float *new_samples(size_t n);
void destroy_binding(t_symbol *s);
void wait_unused(t_buffer *b, bool whole_vectors);
/* Waits until every vector in flight on any thread now has ended (not on
 * the audio thread). */
void wait_vectors();
void swap_samples(t_buffer *b, float *mem, int frames, int channels,
                  bool valid);
/* "buffer_modified" to the references to b's name, now (main thread). */
void notify_modified(t_buffer *b);
t_buffer *find_buffer(const std::string &name);
void clear_dirty(t_buffer *b);
ClassInfo *buffer_class();

/* buffer names and references (bufrefs.cpp) */
_buffer_obj *bufobj(t_symbol *s);   /* made when missing */
/* The record x is bound to s (buffer~ or not) or is about to be unbound:
 * publishes or withdraws it; unbinding waits for the claims to end. */
void bufobj_bind(t_symbol *s, t_object *x);
void bufobj_unbind(t_object *x);
/* Waits until no claim on o is held (not on the audio thread). */
void wait_claims(_buffer_obj *o);
/* The copies of b's samples, frames, channels and rate in its name's record
 * (while no claim can be held). */
void bufobj_sync(t_buffer *b);
/* b_valid of b set to v, and its copy in the name's record that publishes
 * b; the value before. */
long store_valid(t_buffer *b, long v);
/* Notifies every owner of a reference to o, on the main thread. */
void notify_refs(_buffer_obj *o, t_symbol *msg, void *data);
/* Delivers the queued "buffer_modified" notifications (main thread). */
void deliver_modified();
/* Frees every reference left (reset). */
void free_refs();
/* The references of a record being released no longer name it as their
 * owner's data (they are then notified through the slow path, which finds
 * the owner gone). */
void forget_owner(ObjectInfo *info);
bool free_ref(void *x);   /* false when x is no reference */

/* clocks (clocks.cpp) */
void cancel_clocks();
void free_clock(ClockRec *r);

/* the scheduler and deferred calls (scheduler.cpp) */
/* Runs fn where the scheduler runs and waits for it (at once on a thread
 * of the scheduler). */
void on_scheduler(const std::function<void()> &fn);
/* Drops the deferred calls queued for ob (it is being freed). */
void drop_deferred(void *ob);
void clear_deferred();
void scheduler_reset();   /* mode back to the default */

/* critical regions (heap.cpp) */
std::recursive_mutex &global_region();

}  // namespace kernel
}  // namespace hostsim

#endif
