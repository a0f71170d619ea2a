// Shared helpers of the tblooper~ tests: a looper on a buffer, driven one
// signal vector at a time.
#ifndef TONBANK_TESTS_OBJECTS_LOOPER_FIXTURE_H
#define TONBANK_TESTS_OBJECTS_LOOPER_FIXTURE_H

#include "tbtest.h"
#include "looper_probe.h"
#include "tblooper.h"

#include <functional>
#include <string>
#include <vector>

namespace looper {

inline tblooper *inst(t_object *x)
{
    return static_cast<tblooper *>(reinterpret_cast<obrix_hdr *>(x)->instance);
}

// Fills every channel of frame k of a buffer with fn(k, channel).
inline t_buffer *make_buffer(const std::string &name, int frames, int chans,
                             const std::function<float(int, int)> &fn)
{
    t_buffer *b = hostsim::buffer_create(name, frames, chans);
    for (int k = 0; k < frames; ++k)
        for (int c = 0; c < chans; ++c) b->b_samples[k * chans + c] = fn(k, c);
    return b;
}

// One tblooper~ with N audio outlets; the signal chain runs at vector size
// vs once started.
struct Looper {
    t_object *x = nullptr;
    int n = 1;
    int vs = 4;

    // Creates "tblooper~ ARGS" (args as a message box holds them).
    bool create(const std::string &args, int nouts)
    {
        n = nouts;
        x = hostsim::new_object("tblooper~", tbtest::atoms(args));
        return x != nullptr;
    }
    void send(const std::string &words)
    {
        hostsim::send_box(x, 0, tbtest::atoms(words));
    }
    // Several messages separated by ';'.
    void sends(const std::string &msgs) { tbtest::send_messages(x, msgs); }
    void send_in(int inlet, double v)
    {
        hostsim::send_box(x, inlet, {tbtest::f(v)});
    }
    void dsp(int vectorsize)
    {
        vs = vectorsize;
        hostsim::set_audio_params(44100, vs);
        hostsim::dsp_start();
    }
    // One vector at these speeds (the last one repeated to fill it).
    void run(const std::vector<double> &speeds)
    {
        double *in = hostsim::signal_input(x, 0);
        for (int i = 0; i < vs; ++i)
            in[i] = speeds.empty()
                        ? 0
                        : speeds[i < (int)speeds.size() ? i : speeds.size() - 1];
        hostsim::run_vector();
        hostsim::run_clocks();
    }
    std::vector<double> sig(int outlet) const
    {
        const double *p = hostsim::signal_output(x, outlet);
        return p ? std::vector<double>(p, p + vs) : std::vector<double>();
    }
    std::vector<double> pos() const { return sig(n); }
    std::vector<double> audio(int c = 0) const { return sig(c); }
    // Bangs on the bang outlet since the last clear.
    int bangs() const
    {
        int k = 0;
        for (const auto &m : hostsim::outlets())
            if (m.source == x && m.outlet == n + 3 && m.selector == "bang") ++k;
        return k;
    }
    // Value of an attribute as reported on the attribute outlet.
    double get(const std::string &attr)
    {
        hostsim::clear_outlets();
        send("get" + attr);
        for (const auto &m : hostsim::outlets())
            if (m.source == x && m.selector == attr && m.atoms.size() == 1)
                return m.atoms[0].a_type == A_LONG ? (double)m.atoms[0].a_w.w_long
                                                   : m.atoms[0].a_w.w_float;
        ADD_FAILURE() << "no value for " << attr;
        return -12345;
    }
    tblooper *obj() const { return inst(x); }
};

}  // namespace looper

#endif
