// Helpers of the reliability tests: one object of any of the three kinds on
// a named buffer, driven one signal vector at a time, and checks on what it
// outputs.
#ifndef TONBANK_TESTS_RELIABILITY_REL_SUPPORT_H
#define TONBANK_TESTS_RELIABILITY_REL_SUPPORT_H

#include "tbtest.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace rel {

enum Kind { reader = 0, looper = 1, capture = 2 };

inline const char *classname(Kind k)
{
    return k == reader ? "tbreader~" : k == looper ? "tblooper~" : "tbcapture~";
}

inline std::string kindname(Kind k)
{
    return k == reader ? "reader" : k == looper ? "looper" : "capture";
}

// Value every sample of channel c of a test buffer holds: non-zero, so a
// player that reads any frame is heard.
inline float level(int c)
{
    return 0.5f + 0.0625f * float(c);
}

// What the one sample the host allocates for a buffer of no frames holds:
// an object that reads it shows it in its output, one that writes it
// changes it.
const float kNoFrameSentinel = -777.125f;

// Sample (f, c) = level(c); the sentinel in a buffer without frames.
inline t_buffer *fill_levels(t_buffer *b)
{
    if (!b || !b->b_samples) return b;
    if (b->b_frames == 0) b->b_samples[0] = kNoFrameSentinel;
    for (int64_t i = 0; i < int64_t(b->b_frames) * b->b_nchans; ++i)
        b->b_samples[i] = level(int(i % b->b_nchans));
    return b;
}

// A buffer of frames x chans samples, sample (f, c) = level(c).
inline t_buffer *make_buffer(const std::string &name, int frames, int chans)
{
    return fill_levels(hostsim::buffer_create(name, frames, chans));
}

// The buffer resized, every sample level(c) again.
inline t_buffer *resize_buffer(const std::string &name, int frames, int chans)
{
    return fill_levels(hostsim::buffer_resize(name, frames, chans));
}

// True when a buffer of no frames still holds its sentinel (or the name
// holds no such buffer).
inline bool sentinel_intact(const std::string &name)
{
    t_buffer *b = hostsim::buffer_find(name);
    return !b || b->b_frames != 0 || b->b_samples[0] == kNoFrameSentinel;
}

// One object of kind k with nch channels on buffer `name`, playing (the
// players, looping at speed 1 for the looper) or recording (the recorder),
// positions in frames.
struct Obj {
    Kind kind = reader;
    int nch = 1;
    t_object *x = nullptr;

    bool create(Kind k, int channels, const std::string &name,
                const std::string &extra = "")
    {
        kind = k;
        nch = channels;
        x = hostsim::new_object(
            classname(k),
            tbtest::atoms(std::to_string(channels) + " " + name + " " + extra));
        return x != nullptr;
    }
    void send(const std::string &words, int inlet = 0) const
    {
        hostsim::send_box(x, inlet, tbtest::atoms(words));
    }
    void sendf(const char *sel, double v, int inlet = 0) const
    {
        hostsim::send(x, inlet, gensym(sel), {tbtest::f(v)});
    }
    // The usual set-up: frames as units, playing or recording.
    void go() const
    {
        send("units 0");
        if (kind == looper) send("loop 1");
        if (kind == capture) send("loop 1");
        send("start");
    }
    int sigins() const { return hostsim::signal_inlet_count(x); }
    // Audio outlets of the players, none for the recorder.
    int audio_outs() const { return kind == capture ? 0 : nch; }
    // The position outlet (looper, recorder), -1 for the reader.
    int pos_outlet() const
    {
        return kind == reader ? -1 : kind == looper ? nch : 0;
    }
    // Fills signal inlet m with v.
    void feed(int m, double v) const
    {
        double *in = hostsim::signal_input(x, m);
        if (in)
            for (int i = 0; i < 64; ++i) in[i] = v;
    }
    // The normal input: position 0.5 frames for the reader (wherever the
    // range is, it reads some frame), speed 1 for the looper, 0.25 on every
    // audio inlet and 1 on the control inlet of the recorder.
    void feed_normal() const
    {
        if (kind == reader) feed(0, 0.5);
        if (kind == looper) feed(0, 1.0);
        if (kind == capture) {
            for (int m = 0; m < nch; ++m) feed(m, 0.25);
            feed(nch, 1.0);
        }
    }
    const double *out(int o) const { return hostsim::signal_output(x, o); }
};

// Runs one vector and lets the clocks deliver what it queued.
inline void vector()
{
    hostsim::run_vector();
    hostsim::run_clocks();
}

// True when every sample of every signal outlet of x is finite.
inline bool outputs_finite(t_object *x)
{
    for (int o = 0; o < hostsim::outlet_count(x); ++o) {
        const double *v = hostsim::signal_output(x, o);
        if (!v) continue;
        for (int i = 0; i < 64; ++i)
            if (!std::isfinite(v[i]) || v[i] == kNoFrameSentinel) return false;
    }
    return true;
}

// True when outlets [0, n) of x carried only zeros.
inline bool audio_silent(t_object *x, int n)
{
    for (int o = 0; o < n; ++o) {
        const double *v = hostsim::signal_output(x, o);
        if (!v) continue;
        for (int i = 0; i < 64; ++i)
            if (v[i] != 0) return false;
    }
    return true;
}

// True when outlet o of x carried some non-zero sample.
inline bool heard(t_object *x, int o)
{
    const double *v = hostsim::signal_output(x, o);
    if (!v) return false;
    for (int i = 0; i < 64; ++i)
        if (v[i] != 0) return true;
    return false;
}

// The seed of the random sequences: 0, or TONBANK_SEED from the
// environment to try other sequences.
inline uint64_t seed()
{
    const char *s = std::getenv("TONBANK_SEED");
    return s ? std::strtoull(s, nullptr, 10) : 0;
}

// Small deterministic generator, so every run with one seed sees the same
// sequence.
struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return uint32_t(s >> 16);
    }
    int below(int n) { return int(next() % uint32_t(n)); }
};

}  // namespace rel

#endif
