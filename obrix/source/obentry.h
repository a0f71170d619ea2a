/*
 * obentry.h - the host-typed routines the framework hands to the host when
 * it registers a library and a signal routine (defined in obentry.cpp with
 * every other host entry point).
 */
#ifndef OBRIX_SOURCE_OBENTRY_H
#define OBRIX_SOURCE_OBENTRY_H

#include "obroot.h"

namespace obrix_entry {

// Creation and free routines of the library's host class [main-thread].
void *ObjNew(t_symbol *s, short argc, t_atom *argv);
void ObjFree(t_object *x);

// The perform routine added to the host's signal chain [audio-thread].
void Perform(t_object *x, t_object *dsp64, double **ins, long numins,
             double **outs, long numouts, long sampleframes, long flags,
             void *param) OBRIX_NONBLOCKING;

}  // namespace obrix_entry

#endif
