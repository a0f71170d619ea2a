// The framework's per-thread state (see obthread.h).
#include "obthread.h"

namespace obrix_thread {

OBRIX_THREAD_LOCAL bool t_insignal = false;

}  // namespace obrix_thread
