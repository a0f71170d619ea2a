/*
 * hostsim.h - the control side of the substitute host.
 *
 * The library only sees the operations of host/maxhost.h.  The headless
 * runner and the tests drive the substitute host through this interface:
 * they create object boxes and buffers, send messages to inlets, observe
 * what objects send and post, build and run the signal chain and run the
 * clocks.  Everything here is called on the host's main thread unless said
 * otherwise.
 */
#ifndef TONBANK_HOSTSIM_HOSTSIM_H
#define TONBANK_HOSTSIM_HOSTSIM_H

#include "maxhost.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace hostsim {

/* ---- state ------------------------------------------------------------ */

/* Back to a known state: every object box and buffer destroyed, bindings
 * removed, signal chain stopped, console and outlet records cleared, clocks
 * cancelled, deferred calls dropped, scheduler time 0, sample rate 44100
 * and vector size 64, vector sharing, audio thread and scheduler modes as
 * by default.
 * Classes registered by a loaded library stay, as do interned symbols,
 * clocks (cancelled, not freed) and the console and outlet sinks. */
MAXAPI_EXPORT void reset();

/* ---- console ---------------------------------------------------------- */

struct ConsoleLine {
    bool error;        /* posted through object_error */
    std::string text;  /* exactly as posted */
    /* The object the line is about, as the host's console shows it beside
     * the text (a column of its own, which finds the object): the record
     * given to object_post/object_error, null for none, and its class name
     * (object_classname; empty for none).  An error is marked as one by
     * the console, not in the text. */
    t_object *object = nullptr;
    std::string source;
};
/* Every line posted since the last reset()/clear_console(). */
MAXAPI_EXPORT const std::vector<ConsoleLine> &console();
MAXAPI_EXPORT void clear_console();
/* Called for every console line as it is posted (any thread). */
MAXAPI_EXPORT void set_console_sink(std::function<void(const ConsoleLine &)> fn);

/* ---- outlet records --------------------------------------------------- */

struct OutletMessage {
    t_object *source;          /* object whose outlet sent */
    int outlet;                /* outlet index, 0 = leftmost */
    std::string selector;      /* "bang", "float", "int", "list", any */
    std::vector<t_atom> atoms; /* copies */
};
/* Every control message sent from an outlet of an object box since the last
 * reset()/clear_outlets(), in order. */
MAXAPI_EXPORT const std::vector<OutletMessage> &outlets();
MAXAPI_EXPORT void clear_outlets();
/* Called synchronously for every outlet message, before it is delivered to
 * connected inlets. */
MAXAPI_EXPORT void set_outlet_sink(std::function<void(const OutletMessage &)> fn);

/* ---- object boxes ----------------------------------------------------- */

/* Class names: an alias made right after a setup (before the next call of
 * this interface) names that class; aliases made before a setup name the
 * class of that setup, which then takes no later aliases (a library names
 * its objects first, then sets up the class they share).  The class's
 * name (class_name, object_classname) is the first of its names. */

/* Creates an object as the host does for an object box holding
 * "CLASS ARGS...": finds the class registered (or aliased) under the name and
 * calls its creation routine with gensym(name), argc, argv.  Returns null
 * when the name is unknown, there are more than max_atoms arguments, or
 * creation fails. */
MAXAPI_EXPORT t_object *new_object(const std::string &classname,
                                   const std::vector<t_atom> &args);
/* Destroys an object box: disconnects it, calls the class's free routine,
 * releases the record. */
MAXAPI_EXPORT void free_object(t_object *x);
/* The name of a class (what object_classname gives for its objects). */
MAXAPI_EXPORT t_symbol *class_name(const t_class *c);
/* Objects alive, in creation order. */
MAXAPI_EXPORT std::vector<t_object *> objects();

/* Number of inlets (the object's own inlet, typed inlets, proxies and
 * signal inlets) and outlets of an object.  Inlets stand where the host
 * puts them: each one made goes right of the object's own inlet, so the
 * first made ends up farthest right, and z_dsp_setup puts its signal
 * inlets there, in order, when it is called.  Inlet numbers in this
 * interface (send, connect, assist) are places, 0 = leftmost. */
