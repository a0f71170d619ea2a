// The vocabulary of the objects' descriptions, as plain data: creation
// arguments, inlets and outlets by name with their assistance texts, the
// values of each mode with their printout names and help words, and the
// shape of an object (its ports and channel count).  The messages and
// attributes, each with its handler, help line and reference text, are
// described over these (describe/glue.h, messages.h).
//
// The constructors declare their inlets and outlets from these tables and
// take their channel limits from them, the objects find their ports by
// name (index_of) and check and print their modes from them, and the
// package generator writes the help patchers, reference pages and init
// file from the same tables, so none of these can drift apart.
//
// Everything here is constant data: no framework or host header is needed.
// [any-thread]
#ifndef TONBANK_OBJECTS_DESCRIBE_DESCRIBE_H
#define TONBANK_OBJECTS_DESCRIBE_DESCRIBE_H

#include <cstddef>

namespace tbdesc {

// Value types of messages and attributes; the numbers are the framework's
// argument type codes.
enum Type : int {
    t_none = 0,     // no argument
    t_float = 1,
    t_int = 2,
    t_bool = 3,
    t_symbol = 4,
    t_list = 6,     // any list of atoms
    t_atoms = 8,    // an attribute holding a list of atoms
};

// Kinds of inlets and outlets.
enum Port : int { p_signal, p_float, p_bang };

// How many of a port an object has, from its channel count N.
enum Repeat : int {
    r_one,     // one
    r_each,    // N, numbered 1 .. N
    r_first,   // channel 1 only (none when N is 0)
    r_rest,    // channels 2 .. N
};

// One described inlet or outlet (or, for r_each and r_rest, one per
// channel).  Objects, help lines and the package generator find a port by
// its name through the index functions below, never by a number.
struct Xlet {
    const char *name;     // identifier of the port ("range_end")
    Port port;
    Repeat repeat;
    const char *assist;   // assistance text; "%i" is the channel number
    const char *label;    // what the help's Inlets/Outlets line calls it
    const char *takes;    // inlets: what a signal or number there does
    // The multichannel form (mc.NAME): the one port that stands for all
    // the channel copies (r_each, r_first; r_rest ports are not made), with
    // this assistance text; null for ports the form keeps as they are.
    const char *mcassist = nullptr;
};

// ---- modes ----------------------------------------------------------------

// One value of a mode attribute: the name the settings printout shows, the
// word the help line lists and, where the objects select something by it
// (the interpolation family), the code they select it by.
struct ModeValue {
    int value;
    const char *print;
    const char *help;
    int code = 0;
};

struct Mode {
    const ModeValue *values;
    int count;
};

constexpr bool valid(const Mode &m, int v)
{
    for (int i = 0; i < m.count; ++i)
        if (m.values[i].value == v) return true;
    return false;
}

// The printout's name of a value; other values get `other`.
constexpr const char *print_name(const Mode &m, int v, const char *other)
{
    for (int i = 0; i < m.count; ++i)
        if (m.values[i].value == v) return m.values[i].print;
    return other;
}

// The code of a value; other values get `other`.
constexpr int code_of(const Mode &m, int v, int other)
{
    for (int i = 0; i < m.count; ++i)
        if (m.values[i].value == v) return m.values[i].code;
    return other;
}

// The first value whose help word is `word`; -1 when none has it.  The
// objects name the values their behaviour depends on by it, so that the
// table stays the one place that numbers them.
constexpr int value_of(const Mode &m, const char *word);

enum Kind : int { k_method, k_attribute };

struct Argument {
    const char *name;
    const char *type;   // "int" or "symbol"
    const char *digest;
    const char *description;
};

// What an object is made of, apart from its messages and attributes: its
// names, creation arguments, ports and channel count.  The objects read
// their arguments and declare their ports from it; the whole description
// (Object, describe/glue.h) adds the messages, attributes and texts.
struct Shape {
    const char *name;        // what the user types
    const char *ident;       // identifier of the class
    const char *channels;    // what the channel count counts
    int default_channels;
    const Argument *arguments;
    int argcount;
    const Xlet *inlets;
    int incount;
    const Xlet *outlets;
    int outcount;
    // The name of its multichannel form (the same class): mc.NAME.
    const char *mcname = nullptr;
};

// Most channels one multichannel cord carries (the host's limit).
constexpr int mc_max_channels = 1024;

// Whether a name is that of a multichannel form ("mc.").
constexpr bool is_mc_name(const char *name)
{
    return name && name[0] == 'm' && name[1] == 'c' && name[2] == '.';
}

// Most inlets and outlets one object may declare (the attribute outlet
// comes on top).
constexpr int max_xlets = 255;

template <class T, std::size_t N>
constexpr int count(const T (&)[N])
{
    return int(N);
}

// How many of one described port an object with the given channel count
// has.  The multichannel form has the ports of one channel: its channel
// port carries every channel on one cord.
constexpr int copies(const Xlet &x, int channels)
{
    switch (x.repeat) {
    case r_one: return 1;
    case r_each: return channels;
    case r_first: return channels > 0 ? 1 : 0;
    case r_rest: return channels > 1 ? channels - 1 : 0;
    }
    return 0;
}

// How many ports of a list an object with the given channel count has
// (only its signal ports, when asked).
constexpr int ports(const Xlet *x, int n, int channels, bool signals_only)
{
    int k = 0;
    for (int i = 0; i < n; ++i) {
        if (signals_only && x[i].port != p_signal) continue;
        k += copies(x[i], channels);
    }
    return k;
}

constexpr bool same(const char *a, const char *b)
{
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

constexpr int value_of(const Mode &m, const char *word)
{
    for (int i = 0; i < m.count; ++i)
        if (same(m.values[i].help, word)) return m.values[i].value;
    return -1;
}

// Index of the first copy of the named port in a list, for an object with
// the given channel count; -1 when there is no such port or it has no copy
// at that count.
constexpr int index_of(const Xlet *x, int n, const char *name, int channels)
{
    int k = 0;
    for (int i = 0; i < n; ++i) {
        if (same(x[i].name, name))
            return copies(x[i], channels) > 0 ? k : -1;
        k += copies(x[i], channels);
    }
    return -1;
}
template <std::size_t N>
constexpr int index_of(const Xlet (&x)[N], const char *name, int channels)
{
    return index_of(x, int(N), name, channels);
}

// Largest channel count of an object.  Every signal inlet and every outlet
// must exist: the signal routine reads and writes their vectors and the
// object sends on every outlet.  Trailing number inlets may be lost to the
// inlet limit (the framework then posts "too many inlets"): nothing but
// the user's messages reaches them.
constexpr int max_channels(const Shape &o)
{
    int n = 0;
    while (n < 4096 &&
           ports(o.inlets, o.incount, n + 1, true) <= max_xlets &&
           ports(o.outlets, o.outcount, n + 1, false) <= max_xlets)
        ++n;
    return n;
}

}  // namespace tbdesc

#endif
