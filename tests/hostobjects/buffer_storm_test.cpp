// A storm of buffer changes while the chain runs on its own audio thread:
// players and recorders of every kind and many channel counts play and
// record two buffer names while the main thread re-creates the buffers in
// place, resizes, loads, invalidates and unbinds them, binds another kind
// of object to a name and deletes it again, and a second thread sends the
// objects messages that re-bind them and touch the samples and the dirty
// flag.  Nothing may read or write what the host freed (the address
// sanitizer stops the test), race with the host (the thread sanitizer
// does), keep a claim on a buffer, or stop the audio thread; afterwards
// every object plays or records a steady buffer again.
//
// TONBANK_STORM_SCALE multiplies the number of changes (default 1: 20 000
// changes; 5 gives 100 000).
#include "tbtest.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using BufferStress = tbtest::HostTest;

struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed) {}
    uint32_t next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return uint32_t(s >> 11);
    }
    int below(int n) { return int(next() % uint32_t(n)); }
};

long storm_scale()
{
    const char *e = std::getenv("TONBANK_STORM_SCALE");
    const long v = e ? std::atol(e) : 1;
    return v > 0 ? v : 1;
}

const char *const names[] = {"st0", "st1"};

struct Obj {
    t_object *x;
    const char *cls;
};

// Messages a second thread sends while the chain runs: re-binding, the
// recorder's start and stop (stop marks the buffer changed) and draw,
// ranges and positions, reports.
const std::vector<std::string> &messages(const char *cls)
{
    static const std::vector<std::string> reader = {
        "set st0", "set st1", "buffer st0", "buffer st1", "refresh", "reset",
        "start", "stop", "interp 1", "interp 2", "units 1", "units 0", "loop 1"};
    static const std::vector<std::string> looper = {
        "set st0", "set st1", "buffer st1", "refresh", "reset", "start", "stop",
        "min 3", "max 40", "all", "pos 5", "xzone 8", "xzone 0", "loop 2", "loop 1"};
    static const std::vector<std::string> capture = {
        "set st0", "set st1", "buffer st0", "refresh", "reset", "start", "stop",
        "draw", "min 2", "max 50", "all", "pos 1", "append 1", "mixmode 2",
        "mixmode 0"};
    const std::string c = cls;
    return c == "tbreader~" ? reader : c == "tblooper~" ? looper : capture;
}

void fill(t_buffer *b, float v)
{
    if (!b) return;
    for (long k = 0; k < b->b_frames * b->b_nchans; ++k) b->b_samples[k] = v;
}

