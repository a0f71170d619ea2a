/*
 * objects.cpp - records, inlets and outlets, object boxes and their control
 * connections.  [main-thread]
 */
#include "kernel.h"
#include "multichannel.h"

using namespace hostsim::internal;
using namespace hostsim::kernel;

namespace hostsim {
namespace kernel {

// Manages records, their inlets and outlets, and the control connections between them, from
// creation to release. new_object runs a class's creation routine and turns the record it returns
// into a box; records that never become boxes are released here too. Each connection is kept
// twice, as a Conn on the sending outlet and as a count in the target's incoming map, so both
// sides must change together. Destruction has a fixed order: connections go first, then the
// class's free routine runs on a record that is still live, then release_record frees what is
// left.
t_object *new_record(ClassInfo *ci)
{
    Host &h = H();
    // A class size smaller than the header is raised to it, since the fields set below are written
    // in any case.
    size_t size = size_t(std::max<long>(ci->size, long(sizeof(t_object))));
    void *mem = std::calloc(1, size);
    if (!mem) return nullptr;
    t_object *x = static_cast<t_object *>(mem);
    ObjectInfo *info = new ObjectInfo;
    info->ci = ci;
    info->size = size;
    info->serial = ++h.serial;
    // Points one past the first entry, so that object_classname finds the class's name at index
    // -1.
    x->o_messlist = &ci->cls->entries[1];
    x->o_magic = OB_MAGIC;
    x->o_inlet = info;
    // Registered only once o_inlet is set: the orphan search in new_object reads o_inlet from the
    // live table without checking it.
    register_live(x, K_RECORD);
    return x;
}

// The target must be a live record. Its count is per outlet, not per inlet: one outlet connected
// to inlets 0 and 1 gives a count of 2.
void add_connection(Outlet *o, t_object *target, int inlet)
{
    o->conns.push_back(Conn{target, inlet});
    ++record_info(target)->incoming[o];
}

void clear_outlet(Outlet *o)
{
    // Every connection of this outlet goes, so the target's whole entry is erased instead of
    // counted down; a second Conn to the same target then finds nothing to erase.
    for (const Conn &c : o->conns)
        if (ObjectInfo *ti = record_info(c.target)) ti->incoming.erase(o);
    o->conns.clear();
}

/* Every connection to x removed: only the outlets that have one are
 * visited, so destroying many records takes time in proportion. */
void remove_connections_to(t_object *x)
{
    ObjectInfo *info = record_info(x);
    if (!info) return;
    for (auto &kv : info->incoming) {
        Outlet *o = kv.first;
        o->conns.erase(std::remove_if(o->conns.begin(), o->conns.end(),
                                      [x](const Conn &c) {
                                          return c.target == x;
                                      }),
                       o->conns.end());
    }
    info->incoming.clear();
}

// A name already bound passes to x. The record remembers each name it was given, so that
// release_record can withdraw them.
void bind_name(t_symbol *s, t_object *x)
{
    H().bindings[s] = x;
    __atomic_store_n(&s->s_thing, x, __ATOMIC_SEQ_CST);
    record_info(x)->names.push_back(s);
    bufobj_bind(s, x);
}

/* Releases the record and everything the host made for it, without calling
 * the class's free routine. */
void release_record(t_object *x)
{
    ObjectInfo *info = record_info(x);
    if (!info) return;
    Host &h = H();
    h.records_released.fetch_add(1, std::memory_order_acq_rel);
    forget_owner(info);
    /* still bound (not through destroy_binding): withdrawn from the name
     * before anything is freed */
    bufobj_unbind(x);
    remove_connections_to(x);
    for (Inlet *in : info->inlets) {
        // Unregistered before the delete, so that the live table never holds a freed address.
        unregister_live(in);
        delete in;
    }
    for (Outlet *o : info->outlets) {
        clear_outlet(o);
        unregister_live(o);
        delete o;
    }
    if (info->is_buffer) {
        t_buffer *b = reinterpret_cast<t_buffer *>(x);
        delete[] b->b_samples;
        b->b_samples = nullptr;
    }
    for (t_symbol *s : info->names) {
        auto it = h.bindings.find(s);
        // Only a name that still leads to x is withdrawn; one bound to another record since then
        // stays with that record.
        if (it != h.bindings.end() && it->second == x) h.bindings.erase(it);
        if (s->s_thing == x) __atomic_store_n(&s->s_thing, nullptr, __ATOMIC_SEQ_CST);
    }
    auto box = h.boxes.find(info->serial);
    if (box != h.boxes.end() && box->second == x) h.boxes.erase(box);
    unregister_live(x);
    delete info;
    x->o_inlet = nullptr;
    x->o_magic = 0;
    std::free(x);
}

/* Destroys an object box or any other record: disconnect, free routine,
 * release. */
void destroy_record(t_object *x)
{
    ObjectInfo *info = record_info(x);
    if (!info) return;
    Host &h = H();
    remove_connections_to(x);
    // With the outlets cleared before the free routine runs, a message it sends reaches no other
    // box, though emit still records it and calls the sink.
    for (Outlet *o : info->outlets) clear_outlet(o);
    if (h.audio) h.audio->disconnect(x);
    if (info->ci && info->ci->freefn) info->ci->freefn(x);
    drop_deferred(x);
    if (h.audio) h.audio->gone(x);
    release_record(x);
}

Inlet *new_inlet(void *x, InletKind kind, int num, int32_t *stuffloc)
{
    ObjectInfo *info = record_info(x);
    if (!info) return nullptr;
    Inlet *in = new Inlet;
    in->hdr = t_object{};
    in->owner = static_cast<t_object *>(x);
    in->kind = kind;
    in->num = num;
    in->stuffloc = stuffloc;
    info->inlets.push_back(in);
    // Goes in front because inlets are created from right to left: creating number 2 and then
    // number 1 leaves place 1 holding number 1 and place 2 holding number 2. The leftmost inlet
    // has no place of its own.
    info->places.insert(info->places.begin(), ObjectInfo::Place{in, 0});
    register_live(in, K_INLET);
    return in;
}

}  // namespace kernel
}  // namespace hostsim

