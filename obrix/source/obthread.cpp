// The framework's per-thread state (see obthread.h).
#include "obthread.h"

namespace {

// Set by the perform routine on its own thread around the signal handler.
OBRIX_THREAD_LOCAL bool t_insignal = false;

}  // namespace

// The flag is in the static TLS block (OBRIX_THREAD_LOCAL): reading or
// writing it allocates nothing, which the compiler's check of nonblocking
// functions cannot know.
#if defined(__clang__) && __clang_major__ >= 20
#pragma clang diagnostic ignored "-Wfunction-effects"
#endif

namespace obrix_thread {

bool InSignal() OBRIX_NONBLOCKING { return t_insignal; }

SignalScope::SignalScope() OBRIX_NONBLOCKING : was(t_insignal) { t_insignal = true; }

SignalScope::~SignalScope() OBRIX_NONBLOCKING { t_insignal = was; }

}  // namespace obrix_thread
