// The JACK client of tonbank-run --live and its process callback.
#include "live.h"

#include "hostsim.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#if defined(TONBANK_HAVE_JACK)
#include <jack/jack.h>
#include <sys/resource.h>
#include <time.h>
#endif

namespace tbrun {

FrameRing::FrameRing(int channels, int64_t frames)
    : channels_(channels),
      capacity_(frames),
      data_(static_cast<size_t>(frames) * static_cast<size_t>(channels), 0.0)
{
}

void FrameRing::push(const double *const *outs, int n)
{
    const int64_t w = written_.load(std::memory_order_relaxed);
    const int64_t r = read_.load(std::memory_order_acquire);
    if (w + n - r > capacity_) {
        lost_.fetch_add(n, std::memory_order_release);
        return;
    }
    const size_t chans = static_cast<size_t>(channels_);
    for (int i = 0; i < n; ++i) {
        double *frame = data_.data() + static_cast<size_t>((w + i) % capacity_) * chans;
        for (size_t c = 0; c < chans; ++c) frame[c] = outs[c] ? outs[c][i] : 0.0;
    }
    written_.store(w + n, std::memory_order_release);
}

int64_t FrameRing::pop(double *out, int64_t max)
{
    const int64_t r = read_.load(std::memory_order_relaxed);
    const int64_t w = written_.load(std::memory_order_acquire);
    const int64_t n = std::min(max, w - r);
    const size_t chans = static_cast<size_t>(channels_);
    for (int64_t i = 0; i < n; ++i) {
        const double *frame = data_.data() + static_cast<size_t>((r + i) % capacity_) * chans;
        std::memcpy(out + static_cast<size_t>(i) * chans, frame, chans * sizeof(double));
    }
    read_.store(r + n, std::memory_order_release);
    return n;
}

#if defined(TONBANK_HAVE_JACK)

bool have_live_support() { return true; }

namespace {

double now_us()
{
    // CLOCK_MONOTONIC is read without a system call (vDSO): safe in the
    // callback.
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
}

// The calling thread's processor time and its voluntary switches (waits) so
// far.  A callback's wall time includes the time the machine gave its thread
// to others; these two tell our own work and our own waiting apart.
struct ThreadUse {
    double cpu_us = 0;
    long waits = 0;
    static ThreadUse now()
    {
        // The thread's clock counts to the nanosecond; getrusage's times
        // may count only in scheduler ticks.
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        rusage r{};
        getrusage(RUSAGE_THREAD, &r);
        ThreadUse u;
        u.cpu_us = static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
        u.waits = r.ru_nvcsw;
        return u;
    }
};

class JackLive final : public LiveClient {
public:
    ~JackLive() override
    {
        if (client_) {
            deactivate();
            jack_client_close(client_);
        }
    }

    bool open(const std::string &name, std::string &reason)
    {
        jack_status_t status{};
        client_ = jack_client_open(name.c_str(), JackNoStartServer, &status);
        if (!client_) {
            reason = "cannot connect to a JACK server (is one running? start "
                     "one with `jackd -d alsa`, `jackd -d dummy`, or use "
                     "PipeWire's JACK)";
            return false;
        }
        samplerate_ = jack_get_sample_rate(client_);
        period_ = static_cast<int>(jack_get_buffer_size(client_));
        jack_set_process_callback(client_, &JackLive::process_cb, this);
        jack_set_xrun_callback(client_, &JackLive::xrun_cb, this);
        jack_on_shutdown(client_, &JackLive::shutdown_cb, this);
        jack_set_buffer_size_callback(client_, &JackLive::buffer_size_cb, this);
        return true;
    }

    double samplerate() const override { return samplerate_; }
    int period() const override { return period_.load(); }
    std::string name() const override { return jack_get_client_name(client_); }
    bool active() const override { return active_; }
    bool gone() const override { return gone_.load(std::memory_order_acquire); }

