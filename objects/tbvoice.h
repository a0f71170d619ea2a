// tbvoice: the base of the two players.  Adds the play state, the
// interpolation and loop modes, the number of outputs, and the playback
// kernels, one of which is selected per update into playptr.
//
// Threads: the settings and the kernel choice belong to the message side
// (main thread) and reach the signal routine in the record VoiceSig; the
// play state is the signal routine's (tr.run), changed by commands.
#ifndef TONBANK_OBJECTS_TBVOICE_H
#define TONBANK_OBJECTS_TBVOICE_H

#include "describe/objects.h"
#include "dsp/play.h"
#include "tonbank.h"


class tbvoice : public tonbank {
public:
    // Stored without a range check: a fixed 32-bit type holds any value.
    enum tb_loop : int32_t { xsl_once = 0, xsl_loop = 1, xsl_bidir = 2 };
    // Interpolation modes (tbdesc::interp_mode names them and gives the
    // family each selects); any value is stored.
    enum tb_intp : int32_t { xsi_none = 0, xsi_4p = 1, xsi_lin = 2 };

    // What the players' signal routines read besides SigBase.
    struct VoiceSig : SigBase {
        tbdsp::kernel playptr;    // for kchans buffer channels, playing
        tbdsp::kernel kgeneral;   // the general member of its family
        int kchans;
        int interp;
        int loopmode;
    };
    tbvoice();
    ~tbvoice() override;

    void DoUpdate(unsigned int flags) override;

    // The play state: what the signal routine published last, or what the
    // commands it has not applied yet make of it (main thread).
    bool ObservedPlaying() const { return View().run; }

    // messages (main thread)
    void m_start();
    void m_stop();
    void m_interp(tb_intp mode);
    void m_chans(int n);
    void mg_chans(int &n) const { n = mcform ? mcchans : nouts; }

    // The multichannel form: its audio outlet carries mcchans channels, or
    // with 0 the buffer's channels as they are when the chain is built
    // (main thread, before "dsp64"); "dsp64" takes what the host made of
    // it (CbDsp).
    long CbMultichannelOutputs(int outlet) override;
    bool CbDsp() override;

    // Audio thread: the kernel selected at the last update reads the buffer
    // at the n positions in posv[0] into the nouts output vectors; silence
    // when the kernel range holds no frame.  zerofun writes silence.
    void playfun(int n, t_sample *const *posv, t_sample *const *out) {
        int lo, hi;
        if (!tr.run || !KernelRange(lo, hi)) {
            tbdsp::play0<-1, -1>(nullptr, 0, 0, n, 0, nouts, nullptr, out);
            return;
        }
        const VoiceSig &v = vsig();
        const int bc = view.chans;
        // A buffer whose channel count differs from the selection's is read
        // by the general member.
        const tbdsp::kernel k = bc == v.kchans ? v.playptr : v.kgeneral;
        k(view.data, lo, hi, n, bc, nouts, posv[0], out);
    }
    void zerofun(int n, t_sample *const *, t_sample *const *out) {
        tbdsp::play0<-1, -1>(nullptr, 0, 0, n, 0, nouts, nullptr, out);
    }

    typedef buffer::Element Element;

    static void __setup__(obrix_class *c) { tonbank::__setup__(c); }

protected:
    friend struct tbdesc::Entries;

    // the records of the most derived class, seen as the players' part
    VoiceSig &vmsg() { return *static_cast<VoiceSig *>(msig_); }
    const VoiceSig &vsig() const { return *static_cast<const VoiceSig *>(sig_); }
    VoiceSig &vsig() { return *static_cast<VoiceSig *>(sig_); }

    void FillSig() override;
    void SigAdapt() override;

    // audio thread: range for the kernels during one vector
    void SetKernelRange(int lo, int hi) {
        kzone = true;
        kmin = lo;
        kmax = hi;
    }
    void ClearKernelRange() { kzone = false; }
    int KMin() const { return kzone ? kmin : sig_->rngmin; }
    int KMax() const { return kzone ? kmax : sig_->rngmax; }

    // audio thread: the kernel range of this vector limited to the buffer
    // as it is now; false when there is no frame to read (no samples, no
    // frames, no channels, or an empty range at the buffer's end).
    bool KernelRange(int &lo, int &hi) const {
        const int fr = view.frames;
        if (!view.data || fr <= 0 || view.chans <= 0) return false;
        lo = KMin();
        hi = KMax();
        if (hi > fr) hi = fr;
        if (lo < 0) lo = 0;
        if (lo > hi) lo = hi;
        return lo < fr;
    }

    int nouts;      // audio channels played (output vectors before the others)
    int mcchans = 1;   // multichannel form: channels asked for, 0 the buffer's
    // Main thread, at "dsp64": the multichannel form plays n channels from
    // now on (the signal routine of the chain being built reads them).
    virtual void SetOutputChannels(int n) { nouts = n; }
    tb_intp interp;
    tb_loop loopmode;
    tbdsp::kernel playptr;   // selected kernel for kchans buffer channels
    tbdsp::kernel kgeneral;  // the general member of playptr's family
    int kchans;

private:
    // The family an interpolation mode selects; other values play without
    // interpolation.
    static int family(int interp) {
        return tbdesc::code_of(tbdesc::interp_mode, interp,
                               tbdsp::interp_none::code);
    }

    bool kzone;
    int kmin, kmax;
};

#endif
