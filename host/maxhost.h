/*
 * maxhost.h - our own declarations of the host operations and records that
 * the tonbank library uses.
 *
 * The host consists of two libraries imported by name: the kernel library
 * MaxAPI (symbols, classes, objects, inlets, outlets, messages, clocks,
 * critical regions, heap, console) and the audio library MaxAudio (signal
 * objects, the signal chain, sample rate and vector size).  In this project
 * both are provided by the substitute host in hostsim/.
 *
 * Records the module reads or writes have the host's published layout for
 * 64-bit Windows (LLP64: `long` is 32 bits, pointers 64).  Fields and
 * parameters the host declares `long` are `long` here too, so that a Windows
 * build agrees with the host; on Linux they are 64 bits wide, as in the
 * host's own headers there, and the module and hostsim agree with each other.
 * The static assertions below pin the Windows layout.
 */
#ifndef TONBANK_HOST_MAXHOST_H
#define TONBANK_HOST_MAXHOST_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#  if defined(MAXAPI_BUILD)
#    define MAXAPI_EXPORT __declspec(dllexport)
#  else
#    define MAXAPI_EXPORT __declspec(dllimport)
#  endif
#  if defined(MAXAUDIO_BUILD)
#    define MAXAUDIO_EXPORT __declspec(dllexport)
#  else
#    define MAXAUDIO_EXPORT __declspec(dllimport)
#  endif
#else
#  define MAXAPI_EXPORT __attribute__((visibility("default")))
#  define MAXAUDIO_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- basic types ------------------------------------------------------ */

typedef int64_t t_atom_long;   /* integer value of an atom: 64 bits everywhere */
typedef double t_atom_float;   /* float value of an atom */
typedef intptr_t t_ptr_int;    /* pointer-sized signed */
typedef uintptr_t t_ptr_uint;  /* pointer-sized unsigned */
typedef t_atom_long t_max_err; /* error code of the newer interfaces */
typedef t_ptr_uint t_getbytes_size;   /* record size given to setup */

struct object;
struct maxclass;

/* Interned string.  s_thing is the object currently bound to the name. */
typedef struct symbol {
    const char *s_name;
    struct object *s_thing;
} t_symbol;

/* Atom type codes (also used as argument type codes in registrations). */
enum {
    A_NOTHING = 0,
    A_LONG = 1,
    A_FLOAT = 2,
    A_SYM = 3,
    A_OBJ = 4,
    A_DEFLONG = 5,
    A_DEFFLOAT = 6,
    A_DEFSYM = 7,
    A_GIMME = 8,
    A_CANT = 9,
    A_SEMI = 10,
    A_COMMA = 11,
    A_DOLLAR = 12,
    A_DOLLSYM = 13,
    A_GIMMEBACK = 14
};

union word {
    t_atom_long w_long;
    t_atom_float w_float;
    t_symbol *w_sym;
    void *w_obj;
};

/* A typed value: a 16-bit type code followed by one 64-bit value word. */
typedef struct atom {
    int16_t a_type;
    union word a_w;
} t_atom;

/* Generic method pointer; the host casts it to the signature its message
 * requires. */
typedef void *(*method)();
/* "Any function" pointer type used for registrations. */
typedef void (*hostfn)(void);

/* A host class: the host's own record, opaque to the module, which keeps
 * the pointer that setup stores and passes it back. */
typedef struct maxclass t_class;

/* One entry of a class's message list: name, routine, argument type codes. */
typedef struct messlist {
    t_symbol *m_sym;
    method m_fun;
    char m_type[8];
} t_messlist;

/* o_magic of a live object. */
#define OB_MAGIC 1758379419

/* Every host object starts with this header.  o_messlist points one entry
 * past the class's own entry, whose m_sym is the class name (the module
 * reads it with object_classname); the rest belongs to the host. */
typedef struct object {
    t_messlist *o_messlist;
    t_ptr_int o_magic;
    void *o_inlet;       /* host-owned */
    void *o_outlet;      /* host-owned */
} t_object;

/* Header of a signal object, filled by z_dsp_setup.  The library reads
 * z_disabled and may set flags in z_misc after z_dsp_setup. */
typedef struct pxobject {
    t_object z_ob;
    long z_in;           /* number of signal inlets */
    void *z_proxy;       /* host-owned: the signal inlets */
    long z_disabled;     /* nonzero: the perform routine must not process */
    short z_count;       /* host-owned */
    short z_misc;        /* Z_ flags below */
} t_pxobject;

/* z_misc flags */
enum {
    Z_NO_INPLACE = 1,     /* outputs must not share memory with inputs */
    Z_PUT_LAST = 2,       /* placed last in the chain */
    Z_PUT_FIRST = 4,      /* placed first in the chain */
    Z_IGNORE_DISABLE = 8, /* perform routine called even when disabled */
    Z_MC_INLETS = 32      /* inlets take every channel of their cords */
};

