// Whether the processor has AVX2, asked once while the module loads: the
// build targets processors without it, and the eight-position blocks of
// playvec.h run only where it is there.  Any thread.
#include "playvec.h"

#ifdef TBPLAY_AVX2

namespace tbdsp {
namespace detail {
namespace vec {

// Set while the module's static objects are made, before any thread can
// call a kernel, so the audio thread's first call passes no guard.
extern const bool avx2_present =
    (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));

}  // namespace vec
}  // namespace detail
}  // namespace tbdsp

#endif