TEST_F(BufferStress, BuffersChangedAndUnboundUnderPlayingObjectsAreNeverUsedFreed)
{
    const long changes = 20000 * storm_scale();
    for (const char *n : names) fill(hostsim::buffer_create(n, 500, 2), 0.25f);

    std::vector<Obj> objs;
    const char *const classes[] = {"tbreader~", "tblooper~", "tbcapture~"};
    const int channels[] = {1, 2, 3, 4, 5, 8, 2, 1};
    for (const char *cls : classes)
        for (int k = 0; k < 8; ++k) {
            const std::string args =
                std::to_string(channels[k]) + " " + names[k % 2];
            t_object *x = hostsim::new_object(cls, tbtest::atoms(args));
            ASSERT_NE(x, nullptr) << cls << " " << args;
            const std::string c = cls;
            tbtest::send_messages(
                x, c == "tbreader~"   ? "units 0; interp 2; loop 1; start"
                   : c == "tblooper~" ? "units 0; loop 1; xzone 8; start"
                                      : "units 0; loop 1; mixmode 1; start");
            objs.push_back(Obj{x, cls});
        }
    hostsim::set_audio_params(44100, 64);
    hostsim::dsp_start();
    for (const Obj &o : objs) {
        const int nsig = hostsim::signal_inlet_count(o.x);
        const std::string c = o.cls;
        for (int m = 0; m < nsig; ++m) {
            double *in = hostsim::signal_input(o.x, m);
            ASSERT_NE(in, nullptr);
            for (int i = 0; i < 64; ++i)
                in[i] = c == "tbreader~"   ? 0.5 + 3.0 * i
                        : c == "tblooper~" ? 1.5
                        : m == nsig - 1    ? 1.0
                                           : 0.25;
        }
    }
    std::atomic<bool> unreleased{false};
    hostsim::set_console_sink([&unreleased](const hostsim::ConsoleLine &l) {
        if (l.text.find("has not been released") != std::string::npos)
            unreleased = true;
    });

    ASSERT_TRUE(hostsim::audio_start());
    std::atomic<bool> stop{false};
    std::atomic<long> sent{0}, done{0};
    std::thread handlers([&] {
        Rng r(77);
        while (!stop.load(std::memory_order_relaxed)) {
            // four messages for each change at most: the storm's length
            // stays the main thread's
            if (sent.load(std::memory_order_relaxed) >
                4 * (done.load(std::memory_order_relaxed) + 1)) {
                std::this_thread::yield();
                continue;
            }
            const Obj &o = objs[size_t(r.below(int(objs.size())))];
            const auto &ms = messages(o.cls);
            const std::vector<t_atom> a = tbtest::atoms(ms[size_t(r.below(int(ms.size())))]);
            hostsim::send_any_thread(o.x, 0, a[0].a_w.w_sym,
                                     std::vector<t_atom>(a.begin() + 1, a.end()));
            sent.fetch_add(1, std::memory_order_relaxed);
        }
    });

    Rng r(12345);
    std::vector<float> data;
    for (long k = 0; k < changes; ++k) {
        const std::string name = names[r.below(2)];
        const int frames = r.below(6) == 0 ? 1 + r.below(8) : 16 + r.below(900);
        const int chans = 1 + r.below(5);
        switch (r.below(8)) {
        case 0:   // re-created in place (zeros: the objects read it at once)
        case 1: hostsim::buffer_create(name, frames, chans); break;
        case 2: hostsim::buffer_resize(name, frames, chans); break;
        case 3:
            data.assign(size_t(frames) * size_t(chans), 0.75f);
            hostsim::buffer_load(name, frames, chans, data.data());
            break;
        case 4: hostsim::unbind(name); break;
        case 5:   // another kind of object under the name, then deleted
            hostsim::bind_plain(name, "table");
            if (r.below(2)) std::this_thread::yield();
            hostsim::unbind(name);
            break;
        case 6: hostsim::bind_plain(name, "coll"); break;
        default: hostsim::buffer_set_valid(name, r.below(2) != 0); break;
        }
        done.store(k + 1, std::memory_order_relaxed);
        if (k % 8 == 7) {
            hostsim::run_clocks();
            hostsim::clear_outlets();
            hostsim::clear_console();
        }
    }
    stop = true;
    handlers.join();
    const long vectors = hostsim::audio_stop();
    hostsim::set_console_sink(nullptr);
    EXPECT_FALSE(unreleased.load()) << "a claim was held for seconds";
    EXPECT_GT(vectors, 0);
    EXPECT_GT(sent.load(), 0);

    // steady buffers: every player plays the first, every recorder records
    // into the second
    for (const char *n : names) fill(hostsim::buffer_create(n, 600, 2), 0.75f);
    for (const Obj &o : objs)
        tbtest::send_messages(o.x, std::string("set ") +
                                       names[std::string(o.cls) == "tbcapture~"] +
                                       "; units 0; all; start");
    for (int v = 0; v < 4; ++v) {
        hostsim::run_vector();
        hostsim::run_clocks();
    }
    for (const Obj &o : objs) {
        if (std::string(o.cls) == "tbcapture~") continue;
        const double *out = hostsim::signal_output(o.x, 0);
        ASSERT_NE(out, nullptr);
        EXPECT_NEAR(out[63], 0.75, 1e-6) << o.cls;
    }
    // the recorders wrote into the new buffer
    t_buffer *b = hostsim::buffer_find(names[1]);
    ASSERT_NE(b, nullptr);
    bool written = false;
    for (long k = 0; k < b->b_frames * b->b_nchans; ++k)
        written = written || b->b_samples[k] != 0.75f;
    EXPECT_TRUE(written);
}

}  // namespace
