/*
 * kernel.cpp - the substitute host's kernel library MaxAPI: symbols,
 * classes, records, inlets and outlets, message delivery, console, critical
 * regions, clocks, the host heap, buffer~ and the control interface of
 * hostsim.h that belongs to it.
 *
 * Threads: everything here runs on the main thread except what maxhost.h
 * allows elsewhere (gensym, the console, critical regions, clock_delay,
 * gettime, the heap, "dirty" to a buffer~).
 */
#include "internal.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <unordered_map>

using namespace hostsim::internal;

namespace {

/* ---- process-wide state ---------------------------------------------- */

/* Everything lives in objects that are never destroyed, so that modules
 * unloading late at exit still find a working host. */

struct Symbols {
    std::mutex m;
    std::unordered_map<std::string, t_symbol *> table;
};
Symbols &symbols()
{
    static Symbols *s = new Symbols;
    return *s;
}

enum Kind { K_RECORD, K_INLET, K_OUTLET };

struct ClockRec {
    void *owner = nullptr;
    t_clockmethod fn = nullptr;
    std::atomic<bool> armed{false};
    std::atomic<double> due{0.0};
    uint64_t serial = 0;
    bool dead = false;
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
    std::vector<t_object *> boxes;                /* creation order */
    std::map<t_symbol *, t_object *> bindings;    /* host-made bindings */

    /* console and outlet records */
    std::mutex consolem;
    std::vector<hostsim::ConsoleLine> console;
    std::recursive_mutex console_sinkm;
    std::function<void(const hostsim::ConsoleLine &)> console_sink;
    std::mutex outletm;
    std::vector<hostsim::OutletMessage> outlets;
    std::recursive_mutex outlet_sinkm;
    std::function<void(const hostsim::OutletMessage &)> outlet_sink;
    std::atomic<short> lockout{0};
    int depth = 0;                                /* nested deliveries */

    /* clocks */
    std::mutex clockm;
    std::vector<ClockRec *> clocks;
    uint64_t clock_serial = 0;
    bool running_clocks = false;
    std::vector<ClockRec *> clock_graveyard;
    std::atomic<double> time_ms{0.0};

    /* heap */
    std::atomic<long> heap_live{0};

    /* main thread */
    std::mutex mainm;
    std::thread::id main_id;
    bool main_known = false;

