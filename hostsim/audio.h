/*
 * audio.h - what the files of the audio library MaxAudio share: the chain
 * and its vectors, the library's state, and the running of vectors.
 */
#ifndef TONBANK_HOSTSIM_AUDIO_H
#define TONBANK_HOSTSIM_AUDIO_H

#include "internal.h"

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <thread>
#include <unordered_map>
#include <set>
#include <vector>

namespace hostsim {
namespace audio {

using namespace hostsim::internal;

struct SigConn {
    t_object *a;
    int outlet;    /* outlet index, 0 = leftmost */
    t_object *b;
    int inlet;
};

/* The signal connections in the order they were made, each also found
 * through either of its objects, so that adding one or removing an
 * object's takes time in proportion to that object's connections. */
class SigConns {
public:
    using List = std::list<SigConn>;
    List::const_iterator begin() const { return list.begin(); }
    List::const_iterator end() const { return list.end(); }
    bool add(const SigConn &k);       /* false when it is there already */
    bool remove(const SigConn &k);    /* false when it was not there */
    std::vector<SigConn> remove_all(t_object *x);   /* from or to x: those */
    /* f(connection) for every connection from or to x */
    template <class F> void each_of(t_object *x, F f) const
    {
        auto e = ends.find(x);
        if (e != ends.end())
            for (List::iterator it : e->second) f(*it);
    }
    void clear()
    {
        list.clear();
        ends.clear();
    }

private:
    List list;
    std::unordered_map<t_object *, std::vector<List::iterator>> ends;
    void unlink(t_object *x, List::iterator it);
};

/* Vectors of one object in the chain: one per channel of each signal
 * inlet and outlet, in inlet (outlet) order, as the perform routine gets
 * them.  A "signal" outlet has one channel, a "multichannelsignal" outlet
 * what the object answered to "multichanneloutputs"; an inlet one, or,
 * when the object set Z_MC_INLETS, as many as the widest cord to it. */
struct ObjSig {
    t_object *x = nullptr;
    int nin = 0, nout = 0;            /* vectors */
    std::vector<int> in_first, in_chans;     /* per signal inlet */
    std::vector<int> out_first, out_chans;   /* per signal outlet */
    std::vector<double> mem;          /* ins, outs, feeds */
    std::vector<double *> ins, outs, feeds;
    std::vector<double *> inptr;      /* handed to perform: ins, feeds or a source's vector */
    std::vector<bool> in_shared;      /* per input vector: memory of an output */
    /* per input vector: its feed was handed out (signal_input), so it may
     * hold samples; an input whose feed never was is the sum of its
     * sources alone.  Set by the main thread, read by plan wherever it
     * runs. */
    std::unique_ptr<std::atomic<bool>[]> feed_used;
    /* a feed was handed out since plan last ran: the audio thread plans
     * the object again at the top of the next vector (Chain::replan) */
    std::atomic<bool> replan{false};
    std::vector<std::vector<const double *>> sources;   /* per input vector */
    /* input vectors made before the object's first perform routine runs:
     * the feed plus every source (see plan); an input of one source, no
     * feed and no output in its memory is that source's vector itself */
    std::vector<int> gathered;        /* room for every input: plan allocates nothing */
    std::vector<size_t> perf_at;      /* its entries in Chain::perfs */
};

/* One perform routine in the chain, with everything its call takes, so
 * that a vector reads nothing else.  An entry of an object that left the
 * chain calls a routine that does nothing until the entries are compacted. */
struct Perf {
    t_perfroutine64 fn;
    t_object *x;
    double **ins, **outs;
    long nin, nout;
    long flags;
    void *user;
    ObjSig *gather;   /* inputs to make first, or null */
    ObjSig *os;       /* null once left */
};

/* The chain handed to "dsp64" and to the perform routines. */
struct Chain {
    t_object hdr;
    double sr = 44100.0;
    int vs = 64;
    std::vector<std::unique_ptr<ObjSig>> objs;
    std::map<t_object *, ObjSig *> index;
    std::vector<Perf> perfs;
    size_t dead = 0;   /* entries of objects that left */
    uint64_t vectors = 0;
    double ms = 0;   /* one vector's duration in milliseconds */
    /* some object's replan is set (signal_input; taken by process) */
    std::atomic<bool> replan{false};
};

/* The free-running audio thread of audio_start. */
struct FreeRun {
    std::thread th;
    std::atomic<bool> stop{false};
    std::atomic<long> vectors{0};
    /* a job for between two vectors (hook_on_audio): asked by the main
     * thread, done by the audio thread; fn and arg published by the
     * release store of jobs_asked */
    std::atomic<uint64_t> jobs_asked{0}, jobs_done{0};
    void (*job)(void *) = nullptr;
    void *job_arg = nullptr;
};

/* The hand-off of scheduler jobs to an outside driver (audio_driver):
 * the main thread asks, the driver takes the job at its next turn and
 * marks it done; a job asked and not taken when the driver detaches goes
 * back to the main thread (the one compare-and-swap from `asked` that
 * succeeds decides who runs it).  fn and arg are published by the release
 * store of `asked`. */
struct Driven {
    enum State { idle, asked, taken, done };
    std::atomic<bool> attached{false};
    std::atomic<int> state{idle};
    void (*job)(void *) = nullptr;
    void *job_arg = nullptr;
};

struct AudioThread;   /* audio_thread.cpp */

hostsim::VectorSharing sharing_from_env();
hostsim::AudioThreadMode thread_from_env();

struct Audio {
    double sr = 44100.0;
    int vs = 64;
    SigConns conns;
    Chain *running = nullptr;
    Chain *building = nullptr;
    AudioThread *thread = nullptr;
    hostsim::VectorSharing sharing = sharing_from_env();
    hostsim::AudioThreadMode mode = thread_from_env();
    FreeRun *free_run = nullptr;
    Driven driven;
    /* readers outside the chain (watch_all_outputs, watch_output) */
    bool watch_all = true;
    std::set<std::pair<t_object *, int>> watched;   /* outlet -1: all */
};

Audio &A();

/* Plans again, on the audio thread at the top of a vector, the inputs of
 * the objects whose replan signal_input set (allocates nothing). */
void take_replans(Chain *c);
/* Runs one vector's perform routines (process) on the calling thread,
 * marked as the audio thread meanwhile (run_marked). */
void process(Chain *c);
void run_marked(Chain *c, void (*prepare)(void *), void *arg);
/* fn(arg) on the calling thread, marked as the audio thread meanwhile. */
void run_job(void (*fn)(void *), void *arg);
/* AudioHooks::on_audio (audio_thread.cpp). */
void hook_on_audio(void (*fn)(void *), void *arg);
/* Hands fn(arg) to the attached driver and waits until it ran there: true;
 * false, having run nothing, when the driver detached before it took it
 * (audio_driven.cpp; main thread). */
bool run_on_driver(void (*fn)(void *), void *arg);
/* Stops and forgets the running chain (audio.cpp). */
void stop_chain();

}  // namespace audio
}  // namespace hostsim

#endif
