// Helpers for the tests of tbreader~ and its bases: create the object,
// drive its signal inlet and read its outlets.
#ifndef TONBANK_TESTS_OBJECTS_READER_SUPPORT_H
#define TONBANK_TESTS_OBJECTS_READER_SUPPORT_H

#include "tbreader.h"
#include "tbtest.h"

#include <string>
#include <vector>

namespace rdtest {

inline t_object *make(const std::string &args)
{
    return hostsim::new_object("tbreader~", tbtest::atoms(args));
}

// The framework object of a box (to call public members directly).
inline tbreader *obj(t_object *x)
{
    return dynamic_cast<tbreader *>(reinterpret_cast<obrix_hdr *>(x)->instance);
}

// Name of the bound buffer as the buffer attribute reports it ("" when none).
inline std::string bufname(t_object *x)
{
    obrix_single::AtomListStatic<4> l;
    obj(x)->mg_buffer(l);
    return l.Count() == 1 && l[0].a_type == A_SYM ? l[0].a_w.w_sym->s_name
                                                   : "";
}

// Sends "WORD ..." to inlet 0 as a message box does.
inline void msg(t_object *x, const std::string &words)
{
    hostsim::send_box(x, 0, tbtest::atoms(words));
}

// Fills buffer NAME with frames x chans samples, sample (f, c) = gen(f, c).
template <class G>
t_buffer *fill(const std::string &name, int frames, int chans, G gen)
{
    t_buffer *b = hostsim::buffer_create(name, frames, chans);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < chans; ++c)
            b->b_samples[size_t(f) * chans + c] = gen(f, c);
    return b;
}

// Runs one vector with these positions (the last one repeated up to the
// vector size) and returns what each signal outlet carried.
inline std::vector<std::vector<double>> vec(t_object *x,
                                            const std::vector<double> &pos)
{
    if (!hostsim::dsp_running()) hostsim::dsp_start();
    double *in = hostsim::signal_input(x, 0);
    const int vs = 64;
    for (int i = 0; i < vs; ++i)
        in[i] = pos.empty() ? 0.0 : pos[size_t(i) < pos.size() ? size_t(i)
                                                               : pos.size() - 1];
    hostsim::run_vector();
    std::vector<std::vector<double>> out;
    for (int o = 0; o < hostsim::outlet_count(x); ++o) {
        const double *v = hostsim::signal_output(x, o);
        if (v) out.emplace_back(v, v + vs);
    }
    return out;
}

// First sample of outlet o for a constant position.
inline double at(t_object *x, double pos, int o = 0)
{
    return vec(x, {pos})[size_t(o)][0];
}

inline bool silent(const std::vector<std::vector<double>> &v)
{
    for (auto &o : v)
        for (double s : o)
            if (s != 0.0) return false;
    return true;
}

}  // namespace rdtest

#endif