MAXAPI_EXPORT int inlet_count(t_object *x);
MAXAPI_EXPORT int outlet_count(t_object *x);
/* True when outlet n was created as a "signal" outlet. */
MAXAPI_EXPORT bool outlet_is_signal(t_object *x, int n);
/* Index of outlet n among the signal outlets (leftmost signal outlet 0), -1
 * for a control outlet. */
MAXAPI_EXPORT int signal_outlet_index(t_object *x, int n);
/* What the object sees of the inlet at place k: the number it was made
 * with (intin/floatin's n, proxy_new's id, a signal inlet's number; 0 for
 * the leftmost), -1 for no inlet there; and whether it is a signal inlet. */
MAXAPI_EXPORT int inlet_number(t_object *x, int k);
MAXAPI_EXPORT bool inlet_is_signal(t_object *x, int k);
/* Number of signal inlets (z_dsp_setup). */
MAXAPI_EXPORT int signal_inlet_count(t_object *x);

/* Delivers a message to inlet n of x as the host does: inlet 0 goes to the
 * object's own methods; a typed inlet (intin/floatin) to its addinx/addftx
 * method, converting the number; a proxy or a signal inlet stores its number
 * in the proxy field and then calls the object's method for the selector.
 * (The proxy field is the location given to proxy_new; for signal inlets of
 * a record that made no proxy, the 32-bit field right after its t_pxobject
 * header.  proxy_getinlet reports the inlet in every case, 0 for inlet 0.)
 * A message nobody takes is reported as an error console line.
 * Selectors "bang", "int", "float" with their values go to the bang, int and
 * float methods; anything else to the method registered for it, or
 * "anything" / "list". */
MAXAPI_EXPORT void send(t_object *x, int inlet, t_symbol *selector,
                        const std::vector<t_atom> &atoms);
/* The same from any thread, as the host's scheduler (timer) thread or
 * another thread of the host delivers a message while the chain runs on
 * the audio thread: the message is delivered on the calling thread before
 * the call returns, and whatever the object sends from it goes on from
 * there.  What the object does with a message arriving on two threads at
 * once is the object's affair; the host keeps its own records safe.  Use it
 * with audio_start (the chain running meanwhile) and run_clocks on the main
 * thread. */
MAXAPI_EXPORT void send_any_thread(t_object *x, int inlet, t_symbol *selector,
                                   const std::vector<t_atom> &atoms);

/* Most atoms one message carries, as the host passes the count: send,
 * send_any_thread and new_object deliver nothing longer and post an error
 * line instead of cutting the list. */
constexpr size_t max_atoms = 32767;

/* Convenience: the message a message box sends for these atoms: one int
 * atom -> int, one float -> float, several starting with a number -> list,
 * the single symbol "bang" -> bang, otherwise first symbol is the selector. */
MAXAPI_EXPORT void send_box(t_object *x, int inlet,
                            const std::vector<t_atom> &atoms);
/* Asks the object for its assistance text (message "assist"); returns the
 * text, empty when it wrote nothing. */
MAXAPI_EXPORT std::string assist(t_object *x, bool outlet, int index);
/* Sends "loadbang" to every object box, in creation order. */
MAXAPI_EXPORT void loadbang();

/* Control connections: a message from outlet n of a is delivered to inlet m
 * of b.  Signal connections: see the signal chain. */
MAXAPI_EXPORT void connect(t_object *a, int outlet, t_object *b, int inlet);
MAXAPI_EXPORT void disconnect(t_object *a, int outlet, t_object *b, int inlet);

/* ---- buffers and bindings -------------------------------------------- */

/* Buffers change as in the real host: while the host replaces or resizes
 * the samples of a buffer~, its b_valid is off, and the old samples are
 * freed only when nobody uses them (every claim through a buffer reference
 * released, b_inuse back to 0); a record is freed (unbind, another object
 * bound in its place, reset) only once it is withdrawn from the references
 * to its name, its claims are released and every vector that was running
 * then on any thread has finished.  So these may be called on the main
 * thread while the chain runs on its own (audio_start).  The references to
 * the name are notified of each change (maxhost.h lists the
 * notifications).  Every record field is filled: b_size = frames *
 * channels, b_sr the chain's sample rate, b_name the name. */

/* Creates a buffer~ bound to name, all samples 0, valid flag 1, dirty
 * count 0.  A buffer~ already bound to the name is replaced in place (the
 * same record gets new samples); anything else bound is destroyed. */
