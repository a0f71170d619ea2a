/*
 * obrix.h - the obrix object framework: the class tree between the host's
 * plain function interface and the sampler classes.  This header includes
 * every public part; each part lives in a header of its own:
 *
 * From the bottom layer up (each header includes only headers of the
 * layers below it or of its own; docs/architecture.md draws them):
 *
 *   root services
 *   obthread.h   per-thread state: the in-signal flag
 *   obdefer.h    output held while a thread holds an object's lock; the
 *                type-erased sender (obrix_target) that output names
 *   obroot.h     obrix_root_single: console reports, memory blocks; the
 *                host record of an object
 *   obtransport.h the signal routine's transport, its commands and their
 *                folding
 *   obplan.h     the hand-off from the message side to the signal routine
 *   atoms, tables
 *   obsample.h   the sample-vector operations
 *   obatom.h     obrix_single: atoms, atom lists, symbol constants, codes
 *   obtable.h    the keyed tables
 *   obbuffer.h   obrix_single::buffer, the handle on a host sample buffer
 *   registry and dispatch
 *   obmeth.h     the method and attribute registry
 *   obcall.h     a method called through its handler's exact type
 *                (internal: not included here)
 *   oblib.h      the library and class records, the names registry
 *   obobj.h      obrix_obj_single: identity, locks
 *   ports and output
 *   obxlet.h     declared and made inlets and outlets
 *   obqueue.h    output at once and deferred (internal: not included here)
 *   base and signal hookup
 *   obbase.h     obrix_base_single: registration, dispatch, attributes,
 *                inlets and outlets, output
 *   obdsp.h      obrix_dsp_single: signal processing hookup
 *   obclass.h    class definition helpers for the object classes
 *   host entries
 *   obentry.h    the host-typed routines (obentry.cpp; creation and
 *                destruction obcreate.cpp) (internal: not included here)
 *
 * Thread tags: [main-thread] the host's main (message) thread,
 * [audio-thread] the thread that runs perform routines, [any-thread]
 * either.  How an object's message
 * handlers hand their results to its signal routine: obplan.h.
 */
#ifndef OBRIX_SOURCE_OBRIX_H
#define OBRIX_SOURCE_OBRIX_H

#include "obthread.h"
#include "obdefer.h"
#include "obroot.h"
#include "obtransport.h"
#include "obplan.h"
#include "obsample.h"
#include "obatom.h"
#include "obtable.h"
#include "obbuffer.h"
#include "obmeth.h"
#include "oblib.h"
#include "obobj.h"
#include "obxlet.h"
#include "obbase.h"
#include "obdsp.h"
#include "obclass.h"

#endif
