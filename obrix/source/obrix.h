/*
 * obrix.h - the obrix object framework: the class tree between the host's
 * plain function interface and the sampler classes.  This header includes
 * every public part; each part lives in a header of its own:
 *
 *   obroot.h     obrix_root_single: console reports, memory blocks; the
 *                host record of an object
 *   obatom.h     obrix_single: atoms, atom lists, symbol constants
 *   obsample.h   the sample-vector operations
 *   obbuffer.h   obrix_single::buffer, the handle on a host sample buffer
 *   obtable.h    the keyed tables
 *   obplan.h     the hand-off from the message side to the signal routine
 *   obobj.h      obrix_obj_single: identity, locks, creation, destruction
 *   oblib.h      the library and class records of the registry
 *   obbase.h     obrix_base_single: methods, dispatch, attributes, inlets
 *                and outlets, output
 *   obmeth.h     the method and attribute registry
 *   obxlet.h     declared inlets and outlets
 *   obqueue.h    deferred output (internal: not included here)
 *   obdsp.h      obrix_dsp_single: signal processing hookup
 *   obclass.h    class definition helpers for the object classes
 *   obentry.h    the host entry points, all in obentry.cpp (internal:
 *                not included here)
 *
 * Threads: "main" is the host's main (message) thread, "audio" the thread
 * that runs perform routines, "any" either.  How an object's message
 * handlers hand their results to its signal routine: obplan.h.
 */
#ifndef OBRIX_SOURCE_OBRIX_H
#define OBRIX_SOURCE_OBRIX_H

#include "obroot.h"
#include "obatom.h"
#include "obsample.h"
#include "obbuffer.h"
#include "obplan.h"
#include "lockfree/spsc.h"
#include "obobj.h"
#include "obbase.h"
#include "obmeth.h"
#include "oblib.h"
#include "obxlet.h"
#include "obdsp.h"
#include "obclass.h"

#endif
