// The JACK side of tonbank-run --live: one client of a JACK server whose
// process callback runs the signal chain, reads the client's input ports
// into signal inlets and plays signal outlets into its output ports.
// The callback is the audio thread: it takes no lock, allocates nothing and
// does no I/O.  It reads a plan the main thread publishes whole; the plans,
// the signal sources and the tap rings it may still read are freed only
// after a callback has reported using a newer plan.
#ifndef TONBANK_TOOLS_LIVE_H
#define TONBANK_TOOLS_LIVE_H

#include "sources.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tbrun {

// Whether this build has the JACK client (found at build time).
bool have_live_support();

// Frames of signal outlets on their way from the callback (the one
// producer) to the main thread, which writes them to a tap's file (the one
// consumer).  Fixed size: what does not fit is counted as lost.
class FrameRing {
public:
    FrameRing(int channels, int64_t frames);
    // Callback: one vector of the outlets side by side as the channels.
    void push(const double *const *outs, int n);
    // Main thread: up to max frames, interleaved, into out; the count.
    int64_t pop(double *out, int64_t max);
    int64_t lost() const { return lost_.load(std::memory_order_acquire); }
    int channels() const { return channels_; }

private:
    const int channels_;
    const int64_t capacity_;  // frames
    std::vector<double> data_;
    std::atomic<int64_t> written_{0}, read_{0}, lost_{0};
};

// What one callback does, made by the main thread and never changed once
// published.  Ports are the client's jack_port_t handles.
struct LivePlan {
    // A signal inlet fed by a source (may be null) plus input ports.
    struct Inlet {
        double *in = nullptr;
        SignalSource *source = nullptr;  // the callback moves its position
        std::vector<void *> ports;
    };
    // An output port and the signal outlets that play into it (summed).
    struct Out {
        void *port = nullptr;
        std::vector<const double *> outlets;
    };
    struct Tap {
        FrameRing *ring = nullptr;
        std::vector<const double *> outlets;
    };
    bool chain = false;  // a signal chain runs
    int vs = 64;         // its vector size: the period is a multiple
    // The callback's own: a vector of vs where an output port's outlets are
    // summed.
    mutable std::vector<double> mix;
    std::vector<Inlet> inlets;  // filled at every vector
    // Inlets fed by a constant alone: it stays in the inlet's feed, which
    // only the callback writes, so they are written at the plan's first
    // vector only.
    std::vector<Inlet> constants;
    std::vector<Out> outs;
    std::vector<Tap> taps;
    std::vector<void *> outputs;  // every output port: silence first
    uint64_t generation = 0;
};

// Counts of the callbacks so far.
struct LiveStats {
    double samplerate = 0;
    int period = 0;
    int64_t frames = 0;        // frames of every callback
    int64_t callbacks = 0;
    int64_t xruns = 0;         // the server's xrun notifications
    int64_t late = 0;          // callbacks that took longer than a period
    int64_t mismatched = 0;    // periods not a multiple of the vector size
    double longest_us = 0;     // the longest callback
    double longest_cpu_us = 0;  // the most processor time one callback took
    int64_t heavy = 0;         // callbacks that took over half a period of it
    int64_t waited = 0;        // callbacks whose thread waited for something
    double longest_wake_us = 0;  // the latest start of one after its cycle began
    double load = 0, load_max = 0;  // the server's DSP load, percent
};

class LiveClient {
public:
    // Opens a client named `name` of the default (or JACK_DEFAULT_SERVER)
    // server, without starting one; null with a reason when it cannot.
    static std::unique_ptr<LiveClient> open(const std::string &name,
                                            std::string &reason);
    virtual ~LiveClient() = default;

    virtual double samplerate() const = 0;
    virtual int period() const = 0;
    // The client's own name as the server gave it.
    virtual std::string name() const = 0;
    virtual bool activate(std::string &reason) = 0;
    // Stops the callbacks (returns once none runs); the counts stay.
    virtual void deactivate() = 0;
    virtual bool active() const = 0;
    // The server went away (its shutdown callback came).
    virtual bool gone() const = 0;

    // Registers an audio port of the client; null with a reason.
    virtual void *register_port(const std::string &name, bool output,
                                std::string &reason) = 0;
    // Connects two ports of the server by their full names.
    virtual bool connect(const std::string &from, const std::string &to,
                         std::string &reason) = 0;
    virtual std::string port_name(void *port) const = 0;

    // Main thread.  Hands the plan to the callback, which takes it at its
    // next start.
    virtual void publish(std::unique_ptr<LivePlan> plan) = 0;
    // The generation the next published plan gets.
    virtual uint64_t next_generation() const = 0;
    // The newest generation a finished callback used (what is not in it is
    // no longer read).
    virtual uint64_t safe_generation() const = 0;
    // Waits (up to a second or two) until a callback used this generation
    // or a newer one; false when none came.
    virtual bool wait_generation(uint64_t generation) = 0;
    // While held, the callbacks run nothing and play silence: the main
    // thread may change the chain.  hold() returns once no callback is in
    // progress.
    virtual void hold() = 0;
    virtual void release() = 0;
    // Frames the callbacks have seen so far (any thread).
    virtual int64_t frames() const = 0;
    // Counts so far, the DSP load sampled now.
    virtual LiveStats stats() = 0;
};

}  // namespace tbrun

#endif
