// The description of an object class as plain data: creation arguments,
// inlets and outlets with their assistance texts, the messages and
// attributes each class of the tree registers (in registration order), the
// help text and the reference texts.
//
// The class set-up functions register from these tables, the constructors
// declare their inlets and outlets from them and take their channel limits
// from them, and the package generator writes the help patchers and
// reference pages from the same tables, so none of these can drift apart.
//
// Everything here is constant data, usable by the module and by a program
// built for the build machine alike: no framework or host header is needed.
// Any thread may read it.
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

struct Xlet {
    Port port;
    Repeat repeat;
    const char *assist;   // assistance text; "%i" is the channel number
};

enum Kind : int { k_method, k_attribute };

// One registered message or attribute.  A method's name is its selector
// ("bang" and "float" included); an attribute is also the messages NAME
// (when settable) and getNAME.
struct Entry {
    Kind kind;
    const char *name;
    int inlet;              // methods: inlet it is filed under
    Type type;              // argument or value type
    bool settable;          // attributes: has a setter
    const char *argname;    // name of the argument on the reference page
    const char *digest;     // one line
    const char *description;
};

struct Section {
    const Entry *entries;
    int count;
};

struct Argument {
    const char *name;
    const char *type;   // "int" or "symbol"
    const char *digest;
    const char *description;
};

struct Object {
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
    // Registration sections, base classes first.  The first is the
    // framework's own (registered by it, not by the class set-up).
    const Section *sections;
    int seccount;
    const char *const *help;  // help lines; see PostHelp in tonbank.cpp
    int helpcount;
    const char *digest;
    const char *description;
    const char *const *seealso;
    int seealsocount;
    // The help patcher: typical creation arguments, and message boxes
    // with a comment each, in the order they are shown.
    const char *help_args;
    const char *const *help_messages;   // pairs: message text, comment
    int help_msgcount;                  // number of pairs
};

// Most inlets and outlets one object may declare (the attribute outlet
// comes on top).
constexpr int max_xlets = 255;

template <class T, std::size_t N>
constexpr int count(const T (&)[N])
{
    return int(N);
}

// How many of one described port an object with the given channel count
// has.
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

// Largest channel count of an object.  Every signal inlet and every outlet
// must exist: the signal routine reads and writes their vectors and the
// object sends on every outlet.  Trailing number inlets may be lost to the
// inlet limit (the framework then posts "too many inlets"): nothing but
// the user's messages reaches them.
constexpr int max_channels(const Object &o)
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
