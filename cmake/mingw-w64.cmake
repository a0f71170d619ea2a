# Cross build for 64-bit Windows with Debian's mingw-w64 (posix thread
# model, so std::thread and std::mutex come from winpthreads):
#   cmake --preset mingw && cmake --build --preset mingw
# Makes tonbank.mxe64, MaxAPI.dll, MaxAudio.dll and tonbank-run.exe in
# build-mingw/bin; the programs run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TONBANK_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TONBANK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TONBANK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TONBANK_MINGW_PREFIX}-windres)
find_program(CMAKE_AR ${TONBANK_MINGW_PREFIX}-gcc-ar-posix)
find_program(CMAKE_RANLIB ${TONBANK_MINGW_PREFIX}-gcc-ranlib-posix)

# Libraries and headers come from the cross sysroot only: the build
# machine's own (libsndfile, GoogleTest) are for another platform.
set(CMAKE_FIND_ROOT_PATH /usr/${TONBANK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config must not report the build machine's packages either.
set(ENV{PKG_CONFIG_LIBDIR} /usr/${TONBANK_MINGW_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# The C99 printf family of the mingw runtime instead of the system's, so that
# "%lld", "%g" and "%.3f" format as on Linux (the transcripts are compared
# byte for byte).  libstdc++ turns it on for every C++ source anyway; the
# definition covers C sources too.
add_compile_definitions(__USE_MINGW_ANSI_STDIO=1)

# The test programs run under wine (also at build time, when CTest asks
# them for their tests); without wine the build makes no tests.
find_program(TONBANK_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(TONBANK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TONBANK_WINE})
else()
  message(STATUS "wine not found: the Windows build makes no tests")
  set(TONBANK_TESTS OFF CACHE BOOL "Build the tests" FORCE)
endif()

# The runtime (libgcc, libstdc++, winpthreads) is linked into every binary,
# so tonbank.mxe64 needs nothing beside it but the host's own libraries,
# and the host libraries and runner run from their directory as they are.
# The module meets the host only through the C interface.  The runner and
# MaxAPI.dll also share the substitute host's control interface, which
# passes standard-library strings, vectors and functions: each binary has
# its own copy of libstdc++, but from the same compiler, and all of them
# allocate from the one msvcrt heap, so those objects may cross.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# GCC cannot align the stack beyond 16 bytes on 64-bit Windows, yet may
# spill 32-byte AVX values with aligned moves, which fault on a misaligned
# address.  The assembler turns every aligned vector move into its unaligned
# form, which costs nothing on aligned data.
add_compile_options(-Wa,-muse-unaligned-vector-move)
