// The glue between the descriptions (describe.h) and the framework: the
// entry of a message or attribute with its handler, help line and
// reference text; the whole description of an object; registration of an
// object's entries; the inlets and outlets of a description; the creation
// arguments every object reads; the help text posted.
//
// An entry names the member it calls, and the handler is made from it
// (obclass.h), so adding a message is its entry and its member:
//
//     {"rewind", method<&tblooper::m_rewind>(), "",
//      "Back to the start", "Sets the position to the range start.",
//      nullptr, {"go back to the range start"}},
//
// Kind (method or attribute), argument or value type and setter follow from
// the members named; a member of no registration type does not build.
//
// A program that only reads the descriptions (the package generator, the
// runner's checks) is built with TONBANK_DESCRIPTIONS_ONLY: the entries
// then carry the kinds and types of their handlers but no handler, so it
// needs the classes' declarations and none of their code.
//
// [main-thread] registration, ports, arguments, help; the data [any-thread]
#ifndef TONBANK_OBJECTS_DESCRIBE_GLUE_H
#define TONBANK_OBJECTS_DESCRIBE_GLUE_H

#include "obrix.h"

#include "describe.h"

#include <cstddef>
#include <type_traits>

namespace tbdesc {

// The entries of the objects (messages.h): a friend of every class whose
// members they name.
struct Entries;

// The handler of an entry, made by method<M>(), attribute<G, S>(),
// post_help() or framework_method(t) below.
struct Handler {
    typedef obrix_base_single B;
    Kind kind = k_method;
    Type type = t_none;
    bool settable = false;   // attributes: a setter was given
    bool help = false;       // posts the object's help text
    bool framework = false;  // registered by the framework, not by us
    B::methfun_0 m0 = nullptr;
    B::methfun_f mf = nullptr;
    B::methfun_CV ml = nullptr;
    B::methfun_f gf = nullptr, sf = nullptr;
    B::methfun_i gi = nullptr, si = nullptr;
    B::methfun_b gb = nullptr, sb = nullptr;
    B::methfun_L gl = nullptr, sl = nullptr;

    constexpr Handler() {}
    constexpr Handler(B::methfun_0 f) : m0(f) {}
    constexpr Handler(B::methfun_f f) : type(t_float), mf(f) {}
    constexpr Handler(B::methfun_CV f) : type(t_list), ml(f) {}
    // Attributes: getter and setter of one value type; nullptr for none.
    // The setter is told by the overload, not by comparing pointers, so
    // that it stays a constant expression however the handlers are linked.
    constexpr Handler(B::methfun_f g, B::methfun_f s)
        : kind(k_attribute), type(t_float), settable(true), gf(g), sf(s) {}
    constexpr Handler(B::methfun_i g, B::methfun_i s)
        : kind(k_attribute), type(t_int), settable(true), gi(g), si(s) {}
    constexpr Handler(B::methfun_b g, B::methfun_b s)
        : kind(k_attribute), type(t_bool), settable(true), gb(g), sb(s) {}
    constexpr Handler(B::methfun_L g, B::methfun_L s)
        : kind(k_attribute), type(t_atoms), settable(true), gl(g), sl(s) {}
    constexpr Handler(B::methfun_f g, std::nullptr_t)
        : kind(k_attribute), type(t_float), gf(g) {}
    constexpr Handler(B::methfun_i g, std::nullptr_t)
        : kind(k_attribute), type(t_int), gi(g) {}
    constexpr Handler(B::methfun_b g, std::nullptr_t)
        : kind(k_attribute), type(t_bool), gb(g) {}
    constexpr Handler(B::methfun_L g, std::nullptr_t)
        : kind(k_attribute), type(t_atoms), gl(g) {}
};

// The handler of the member function M.
template <auto M>
constexpr Handler method()
{
#ifdef TONBANK_DESCRIPTIONS_ONLY
    return Handler(decltype(obrix_bind::method<M>(M))(nullptr));
#else
    return Handler(obrix_method<M>);
#endif
}

// The handlers of an attribute read by G and, unless S is nullptr, set by S
// (member functions or variables of one value type).
template <auto G, auto S = nullptr>
constexpr Handler attribute()
{
#ifdef TONBANK_DESCRIPTIONS_ONLY
    typedef decltype(obrix_bind::getter<G>(G)) get_t;
    if constexpr (std::is_null_pointer<decltype(S)>::value)
        return Handler(get_t(nullptr), nullptr);
    else
        return Handler(get_t(nullptr), decltype(obrix_bind::setter<S>(S))(nullptr));
#else
    if constexpr (std::is_null_pointer<decltype(S)>::value)
        return Handler(obrix_getter<G>, nullptr);
    else
        return Handler(obrix_getter<G>, obrix_setter<S>);
#endif
}

// "help": posts the help text of the object registered (register_object).
constexpr Handler post_help()
{
    Handler h;
    h.help = true;
    return h;
}

// A method the framework registers for every class (described for the
// reference pages only).
constexpr Handler framework_method(Type t)
{
    Handler h;
    h.type = t;
    h.framework = true;
    return h;
}

// One line of the help text (after "Methods:"):
//   TAB names [args] [values]: text [value words]
// names are the messages the line is about, separated by '/', attributes
// written "@name" (they may also be given as @name value in the object
// box), methods plainly; without names, the entry's own.  With a mode,
// its values ("0/1/2") follow the names and its help words
// ("off/forward/bidirectional") the text; a text ending in '(' is closed
// after the words.  An entry without a text has no line.
struct HelpLine {
    const char *names = nullptr;
    const char *args = "";
    const char *text = nullptr;