extern "C" {

t_symbol *object_classname(void *x)
{
    const t_object *ob = static_cast<const t_object *>(x);
    if (!ob || !ob->o_messlist) return nullptr;
    return ob->o_messlist[-1].m_sym;
}

void *newobject(t_class *c)
{
    ClassInfo *ci = class_info(c);
    return ci ? new_record(ci) : nullptr;
}

/* Destroys a proxy or typed inlet, or a clock; for an object box or any
 * other record of this host, runs its free routine and releases it. */
void freeobject(t_object *x)
{
    if (!x) return;
    // The pointer may be an Inlet or a clock rather than a record, so the live table decides what
    // it is before anything is cast.
    if (is_live(x, K_INLET)) {
        Inlet *in = reinterpret_cast<Inlet *>(x);
        if (ObjectInfo *info = record_info(in->owner)) {
            auto &v = info->inlets;
            v.erase(std::remove(v.begin(), v.end(), in), v.end());
            auto &p = info->places;
            p.erase(std::remove_if(p.begin(), p.end(),
                                   [in](const ObjectInfo::Place &q) { return q.in == in; }),
                    p.end());
        }
        unregister_live(in);
        delete in;
        return;
    }
    if (is_live(x, K_CLOCK)) {
        free_clock(reinterpret_cast<ClockRec *>(x));
        return;
    }
    if (record_info(x)) destroy_record(x);
}

void *intin(void *x, short n)
{
    // The number becomes part of the method name deliver looks up, such as "in3".
    if (n < 1 || n > 9) return nullptr;
    return new_inlet(x, INLET_INT, n, nullptr);
}

void *floatin(void *x, short n)
{
    if (n < 1 || n > 9) return nullptr;
    return new_inlet(x, INLET_FLOAT, n, nullptr);
}

void *proxy_new(void *x, long id, int32_t *stuffloc)
{
    // Numbers start at 1 because 0 stands for the leftmost inlet.
    if (id < 1) return nullptr;
    Inlet *in = new_inlet(x, INLET_PROXY, int(id), stuffloc);
    // deliver also writes this field for messages to the leftmost inlet, which has no Inlet of its
    // own. With several proxies the last non-null field is used.
    if (in && stuffloc) record_info(x)->proxyfield = stuffloc;
    return in;
}

long proxy_getinlet(t_object *x)
{
    // Comes from the deliveries in progress, not from the proxy's field; 0 when no message to x is
    // being delivered on this thread.
    return record_info(x) ? current_inlet(x) : 0;
}

void *outlet_new(void *x, const char *type)
{
    ObjectInfo *info = record_info(x);
    if (!info) return nullptr;
    Outlet *o = new Outlet;
    o->hdr = t_object{};
    o->owner = static_cast<t_object *>(x);
    o->type = type ? type : "";
    o->mc = o->type == "multichannelsignal";
    // A multichannel outlet counts as a signal outlet as well.
    o->signal = o->type == "signal" || o->mc;
    info->outlets.push_back(o);
    register_live(o, K_OUTLET);
    return o;
}

}  // extern "C"

