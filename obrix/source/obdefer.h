/*
 * obdefer.h - output held back while the calling thread is inside an
 * object's lock, and the type-erased sender that output names.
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
 * Held and queued output (obqueue.h) names its sender as an obrix_target:
 * the functions of the sending object's kind and the object itself, so the
 * layers that hold or queue output never name the object classes.
 *
 * [any-thread]: each thread holds its own output.  An audio thread queues
 * its output instead (obqueue.h) and holds nothing here.
 */
#ifndef OBRIX_SOURCE_OBDEFER_H
#define OBRIX_SOURCE_OBDEFER_H

#include "maxhost.h"

// How output reaches an object's outlets at once: a bang, a float, a
// message, and a call that the queue asks for (CbQueued) [main-thread].
struct obrix_sender {
    void (*bang)(const void *self, int outlet);
    void (*number)(const void *self, int outlet, float f);
    void (*anything)(const void *self, int outlet, const t_symbol *selector,
                     int argc, const t_atom *argv);
    void (*call)(const void *self, int what);
};

// One sending object: its kind's functions and the object.
struct obrix_target {
    const obrix_sender *fns;
    const void *self;
    explicit operator bool() const { return fns && self; }
};

namespace obrix_defer {

// Called by an object's Lock() once its region is held; who is the
// object's host record, which the console lines posted meanwhile name.
void Enter(t_object *who);
// Called by an object's Unlock(): true when the calling thread holds no
// object's lock any more, so Send() is to follow once the region is left.
bool Leave();
// True while the calling thread holds an object's lock.
bool Holding();
// The object a console line posted now on this thread is about: the one
// whose lock the thread entered last, else the one it is creating, else
// none (null).
t_object *Speaker();
// Sets the object this thread is creating or freeing (null: none any
// more); returns the one set before.
t_object *Creating(t_object *who);
// Holds a bang, a float, a message (the atoms are copied) / a console line.
void OutBang(obrix_target target, int outlet);
void OutFloat(obrix_target target, int outlet, float f);
void Out(obrix_target target, int outlet, const t_symbol *selector, int argc,
         const t_atom *argv);
void Post(bool error, const char *text, t_object *who);
// Sends what the calling thread holds, in the order it was held.
void Send();

}  // namespace obrix_defer

#endif
