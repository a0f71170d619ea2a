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

    // Wrappers: fetch the arguments from the object.  The range handed to
    // the kernels is rngmin/rngmax, or the kernel range set by a derived
    // class for the duration of one signal vector (SetKernelRange), so the
    // range that messages see never changes behind their back.
    template <int B, int O>
    void s_play0(int n, t_sample *const *in, t_sample *const *out) {
        st_play0<B, O>(smpbuf.Data(), KMin(), KMax(), n, smpbuf.Channels(),
                       nouts, in, out, loopmode == xsl_loop);
    }
    template <int B, int O>
    void s_play1(int n, t_sample *const *in, t_sample *const *out) {
        st_play1<B, O>(smpbuf.Data(), KMin(), KMax(), n, smpbuf.Channels(),
                       nouts, in, out, loopmode == xsl_loop);
    }
    template <int B, int O>
    void s_play2(int n, t_sample *const *in, t_sample *const *out) {
        st_play2<B, O>(smpbuf.Data(), KMin(), KMax(), n, smpbuf.Channels(),
                       nouts, in, out, loopmode == xsl_loop);
    }
    template <int B, int O>
    void s_play4(int n, t_sample *const *in, t_sample *const *out) {
        st_play4<B, O>(smpbuf.Data(), KMin(), KMax(), n, smpbuf.Channels(),
                       nouts, in, out, loopmode == xsl_loop);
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

    int nouts;
    bool playing;
    tb_intp interp;
    tb_loop loopmode;
    playfn playptr;
    playfn zeroptr;

private:
    bool kzone;
    int kmin, kmax;
};

// Kernel definitions.
#include "tbplay.h"

#endif
