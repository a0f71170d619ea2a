/*
 * obdefer.h - output held back while the calling thread is inside an
 * object's lock.
 *
 * A message handler runs with its object's critical region held.  Were its
 * outlet calls made there, the receiver's own lock would be taken inside
 * this one (two threads feeding two objects into each other deadlock), and
 * other message threads would wait for whatever the output sets off
 * downstream.  So what a handler sends, and what it
 * posts to the console, is held per thread while any object's lock is held
 * on that thread, and sent in the same order once the outermost lock is
 * left, before the host call that entered the object returns.
 *
 * Threads: any; each thread holds its own output.  An audio thread queues
 * its output instead (obqueue.h) and holds nothing here.
 */
#ifndef OBRIX_SOURCE_OBDEFER_H
#define OBRIX_SOURCE_OBDEFER_H

#include "maxhost.h"

// Per-thread state of the framework.  In an ELF module it lives in the
// static TLS block (initial-exec): a thread's first access allocates
// nothing, which matters on an audio thread, and the module's threads carry
// no dynamic TLS vectors.
#if defined(__ELF__)
#define OBRIX_THREAD_LOCAL thread_local __attribute__((tls_model("initial-exec")))
#else
#define OBRIX_THREAD_LOCAL thread_local
#endif

class obrix_base_single;

namespace obrix_defer {

// Called by an object's Lock() once its region is held.
void Enter();
// Called by an object's Unlock(): true when the calling thread holds no
// object's lock any more, so Send() is to follow once the region is left.
bool Leave();
// True while the calling thread holds an object's lock.
bool Holding();
// Holds a bang, a float, a message (the atoms are copied) / a console line.
void OutBang(const obrix_base_single *target, int outlet);
void OutFloat(const obrix_base_single *target, int outlet, float f);
void Out(const obrix_base_single *target, int outlet, const t_symbol *selector,
         int argc, const t_atom *argv);
void Post(bool error, const char *text);
// Sends what the calling thread holds, in the order it was held.
void Send();

}  // namespace obrix_defer

#endif
