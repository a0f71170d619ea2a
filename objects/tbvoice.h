// tbvoice: the base of the two players.  Adds the play state, the
// interpolation and loop modes, the number of outputs, and the playback
// kernels, one of which is selected per update into playptr.
#ifndef TONBANK_OBJECTS_TBVOICE_H
#define TONBANK_OBJECTS_TBVOICE_H

#include "dsp/play.h"
#include "tonbank.h"

class tbvoice : public tonbank {
public:
    // Stored without a range check: a fixed 32-bit type holds any value.
    enum tb_loop : int32_t { xsl_once = 0, xsl_loop = 1, xsl_bidir = 2 };

    tbvoice();
    ~tbvoice() override;

    void DoUpdate(unsigned int flags) override;

    // messages (main thread)
    void m_start();
    void m_stop();
    void m_interp(tb_intp mode);

    // Audio thread: the kernel selected at the last update reads the buffer
    // at the n positions in posv[0] into the nouts output vectors; silence
    // when the kernel range holds no frame.  zerofun writes silence.
    void playfun(int n, t_sample *const *posv, t_sample *const *out) {
        int lo, hi;
        if (!KernelRange(lo, hi)) {
            tbdsp::play0<-1, -1>(nullptr, 0, 0, n, 0, nouts, nullptr, out);
            return;
        }
        const int bc = smpbuf.Channels();
        // A buffer whose channel count changed since the selection (before
        // the update that follows reselects) is read by the general member.
        const tbdsp::kernel k = bc == kchans ? playptr : kgeneral;
        k(floats(smpbuf.Data()), lo, hi, n, bc, nouts,
          posv[0], out);
    }
    void zerofun(int n, t_sample *const *, t_sample *const *out) {
        zeroptr(nullptr, 0, 0, n, 0, nouts, nullptr, out);
    }

    // Kernels: B buffer channels, O outputs, -1 = given at run time.
    // Pure functions of their arguments and the buffer samples (any thread);
    // the definitions are the free kernels of dsp/play.h.
    typedef buffer::Element Element;
    template <int B, int O>
    static void st_play0(const Element *, int, int, int n, int, int ochans,
                         t_sample *const *, t_sample *const *outv, bool) {
        tbdsp::play0<B, O>(nullptr, 0, 0, n, 0, ochans, nullptr, outv);
    }
    template <int B, int O>
    static void st_play1(const Element *samples, int rstart, int rend, int n,
                         int bchans, int ochans, t_sample *const *posv,
                         t_sample *const *outv, bool) {
        tbdsp::play1<B, O>(floats(samples), rstart, rend, n, bchans, ochans,
                           posv[0], outv);
    }
    template <int B, int O>
    static void st_play2(const Element *samples, int rstart, int rend, int n,
                         int bchans, int ochans, t_sample *const *posv,
                         t_sample *const *outv, bool wrap) {
        (wrap ? &tbdsp::play2<B, O, true> : &tbdsp::play2<B, O, false>)(
            floats(samples), rstart, rend, n, bchans, ochans, posv[0], outv);
    }
    template <int B, int O>
    static void st_play4(const Element *samples, int rstart, int rend, int n,
                         int bchans, int ochans, t_sample *const *posv,
                         t_sample *const *outv, bool wrap) {
        (wrap ? &tbdsp::play4<B, O, true> : &tbdsp::play4<B, O, false>)(
            floats(samples), rstart, rend, n, bchans, ochans, posv[0], outv);
    }

    static void setup(obrix_class *c);
    static void __setup__(obrix_class *c) {
        tonbank::__setup__(c);
        tbvoice::setup(c);
    }

protected:
    // audio thread: range for the kernels during one vector
    void SetKernelRange(int lo, int hi) {
        kzone = true;
        kmin = lo;
        kmax = hi;
    }
    void ClearKernelRange() { kzone = false; }
    int KMin() const { return kzone ? kmin : rngmin; }
    int KMax() const { return kzone ? kmax : rngmax; }

    // audio thread: the kernel range of this vector limited to the buffer
    // as it is now; false when there is no frame to read (no samples, no
    // frames, no channels, or an empty range at the buffer's end).
    bool KernelRange(int &lo, int &hi) const {
        const int fr = smpbuf.Frames();
        if (!smpbuf.Data() || fr <= 0 || smpbuf.Channels() <= 0) return false;
        lo = KMin();
        hi = KMax();
        if (hi > fr) hi = fr;
        if (lo < 0) lo = 0;
        if (lo > hi) lo = hi;
        return lo < fr;
    }

    int nouts;
    bool playing;
    tb_intp interp;
    tb_loop loopmode;
    tbdsp::kernel playptr;   // selected kernel for kchans buffer channels
    tbdsp::kernel zeroptr;   // silence for nouts outputs
    tbdsp::kernel kgeneral;  // the general member of playptr's family
    int kchans;

private:
    static const float *floats(const Element *s) {
        static_assert(sizeof(Element) == sizeof(float), "a sample is a float");
        return reinterpret_cast<const float *>(s);
    }

    bool kzone;
    int kmin, kmax;

    // registration trampolines
    OBRIX_CB_0(tbvoice, m_start)
    OBRIX_CB_0(tbvoice, m_stop)
    OBRIX_GETVAR(tbvoice, interp, int)
    OBRIX_SET(tbvoice, m_interp, int, tb_intp)
};

#endif
