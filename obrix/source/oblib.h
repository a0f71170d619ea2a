/*
 * oblib.h - the library and class records of the registry (oblib.cpp):
 * a library is one host class reached under the names of all its classes;
 * each class keeps its constructor, free routine, creation-argument types,
 * flags and method and attribute tables.  The registry maps the names the
 * user types to the class records.
 *
 * Filled [main-thread] while the library loads, read-only afterwards.
 */
#ifndef OBRIX_SOURCE_OBLIB_H
#define OBRIX_SOURCE_OBLIB_H

#include "obmeth.h"

#include <cstdarg>

struct obrix_library {
    const symbol *name;
    maxclass *hostclass;
    bool isdsp;
};

// The per-class record.
struct obrix_class : public obrix_root_single {
    obrix_class(maxclass *&cl, obrix_obj_single *(*newf)(int, atom *),
                void (*freef)(obrix_hdr *));
    maxclass *&hostclass;
    obrix_obj_single *(*createfn)(int, atom *);
    void (*freefn)(obrix_hdr *);
    int argcount;
    int *argtypes;
    obrix_library *library;
    uint8_t flags;   // bit 0 isdsp, bit 1 nodspin, bit 2 hasattr
    obrix_itemcont methods;
    obrix_itemcont attributes;
    enum { flag_dsp = 1, flag_nodspin = 2, flag_attr = 4 };

    bool IsDSP() const { return (flags & flag_dsp) != 0; }
    bool HasAttributes() const { return (flags & flag_attr) != 0; }
    bool HasDSPIn() const { return (flags & flag_nodspin) == 0; }
    bool IsLib() const { return library != nullptr; }
};

// The registry [main-thread] (while the library loads; read afterwards).
namespace obrix_registry {

// The library being set up, null outside its set-up.
extern obrix_library *curlib;

// A new library record named name, made the one being set up.
obrix_library *NewLibrary(const char *name);
// The class registered under s; with o, registers o under s when s names
// no class yet.
obrix_class *FindName(const symbol *s, obrix_class *o = nullptr);
// Word ix of a names list (static 1024-character buffer), the help
// reference for ix -1, or null.
const char *Extract(const char *names, int ix = 0);
// Adds a class to the library being set up (see obrix_obj_single::obj_add;
// args holds the creation-argument codes after first_argtype, up to 0).
void AddClass(bool dsp, bool no_signal_in, bool attr, const char *idname,
              const char *names, void (*setupfun)(obrix_class *),
              obrix_obj_single *(*newfun)(int, atom *),
              void (*freefun)(obrix_hdr *), int first_argtype, va_list args);

}  // namespace obrix_registry

#endif
