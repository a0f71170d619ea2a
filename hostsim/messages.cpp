/*
 * messages.cpp - message delivery to inlets, outlets sending, the outlet
 * records and the control interface's messages.  [main-thread]
 */
#include "kernel.h"

#include <cstdarg>

using namespace hostsim::internal;
using namespace hostsim::kernel;

namespace hostsim {
namespace kernel {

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

/* The deliveries in progress on this thread, innermost last: their depth
 * stops message loops, and proxy_getinlet reads the inlet of the innermost
 * one to its object (messages on other threads do not change it).  Plain
 * data with nothing to destroy when the thread ends: MinGW destroys a
 * thread-local object after its storage is gone. */
namespace {
struct Delivery {
    const t_object *x;
    int inlet;
};
constexpr size_t max_depth = 256;   /* deeper is a loop */
struct Deliveries {
    Delivery at[max_depth + 1];
    size_t n;
};
thread_local Deliveries t_deliveries = {};
}

bool atoms_fit(const char *what, size_t n)
{
    if (n <= hostsim::max_atoms) return true;
    console_line(true, std::string(what) + ": " + std::to_string(n) +
                           " atoms are more than the host passes in one "
                           "message (" + std::to_string(hostsim::max_atoms) +
                           "); not delivered");
    return false;
}

int current_inlet(const t_object *x)
{
    for (size_t i = t_deliveries.n; i-- > 0;)
        if (t_deliveries.at[i].x == x) return t_deliveries.at[i].inlet;
    return 0;
}

void deliver(t_object *x, int inlet, t_symbol *s, short argc, t_atom *argv)
{
    ObjectInfo *info = record_info(x);
    if (!info || !s || !info->ci) return;
    if (t_deliveries.n > max_depth) {
        /* a message loop through connections: stop it instead of
         * overflowing the stack */
        console_line(true, "stack overflow: message loop stopped");
        return;
    }
    /* the inlet at that place, and the number the object knows it by */
    const Inlet *via = nullptr;
    const int number = info->inlet_number(inlet);
    if (number < 0) return;   /* no such inlet */
    if (inlet > 0) via = info->places[size_t(inlet) - 1].in;
    struct Frame {
        Frame(t_object *x, int inlet) { t_deliveries.at[t_deliveries.n++] = {x, inlet}; }
        ~Frame() { --t_deliveries.n; }
    } frame(x, number);

    bool handled;
    if (via && via->kind != INLET_PROXY) {
        /* typed inlet: numbers only, to its in<n>/ft<n> method */
        char name[16];
        std::snprintf(name, sizeof name, "%s%d",
                      via->kind == INLET_INT ? "in" : "ft", number);
        const MethodEntry *e = info->ci->find(sym(name));
        handled = e && argc >= 1 && atom_number(argv[0]) &&
                  call_entry(*e, x, s, 1, argv);
    } else {
        /* leftmost inlet, a proxy or a signal inlet: the proxy field holds
         * the inlet number for the duration of the message and gets its
         * previous value back afterwards (the real host leaves it as it is),
         * so a message sent from inside a handler to the same object does
         * not change what the handler reads.  It is written only when it
         * changes: messages to inlet 0 from several threads at once write
         * nothing (to other inlets they race, as in the real host). */
        int32_t *field = via ? via->stuffloc : info->proxyfield;
        const bool store = field && *field != int32_t(number);
        int32_t saved_field = store ? *field : 0;
        if (store) *field = int32_t(number);
        handled = dispatch(x, info, s, argc, argv);
        if (store && record_info(x) == info) *field = saved_field;
    }
    if (!handled) {
        /* this host's own wording of the report */
        t_symbol *cs = object_classname(x);
        const char *cname = cs ? cs->s_name : "?";
        console_line(true, std::string(cname) + ": doesn't understand \"" +
                               s->s_name + "\"" +
                               (inlet ? " in inlet " + std::to_string(inlet)
                                      : std::string()),
                     x);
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
        h.outlet_records.store(true, std::memory_order_release);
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

}  // namespace kernel
}  // namespace hostsim

extern "C" {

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

void *typedmess(t_object *x, t_symbol *s, short argc, t_atom *argv)
{
    deliver(x, 0, s, argc < 0 ? 0 : argc, argv);
    return nullptr;
}

/* Only the signal chain's two channel queries: their arity is known, so
 * exactly the arguments passed are read. */
void *object_method(void *x, t_symbol *s, ...)
{
    static t_symbol *const in_sym = gensym("getnuminputchannels");
    static t_symbol *const out_sym = gensym("getnumoutputchannels");
    const AudioHooks *au = H().audio;
    if ((s == in_sym || s == out_sym) && au && au->chain_channels) {
        va_list ap;
        va_start(ap, s);
        t_object *obj = va_arg(ap, t_object *);
        const t_ptr_int word = va_arg(ap, t_ptr_int);
        va_end(ap);
        long count = 0;
        if (au->chain_channels(static_cast<t_object *>(x), s == in_sym, obj,
                               long(int32_t(uint32_t(uint64_t(word)))), &count))
            return reinterpret_cast<void *>(t_ptr_int(count));
    }
    host_error(std::string("object_method: no method ") +
               (s ? s->s_name : "(null)") + " here");
    return nullptr;
}

}  // extern "C"

namespace hostsim {

const std::vector<OutletMessage> &outlets() { return H().outlets; }

void clear_outlets()
{
    Host &h = H();
    if (!h.outlet_records.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> g(h.outletm);
    h.outlets.clear();
    h.outlet_records.store(false, std::memory_order_release);
}

void set_outlet_sink(std::function<void(const OutletMessage &)> fn)
{
    Host &h = H();
    std::lock_guard<std::recursive_mutex> g(h.outlet_sinkm);
    h.outlet_sink = std::move(fn);
}

/* Delivers a copy of the atoms (a handler may change what it is given),
 * unless there are more than the host can pass: then it reports and
 * delivers nothing rather than a list cut short. */
void send_copy(t_object *x, int inlet, t_symbol *selector,
               const std::vector<t_atom> &atoms)
{
    if (!atoms_fit(selector ? selector->s_name : "", atoms.size())) return;
    std::vector<t_atom> copy(atoms);
    deliver(x, inlet, selector, short(copy.size()),
            copy.empty() ? nullptr : copy.data());
}

void send(t_object *x, int inlet, t_symbol *selector,
          const std::vector<t_atom> &atoms)
{
    internal::control_call();
    send_copy(x, inlet, selector, atoms);
}

void send_any_thread(t_object *x, int inlet, t_symbol *selector,
                     const std::vector<t_atom> &atoms)
{
    send_copy(x, inlet, selector, atoms);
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
    char text[ASSIST_MAX_STRING_LEN];
    std::memset(text, 0, sizeof text);
    method_as<t_assistmethod>(e->fn)(
        x, nullptr, outlet ? ASSIST_OUTLET : ASSIST_INLET, index, text);
    text[ASSIST_MAX_STRING_LEN - 1] = 0;
    return std::string(text);
}

void loadbang()
{
    internal::control_call();
    std::vector<t_object *> boxes = objects();
    for (t_object *x : boxes) {
        ObjectInfo *info = record_info(x);
        if (!info) continue;   /* destroyed by an earlier loadbang */
        const MethodEntry *e = info->ci->find(gensym("loadbang"));
        if (e && e->fn) method_as<t_loadbangmethod>(e->fn)(x);
    }
}

}  // namespace hostsim
