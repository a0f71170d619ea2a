/*
 * obroot.h - what every part of the framework shares: the host's record
 * names as the framework speaks of them, the host record of one object,
 * the handler cast, and the root services (console reports and memory
 * blocks) of obrix_root_single.
 *
 * Thread tags: [main-thread] the host's main (message) thread,
 * [audio-thread] the thread that runs perform routines, [any-thread]
 * either.
 */
#ifndef OBRIX_SOURCE_OBROOT_H
#define OBRIX_SOURCE_OBROOT_H

#include "maxhost.h"

#include <new>
#include <cstddef>
#include <cstdint>

#if defined(__MINGW32__)
// mingw-w64 formats with its C99 printf (__USE_MINGW_ANSI_STDIO), which the
// "printf" archetype there (the system's) does not describe.
#define OBRIX_PRINTF(f, a) __attribute__((format(gnu_printf, f, a)))
#elif defined(__GNUC__)
#define OBRIX_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define OBRIX_PRINTF(f, a)
#endif

// Handlers are stored as one untyped function pointer type and always
// called through their exact type; this converts between the two by way of
// the generic function pointer type (no warning about the cast itself).
template <typename To, typename From>
inline To obrix_fncast(From f)
{
    return reinterpret_cast<To>(reinterpret_cast<void (*)()>(f));
}

// The host records carry plain C names; the framework speaks of them as
// these.
typedef struct symbol symbol;
typedef struct atom atom;
typedef struct object object;
typedef struct maxclass maxclass;

class obrix_obj_single;

// The host record of one object.
struct obrix_hdr {
    t_pxobject header;            // the host's part (signal header)
    int32_t proxyinlet;           // inlet number stored by proxy inlets
    obrix_obj_single *instance;   // the framework object, null until made
};

// ---------------------------------------------------------------------------
// obrix_root_single: console reports and allocation [any-thread].

class obrix_root_single {
public:
    // printf-style into a 1024-byte stack buffer, cut to 1023 characters,
    // handed to object_post (error: object_error, which the host marks as
    // an error) as the argument of "%s", with the object whose lock the
    // thread holds or which it is creating (else none).
    static void post(const char *format, ...) OBRIX_PRINTF(1, 2);
    static void error(const char *format, ...) OBRIX_PRINTF(1, 2);

    // Blocks carry a 64-bit size header (requested size + 8); totals below
    // 32000 bytes come from the host heap, the rest from malloc.
    static void *operator new(size_t size);
    static void operator delete(void *p);
    static void *operator new[](size_t size);
    static void operator delete[](void *p);

    // size bytes aligned to alignbits/8 bytes (callers pass 128).
    static void *NewAligned(size_t size, int alignbits = 128);
    static void FreeAligned(void *p);

    // Heap helpers shared by both kinds of block: total < 32000 -> host heap.
    static void *HeapAlloc(size_t total);
    static void HeapFree(void *raw, size_t total);

    virtual ~obrix_root_single() {}
};

#endif