    constexpr HelpLine() {}
    constexpr HelpLine(const char *t) : text(t) {}
    constexpr HelpLine(const char *a, const char *t) : args(a), text(t) {}
    constexpr HelpLine(const char *n, const char *a, const char *t)
        : names(n), args(a), text(t) {}
};

// One registered message or attribute.  A method's name is its selector
// ("bang" and "float" included); an attribute is also the messages NAME
// (when settable) and getNAME.
struct Entry {
    const char *name;
    Handler handler;
    const char *argname;    // name of the argument on the reference page
    const char *digest;     // one line
    const char *description;
    const Mode *mode;       // attributes: the values it takes
    HelpLine help;
    int inlet;              // methods: inlet it is filed under
    Kind kind;              // these three from the handler
    Type type;              // argument or value type
    bool settable;          // attributes: has a setter

    constexpr Entry(const char *n, Handler h, const char *arg,
                    const char *dig, const char *desc,
                    const Mode *m = nullptr, HelpLine hl = {}, int in = 0)
        : name(n), handler(h), argname(arg), digest(dig), description(desc),
          mode(m), help(hl), inlet(in), kind(h.kind), type(h.type),
          settable(h.settable) {}
};

struct Section {
    const Entry *entries;
    int count;
};

// Where an object's help lists a line, and, for an entry that several
// objects share, the object's own text for it (or none: not listed).
// Entries with a help line that the list does not name follow its lines,
// in registration order.
struct HelpItem {
    const char *name;
    const char *text = nullptr;   // nullptr: the entry's own
    bool shown = true;
};

// The whole description of an object.
struct Object : Shape {
    // Registration sections, base classes first.  The first is the
    // framework's own (registered by it, not by the class set-up).
    const Section *sections;
    int seccount;
    const HelpItem *help;     // the help's order (help.h)
    int helpcount;
    const char *digest;
    const char *description;
    const char *const *seealso;
    int seealsocount;
    // What the multichannel form (mcname) is, for the reference page.
    const char *mcdescription = nullptr;
};

// Where the entry of that name with a help line stands in an object's
// sections (section -1: nowhere).
struct Place {
    int section = -1, index = -1;
};
constexpr Place help_place(const Object &o, const char *name)
{
    for (int k = 0; k < o.seccount; ++k)
        for (int i = 0; i < o.sections[k].count; ++i) {
            const Entry &e = o.sections[k].entries[i];
            if (e.help.text && same(e.name, name)) return Place{k, i};
        }
    return Place{};
}

// That entry, or nullptr.
inline const Entry *help_entry(const Object &o, const char *name)
{
    const Place p = help_place(o, name);
    return p.section < 0 ? nullptr : &o.sections[p.section].entries[p.index];
}

// Whether every item of an object's help names an entry with a help line,
// once.
constexpr bool help_items_known(const Object &o)
{
    for (int i = 0; i < o.helpcount; ++i) {
        if (help_place(o, o.help[i].name).section < 0) return false;
        for (int j = 0; j < i; ++j)
            if (same(o.help[i].name, o.help[j].name)) return false;
    }
    return true;
}

// Registers the entries of an object (all its sections but the
// framework's), in their order; "help" posts the object's help text
// through help (post_help_of).
void register_object(obrix_class *c, const Object &o,
                     obrix_base_single::methfun_0 help);

template <const Object &O>
bool post_help_of(obrix_base_single *x);

template <const Object &O>
void register_object(obrix_class *c)
{
    register_object(c, O, &post_help_of<O>);
}

// Declares the described inlets and outlets of an object for a channel
// count (from its constructor); mc: those of the multichannel form, one
// multichannel outlet (or one inlet taking every channel) in place of the
// channel copies.
void declare_ports(obrix_dsp_single &x, const Shape &o, int channels, bool mc);

// Reads the creation arguments [channels] [buffer], or the old order
// [buffer] [channels] (with a notice), as every object does: records the
// buffer name in buf and yields the channel count (o.default_channels
// without one).  A count outside 0 .. max_channels(o) is reported as the
// user wrote it; the result is then -1 and the creation must fail.
// The multichannel form (mc) takes 0 to mc_max_channels.
int read_arguments(obrix_base_single &x, obrix_single::buffer &buf,
                   const Shape &o, int argc, const atom *argv, bool mc);

// Posts the described help text for the object x (help.h).
void post_help(const obrix_base_single &x, const Object &o);

template <const Object &O>
bool post_help_of(obrix_base_single *x)
{
    post_help(*x, O);
    return true;
}

}  // namespace tbdesc

#endif