    bool activate(std::string &reason) override
    {
        if (active_) return true;
        if (jack_activate(client_) != 0) {
            reason = "the JACK server refused to start the client";
            return false;
        }
        active_ = true;
        // the host's scheduler, when it runs on the audio thread, runs in
        // the callback between two vectors
        hostsim::audio_driver(true);
        return true;
    }

    void deactivate() override
    {
        if (!active_) return;
        hostsim::audio_driver(false);
        // libjack may cancel the process thread wherever it is: first let
        // the callback under way finish its vectors and run no more, so that
        // no vector is left half run (the host would wait for its end for
        // ever when objects are freed).
        hold();
        if (!gone()) jack_deactivate(client_);
        active_ = false;
        release();
    }

    void *register_port(const std::string &name, bool output,
                        std::string &reason) override
    {
        jack_port_t *p = jack_port_register(client_, name.c_str(),
                                            JACK_DEFAULT_AUDIO_TYPE,
                                            output ? JackPortIsOutput : JackPortIsInput, 0);
        if (!p) reason = "the JACK server refused the port " + name;
        return p;
    }

    bool connect(const std::string &from, const std::string &to,
                 std::string &reason) override
    {
        const int e = jack_connect(client_, from.c_str(), to.c_str());
        if (e == 0 || e == EEXIST) return true;
        reason = "cannot connect JACK port " + from + " to " + to +
                 " (check the names with jack_lsp)";
        return false;
    }

    std::string port_name(void *port) const override
    {
        return jack_port_name(static_cast<jack_port_t *>(port));
    }

    void publish(std::unique_ptr<LivePlan> plan) override
    {
        plan->generation = ++generation_;
        LivePlan *p = plan.get();
        plans_.push_back(std::move(plan));
        // A plan still pending was never taken: no callback read it.
        if (LivePlan *old = pending_.exchange(p, std::memory_order_acq_rel))
            plans_.erase(std::find_if(plans_.begin(), plans_.end(),
                                      [old](const std::unique_ptr<LivePlan> &q) {
                                          return q.get() == old;
                                      }));
        collect();
    }
    uint64_t next_generation() const override { return generation_ + 1; }
    uint64_t safe_generation() const override
    {
        return active_ ? safe_.load(std::memory_order_acquire) : generation_;
    }