/* Most channels a multichannel cord carries. */
#define MC_MAX_CHANS 1024

/* The host's sample buffer object, class name "buffer~".  The module reads
 * b_valid, b_samples, b_frames and b_nchans, and counts b_inuse up while a
 * perform routine uses the samples and down afterwards (atomically); the
 * host does not free or replace the samples while b_inuse is raised, and
 * keeps b_valid off while it changes them.  The reserved bytes are the
 * host's. */
typedef struct buffer {
    t_object b_obj;
    long b_valid;        /* nonzero while the buffer may be used */
    float *b_samples;    /* interleaved: frame f, channel c at f*b_nchans+c */
    long b_frames;
    long b_nchans;
    long b_size;         /* samples in b_samples: b_frames * b_nchans */
    float b_sr;          /* sample rate of the content */
    char b_host1[16];
    t_symbol *b_name;    /* the name the buffer is bound to */
    char b_host2[224];
    long b_inuse;        /* perform routines using the samples now */
    char b_host3[84];
} t_buffer;

typedef void *t_critical;   /* a critical region; 0 names the global one */
typedef struct clock t_clock;

/* Signatures the host uses for the messages it sends with A_CANT. */
typedef void (*t_perfroutine64)(t_object *x, t_object *dsp64, double **ins,
                                long numins, double **outs, long numouts,
                                long sampleframes, long flags, void *userparam);
typedef void (*t_dsp64method)(t_object *x, t_object *dsp64, short *count,
                              double samplerate, long maxvectorsize,
                              long flags);
typedef void (*t_assistmethod)(t_object *x, void *box, long kind, long index,
                               char *text);
/* Multichannel cords, asked before "dsp64": the channels of multichannel
 * outlet outletindex (0 leftmost); and the channels now carried into
 * signal inlet inletindex, nonzero when an outlet's count changes with
 * them. */
typedef long (*t_mcoutputsmethod)(t_object *x, long outletindex);
typedef long (*t_inputchangedmethod)(t_object *x, long inletindex, long count);
typedef void (*t_loadbangmethod)(t_object *x);
typedef void (*t_clickmethod)(t_object *x, void *patcherview, short modifiers);
typedef void (*t_gimmemethod)(t_object *x, t_symbol *s, short argc,
                              t_atom *argv);
typedef void (*t_bangmethod)(t_object *x);
typedef void (*t_intmethod)(t_object *x, t_atom_long value);
typedef void (*t_floatmethod)(t_object *x, double value);
typedef void *(*t_newmethod)(t_symbol *name, short argc, t_atom *argv);
typedef void (*t_freemethod)(t_object *x);
typedef void (*t_clockmethod)(void *owner);

/* Size of the text buffer the host hands to "assist", the terminating zero
 * included. */
#define ASSIST_MAX_STRING_LEN 500

/* assist kinds */
enum { ASSIST_INLET = 1, ASSIST_OUTLET = 2 };

/* ---- kernel: MaxAPI --------------------------------------------------- */

/* classes and objects */
/* The class record is the host's own: the module keeps the pointer that
 * setup stores and passes it back. */
MAXAPI_EXPORT void setup(t_class **ident, t_newmethod makefun,
                         t_freemethod freefun, t_getbytes_size size,
                         method menufun, short type, ...);
MAXAPI_EXPORT void alias(const char *name);
/* The first argument type is declared int, not short: the type codes that
 * follow are read with va_arg, and va_start after a parameter that undergoes
 * argument promotion is undefined. */
MAXAPI_EXPORT void addmess(method f, const char *name, int type, ...);
MAXAPI_EXPORT void addbang(method f);
MAXAPI_EXPORT void addint(method f);
MAXAPI_EXPORT void addfloat(method f);
MAXAPI_EXPORT void addinx(method f, short n);
MAXAPI_EXPORT void addftx(method f, short n);
MAXAPI_EXPORT void *newobject(t_class *c);
/* The class name of an object (m_sym of the entry before o_messlist). */
MAXAPI_EXPORT t_symbol *object_classname(void *x);
MAXAPI_EXPORT void freeobject(t_object *x);
/* Frees an object of the newer interfaces (a buffer reference among them);
 * 0 when freed.  Main thread. */
MAXAPI_EXPORT t_max_err object_free(void *x);