MAXAPI_EXPORT t_buffer *buffer_create(const std::string &name, int frames,
                                      int channels);
/* The same with the samples given (frames * channels, interleaved), as a
 * buffer~ loading a sound file. */
MAXAPI_EXPORT t_buffer *buffer_load(const std::string &name, int frames,
                                    int channels, const float *samples);
/* New sample memory of the new size, content kept where it fits (frame by
 * frame, channel by channel), the rest 0. */
MAXAPI_EXPORT t_buffer *buffer_resize(const std::string &name, int frames,
                                      int channels);
/* The buffer~ bound to name, or null. */
MAXAPI_EXPORT t_buffer *buffer_find(const std::string &name);
MAXAPI_EXPORT void buffer_set_valid(const std::string &name, bool valid);
/* Number of "dirty" messages the buffer received. */
MAXAPI_EXPORT long buffer_dirty_count(const std::string &name);
/* Binds a plain object of a class named classname to name, in place of
 * whatever is bound (a buffer~ is destroyed). */
MAXAPI_EXPORT t_object *bind_plain(const std::string &name,
                                   const std::string &classname);
/* Destroys what is bound to name; nothing is bound afterwards. */
MAXAPI_EXPORT void unbind(const std::string &name);

/* The names a notification to a reference's owner carries (its s and its
 * message).  ours: s is the buffer's name, the messages are named as
 * maxhost.h lists them.  other: as a host that documents neither may send
 * them: s is a symbol of the sender's own ("#hostsim-sender"), the
 * messages are "hostsim_bound", "hostsim_unbinding" and "hostsim_changed";
 * they come at the same moments.  Default ours, again after reset. */
enum class NoticeNames { ours, other };
MAXAPI_EXPORT void set_notice_names(NoticeNames how);
/* When the references hear of a buffer~ changed in place (resized,
 * replaced, loaded, its valid flag switched): at once (the default, again
 * after reset), or, as a host that tells of it only later may, with the
 * marks of buffer_setdirty at the next run_clocks. */
MAXAPI_EXPORT void set_change_notices_later(bool later);

/* ---- host heap -------------------------------------------------------- */

/* Blocks obtained with sysmem_newptr and not yet released. */
MAXAPI_EXPORT long sysmem_live();

/* ---- clocks and time ------------------------------------------------- */

/* Runs, on the scheduler (see SchedulerMode; the main thread waits for
 * it), every clock whose time has come (its delay counted in scheduler
 * time, which vectors advance), including those triggered with
 * clock_delay from other threads; before them, on the main thread, it
 * delivers the "buffer_modified" notifications that buffer_setdirty and
 * "dirty" queued and runs the deferred calls (run_deferred), and after
 * them the calls the ticks deferred, then the clocks those armed, until
 * neither is left.  Returns the number of ticks run.  Main thread. */
MAXAPI_EXPORT int run_clocks();
/* Scheduler time in milliseconds (what gettime() reports). */
MAXAPI_EXPORT double now_ms();
MAXAPI_EXPORT void advance_time(double ms);

/* Thread that counts as the main thread (the one that called reset() or
 * first used the host). */
MAXAPI_EXPORT bool on_main_thread();

/* Where the scheduler runs: the clocks, and what a timing source of the
 * host (a metro, MIDI) delivers, here whatever is given to scheduled().
 * main: on the main thread itself, as a host without a timer thread runs
 * it.  thread: on a scheduler thread of the host's own (systhread_-
 * istimerthread() true there), as with the real host's Overdrive.  audio:
 * on the audio thread between two vectors, as with the real host's
 * scheduler in the audio interrupt: the thread that runs the vectors
 * (marked as the audio thread meanwhile in AudioThreadMode::caller, the
 * host's own audio thread in AudioThreadMode::own, the free-running one
 * between two of its vectors while audio_start runs, the driving thread
 * of an attached outside driver before its next vector: audio_driver).  The caller waits
 * for what it hands over, so a run is as deterministic in every mode.
 * Default main, or what the environment variable TONBANK_SCHEDULER names
 * (main, thread, audio); reset() goes back to the default. */