    const AudioHooks *audio = nullptr;
};

Host &H();

std::recursive_mutex &global_region()
{
    static std::recursive_mutex *m = new std::recursive_mutex;
    return *m;
}

void note_main_thread(bool force)
{
    Host &h = H();
    std::lock_guard<std::mutex> g(h.mainm);
    if (force || !h.main_known) {
        h.main_id = std::this_thread::get_id();
        h.main_known = true;
    }
}

void register_live(const void *p, Kind k)
{
    Host &h = H();
    std::lock_guard<std::mutex> g(h.regm);
    h.live[p] = k;
}

void unregister_live(const void *p)
{
    Host &h = H();
    std::lock_guard<std::mutex> g(h.regm);
    h.live.erase(p);
}

bool is_live(const void *p, Kind k)
{
    Host &h = H();
    std::lock_guard<std::mutex> g(h.regm);
    auto it = h.live.find(p);
    return it != h.live.end() && it->second == k;
}

t_symbol *sym(const char *s) { return gensym(s); }

/* ---- console --------------------------------------------------------- */

void console_line(bool error, std::string text)
{
    Host &h = H();
    hostsim::ConsoleLine line{error, std::move(text)};
    {
        std::lock_guard<std::mutex> g(h.consolem);
        h.console.push_back(line);
    }
    std::lock_guard<std::recursive_mutex> g(h.console_sinkm);
    if (h.console_sink) h.console_sink(line);
}

std::string vformat(const char *fmt, va_list ap)
{
    if (!fmt) return std::string();
    va_list ap2;
    va_copy(ap2, ap);
    char small[512];
    int n = std::vsnprintf(small, sizeof small, fmt, ap);
    std::string out;
    if (n < 0) {
        out.clear();
    } else if (size_t(n) < sizeof small) {
        out.assign(small, size_t(n));
    } else {
        out.resize(size_t(n) + 1);
        std::vsnprintf(&out[0], out.size(), fmt, ap2);
        out.resize(size_t(n));
    }
    va_end(ap2);
    return out;
}

/* ---- classes --------------------------------------------------------- */

ClassInfo *make_class(long size, t_newmethod newfn, t_freemethod freefn)
{
    Host &h = H();
    ClassInfo *ci = new ClassInfo;
    ci->cls = new t_class;
    ci->cls->c_sym = sym("");
    ci->cls->c_private = ci;
    ci->newfn = newfn;
    ci->freefn = freefn;
    ci->size = size;
    h.classes.push_back(ci);
    return ci;
}

ClassInfo *class_info(const t_class *c)
{
    return c ? static_cast<ClassInfo *>(c->c_private) : nullptr;
}

void add_method(ClassInfo *ci, const char *name, method f,
                std::vector<short> args)
{
    if (!ci || !name) return;
    MethodEntry e;
    e.fn = f;
    e.args = std::move(args);
    ci->methods[sym(name)] = e;
}

/* Symbols of the audio-thread "dirty" path, made once (buffer_create makes
 * them on the main thread before any buffer can receive "dirty"). */
struct BufferSyms {
    t_symbol *dirty;
    t_symbol *buffer;
};
const BufferSyms &buffer_syms()
{
    static const BufferSyms syms{gensym("dirty"), gensym("buffer~")};
    return syms;
}

/* buffer~ understands "dirty": the host counts it (it would redraw). */
void buffer_dirty(t_object *x, t_symbol *, short, t_atom *)
{
    if (auto *info = static_cast<ObjectInfo *>(x->o_private))
        info->dirty.fetch_add(1, std::memory_order_relaxed);
}

ClassInfo *make_host_class(const char *name, long size)
{
    ClassInfo *ci = make_class(size, nullptr, nullptr);
    ci->cls->c_sym = sym(name);
    ci->host_own = true;
    return ci;
}

/* ---- records ------------------------------------------------------- */

t_object *new_record(ClassInfo *ci)
{
    Host &h = H();
    size_t size = size_t(std::max<long>(ci->size, long(sizeof(t_object))));
    void *mem = std::calloc(1, size);
    if (!mem) return nullptr;
    t_object *x = static_cast<t_object *>(mem);
    ObjectInfo *info = new ObjectInfo;
    info->ci = ci;
    info->size = size;
    info->serial = ++h.serial;
    x->o_class = ci->cls;
    x->o_private = info;
    register_live(x, K_RECORD);
    return x;
}

void remove_connections_to(t_object *x)
{
    Host &h = H();
    std::lock_guard<std::mutex> g(h.regm);
    for (auto &kv : h.live) {
        if (kv.second != K_OUTLET) continue;
        Outlet *o = static_cast<Outlet *>(const_cast<void *>(kv.first));
        o->conns.erase(std::remove_if(o->conns.begin(), o->conns.end(),
                                      [x](const Conn &c) {
                                          return c.target == x;
                                      }),
                       o->conns.end());
    }
}

/* Releases the record and everything the host made for it, without calling
 * the class's free routine. */
void release_record(t_object *x)
{
    ObjectInfo *info = record_info(x);
    if (!info) return;
    Host &h = H();
    remove_connections_to(x);
    for (Inlet *in : info->inlets) {
        unregister_live(in);
        delete in;
    }
    for (Outlet *o : info->outlets) {
        unregister_live(o);
        delete o;
    }
    if (info->is_buffer) {
        t_buffer *b = reinterpret_cast<t_buffer *>(x);
        delete[] b->b_samples;
        b->b_samples = nullptr;
    }
    for (auto it = h.bindings.begin(); it != h.bindings.end();) {
        if (it->second == x) {
            if (it->first->s_thing == x) it->first->s_thing = nullptr;
            it = h.bindings.erase(it);
        } else {
            ++it;
        }
    }
    h.boxes.erase(std::remove(h.boxes.begin(), h.boxes.end(), x),
                  h.boxes.end());
    unregister_live(x);
    delete info;
    x->o_private = nullptr;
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
    for (Outlet *o : info->outlets) o->conns.clear();
    if (h.audio) h.audio->disconnect(x);
    if (info->ci && info->ci->freefn) info->ci->freefn(x);
    if (h.audio) h.audio->gone(x);
    release_record(x);
}

/* ---- message delivery ------------------------------------------------ */

bool atom_number(const t_atom &a) { return a.a_type == A_LONG || a.a_type == A_FLOAT; }

/* A float to an integer, truncated toward zero; NaN gives 0 and values out
 * of range the nearest end. */
t_atom_long to_long(double d)
{
    if (std::isnan(d)) return 0;
    if (d >= 9223372036854775807.0) return INT64_MAX;
    if (d <= -9223372036854775808.0) return INT64_MIN;
    return t_atom_long(d);
}

t_atom_long atom_long(const t_atom &a)
{
    if (a.a_type == A_LONG) return a.a_w.w_long;
    if (a.a_type == A_FLOAT) return to_long(a.a_w.w_float);
    return 0;
}

double atom_float(const t_atom &a)
{
    if (a.a_type == A_LONG) return double(a.a_w.w_long);
    if (a.a_type == A_FLOAT) return a.a_w.w_float;
    return 0.0;
}

/* Calls a registered message with the arguments its type list asks for.
 * This host passes at most one typed argument; longer typed lists are not
 * supported (every registration of the library is A_GIMME, A_CANT, or one
 * number). Returns false when the message cannot take these atoms. */
bool call_entry(const MethodEntry &e, t_object *x, t_symbol *s, short argc,
                t_atom *argv)
{
    if (!e.fn) return false;
    if (e.args.empty()) {
        method_as<t_bangmethod>(e.fn)(x);
        return true;
    }
    if (e.args.size() > 1 && e.args[0] != A_GIMME) return false;
    short t = e.args[0];
    switch (t) {
    case A_GIMME:
        method_as<t_gimmemethod>(e.fn)(x, s, argc, argv);
        return true;
    case A_LONG:
    case A_DEFLONG:
        if (argc > 0 && !atom_number(argv[0])) return false;
        if (argc == 0 && t == A_LONG) return false;
        method_as<t_intmethod>(e.fn)(x, argc ? atom_long(argv[0]) : 0);
        return true;
    case A_FLOAT:
    case A_DEFFLOAT:
        if (argc > 0 && !atom_number(argv[0])) return false;
        if (argc == 0 && t == A_FLOAT) return false;
        method_as<t_floatmethod>(e.fn)(x, argc ? atom_float(argv[0])
                                                      : 0.0);
        return true;
    case A_SYM:
    case A_DEFSYM: {
        t_symbol *v = sym("");
        if (argc > 0) {
            if (argv[0].a_type != A_SYM) return false;
            v = argv[0].a_w.w_sym;
        } else if (t == A_SYM) {
            return false;
        }
        method_as<void (*)(t_object *, t_symbol *)>(e.fn)(x, v);
        return true;
    }
    default:
        /* A_CANT: the host's own messages, never sent from a box. */
        return false;
    }
}

/* The message as an object's own (leftmost-inlet) methods take it:
 * its own method first, then the usual conversions between int, float and
 * list, then "anything". */
bool dispatch(t_object *x, ObjectInfo *info, t_symbol *s, short argc,
              t_atom *argv)
{
    ClassInfo *ci = info->ci;
    t_symbol *s_int = sym("int"), *s_float = sym("float"),
             *s_list = sym("list"), *s_anything = sym("anything");
    if (const MethodEntry *e = ci->find(s))
        if (call_entry(*e, x, s, argc, argv)) return true;
    if (s == s_int || s == s_float) {
        t_symbol *other = s == s_int ? s_float : s_int;
        if (const MethodEntry *e = ci->find(other))
            if (call_entry(*e, x, other, argc, argv)) return true;
        if (const MethodEntry *e = ci->find(s_list))
            if (call_entry(*e, x, s_list, argc, argv)) return true;
    } else if (s == s_list && argc == 1 && atom_number(argv[0])) {
        t_symbol *one = argv[0].a_type == A_LONG ? s_int : s_float;
        if (const MethodEntry *e = ci->find(one))
            if (call_entry(*e, x, one, argc, argv)) return true;
    }
    if (const MethodEntry *e = ci->find(s_anything))
        if (call_entry(*e, x, s, argc, argv)) return true;
    return false;
}

void deliver(t_object *x, int inlet, t_symbol *s, short argc, t_atom *argv)
{
    ObjectInfo *info = record_info(x);
    if (!info || !s || !info->ci) return;
    Host &h = H();
    if (h.depth > 256) {
        /* a message loop through connections: stop it instead of
         * overflowing the stack */
        console_line(true, "stack overflow: message loop stopped");
        return;
    }
    const Inlet *via = nullptr;
    if (inlet > 0) {
        for (const Inlet *in : info->inlets)
            if (in->num == inlet) via = in;
        bool signal_inlet = info->dsp_setup && !via && inlet < info->nsig_in;
        if (!via && !signal_inlet) return;   /* no such inlet */
    }
    struct Depth {
        int &d;
        explicit Depth(int &dd) : d(dd) { ++d; }
        ~Depth() { --d; }
    } depth(h.depth);

    int saved_inlet = info->current_inlet;
    info->current_inlet = inlet;
    bool handled;
    if (via && via->kind != INLET_PROXY) {
        /* typed inlet: numbers only, to its in<n>/ft<n> method */
        char name[16];
        std::snprintf(name, sizeof name, "%s%d",
                      via->kind == INLET_INT ? "in" : "ft", inlet);
        const MethodEntry *e = info->ci->find(sym(name));
        handled = e && argc >= 1 && atom_number(argv[0]) &&
                  call_entry(*e, x, s, 1, argv);
    } else {
        /* leftmost inlet, a proxy or a signal inlet: the proxy field holds
         * the inlet number for the duration of the message and gets its
         * previous value back afterwards (the real host leaves it as it is),
         * so a message sent from inside a handler to the same object does
         * not change what the handler reads */
        int32_t *field = via ? via->stuffloc : info->proxyfield;
        int32_t saved_field = field ? *field : 0;
        if (field) *field = int32_t(inlet);
        handled = dispatch(x, info, s, argc, argv);
        if (record_info(x) == info && field) *field = saved_field;
    }
    if (record_info(x) == info) info->current_inlet = saved_inlet;
    if (!handled) {
        /* this host's own wording of the report */
        const char *cname = x->o_class && x->o_class->c_sym
                                ? x->o_class->c_sym->s_name : "?";
        console_line(true, std::string(cname) + ": doesn't understand \"" +
                               s->s_name + "\"" +
                               (inlet ? " in inlet " + std::to_string(inlet)
                                      : std::string()));
    }
}

/* An outlet sends: record, sink, then every connected inlet in the order
 * the connections were made (the real host orders them by position). */
void *emit(void *o, t_symbol *s, short argc, t_atom *argv)
{
    if (!o || !s || !is_live(o, K_OUTLET)) return nullptr;
    Host &h = H();
    Outlet *out = static_cast<Outlet *>(o);
    ObjectInfo *info = record_info(out->owner);
    if (!info) return nullptr;
    hostsim::OutletMessage m;
    m.source = out->owner;
    m.outlet = info->outlet_index(out);
    m.selector = s->s_name;
    if (argc > 0 && argv) m.atoms.assign(argv, argv + argc);
    {
        std::lock_guard<std::mutex> g(h.outletm);
        h.outlets.push_back(m);
    }
    {
        std::lock_guard<std::recursive_mutex> g(h.outlet_sinkm);
        if (h.outlet_sink) h.outlet_sink(m);
    }
    std::vector<Conn> conns = out->conns;
    for (const Conn &c : conns) {
        std::vector<t_atom> copy = m.atoms;
        deliver(c.target, c.inlet, s, short(copy.size()),
                copy.empty() ? nullptr : copy.data());
    }
    return nullptr;
}

Inlet *new_inlet(void *x, InletKind kind, int num, int32_t *stuffloc)
{
    ObjectInfo *info = record_info(x);
    if (!info) return nullptr;
    Inlet *in = new Inlet;
    in->hdr.o_class = nullptr;
    in->hdr.o_private = nullptr;
    in->owner = static_cast<t_object *>(x);
    in->kind = kind;
    in->num = num;
    in->stuffloc = stuffloc;
    info->inlets.push_back(in);
    register_live(in, K_INLET);
    return in;
}

/* ---- buffers --------------------------------------------------------- */

bool sample_count(int frames, int channels, size_t &n)
{
    if (frames < 0 || channels < 1) return false;
    uint64_t c = uint64_t(frames) * uint64_t(channels);
    if (c > (uint64_t(1) << 40)) return false;
    n = size_t(c);
    return true;
}

/* Zeroed sample memory; at least one sample so the pointer is never null. */
float *new_samples(size_t n)
{
    return new (std::nothrow) float[n ? n : 1]();
}

void destroy_binding(t_symbol *s)
{
    Host &h = H();
    auto it = h.bindings.find(s);
    if (it != h.bindings.end()) {
        t_object *x = it->second;
        h.bindings.erase(it);
        destroy_record(x);
    }
    s->s_thing = nullptr;
}

t_buffer *find_buffer(const std::string &name)
{
    t_symbol *s = sym(name.c_str());
    ObjectInfo *info = record_info(s->s_thing);
    return info && info->is_buffer ? reinterpret_cast<t_buffer *>(s->s_thing)
                                   : nullptr;
}

/* ---- clocks ---------------------------------------------------------- */

void cancel_clocks()
{
    Host &h = H();
    std::lock_guard<std::mutex> g(h.clockm);
    for (ClockRec *c : h.clocks) c->armed.store(false);
}

Host &H()
{
    static Host *h = new Host;
    return *h;
}

ClassInfo *buffer_class()
{
    Host &h = H();
    if (!h.buffer_class) {
        h.buffer_class = make_host_class("buffer~", long(sizeof(t_buffer)));
        add_method(h.buffer_class, "dirty",
                   as_method(&buffer_dirty), {A_GIMME});
    }
    return h.buffer_class;
}

}  // namespace