/* inlets, proxies, outlets */
MAXAPI_EXPORT void *intin(void *x, short n);
MAXAPI_EXPORT void *floatin(void *x, short n);
MAXAPI_EXPORT void *proxy_new(void *x, long id, int32_t *stuffloc);
MAXAPI_EXPORT long proxy_getinlet(t_object *x);
MAXAPI_EXPORT void *outlet_new(void *x, const char *type);
MAXAPI_EXPORT void *outlet_bang(void *o);
MAXAPI_EXPORT void *outlet_float(void *o, double f);
MAXAPI_EXPORT void *outlet_anything(void *o, t_symbol *s, short argc,
                                    t_atom *argv);
MAXAPI_EXPORT short lockout_set(short s);

/* symbols and messages */
MAXAPI_EXPORT t_symbol *gensym(const char *s);
MAXAPI_EXPORT void *typedmess(t_object *x, t_symbol *s, short argc,
                              t_atom *argv);
MAXAPI_EXPORT t_max_err object_method_typed(void *x, t_symbol *s, long ac,
                                            t_atom *av, t_atom *rv);
/* A message with pointer-sized arguments, its result as a pointer-sized
 * word.  The module sends it only to the signal chain handed to "dsp64",
 * during that call: getnuminputchannels (x, inlet) and
 * getnumoutputchannels (x, outlet) give the channels of x's signal inlet
 * or outlet (an integer argument is read as a pointer-sized word and
 * narrowed to 32 bits, so int and long arguments read alike). */
MAXAPI_EXPORT void *object_method(void *x, t_symbol *s, ...);

/* console: the text is printed verbatim as one line */
MAXAPI_EXPORT void object_post(t_object *x, const char *fmt, ...);
MAXAPI_EXPORT void object_error(t_object *x, const char *fmt, ...);

/* critical regions (re-entrant for the holding thread) */
MAXAPI_EXPORT void critical_new(t_critical *x);
MAXAPI_EXPORT void critical_free(t_critical x);
MAXAPI_EXPORT void critical_enter(t_critical x);
MAXAPI_EXPORT void critical_exit(t_critical x);

/* clocks: ticks run on the scheduler (the main thread, the timer thread,
 * or the audio thread between vectors, as the host is set); clock_delay may
 * be called from any thread, including the audio thread, without blocking.
 * A clock is an object of the host: freeobject frees it. */
MAXAPI_EXPORT t_clock *clock_new(void *owner, t_clockmethod fn);
MAXAPI_EXPORT void clock_delay(t_clock *c, long ms);
MAXAPI_EXPORT void clock_unset(t_clock *c);
MAXAPI_EXPORT long gettime(void);

/* threads: defer calls fn(ob, s, argc, argv) at once, except on the
 * scheduler's thread (timer thread, or audio thread with the scheduler in
 * the audio interrupt), where it queues the call at the front of the main
 * thread's queue; defer_low always queues it, at the back.  Both copy argv
 * and return null. */
MAXAPI_EXPORT void *defer(void *ob, method fn, t_symbol *s, short argc,
                          t_atom *argv);
MAXAPI_EXPORT void *defer_low(void *ob, method fn, t_symbol *s, short argc,
                              t_atom *argv);
MAXAPI_EXPORT short systhread_ismainthread(void);
MAXAPI_EXPORT short systhread_istimerthread(void);

/* host heap */
MAXAPI_EXPORT void *sysmem_newptr(size_t size);
MAXAPI_EXPORT void sysmem_freeptr(void *p);

/* ---- audio: MaxAudio -------------------------------------------------- */

MAXAUDIO_EXPORT void z_add_signalmethod(void);
MAXAUDIO_EXPORT void z_dsp_setup(t_pxobject *x, long nsignals);
MAXAUDIO_EXPORT void z_dsp_free(t_pxobject *x);
MAXAUDIO_EXPORT void dsp_add64(t_object *chain, t_object *x,
                               t_perfroutine64 f, long flags, void *userparam);
MAXAUDIO_EXPORT float sys_getsr(void);
MAXAUDIO_EXPORT int sys_getblksize(void);

/* buffer references: the supported way to reach a buffer~.  Both records
 * are the host's own and opaque here.
 *
 * A reference follows the name it was given: buffer_ref_getobject gives the
 * buffer~ bound to the name now, or null when nothing or another kind of
 * object is bound.  Samples are read or written only inside a claim:
 * buffer_locksamples (null: no valid buffer, nothing claimed) ...
 * buffer_unlocksamples; the host resizes, replaces, loads, unbinds or frees
 * a buffer~ only when no claim on it is held, so the pointer and the frame
 * and channel counts stay as they were for the claim's duration.
 *
 * The owner of a reference registers "notify" (A_CANT; t_notifymethod) and
 * passes every notification on to buffer_ref_notify.  The substitute host
 * sends these, on the main thread, once per owner and change:
 *   "globalsymbol_binding"    an object was bound to the name (data: it; a
 *                             buffer~ or any other kind);
 *   "globalsymbol_unbinding"  the object bound to the name is about to go
 *                             (data: it, still alive);
 *   "buffer_modified"         content or shape changed: replaced in place,
 *                             loaded, resized, valid flag switched (at once);
 *                             marked with buffer_setdirty or "dirty" (by the
 *                             next scheduler tick, once for all marks since);
 *                             data null.
 * s is the buffer's name, sender its t_buffer_obj. */