    bool wait_generation(uint64_t g) override
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (safe_generation() < g) {
            if (gone() || std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        collect();
        return true;
    }

    void hold() override
    {
        // Until the callback under way is done: the chain may change once this
        // returns.  A server that went away runs no callback.
        hold_.store(true, std::memory_order_seq_cst);
        while (active_ && busy_.load(std::memory_order_seq_cst) && !gone())
            std::this_thread::yield();
    }
    void release() override { hold_.store(false, std::memory_order_seq_cst); }

    int64_t frames() const override { return frames_.load(std::memory_order_acquire); }

    LiveStats stats() override
    {
        LiveStats s;
        s.samplerate = samplerate_;
        s.period = period_.load();
        s.frames = frames_.load();
        s.callbacks = callbacks_.load();
        s.xruns = xruns_.load();
        s.late = late_.load();
        s.mismatched = mismatched_.load();
        s.longest_us = longest_us_.load();
        s.longest_cpu_us = longest_cpu_us_.load();
        s.heavy = heavy_.load();
        s.waited = waited_.load();
        s.longest_wake_us = longest_wake_us_.load();
        if (active_ && !gone()) {
            load_ = jack_cpu_load(client_);
            load_max_ = std::max(load_max_, load_);
        }
        s.load = load_;
        s.load_max = load_max_;
        return s;
    }

private:
    // The plans the callback may still read: the current one and later.
    void collect()
    {
        const uint64_t safe = safe_generation();
        plans_.erase(std::remove_if(plans_.begin(), plans_.end(),
                                    [safe](const std::unique_ptr<LivePlan> &p) {
                                        return p->generation < safe;
                                    }),
                     plans_.end());
    }

    static int process_cb(jack_nframes_t n, void *arg)
    {
        static_cast<JackLive *>(arg)->process(static_cast<int>(n));
        return 0;
    }
    static int xrun_cb(void *arg)
    {
        static_cast<JackLive *>(arg)->xruns_.fetch_add(1);
        return 0;
    }
    static void shutdown_cb(void *arg)
    {
        hostsim::audio_driver(false);   // no callback comes any more
        static_cast<JackLive *>(arg)->gone_.store(true, std::memory_order_release);
    }
    static int buffer_size_cb(jack_nframes_t n, void *arg)
    {
        static_cast<JackLive *>(arg)->period_.store(static_cast<int>(n));
        return 0;
    }

    // Feeds the inlets of the plan with the vector at `offset` in the
    // period (prepare of audio_drive: on the audio thread, right before
    // the perform routines).
    struct Fill {
        const LivePlan *plan;
        jack_nframes_t frames;
        int offset;
        double samplerate;
        bool first;  // the plan's first vector
        static void run(void *arg)
        {
            Fill &f = *static_cast<Fill *>(arg);
            const int vs = f.plan->vs;
            if (f.first)
                for (const LivePlan::Inlet &in : f.plan->constants)
                    in.source->fill(in.in, vs, f.samplerate);
            for (const LivePlan::Inlet &in : f.plan->inlets) {
                if (in.source)
                    in.source->fill(in.in, vs, f.samplerate);
                else
                    std::fill(in.in, in.in + vs, 0.0);
                for (void *port : in.ports) {
                    const float *buf = static_cast<const float *>(
                        jack_port_get_buffer(static_cast<jack_port_t *>(port), f.frames));
                    for (int i = 0; i < vs; ++i)
                        in.in[i] += static_cast<double>(buf[f.offset + i]);
                }
            }
            f.first = false;
        }
    };

    // The sum of the outlets into an output port's vector: in double, in
    // the order they were named, rounded once to the port's float.  Four
    // outlets at a time (the same sums as one after the other), the next
    // four fetched meanwhile: with hundreds of voices, each outlet was
    // written before the others ran and is no longer near.
    static void mix(float *out, double *__restrict acc,
                    const std::vector<const double *> &outlets, int vs)
    {
        const size_t n = outlets.size();
        const double *const *s = outlets.data();
        std::fill(acc, acc + vs, 0.0);
        size_t k = 0;
        for (; k + 4 <= n; k += 4) {
            for (size_t j = k + 4; j < n && j < k + 8; ++j)
                for (int i = 0; i < vs; i += 8) __builtin_prefetch(s[j] + i);
            const double *__restrict a = s[k], *__restrict b = s[k + 1],
                                     *__restrict c = s[k + 2], *__restrict d = s[k + 3];
            for (int i = 0; i < vs; ++i) acc[i] = (((acc[i] + a[i]) + b[i]) + c[i]) + d[i];
        }
        for (; k < n; ++k) {
            const double *__restrict a = s[k];
            for (int i = 0; i < vs; ++i) acc[i] += a[i];
        }
        for (int i = 0; i < vs; ++i) out[i] = static_cast<float>(acc[i]);
    }

    void process(int n)
    {
        busy_.store(true, std::memory_order_seq_cst);
        const double t0 = now_us();
        const ThreadUse u0 = ThreadUse::now();
        // How long after the cycle began this callback started: the time
        // the machine took to wake the client's thread (an xrun with a late
        // start and a short callback is the machine's, not the chain's).
        jack_nframes_t cycle_frames = 0;
        jack_time_t cycle_start = 0, next_start = 0;
        float period_us = 0;
        if (jack_get_cycle_times(client_, &cycle_frames, &cycle_start, &next_start,
                                 &period_us) == 0) {
            const jack_time_t now = jack_get_time();
            const double wake = now > cycle_start ? static_cast<double>(now - cycle_start) : 0.0;
            if (wake > longest_wake_us_.load(std::memory_order_relaxed))
                longest_wake_us_.store(wake, std::memory_order_relaxed);
        }
        if (LivePlan *p = pending_.exchange(nullptr, std::memory_order_acq_rel)) {
            current_ = p;
            fresh_ = true;
        }
        const LivePlan *plan = current_;
        const jack_nframes_t frames = static_cast<jack_nframes_t>(n);
        if (plan) {
            for (void *port : plan->outputs)
                std::memset(jack_port_get_buffer(static_cast<jack_port_t *>(port), frames),
                            0, sizeof(float) * static_cast<size_t>(n));
        }
        const bool held = hold_.load(std::memory_order_seq_cst);
        bool drove = false;
        if (plan && plan->chain && !held) {
            const int vs = plan->vs;
            if (vs > 0 && n % vs == 0) {
                Fill fill{plan, frames, 0, samplerate_, fresh_};
                for (int off = 0; off < n; off += vs) {
                    fill.offset = off;
                    if (!hostsim::audio_drive(&Fill::run, &fill)) break;
                    drove = true;
                    fresh_ = false;
                    for (const LivePlan::Out &o : plan->outs)
                        mix(static_cast<float *>(jack_port_get_buffer(
                                static_cast<jack_port_t *>(o.port), frames)) +
                                off,
                            plan->mix.data(), o.outlets, vs);
                    for (const LivePlan::Tap &t : plan->taps)
                        t.ring->push(t.outlets.data(), vs);
                }
            } else {
                mismatched_.fetch_add(1, std::memory_order_relaxed);
            }
        }
        // The scheduler's turn in a period without a vector.  Held too: a
        // job is handed over only by the main thread, which then waits for
        // it and changes nothing meanwhile; skipping it would leave the
        // main thread waiting for a turn that never comes.
        if (!drove) hostsim::audio_turn();
        frames_.fetch_add(n, std::memory_order_release);
        callbacks_.fetch_add(1, std::memory_order_relaxed);
        const double took = now_us() - t0;
        const ThreadUse u1 = ThreadUse::now();
        if (took > longest_us_.load(std::memory_order_relaxed))
            longest_us_.store(took, std::memory_order_relaxed);
        if (took > 1e6 * n / samplerate_) late_.fetch_add(1, std::memory_order_relaxed);
        const double cpu = u1.cpu_us - u0.cpu_us;
        if (cpu > longest_cpu_us_.load(std::memory_order_relaxed))
            longest_cpu_us_.store(cpu, std::memory_order_relaxed);
        if (cpu * 2 > 1e6 * n / samplerate_) heavy_.fetch_add(1, std::memory_order_relaxed);
        if (u1.waits > u0.waits) waited_.fetch_add(1, std::memory_order_relaxed);
        if (plan) safe_.store(plan->generation, std::memory_order_release);
        busy_.store(false, std::memory_order_seq_cst);
    }

    jack_client_t *client_ = nullptr;
    double samplerate_ = 0;
    std::atomic<int> period_{0};
    bool active_ = false;
    std::atomic<bool> gone_{false};

    // main thread
    uint64_t generation_ = 0;
    std::vector<std::unique_ptr<LivePlan>> plans_;
    double load_ = 0, load_max_ = 0;

    // shared with the callback
    std::atomic<LivePlan *> pending_{nullptr};
    LivePlan *current_ = nullptr;  // the callback's
    bool fresh_ = false;           // current_ has run no vector yet
    std::atomic<uint64_t> safe_{0};
    std::atomic<bool> hold_{false}, busy_{false};
    std::atomic<int64_t> frames_{0}, callbacks_{0}, xruns_{0}, late_{0}, mismatched_{0},
        heavy_{0}, waited_{0};
    std::atomic<double> longest_us_{0}, longest_cpu_us_{0}, longest_wake_us_{0};

    friend class LiveClient;
};

}  // namespace

std::unique_ptr<LiveClient> LiveClient::open(const std::string &name, std::string &reason)
{
    std::unique_ptr<JackLive> c(new JackLive);
    if (!c->open(name, reason)) return nullptr;
    return c;
}

#else

bool have_live_support() { return false; }

std::unique_ptr<LiveClient> LiveClient::open(const std::string &, std::string &reason)
{
    reason = "this build of tonbank-run has no JACK support (it was built "
             "without libjack)";
    return nullptr;
}

#endif

}  // namespace tbrun
