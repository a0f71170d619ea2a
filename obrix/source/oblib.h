/*
 * oblib.h - the library and class records of the registry (oblib.cpp):
 * a library is one host class reached under the names of all its classes;
 * each class keeps its constructor, free routine, creation-argument types,
 * flags and method and attribute tables.
 *
 * Threads: filled on the main thread while the library loads, read-only
 * afterwards.
 */
#ifndef OBRIX_SOURCE_OBLIB_H
#define OBRIX_SOURCE_OBLIB_H

#include "obmeth.h"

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
    obrix_base_single::ItemCont methods;
    obrix_base_single::ItemCont attributes;
    enum { flag_dsp = 1, flag_nodspin = 2, flag_attr = 4 };
};

#endif