/* ===================================================================== */
/* internal interface for MaxAudio                                        */

namespace hostsim {
namespace internal {

ObjectInfo *record_info(const void *x)
{
    if (!x || !is_live(x, K_RECORD)) return nullptr;
    return static_cast<ObjectInfo *>(static_cast<const t_object *>(x)->o_private);
}

void set_audio_hooks(const AudioHooks *hooks) { H().audio = hooks; }

ClassInfo *current_class() { return H().current; }

void control_call()
{
    H().registering = false;
    note_main_thread(false);
}

void host_error(const std::string &text) { console_line(true, text); }

}  // namespace internal
}  // namespace hostsim

/* ===================================================================== */
/* kernel: MaxAPI                                                          */

extern "C" {

/* Classes.  The real host names a class after the file it loads; this host
 * names it after the first name given with alias.  An alias made while a
 * class is being registered (after its setup, before the next control call
 * of hostsim.h) names that class, unless that class took names at its setup;
 * otherwise the alias waits for the next setup.  That is how a library names
 * its objects before it sets up the one class they share, and how a plain
 * external names its class after setup. */
void setup(t_class **ident, t_newmethod makefun, t_freemethod freefun,
           long size, method, short, ...)
{
    Host &h = H();
    note_main_thread(false);
    ClassInfo *ci = make_class(size, makefun, freefun);
    for (t_symbol *s : h.pending_aliases) {
        h.names[s] = ci;
        if (ci->cls->c_sym->s_name[0] == 0) ci->cls->c_sym = s;
    }
    ci->took_pending = !h.pending_aliases.empty();
    h.pending_aliases.clear();
    h.current = ci;
    h.registering = true;
    if (ident) *ident = ci->cls;
}

void alias(const char *name)
{
    Host &h = H();
    if (!name || !*name) return;
    t_symbol *s = sym(name);
    if (h.registering && h.current && !h.current->took_pending) {
        h.names[s] = h.current;
        if (h.current->cls->c_sym->s_name[0] == 0) h.current->cls->c_sym = s;
    } else {
        h.pending_aliases.push_back(s);
    }
}

void addmess(method f, const char *name, int type, ...)
{
    std::vector<short> args;
    if (type != A_NOTHING) {
        args.push_back(type);
        va_list ap;
        va_start(ap, type);
        for (int i = 0; i < 16; ++i) {
            int t = va_arg(ap, int);
            if (t == A_NOTHING) break;
            args.push_back(short(t));
        }
        va_end(ap);
    }
    add_method(H().current, name, f, std::move(args));
}

void addbang(method f) { add_method(H().current, "bang", f, {}); }
void addint(method f) { add_method(H().current, "int", f, {A_LONG}); }
void addfloat(method f) { add_method(H().current, "float", f, {A_FLOAT}); }

void addinx(method f, short n)
{
    if (n < 1 || n > 9) return;
    std::string name = "in" + std::to_string(n);
    add_method(H().current, name.c_str(), f, {A_LONG});
}

void addftx(method f, short n)
{
    if (n < 1 || n > 9) return;
    std::string name = "ft" + std::to_string(n);
    add_method(H().current, name.c_str(), f, {A_FLOAT});
}

void *newobject(t_class *c)
{
    ClassInfo *ci = class_info(c);
    return ci ? new_record(ci) : nullptr;
}

/* Destroys a proxy or typed inlet; for an object box or any other record
 * of this host, runs its free routine and releases it. */
void freeobject(t_object *x)
{
    if (!x) return;
    if (is_live(x, K_INLET)) {
        Inlet *in = reinterpret_cast<Inlet *>(x);
        if (ObjectInfo *info = record_info(in->owner)) {
            auto &v = info->inlets;
            v.erase(std::remove(v.begin(), v.end(), in), v.end());
        }
        unregister_live(in);
        delete in;
        return;
    }
    if (record_info(x)) destroy_record(x);
}

void *intin(void *x, short n)
{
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
    if (id < 1) return nullptr;
    Inlet *in = new_inlet(x, INLET_PROXY, int(id), stuffloc);
    if (in && stuffloc) record_info(x)->proxyfield = stuffloc;
    return in;
}

long proxy_getinlet(t_object *x)
{
    ObjectInfo *info = record_info(x);
    return info ? info->current_inlet : 0;
}

void *outlet_new(void *x, const char *type)
{
    ObjectInfo *info = record_info(x);
    if (!info) return nullptr;
    Outlet *o = new Outlet;
    o->hdr.o_class = nullptr;
    o->hdr.o_private = nullptr;
    o->owner = static_cast<t_object *>(x);
    o->type = type ? type : "";
    o->signal = o->type == "signal";
    info->outlets.push_back(o);
    register_live(o, K_OUTLET);
    return o;
}

void *outlet_bang(void *o) { return emit(o, sym("bang"), 0, nullptr); }

void *outlet_float(void *o, double f)
{
    t_atom a;
    a.a_type = A_FLOAT;
    a.a_w.w_float = f;
    return emit(o, sym("float"), 1, &a);
}

void *outlet_anything(void *o, t_symbol *s, short argc, t_atom *argv)
{
    return emit(o, s, argc < 0 ? 0 : argc, argv);
}

short lockout_set(short s) { return H().lockout.exchange(s); }

t_symbol *gensym(const char *s)
{
    if (!s) s = "";
    Symbols &st = symbols();
    std::lock_guard<std::mutex> g(st.m);
    auto it = st.table.find(s);
    if (it != st.table.end()) return it->second;
    size_t n = std::strlen(s);
    char *text = new char[n + 1];
    std::memcpy(text, s, n + 1);
    t_symbol *sy = new t_symbol{text, nullptr};
    st.table.emplace(std::string(s, n), sy);
    return sy;
}

void *typedmess(t_object *x, t_symbol *s, short argc, t_atom *argv)
{
    deliver(x, 0, s, argc < 0 ? 0 : argc, argv);
    return nullptr;
}

/* Any thread for "dirty" to a buffer~ (no lock, no allocation); otherwise
 * the main thread.  Sets rv to nothing: no method of this host answers. */
t_max_err object_method_typed(void *x, t_symbol *s, long ac, t_atom *av,
                              t_atom *rv)
{
    if (rv) {
        rv->a_type = A_NOTHING;
        rv->a_w.w_long = 0;
    }
    if (!x || !s) return -1;
    t_object *ob = static_cast<t_object *>(x);
    const BufferSyms &bs = buffer_syms();
    if (s == bs.dirty && ob->o_class && ob->o_class->c_sym == bs.buffer) {
        auto *oi = static_cast<ObjectInfo *>(ob->o_private);
        if (oi && oi->is_buffer) {
            buffer_dirty(ob, s, 0, nullptr);
            return 0;
        }
    }
    ObjectInfo *info = record_info(x);
    if (!info || !info->ci) return -1;
    const MethodEntry *e = info->ci->find(s);
    if (!e) return -1;
    short argc = short(std::min<long>(std::max<long>(ac, 0), 32767));
    return call_entry(*e, ob, s, argc, av) ? 0 : -1;
}

/* The text is printed as formatted, whatever the object: the library passes
 * none and has already put the object's name into the text. */
void object_post(t_object *, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string text = vformat(fmt, ap);
    va_end(ap);
    console_line(false, std::move(text));
}

void object_error(t_object *, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string text = vformat(fmt, ap);
    va_end(ap);
    console_line(true, std::move(text));
}

void critical_new(t_critical *x)
{
    if (x) *x = new std::recursive_mutex;
}

void critical_free(t_critical x)
{
    delete static_cast<std::recursive_mutex *>(x);
}

void critical_enter(t_critical x)
{
    (x ? *static_cast<std::recursive_mutex *>(x) : global_region()).lock();
}

void critical_exit(t_critical x)
{
    (x ? *static_cast<std::recursive_mutex *>(x) : global_region()).unlock();
}

t_clock *clock_new(void *owner, t_clockmethod fn)
{
    Host &h = H();
    ClockRec *c = new ClockRec;
    c->owner = owner;
    c->fn = fn;
    std::lock_guard<std::mutex> g(h.clockm);
    c->serial = ++h.clock_serial;
    h.clocks.push_back(c);
    return reinterpret_cast<t_clock *>(c);
}

/* Any thread, never blocks: two atomic stores. */
void clock_delay(t_clock *c, long ms)
{
    if (!c) return;
    ClockRec *r = reinterpret_cast<ClockRec *>(c);
    double now = H().time_ms.load(std::memory_order_relaxed);
    r->due.store(now + double(ms < 0 ? 0 : ms), std::memory_order_relaxed);
    r->armed.store(true, std::memory_order_release);
}

void clock_unset(t_clock *c)
{
    if (c) reinterpret_cast<ClockRec *>(c)->armed.store(false);
}

void clock_free(t_clock *c)
{
    if (!c) return;
    Host &h = H();
    ClockRec *r = reinterpret_cast<ClockRec *>(c);
    std::lock_guard<std::mutex> g(h.clockm);
    auto it = std::find(h.clocks.begin(), h.clocks.end(), r);
    if (it == h.clocks.end()) return;
    h.clocks.erase(it);
    r->armed.store(false);
    r->dead = true;
    if (h.running_clocks)
        h.clock_graveyard.push_back(r);   /* a tick may still hold it */
    else
        delete r;
}

/* Scheduler time is simulated: it moves only with run_vector and
 * advance_time, never with the wall clock. */
long gettime(void)
{
    return long(std::floor(H().time_ms.load(std::memory_order_relaxed)));
}

void *sysmem_newptr(size_t size)
{
    void *p = std::malloc(size ? size : 1);
    if (p) H().heap_live.fetch_add(1);
    return p;
}

void sysmem_freeptr(void *p)
{
    if (!p) return;
    std::free(p);
    H().heap_live.fetch_sub(1);
}

}  // extern "C"

