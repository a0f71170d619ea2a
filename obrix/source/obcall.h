/*
 * obcall.h - a registered method called with the arguments of a message
 * through the exact type of its handler (see obmeth.h for the types): a
 * list or anything handler takes the atoms as they come, a typed handler
 * (up to five codes 1, 2, 4) takes them converted to its codes.
 *
 * [main-thread], with the receiver's lock held.
 */
#ifndef OBRIX_SOURCE_OBCALL_H
#define OBRIX_SOURCE_OBCALL_H

#include "obmeth.h"

namespace obrix_registry {

// Offers a message (tag, argc, argv) to method m of receiver o: true when
// m took it, with the handler's result in ret; false when m declined it or
// its arguments do not fit (the next item is then offered).
bool Offer(const obrix_methitem *m, obrix_base_single *o, const symbol *tag,
           int argc, const atom *argv, bool &ret);
// Offers a message to m as an "anything" handler: true when m is one and
// took it.
bool OfferAnything(const obrix_methitem *m, obrix_base_single *o,
                   const symbol *s, int argc, const atom *argv);

}  // namespace obrix_registry

#endif