namespace hostsim {

t_object *new_object(const std::string &classname,
                     const std::vector<t_atom> &args)
{
    internal::control_call();
    Host &h = H();
    t_symbol *name = gensym(classname.c_str());
    auto it = h.names.find(name);
    if (it == h.names.end()) return nullptr;
    ClassInfo *ci = it->second;
    if (!ci->newfn) return nullptr;
    // Checked before the count is narrowed to short below.
    if (!atoms_fit(classname.c_str(), args.size())) return nullptr;
    std::vector<t_atom> argv(args);
    // Marks off the records made during this call: if the last serial was 41, they have 42 or
    // higher.
    uint64_t first = h.serial + 1;
    void *r = ci->newfn(name, short(argv.size()),
                        argv.empty() ? nullptr : argv.data());
    t_object *x = static_cast<t_object *>(r);
    ObjectInfo *info = record_info(x);
    if (r && !info) {
        internal::host_error(classname + ": creation returned no record of this host");
        x = nullptr;
    }
    if (!x) {
        /* The creation routine gave up after making a record (a framework
         * cleans up its own part but leaves the record to the host). */
        std::vector<t_object *> orphans;
        {
            // Orphans are only collected under the lock and released after it, since releasing
            // changes the table being walked.
            std::lock_guard<std::mutex> g(h.regm);
            for (auto &kv : h.live) {
                if (kv.second != K_RECORD) continue;
                auto *o = static_cast<t_object *>(const_cast<void *>(kv.first));
                auto *oi = static_cast<ObjectInfo *>(o->o_inlet);
                // Boxes of the same class that the creation routine made through new_object are
                // spared, as are older records.
                if (oi->ci == ci && oi->serial >= first && !oi->box)
                    orphans.push_back(o);
            }
        }
        for (t_object *o : orphans) release_record(o);
        return nullptr;
    }
    info->box = true;
    h.boxes[info->serial] = x;
    return x;
}

void free_object(t_object *x)
{
    internal::control_call();
    ObjectInfo *info = record_info(x);
    // Only boxes are destroyed here; freeobject also takes other records.
    if (!info || !info->box) return;
    destroy_record(x);
}

t_symbol *class_name(const t_class *c) { return c ? class_sym(c) : nullptr; }

// Returns a copy, so a caller such as loadbang can go on when boxes are destroyed along the way,
// provided it checks each one again.
std::vector<t_object *> objects()
{
    std::vector<t_object *> v;
    v.reserve(H().boxes.size());
    for (auto &kv : H().boxes) v.push_back(kv.second);
    return v;
}

int inlet_count(t_object *x)
{
    ObjectInfo *info = record_info(x);
    if (!info) return 0;
    // The leftmost inlet is counted apart from the places: two places give 3 inlets, numbered 0 to
    // 2.
    return 1 + int(info->places.size());
}

int outlet_count(t_object *x)
{
    ObjectInfo *info = record_info(x);
    return info ? int(info->outlets.size()) : 0;
}

bool outlet_is_signal(t_object *x, int n)
{
    ObjectInfo *info = record_info(x);
    Outlet *o = info ? info->outlet_at(n) : nullptr;
    return o && o->signal;
}

bool outlet_is_multichannel(t_object *x, int n)
{
    ObjectInfo *info = record_info(x);
    Outlet *o = info ? info->outlet_at(n) : nullptr;
    return o && o->mc;
}

// Counts the signal outlets to the left of n: for signal, message, signal, outlet 2 gives 1. Gives
// -1 when n is not a signal outlet.
int signal_outlet_index(t_object *x, int n)
{
    ObjectInfo *info = record_info(x);
    if (!info || !outlet_is_signal(x, n)) return -1;
    int k = 0;
    for (int i = 0; i < n; ++i)
        if (info->outlet_at(i)->signal) ++k;
    return k;
}

int inlet_number(t_object *x, int k)
{
    ObjectInfo *info = record_info(x);
    return info ? info->inlet_number(k) : -1;
}

bool inlet_is_signal(t_object *x, int k)
{
    ObjectInfo *info = record_info(x);
    if (!info || !info->dsp_setup || info->nsig_in < 1) return false;
    if (k == 0) return true;
    // A place without an Inlet is a signal inlet; proxies and typed inlets have one.
    return k > 0 && size_t(k) <= info->places.size() && !info->places[size_t(k) - 1].in;
}

int signal_inlet_count(t_object *x)
{
    ObjectInfo *info = record_info(x);
    return info && info->dsp_setup ? info->nsig_in : 0;
}

void connect(t_object *a, int outlet, t_object *b, int inlet)
{
    internal::control_call();
    ObjectInfo *ai = record_info(a);
    if (!ai || !record_info(b)) return;
    if (inlet < 0 || inlet >= inlet_count(b)) return;
    Outlet *o = ai->outlet_at(outlet);
    if (!o) return;
    // A repeated connection is ignored; otherwise emit would deliver each message twice.
    for (const Conn &c : o->conns)
        if (c.target == b && c.inlet == inlet) return;
    add_connection(o, b, inlet);
}

void disconnect(t_object *a, int outlet, t_object *b, int inlet)
{
    internal::control_call();
    ObjectInfo *ai = record_info(a);
    Outlet *o = ai ? ai->outlet_at(outlet) : nullptr;
    if (!o) return;
    auto it = std::find_if(o->conns.begin(), o->conns.end(),
                           [b, inlet](const Conn &c) {
                               return c.target == b && c.inlet == inlet;
                           });
    if (it == o->conns.end()) return;
    o->conns.erase(it);
    ObjectInfo *bi = record_info(b);
    // The entry must last until the count reaches zero. With connections to inlets 0 and 1,
    // removing one leaves 1; erasing the entry then would make remove_connections_to miss this
    // outlet and leave it a Conn to a freed record.
    if (bi && --bi->incoming[o] <= 0) bi->incoming.erase(o);
}

}  // namespace hostsim
