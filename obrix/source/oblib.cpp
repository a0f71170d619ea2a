// Library entry and class registry.
//
// A library is one host class reached under the names of all its classes;
// the framework tells the classes apart by the name the user typed, through
// the registry: an ordered map from the name symbol (compared by address) to
// the class record.  Everything here is [main-thread], while the library
// loads; adding a class holds the host's global region.
#include "oblib.h"

#include <cctype>
#include <cstdarg>
#include <cstring>
#include <exception>
#include <map>
#include <vector>

namespace {

typedef std::map<const symbol *, obrix_class *> Registry;

// Every library record made, for the life of the process (a library whose
// set-up failed stays here too).
std::vector<obrix_library *> &libraries()
{
    static std::vector<obrix_library *> *libs =
        new std::vector<obrix_library *>;   // never destroyed
    return *libs;
}

Registry &registry()
{
    static Registry *reg = new Registry;   // never destroyed
    return *reg;
}

// The host's global region, held for the lifetime of the guard.
class GlobalRegion {
public:
    GlobalRegion() { critical_enter(nullptr); }
    ~GlobalRegion() { critical_exit(nullptr); }

private:
    GlobalRegion(const GlobalRegion &) = delete;
    GlobalRegion &operator=(const GlobalRegion &) = delete;
};

// Most codes a class may declare for typed creation arguments (the size of
// the conversion array in obj_new).
const int kMaxArgTypes = 256;

}  // namespace

obrix_library *obrix_registry::curlib = nullptr;

obrix_class::obrix_class(maxclass *&cl, obrix_obj_single *(*newf)(int, atom *),
                         void (*freef)(obrix_hdr *))
    : hostclass(cl), createfn(newf), freefn(freef), argcount(0),
      argtypes(nullptr), library(nullptr), flags(0)
{
}

// ---- libraries ------------------------------------------------------------

obrix_library *obrix_registry::NewLibrary(const char *name)
{
    obrix_library *lib = new obrix_library;
    lib->name = obrix_single::MakeSymbol(name);
    lib->hostclass = nullptr;
    lib->isdsp = false;
    libraries().push_back(lib);
    curlib = lib;
    return lib;
}

// ---- names list -----------------------------------------------------------

const char *obrix_registry::Extract(const char *name, int ix)
{
    static char buf[1024];
    if (!name) return nullptr;
    const char *comma = strchr(name, ',');
    if (ix < 0) {
        if (!comma) return nullptr;
        const char *c = comma + 1;
        while (*c && isspace((unsigned char)*c)) ++c;
        return c;
    }
    const char *end = comma ? comma : name + strlen(name);
    const char *p = name;
    for (int n = 0;; ++n) {
        while (p < end && isspace((unsigned char)*p)) ++p;
        if (p >= end) return nullptr;
        const char *w = p;
        while (p < end && !isspace((unsigned char)*p)) ++p;
        if (n == ix) {
            // A word longer than the buffer is cut, never overruns it.
            size_t len = (size_t)(p - w);
            if (len > sizeof buf - 1) len = sizeof buf - 1;
            memcpy(buf, w, len);
            buf[len] = 0;
            return buf;
        }
    }
}

// ---- registry -------------------------------------------------------------

obrix_class *obrix_registry::FindName(const symbol *s, obrix_class *o)
{
    Registry &reg = registry();
    Registry::const_iterator it = reg.find(s);
    if (it != reg.end()) return it->second;
    if (o) {
        reg.insert(Registry::value_type(s, o));
        return o;
    }
    return nullptr;
}

// ---- class registration ---------------------------------------------------

void obrix_registry::AddClass(bool dsp, bool no_signal_in, bool attr,
                              const char *idname, const char *names,
                              void (*setupfun)(obrix_class *),
                              obrix_obj_single *(*newfun)(int, atom *),
                              void (*freefun)(obrix_hdr *), int first_argtype,
                              va_list ap)
{
    GlobalRegion lock;

    // Only library classes exist in this framework: the class belongs to the
    // library being set up and shares its host class.
    if (!curlib) {
        obrix_root_single::error(
            "%s - class registered outside a library set-up", idname);
        return;
    }
    const char *first = Extract(names, 0);
    const symbol *name0 = obrix_single::MakeSymbol(first ? first : "");

    if (dsp) curlib->isdsp = true;

    obrix_class *cls = new obrix_class(curlib->hostclass, newfun, freefun);
    cls->library = curlib;
    cls->flags = (uint8_t)((dsp ? obrix_class::flag_dsp : 0) |
                           (no_signal_in ? obrix_class::flag_nodspin : 0) |
                           (attr ? obrix_class::flag_attr : 0));

    // Creation-argument types.
    if (first_argtype == A_GIMME) {
        cls->argcount = -1;
    } else {
        int codes[kMaxArgTypes];
        int cnt = 0;
        for (int tp = first_argtype; tp != 0; tp = va_arg(ap, int))
            if (cnt < kMaxArgTypes) codes[cnt++] = tp;
        cls->argcount = cnt;
        if (cnt) {
            cls->argtypes = new int[cnt];
            memcpy(cls->argtypes, codes, sizeof(int) * cnt);
        }
    }

    // A help reference after the comma is taken and not kept: this host
    // keeps no help references.

    // Names: registry and host aliases.
    for (int n = 0;; ++n) {
        const char *nm = n == 0 ? name0->s_name : Extract(names, n);
        if (!nm || !*nm) break;
        FindName(obrix_single::MakeSymbol(nm), cls);
        alias(nm);
    }

    try {
        setupfun(cls);
    } catch (const std::exception &e) {
        obrix_root_single::error("%s: %s", idname, e.what());
    } catch (char *s) {
        obrix_root_single::error("%s: %s", idname, s);
    } catch (...) {
        obrix_root_single::error(
            "%s - Unknown exception while initializing class", idname);
    }
}