enum class SchedulerMode { main, thread, audio };
MAXAPI_EXPORT void set_scheduler(SchedulerMode mode);
MAXAPI_EXPORT SchedulerMode scheduler_mode();
/* Runs fn on the scheduler (see SchedulerMode) and waits for it, then
 * runs what it deferred to the main thread (run_deferred).  Main thread. */
MAXAPI_EXPORT void scheduled(const std::function<void()> &fn);
/* Runs the calls that defer and defer_low queued for the main thread, in
 * queue order, including those they queue in turn; returns how many ran.
 * run_clocks and scheduled run them too.  A call queued for an object
 * that is freed before it runs is dropped.  Main thread. */
MAXAPI_EXPORT int run_deferred();
/* Calls waiting for the main thread (any thread). */
MAXAPI_EXPORT bool deferred_waiting();

/* ---- signal chain: MaxAudio ------------------------------------------ */

/* Sample rate and vector size reported by sys_getsr/sys_getblksize and
 * used by the next dsp_start. */
MAXAUDIO_EXPORT void set_audio_params(double samplerate, int vectorsize);

/* Signal connection: signal outlet n of a (outlet index as above) feeds
 * signal inlet m of b; several connections to one inlet sum. */
MAXAUDIO_EXPORT void connect_signal(t_object *a, int outlet, t_object *b,
                                    int inlet);
MAXAUDIO_EXPORT void disconnect_signal(t_object *a, int outlet, t_object *b,
                                       int inlet);

/* Builds the chain: sends "dsp64" to every signal object (objects that feed
 * others before the objects they feed, otherwise creation order) with the
 * per-inlet connection counts, sample rate, vector size and flags 0.
 * Signal objects: records of a class that called z_add_signalmethod and
 * registered "dsp64", set up with z_dsp_setup and not left with z_dsp_free.
 * The counts array holds one entry per signal inlet, then one per signal
 * outlet (connections from it).  A running chain is rebuilt; connections
 * changed while it runs take effect at the next vector, the order only at
 * the next dsp_start. */
MAXAUDIO_EXPORT void dsp_start();
MAXAUDIO_EXPORT void dsp_stop();
MAXAUDIO_EXPORT bool dsp_running();

/* External feed of signal inlet m of x: the vector the caller fills before a
 * run (vector size doubles).  It is added to what connections carry, from
 * the next vector on (one under way on another thread is left as it is).  Valid
 * while the chain is running (until dsp_stop, the next dsp_start or reset);
 * zeros unless written; null when x is not in the running chain. */
MAXAUDIO_EXPORT double *signal_input(t_object *x, int inlet);
/* What signal outlet n (outlet index as above) of x carried in the last
 * vector; null when x has no such signal outlet or the chain is not
 * running. */
MAXAUDIO_EXPORT const double *signal_output(t_object *x, int outlet);
/* Readers of signal outlets outside the chain (what reads signal_output)
 * count as connections in the counts "dsp64" passes, from the next
 * dsp_start on: an object may leave an outlet with no connection
 * unwritten, and what signal_output then shows is stale.  With every (the
 * default, again after reset) each signal outlet has one reader, as a
 * harness that reads any output needs; otherwise only the outlets given to
 * watch_output (outlet -1: every outlet of x) have one.  Main thread. */
MAXAUDIO_EXPORT void watch_all_outputs(bool every);
MAXAUDIO_EXPORT void watch_output(t_object *x, int outlet);

/* How output vectors share memory with input vectors, from the next
 * dsp_start on: as the real host may hand them, an output may be the very
 * memory of an input.  straight: output k is input k; crossed: output k is
 * input k+1, and the last output input 0 when there are more inputs than
 * outputs (with one input and two outputs, output 1 is input 0);
 * separate: every vector its own.  An object that set Z_NO_INPLACE in
 * z_misc gets separate vectors always.  Default straight, or what the
 * environment variable TONBANK_VECTORS names (separate, straight,
 * crossed). */
enum class VectorSharing { separate, straight, crossed };
MAXAUDIO_EXPORT void set_vector_sharing(VectorSharing how);
MAXAUDIO_EXPORT VectorSharing vector_sharing();

/* Where run_vector runs the perform routines.  caller: on the calling
 * thread, marked as the audio thread while it runs them (on_audio_thread()
 * true, on_main_thread() false); nothing is handed between threads, so a
 * vector costs no more than its perform routines.  own: on a thread of the
 * host's own that the caller hands the vector to and waits for.  Default
 * caller, or own when the environment variable TONBANK_AUDIO_THREAD is
 * "own". */
