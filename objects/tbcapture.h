// tbcapture: the recorder object tbcapture~.
//
// Records I audio signals into a host buffer from a recording position
// inside the range [rngmin, rngmax), started and stopped by messages or, in
// signal mode, gated sample by sample by a control signal; new material
// replaces, cross-mixes with or is added to what the buffer holds.  At the
// range end recording wraps (loop) or stops, with a bang.  Outputs the
// scaled recording position as a signal and the range ends as numbers.
//
// Inlets: I audio signals, the control signal, range start, range end.
// Outlets: position signal, range start, range end, bang.
//
// Threads: message handlers run on the main thread with the object locked;
// CbSignal and the recording kernels run on the audio thread under the
// object's signal guard, so the two never overlap (obrix.h).
#ifndef TONBANK_OBJECTS_TBCAPTURE_H
#define TONBANK_OBJECTS_TBCAPTURE_H

#include "tonbank.h"

#include <cmath>
#include <cstdint>
#include <limits>

class tbcapture : public tonbank {
    OBRIX_CLASS(tbcapture, tonbank)

public:
    // Mix modes: what a recorded sample becomes, from the input x, the old
    // buffer sample b and the control value g.
    enum { mix_none = 0, mix_mixed = 1, mix_added = 2 };

    // A recording kernel: (vector size, input vectors, output vectors).
    typedef void (tbcapture::*recfn)(int n, t_sample *const *in,
                                     t_sample *const *out);

    // Creation arguments: [channels] [buffer], or the old order
    // [buffer] [channels] (main thread, during creation).  A channel count
    // outside 0 .. 254 (each audio channel and the control signal take a
    // signal inlet) fails the creation with a report; from 253 on the two
    // range inlets no longer fit and the framework posts "too many
    // inlets".
    tbcapture(int argc, const atom *argv);
    ~tbcapture() override;

    // framework overrides
    bool CbMethodResort(int inlet, const symbol *s, int argc,
                        const atom *argv) override;
    void CbSignal() override;

    // tonbank hooks
    void DoReset() override;
    void DoUpdate(unsigned int flags) override;
    void m_help() override;
    void m_print() override;

    // messages and attributes (main thread)
    void m_start();
    void m_stop();
    void m_pos(float pos);
    void mg_pos(float &v) const { v = s2u * recpos; }
    void m_append(bool app);
    void m_draw(int argc, const atom *argv);

    // state, for inspection (any thread)
    int InChannels() const { return nins; }
    int RecPos() const { return recpos; }
    bool Recording() const { return recording; }
    float DrawInterval() const { return drawintv; }

    // audio thread: the kernel selected by the last update
    void recfun(int n, t_sample *const *in, t_sample *const *out) {
        (this->*recptr)(n, in, out);
    }

    // Kernels: C buffer channels, I input channels, -1 = read at run time.
    template <int C, int I>
    void s_rec(int n, t_sample *const *in, t_sample *const *out);

    // The stored sample for input x, old buffer sample b and control g,
    // in double precision and rounded to float.  An input that is NaN or
    // infinite counts as 0, and a result that is not finite is stored as
    // 0, so the buffer never receives NaN or infinity (any thread).
    template <int MIX>
    static float mixsample(double x, float b, double g);

    static void setup(obrix_class *c);

protected:
    int32_t nins;     // audio inputs
    bool sigmode;     // recording gated by the control signal
    bool appmode;     // start keeps the recording position
    float drawintv;   // redraw interval (ms) given by "draw"
    bool recording;
    bool doloop;      // wrap at the range end
    int mixmode;      // mix_none, mix_mixed, mix_added; others record nothing
    int32_t recpos;   // recording position, frames
    recfn recptr;     // kernel called by recfun
    int recchns;      // buffer channels recptr was made for, -1 any

    // A position in units to a frame (saturated; 0 without a unit factor).
    int32_t toframe(float pos) const;

private:
    // One chunk of frames inside the range, by mode; see tbcapture.cpp.
    template <int C, int RC, int MIX>
    static void rec_msg(buffer::Element *p, int chns, int R, int m,
                        t_sample *const *in, int k, const t_sample *gv);
    template <int C, int RC, int MIX, bool APPEND>
    void rec_sig(buffer::Element *data, int chns, int R, int m,
                 t_sample *const *in, int &k, const t_sample *gv,
                 t_sample *&out, int &o, int lo);

    OBRIX_CB_0(tbcapture, m_start)
    OBRIX_CB_0(tbcapture, m_stop)
    OBRIX_CB_0(tbcapture, m_all)
    OBRIX_CB_LIST(tbcapture, m_draw)
    OBRIX_GET(tbcapture, mg_pos, float)
    OBRIX_SET(tbcapture, m_pos, float, float)
    OBRIX_GET(tbcapture, mg_min, float)
    OBRIX_SET(tbcapture, m_min, float, float)
    OBRIX_GET(tbcapture, mg_max, float)
    OBRIX_SET(tbcapture, m_max, float, float)
    OBRIX_GETVAR(tbcapture, doloop, bool)
    OBRIX_SETVAR(tbcapture, doloop, bool)
    OBRIX_GETVAR(tbcapture, mixmode, int)
    OBRIX_SETVAR(tbcapture, mixmode, int)
    OBRIX_GETVAR(tbcapture, sigmode, bool)
    OBRIX_SETVAR(tbcapture, sigmode, bool)
    OBRIX_GETVAR(tbcapture, appmode, bool)
    OBRIX_SET(tbcapture, m_append, bool, bool)
};

// The finiteness tests are written as comparisons (|v| <= largest finite
// value, false for NaN) so that the recording loops vectorise.
template <int MIX>
inline float tbcapture::mixsample(double x, float b, double g)
{
    x = std::fabs(x) <= std::numeric_limits<double>::max() ? x : 0.0;
    double v;
    if constexpr (MIX == mix_mixed)
        v = x * g + static_cast<double>(b) * (1 - g);
    else if constexpr (MIX == mix_added)
        v = x + static_cast<double>(b);
    else {
        (void)b;
        (void)g;
        v = x;
    }
    const float r = static_cast<float>(v);
    return std::fabs(r) <= std::numeric_limits<float>::max() ? r : 0.f;
}

// Registers tbcapture~ (main thread, at load).
void tbcapture_tilde_setup();

#endif
