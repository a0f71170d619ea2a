// Helpers for the tbcapture~ tests: a recorder on a named buffer, messages
// as a message box sends them, and signal vectors run through the chain.
#ifndef TONBANK_TESTS_OBJECTS_CAPTURE_FIXTURE_H
#define TONBANK_TESTS_OBJECTS_CAPTURE_FIXTURE_H

#include "capture_probe.h"
#include "tbcapture.h"
#include "tbtest.h"

#include <string>
#include <vector>

namespace captest {

class CaptureTest : public tbtest::HostTest {
protected:
    // tbcapture~ with these creation arguments (null when creation failed).
    static t_object *make(const std::string &args)
    {
        return hostsim::new_object("tbcapture~", tbtest::atoms(args));
    }
    static tbcapture *obj(t_object *x)
    {
        return static_cast<tbcapture *>(
            reinterpret_cast<obrix_hdr *>(x)->instance);
    }
    static void msg(t_object *x, const std::string &words, int inlet = 0)
    {
        hostsim::send_box(x, inlet, tbtest::atoms(words));
    }
    // A message with one float atom (any value, NaN included).
    static void msgf(t_object *x, const char *sel, double v, int inlet = 0)
    {
        hostsim::send(x, inlet, gensym(sel), {tbtest::f(v)});
    }
    static float *samples(const std::string &name)
    {
        return hostsim::buffer_find(name)->b_samples;
    }
    static std::vector<float> frames(const std::string &name)
    {
        t_buffer *b = hostsim::buffer_find(name);
        return std::vector<float>(b->b_samples,
                                  b->b_samples + b->b_frames * b->b_nchans);
    }
    static void dsp(int vs = 4)
    {
        vsize = vs;
        hostsim::set_audio_params(44100, vs);
        hostsim::dsp_start();
    }
    // One vector: signal inlet i gets ins[i] (inlets not given keep what
    // they had), then the clocks deliver what the vector queued.  Returns
    // the position outlet.
    static std::vector<double> run(t_object *x,
                                   const std::vector<std::vector<double>> &ins)
    {
        for (size_t i = 0; i < ins.size(); ++i) {
            double *v = hostsim::signal_input(x, (int)i);
            for (size_t j = 0; j < ins[i].size(); ++j) v[j] = ins[i][j];
        }
        hostsim::run_vector();
        hostsim::run_clocks();
        return position(x);
    }
    static std::vector<double> position(t_object *x)
    {
        const double *o = hostsim::signal_output(x, 0);
        std::vector<double> out;
        if (o) out.assign(o, o + vs());
        return out;
    }
    static int vs() { return vsize; }

    // Bangs sent on the bang outlet since the outlet records were cleared.
    static int bangs(t_object *x)
    {
        int n = 0;
        for (const auto &m : hostsim::outlets())
            if (m.source == x && m.outlet == 3 && m.selector == "bang") ++n;
        return n;
    }

    // A mono recorder in frames on buffer "b" of 16 frames, range 0..10,
    // vector size 4: the layout of the kernel examples.
    t_object *frames_recorder(const std::string &args = "1 b")
    {
        hostsim::buffer_create("b", 16, 1);
        t_object *x = make(args);
        msg(x, "units 0");
        msg(x, "max 10");
        dsp(4);
        hostsim::clear_outlets();
        hostsim::clear_console();
        return x;
    }

    static inline int vsize = 4;
};

}  // namespace captest

#endif
