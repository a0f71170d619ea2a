// The framework's per-thread state (see obthread.h).
#include "obthread.h"

namespace {

// Set by the perform routine on its own thread around the signal handler.
OBRIX_THREAD_LOCAL bool t_insignal = false;

}  // namespace

namespace obrix_thread {

bool InSignal() { return t_insignal; }

SignalScope::SignalScope() : was(t_insignal) { t_insignal = true; }

SignalScope::~SignalScope() { t_insignal = was; }

}  // namespace obrix_thread