enum class AudioThreadMode { caller, own };
MAXAUDIO_EXPORT void set_audio_thread(AudioThreadMode mode);
MAXAUDIO_EXPORT AudioThreadMode audio_thread_mode();

/* Runs one vector: every perform routine of the chain in chain order, on
 * the audio thread (see AudioThreadMode); returns when the vector is done.
 * Then scheduler time advances by one vector's duration (also when no
 * chain runs).  Does not run the clocks.  A disabled object's outputs are
 * cleared after its perform routine; no other output is cleared. */
MAXAUDIO_EXPORT void run_vector();
/* The same, with prepare(arg) called on the audio thread right before the
 * perform routines of the vector (when a chain runs): a caller that fills
 * the feeds of signal_input there keeps them in that thread's cache. */
MAXAUDIO_EXPORT void run_vector(void (*prepare)(void *), void *arg);
/* Up to max vectors as that many run_vector(prepare, arg) calls would run
 * them, ending early after a vector that leaves work for the main thread (a
 * clock due by the time the vector ends, a buffer notification queued, an
 * outlet record or a console line): between the vectors of
 * one call run_clocks, clear_outlets and clear_console would have had
 * nothing to do.  Returns the number of vectors run (at least 1 for max at
 * least 1).  Main thread. */
MAXAUDIO_EXPORT long run_vectors(long max, void (*prepare)(void *), void *arg);

/* The chain running by itself, as under the real host's audio driver:
 * audio_start runs the chain vector after vector on an audio thread of its
 * own (scheduler time advancing with each) until audio_stop, which returns
 * the number of vectors run.  Meanwhile the main thread may run clocks and
 * any thread may deliver messages with send_any_thread; nothing may change
 * the chain, its connections, its feeds, objects or buffers the chain reads
 * except through messages.  audio_start returns false when no chain runs or
 * it runs already; dsp_stop, dsp_start and reset stop it first.  Main
 * thread; audio_vectors (the count so far) any thread. */
MAXAUDIO_EXPORT bool audio_start();
MAXAUDIO_EXPORT long audio_vectors();
MAXAUDIO_EXPORT long audio_stop();

/* The chain driven by an outside audio driver, as by an audio server's
 * real-time process callback: runs first what the main thread handed the
 * attached driver (audio_driver), then one vector of the running chain on
 * the calling thread (marked as the audio thread meanwhile, counted among the
 * vectors in flight that buffer changes wait for), prepare(arg) first as
 * with run_vector, then advances scheduler time by one vector.  No lock,
 * no allocation of its own (what it runs first is ticks and handlers).
 * Returns false, running no vector, when no chain runs or it runs on its
 * own (audio_start).  Any thread; the caller keeps the main
 * thread from changing the chain meanwhile (dsp_start, dsp_stop, signal
 * connections, freeing objects), as between the vectors of run_vector;
 * messages, clocks and buffer changes may go on. */
MAXAUDIO_EXPORT bool audio_drive(void (*prepare)(void *), void *arg);
/* An outside driver calls audio_drive from now on, once a period (true),
 * or no longer (false: before it stops, as when its server deactivates it
 * or goes away).  While one is attached and a chain runs, the scheduler on
 * the audio thread (SchedulerMode::audio) runs on the driving thread:
 * what the main thread hands it (clocks, scheduled) waits for the driver's
 * next audio_drive, which runs it first, between two vectors, as the
 * host's own audio thread does.  Otherwise, and when the driver detaches
 * before it took the job, the job runs on the main thread.  Not attached
 * after reset.  Any thread. */
MAXAUDIO_EXPORT void audio_driver(bool attached);
/* The attached driver's turn in a period it runs no vector in (its chain
 * held or not running): runs what the main thread handed over, if
 * anything, as audio_drive would.  On the driving thread; nothing of its
 * own locks, waits or allocates. */
MAXAUDIO_EXPORT void audio_turn();

/* Sets or clears the disabled flag of x's signal header. */
MAXAUDIO_EXPORT void set_disabled(t_object *x, bool disabled);

/* True on the host's audio thread. */
MAXAUDIO_EXPORT bool on_audio_thread();

}  // namespace hostsim

#endif