/* ===================================================================== */
/* control interface                                                       */

namespace hostsim {

void reset()
{
    Host &h = H();
    note_main_thread(true);
    h.registering = false;
    if (h.audio) h.audio->reset();
    /* object boxes first, newest first, through their free routine */
    while (!h.boxes.empty()) {
        t_object *x = h.boxes.back();
        destroy_record(x);
        if (!h.boxes.empty() && h.boxes.back() == x) h.boxes.pop_back();
    }
    while (!h.bindings.empty()) destroy_binding(h.bindings.begin()->first);
    /* records made with newobject and never freed by their maker: destroyed
     * as freeobject would (free routine, then release) */
    std::vector<t_object *> rest;
    {
        std::lock_guard<std::mutex> g(h.regm);
        for (auto &kv : h.live)
            if (kv.second == K_RECORD)
                rest.push_back(static_cast<t_object *>(const_cast<void *>(kv.first)));
    }
    for (t_object *x : rest)
        if (record_info(x)) destroy_record(x);
    if (h.audio) h.audio->reset();
    cancel_clocks();
    h.time_ms.store(0.0);
    h.lockout.store(0);
    clear_console();
    clear_outlets();
}

const std::vector<ConsoleLine> &console() { return H().console; }

void clear_console()
{
    Host &h = H();
    std::lock_guard<std::mutex> g(h.consolem);
    h.console.clear();
}

void set_console_sink(std::function<void(const ConsoleLine &)> fn)
{
    Host &h = H();
    std::lock_guard<std::recursive_mutex> g(h.console_sinkm);
    h.console_sink = std::move(fn);
}

const std::vector<OutletMessage> &outlets() { return H().outlets; }

void clear_outlets()
{
    Host &h = H();
    std::lock_guard<std::mutex> g(h.outletm);
    h.outlets.clear();
}

void set_outlet_sink(std::function<void(const OutletMessage &)> fn)
{
    Host &h = H();
    std::lock_guard<std::recursive_mutex> g(h.outlet_sinkm);
    h.outlet_sink = std::move(fn);
}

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
    std::vector<t_atom> argv(args.begin(),
                             args.begin() + std::min<size_t>(args.size(), 32767));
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
            std::lock_guard<std::mutex> g(h.regm);
            for (auto &kv : h.live) {
                if (kv.second != K_RECORD) continue;
                auto *o = static_cast<t_object *>(const_cast<void *>(kv.first));
                auto *oi = static_cast<ObjectInfo *>(o->o_private);
                if (oi->ci == ci && oi->serial >= first && !oi->box)
                    orphans.push_back(o);
            }
        }
        for (t_object *o : orphans) release_record(o);
        return nullptr;
    }
    info->box = true;
    h.boxes.push_back(x);
    return x;
}

