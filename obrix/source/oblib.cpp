// Library entry and class registry.
//
// A library is one host class reached under the names of all its classes;
// the framework tells the classes apart by the name the user typed, through
// the registry: an ordered map from the name symbol (compared by address) to
// the class record.  Everything here runs on the main thread while the
// library loads; obj_add holds the host's global region.
#include "oblib.h"
#include "obentry.h"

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
    if (!obrix_obj_single::libnames)
        obrix_obj_single::libnames = new Registry;
    return *static_cast<Registry *>(obrix_obj_single::libnames);
}

// Most codes a class may declare for typed creation arguments (the size of
// the conversion array in obj_new).
const int kMaxArgTypes = 256;

}  // namespace

obrix_library *obrix_obj_single::curlib = nullptr;
void *obrix_obj_single::libnames = nullptr;
const symbol *obrix_obj_single::sym__shP = nullptr;

obrix_class::obrix_class(maxclass *&cl, obrix_obj_single *(*newf)(int, atom *),
                         void (*freef)(obrix_hdr *))
    : hostclass(cl), createfn(newf), freefn(freef), argcount(0),
      argtypes(nullptr), library(nullptr), flags(0)
{
}

// ---- library entry --------------------------------------------------------

void obrix_obj_single::lib_init(const char *name, void (*setupfun)())
{
    obrix_library *lib = new obrix_library;
    lib->name = MakeSymbol(name);
    lib->hostclass = nullptr;
    lib->isdsp = false;
    libraries().push_back(lib);
    curlib = lib;

    obrix_single::Setup();

    try {
        setupfun();
    } catch (const std::exception &e) {
        error("%s - %s", name, e.what());
        return;
    } catch (char *s) {
        error("%s - %s", name, s);
        return;
    } catch (...) {
        error("%s - Unknown exception at library setup", name);
        return;
    }

    setup(reinterpret_cast<t_class **>(&lib->hostclass), obrix_entry::ObjNew,
          obrix_entry::ObjFree, (long)sizeof(obrix_hdr), nullptr, A_GIMME, 0);
    obrix_base_single::AddMessageMethods(lib->hostclass, lib->isdsp, false);
    curlib = nullptr;
}

// ---- names list -----------------------------------------------------------

const char *obrix_obj_single::extract(const char *name, int ix)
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

obrix_class *obrix_obj_single::FindName(const symbol *s, obrix_class *o)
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

void obrix_obj_single::DefineHelp(obrix_class *, const char *, const char *,
                                  bool)
{
    // This host keeps no help references.
}

maxclass *obrix_obj_single::getClass(obrix_class *c)
{
    return c->hostclass;
}

bool obrix_obj_single::IsDSP(obrix_class *c)
{
    return (c->flags & obrix_class::flag_dsp) != 0;
}

bool obrix_obj_single::IsLib(obrix_class *c)
{
    return c->library != nullptr;
}

bool obrix_obj_single::HasAttributes(obrix_class *c)
{
    return (c->flags & obrix_class::flag_attr) != 0;
}

bool obrix_obj_single::HasDSPIn(obrix_class *c)
{
    return (c->flags & obrix_class::flag_nodspin) == 0;
}

// ---- class registration ---------------------------------------------------

void obrix_obj_single::obj_add(bool dsp, bool noi, bool attr,
                               const char *idname, const char *names,
                               void (*setupfun)(obrix_class *),
                               obrix_obj_single *(*newfun)(int, atom *),
                               void (*freefun)(obrix_hdr *), int argtp1, ...)
{
    Locker lock((obrix_obj_single *)nullptr);

    // Only library classes exist in this framework: the class belongs to the
    // library being set up and shares its host class.
    if (!curlib) {
        error("%s - class registered outside a library set-up", idname);
        return;
    }
    const char *first = extract(names, 0);
    const symbol *name0 = MakeSymbol(first ? first : "");

    if (dsp) curlib->isdsp = true;

    obrix_class *cls = new obrix_class(curlib->hostclass, newfun, freefun);
    cls->library = curlib;
    cls->flags = (uint8_t)((dsp ? obrix_class::flag_dsp : 0) |
                           (noi ? obrix_class::flag_nodspin : 0) |
                           (attr ? obrix_class::flag_attr : 0));

    // Creation-argument types.
    if (argtp1 == A_GIMME) {
        cls->argcount = -1;
    } else {
        int codes[kMaxArgTypes];
        int cnt = 0;
        va_list ap;
        va_start(ap, argtp1);
        for (int tp = argtp1; tp != 0; tp = va_arg(ap, int))
            if (cnt < kMaxArgTypes) codes[cnt++] = tp;
        va_end(ap);
        cls->argcount = cnt;
        if (cnt) {
            cls->argtypes = new int[cnt];
            memcpy(cls->argtypes, codes, sizeof(int) * cnt);
        }
    }

    // Help reference.
    if (const char *help = extract(names, -1)) {
        size_t hl = strlen(help);
        if (strchr(help, '/') && hl && help[hl - 1] == '/')
            DefineHelp(cls, idname, help, dsp);
        else
            DefineHelp(cls, help, nullptr, dsp);
    }

    // Names: registry and host aliases.
    for (int n = 0;; ++n) {
        const char *nm = n == 0 ? name0->s_name : extract(names, n);
        if (!nm || !*nm) break;
        FindName(MakeSymbol(nm), cls);
        alias(nm);
    }

    try {
        setupfun(cls);
    } catch (const std::exception &e) {
        error("%s: %s", idname, e.what());
    } catch (char *s) {
        error("%s: %s", idname, s);
    } catch (...) {
        error("%s - Unknown exception while initializing class", idname);
    }
}

void obrix_obj_single::__setup__(obrix_class *)
{
    sym__shP = MakeSymbol("#P");
    obrix_single::Setup();
}
