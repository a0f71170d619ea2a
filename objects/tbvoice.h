// tbvoice: the base of the two players.  Adds the play state, the
// interpolation and loop modes, the number of outputs, and the playback
// kernels, one of which is selected per update into playptr.
#ifndef TONBANK_OBJECTS_TBVOICE_H
#define TONBANK_OBJECTS_TBVOICE_H

#include "tonbank.h"

class tbvoice : public tonbank {
public:
    // Stored without a range check: a fixed 32-bit type holds any value.
    enum tb_loop : int32_t { xsl_once = 0, xsl_loop = 1, xsl_bidir = 2 };

    // A play or silence wrapper: (n, input vectors, output vectors).
    typedef void (tbvoice::*playfn)(int n, t_sample *const *invecs,
                                    t_sample *const *outvecs);

    tbvoice();
    ~tbvoice() override;

    void DoUpdate(unsigned int flags) override;

    // messages (main thread)
    void m_start();
    void m_stop();
    void m_interp(tb_intp mode);

    // audio thread
    void playfun(int n, t_sample *const *in, t_sample *const *out) {
        (this->*playptr)(n, in, out);
    }
    void zerofun(int n, t_sample *const *in, t_sample *const *out) {
        (this->*zeroptr)(n, in, out);
    }

    // Kernels: B buffer channels, O outputs, -1 = given at run time.
    // Pure functions of their arguments and the buffer samples (any thread).
    typedef buffer::Element Element;
    template <int B, int O>
    static void st_play0(const Element *samples, int rstart, int rend, int n,
                         int bchans, int ochans, t_sample *const *posv,
                         t_sample *const *outv, bool wrap);
    template <int B, int O>
    static void st_play1(const Element *samples, int rstart, int rend, int n,
                         int bchans, int ochans, t_sample *const *posv,
                         t_sample *const *outv, bool wrap);
    template <int B, int O>
    static void st_play2(const Element *samples, int rstart, int rend, int n,
                         int bchans, int ochans, t_sample *const *posv,
                         t_sample *const *outv, bool wrap);
    template <int B, int O>
    static void st_play4(const Element *samples, int rstart, int rend, int n,
                         int bchans, int ochans, t_sample *const *posv,
                         t_sample *const *outv, bool wrap);

    // Wrappers (audio thread): fetch the arguments from the object.  The
    // range handed to the kernels is rngmin/rngmax, or the kernel range set
    // by a derived class for the duration of one signal vector
    // (SetKernelRange), so the range that messages see never changes behind
    // their back.  Either is limited to the buffer's current frames, and
    // silence is played when there is no frame to read.
    template <int B, int O>
    void s_play0(int n, t_sample *const *in, t_sample *const *out) {
        st_play0<B, O>(smpbuf.Data(), KMin(), KMax(), n, smpbuf.Channels(),
                       nouts, in, out, loopmode == xsl_loop);
    }
    template <int B, int O>
    void s_play1(int n, t_sample *const *in, t_sample *const *out) {
        s_kernel<B, O>(&st_play1<B, O>, &st_play1<-1, -1>, n, in, out);
    }
    template <int B, int O>
    void s_play2(int n, t_sample *const *in, t_sample *const *out) {
        s_kernel<B, O>(&st_play2<B, O>, &st_play2<-1, -1>, n, in, out);
    }
    template <int B, int O>
    void s_play4(int n, t_sample *const *in, t_sample *const *out) {
        s_kernel<B, O>(&st_play4<B, O>, &st_play4<-1, -1>, n, in, out);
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

    typedef void (*kernelfn)(const Element *, int, int, int, int, int,
                             t_sample *const *, t_sample *const *, bool);
    // Runs kernel (fixed for B buffer channels) on the current buffer, the
    // general member when the buffer's channel count no longer matches B,
    // silence when there is nothing to read.
    template <int B, int O>
    void s_kernel(kernelfn kernel, kernelfn general, int n,
                  t_sample *const *in, t_sample *const *out) {
        int lo, hi;
        if (!KernelRange(lo, hi)) {
            st_play0<-1, -1>(nullptr, 0, 0, n, 0, nouts, in, out, false);
            return;
        }
        const int bc = smpbuf.Channels();
        kernelfn k = (B > 0 && bc != B) || (O > 0 && nouts != O) ? general
                                                                  : kernel;
        k(smpbuf.Data(), lo, hi, n, bc, nouts, in, out, loopmode == xsl_loop);
    }

    int nouts;
    bool playing;
    tb_intp interp;
    tb_loop loopmode;
    playfn playptr;
    playfn zeroptr;

private:
    bool kzone;
    int kmin, kmax;

    // registration trampolines
    OBRIX_CB_0(tbvoice, m_start)
    OBRIX_CB_0(tbvoice, m_stop)
    OBRIX_GETVAR(tbvoice, interp, int)
    OBRIX_SET(tbvoice, m_interp, int, tb_intp)
};

// Kernel definitions.
#include "tbplay.h"

#endif