typedef struct _buffer_ref t_buffer_ref;
typedef struct _buffer_obj t_buffer_obj;
typedef t_max_err (*t_notifymethod)(t_object *x, t_symbol *s, t_symbol *msg,
                                    void *sender, void *data);

/* A reference that follows whatever buffer~ is bound to the name, now or
 * later; freed with object_free.  Not the audio thread. */
MAXAUDIO_EXPORT t_buffer_ref *buffer_ref_new(t_object *self, t_symbol *name);
/* Refer to another name (the empty symbol: none).  Not the audio thread. */
MAXAUDIO_EXPORT void buffer_ref_set(t_buffer_ref *x, t_symbol *name);
/* Non-zero when a buffer~ of the name exists.  Any thread. */
MAXAUDIO_EXPORT t_atom_long buffer_ref_exists(t_buffer_ref *x);
/* The buffer~ referred to, or null.  Any thread, the audio thread
 * included: no lock, no allocation, and the result may be passed to the
 * functions below even after the buffer~ went away (they then claim
 * nothing and count 0). */
MAXAUDIO_EXPORT t_buffer_obj *buffer_ref_getobject(t_buffer_ref *x);
/* Called from the owner's "notify" method (A_CANT) with its arguments;
 * 0 when x is a live reference.  Main thread. */
MAXAUDIO_EXPORT t_max_err buffer_ref_notify(t_buffer_ref *x, t_symbol *s,
                                            t_symbol *msg, void *sender,
                                            void *data);
/* Claims the samples (interleaved by channel); null when there is no valid
 * buffer.  Every successful claim is paired with buffer_unlocksamples.
 * Any thread; lock-free. */
MAXAUDIO_EXPORT float *buffer_locksamples(t_buffer_obj *b);
MAXAUDIO_EXPORT void buffer_unlocksamples(t_buffer_obj *b);
/* Frames, channels and rate of the content (0 when none is bound); steady
 * while a claim is held.  Any thread. */
MAXAUDIO_EXPORT t_atom_long buffer_getframecount(t_buffer_obj *b);
MAXAUDIO_EXPORT t_atom_long buffer_getchannelcount(t_buffer_obj *b);
MAXAUDIO_EXPORT t_atom_float buffer_getsamplerate(t_buffer_obj *b);
/* Marks the content changed, as the message "dirty" does: views redraw,
 * references get "buffer_modified".  Any thread, no lock, no allocation. */
MAXAUDIO_EXPORT t_max_err buffer_setdirty(t_buffer_obj *b);

#ifdef __cplusplus
}
#endif

/* The host's 64-bit Windows layout (tests/host/layout_test.cpp lists it
 * entry by entry on every target). */
#if defined(_WIN64) && defined(__cplusplus)
static_assert(sizeof(long) == 4 && sizeof(void *) == 8, "LLP64 expected");
static_assert(sizeof(t_atom) == 16 && sizeof(t_symbol) == 16, "atom, symbol");
static_assert(sizeof(t_messlist) == 24, "messlist");
static_assert(sizeof(t_object) == 32 && offsetof(t_object, o_magic) == 8 &&
                  offsetof(t_object, o_inlet) == 16 &&
                  offsetof(t_object, o_outlet) == 24,
              "object header");
static_assert(sizeof(t_pxobject) == 56 && offsetof(t_pxobject, z_in) == 32 &&
                  offsetof(t_pxobject, z_proxy) == 40 &&
                  offsetof(t_pxobject, z_disabled) == 48 &&
                  offsetof(t_pxobject, z_count) == 52 &&
                  offsetof(t_pxobject, z_misc) == 54,
              "signal object header");
static_assert(sizeof(t_buffer) == 400 && offsetof(t_buffer, b_valid) == 32 &&
                  offsetof(t_buffer, b_samples) == 40 &&
                  offsetof(t_buffer, b_frames) == 48 &&
                  offsetof(t_buffer, b_nchans) == 52 &&
                  offsetof(t_buffer, b_size) == 56 &&
                  offsetof(t_buffer, b_sr) == 60 &&
                  offsetof(t_buffer, b_name) == 80 &&
                  offsetof(t_buffer, b_inuse) == 312,
              "buffer~ record");
static_assert(sizeof(t_max_err) == 8 && sizeof(t_getbytes_size) == 8 &&
                  sizeof(t_critical) == 8,
              "scalar widths");
#endif

#endif
