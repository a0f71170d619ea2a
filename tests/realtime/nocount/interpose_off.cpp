// The counters of interpose.h for a build whose sanitizer brings its own
// allocator and interceptors (the realtime sanitizer): nothing is counted
// here, the sanitizer itself stops at the first forbidden call made from a
// function marked nonblocking.
#include "interpose.h"

namespace rtcheck {

void reset() {}
void start() {}
void stop() {}
long count(Fn) { return 0; }
const char *name(Fn) { return "(counted by the realtime sanitizer)"; }

}  // namespace rtcheck
