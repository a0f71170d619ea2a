// Whether the processor has AVX2, asked once: the build targets processors
// without it, and the eight-position blocks of playvec.h run only where it
// is there.  Any thread.
#include "playvec.h"

#ifdef TBPLAY_AVX2

namespace tbdsp {
namespace detail {
namespace vec {

bool have_avx2()
{
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

}  // namespace vec
}  // namespace detail
}  // namespace tbdsp

#endif