void free_object(t_object *x)
{
    internal::control_call();
    ObjectInfo *info = record_info(x);
    if (!info || !info->box) return;
    destroy_record(x);
}

std::vector<t_object *> objects() { return H().boxes; }

int inlet_count(t_object *x)
{
    ObjectInfo *info = record_info(x);
    if (!info) return 0;
    int n = 1;
    for (const Inlet *in : info->inlets) n = std::max(n, in->num + 1);
    if (info->dsp_setup) n = std::max(n, info->nsig_in);
    return n;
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

int signal_outlet_index(t_object *x, int n)
{
    ObjectInfo *info = record_info(x);
    if (!info || !outlet_is_signal(x, n)) return -1;
    int k = 0;
    for (int i = 0; i < n; ++i)
        if (info->outlet_at(i)->signal) ++k;
    return k;
}

int signal_inlet_count(t_object *x)
{
    ObjectInfo *info = record_info(x);
    return info && info->dsp_setup ? info->nsig_in : 0;
}

void send(t_object *x, int inlet, t_symbol *selector,
          const std::vector<t_atom> &atoms)
{
    internal::control_call();
    std::vector<t_atom> copy(atoms.begin(),
                             atoms.begin() + std::min<size_t>(atoms.size(), 32767));
    deliver(x, inlet, selector, short(copy.size()),
            copy.empty() ? nullptr : copy.data());
}

void send_box(t_object *x, int inlet, const std::vector<t_atom> &atoms)
{
    if (atoms.empty()) return;
    const t_atom &a0 = atoms[0];
    if (atoms.size() == 1 && a0.a_type == A_LONG)
        send(x, inlet, gensym("int"), atoms);
    else if (atoms.size() == 1 && a0.a_type == A_FLOAT)
        send(x, inlet, gensym("float"), atoms);
    else if (atom_number(a0))
        send(x, inlet, gensym("list"), atoms);
    else if (a0.a_type == A_SYM && a0.a_w.w_sym)
        send(x, inlet, a0.a_w.w_sym,
             std::vector<t_atom>(atoms.begin() + 1, atoms.end()));
}

std::string assist(t_object *x, bool outlet, int index)
{
    internal::control_call();
    ObjectInfo *info = record_info(x);
    if (!info) return std::string();
    const MethodEntry *e = info->ci->find(gensym("assist"));
    if (!e || !e->fn) return std::string();
    char text[HOST_ASSIST_MAX];
    std::memset(text, 0, sizeof text);
    method_as<t_assistmethod>(e->fn)(
        x, nullptr, outlet ? ASSIST_OUTLET : ASSIST_INLET, index, text);
    text[HOST_ASSIST_MAX - 1] = 0;
    return std::string(text);
}

void loadbang()
{
    internal::control_call();
    std::vector<t_object *> boxes = H().boxes;
    for (t_object *x : boxes) {
        ObjectInfo *info = record_info(x);
        if (!info) continue;   /* destroyed by an earlier loadbang */
        const MethodEntry *e = info->ci->find(gensym("loadbang"));
        if (e && e->fn) method_as<t_loadbangmethod>(e->fn)(x);
    }
}

void connect(t_object *a, int outlet, t_object *b, int inlet)
{
    internal::control_call();
    ObjectInfo *ai = record_info(a);
    if (!ai || !record_info(b)) return;
    if (inlet < 0 || inlet >= inlet_count(b)) return;
    Outlet *o = ai->outlet_at(outlet);
    if (!o) return;
    for (const Conn &c : o->conns)
        if (c.target == b && c.inlet == inlet) return;
    o->conns.push_back(Conn{b, inlet});
}

void disconnect(t_object *a, int outlet, t_object *b, int inlet)
{
    internal::control_call();
    ObjectInfo *ai = record_info(a);
    Outlet *o = ai ? ai->outlet_at(outlet) : nullptr;
    if (!o) return;
    o->conns.erase(std::remove_if(o->conns.begin(), o->conns.end(),
                                  [b, inlet](const Conn &c) {
                                      return c.target == b && c.inlet == inlet;
                                  }),
                   o->conns.end());
}

t_buffer *buffer_create(const std::string &name, int frames, int channels)
{
    internal::control_call();
    Host &h = H();
    size_t n;
    if (!sample_count(frames, channels, n)) return nullptr;
    float *mem = new_samples(n);
    if (!mem) return nullptr;
    buffer_syms();
    t_symbol *s = gensym(name.c_str());
    destroy_binding(s);
    t_object *x = new_record(buffer_class());
    if (!x) {
        delete[] mem;
        return nullptr;
    }
    ObjectInfo *info = record_info(x);
    info->is_buffer = true;
    t_buffer *b = reinterpret_cast<t_buffer *>(x);
    b->b_valid = 1;
    b->b_samples = mem;
    b->b_frames = frames;
    b->b_nchans = channels;
    h.bindings[s] = x;
    s->s_thing = x;
    return b;
}

t_buffer *buffer_resize(const std::string &name, int frames, int channels)
{
    internal::control_call();
    t_buffer *b = find_buffer(name);
    size_t n;
    if (!b || !sample_count(frames, channels, n)) return nullptr;
    float *mem = new_samples(n);
    if (!mem) return nullptr;
    int keepf = std::min(frames, b->b_frames);
    int keepc = std::min(channels, b->b_nchans);
    for (int f = 0; f < keepf; ++f)
        for (int c = 0; c < keepc; ++c)
            mem[size_t(f) * size_t(channels) + size_t(c)] =
                b->b_samples[size_t(f) * size_t(b->b_nchans) + size_t(c)];
    float *old = b->b_samples;
    b->b_samples = mem;
    b->b_frames = frames;
    b->b_nchans = channels;
    delete[] old;
    return b;
}

t_buffer *buffer_find(const std::string &name) { return find_buffer(name); }

void buffer_set_valid(const std::string &name, bool valid)
{
    if (t_buffer *b = find_buffer(name)) b->b_valid = valid ? 1 : 0;
}

long buffer_dirty_count(const std::string &name)
{
    t_buffer *b = find_buffer(name);
    return b ? record_info(b)->dirty.load() : 0;
}

/* The plain record is as large as a buffer~ record and zeroed, so code that
 * reads buffer fields of a wrongly classed object reads zeros, not beyond
 * the record. */
t_object *bind_plain(const std::string &name, const std::string &classname)
{
    internal::control_call();
    Host &h = H();
    ClassInfo *&ci = h.plain_classes[classname];
    if (!ci) ci = make_host_class(classname.c_str(), long(sizeof(t_buffer)));
    t_symbol *s = gensym(name.c_str());
    destroy_binding(s);
    t_object *x = new_record(ci);
    if (!x) return nullptr;
    h.bindings[s] = x;
    s->s_thing = x;
    return x;
}

void unbind(const std::string &name)
{
    internal::control_call();
    destroy_binding(gensym(name.c_str()));
}

long sysmem_live() { return H().heap_live.load(); }

/* The real host's scheduler runs due clocks by itself; here they run only
 * when the main thread asks.  Each clock ticks at most once per call; clocks
 * triggered by a tick of this call run in it too. */
int run_clocks()
{
    internal::control_call();
    Host &h = H();
    std::set<ClockRec *> ran_once;
    int ran = 0;
    h.running_clocks = true;
    for (;;) {
        double now = h.time_ms.load();
        std::vector<ClockRec *> ready;
        {
            std::lock_guard<std::mutex> g(h.clockm);
            for (ClockRec *c : h.clocks)
                if (!ran_once.count(c) &&
                    c->armed.load(std::memory_order_acquire) &&
                    c->due.load(std::memory_order_relaxed) <= now)
                    ready.push_back(c);
        }
        if (ready.empty()) break;
        std::sort(ready.begin(), ready.end(), [](ClockRec *a, ClockRec *b) {
            double da = a->due.load(), db = b->due.load();
            return da != db ? da < db : a->serial < b->serial;
        });
        for (ClockRec *c : ready) {
            ran_once.insert(c);
            if (c->dead || !c->armed.exchange(false)) continue;
            if (c->fn) c->fn(c->owner);
            ++ran;
        }
    }
    h.running_clocks = false;
    std::vector<ClockRec *> graves;
    {
        std::lock_guard<std::mutex> g(h.clockm);
        graves.swap(h.clock_graveyard);
    }
    for (ClockRec *c : graves) delete c;
    return ran;
}

double now_ms() { return H().time_ms.load(); }

void advance_time(double ms)
{
    if (!(ms > 0)) return;
    Host &h = H();
    h.time_ms.store(h.time_ms.load() + ms);
}

bool on_main_thread()
{
    Host &h = H();
    std::lock_guard<std::mutex> g(h.mainm);
    return h.main_known && h.main_id == std::this_thread::get_id();
}

}  // namespace hostsim
