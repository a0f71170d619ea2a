// tbvoice: the base of the two players.  Adds the play state, the
// interpolation and loop modes, the number of outputs, and the playback
// kernels, one of which the plan derives into playptr.
//
// Each operation carries its thread: [main-thread] (object locked),
// [audio-thread] or [any-thread]; the hand-off between them is tonbank.h's.
#ifndef TONBANK_OBJECTS_TBVOICE_H
#define TONBANK_OBJECTS_TBVOICE_H

#include "describe/objects.h"
#include "dsp/play.h"
#include "tonbank.h"


class tbvoice : public tonbank {
public:
    // Stored without a range check: a fixed 32-bit type holds any value.
    typedef int32_t tb_loop;
    static constexpr tb_loop loop_once = tbdesc::value_of(tbdesc::looper_loop_mode, "off");
    static constexpr tb_loop loop_forward =
        tbdesc::value_of(tbdesc::looper_loop_mode, "forward");
    static constexpr tb_loop loop_bidirectional =
        tbdesc::value_of(tbdesc::looper_loop_mode, "bidirectional");
    static constexpr tb_loop reader_clamped =
        tbdesc::value_of(tbdesc::reader_loop_mode, "clamped");
    // The players' kernels wrap for one value: the looper's loop and the
    // reader's wrap.
    static constexpr tb_loop loop_wraps = loop_forward;
    static_assert(tbdesc::value_of(tbdesc::reader_loop_mode, "wrapped") ==
                      loop_wraps,
                  "the reader wraps at the value at which the looper loops");
    // Interpolation modes (tbdesc::interp_mode names them and gives the
    // family each selects); any value is stored.
    typedef int32_t tb_intp;
    static constexpr tb_intp interp_4point = tbdesc::value_of(tbdesc::interp_mode, "4-point");
    static_assert(loop_once >= 0 && loop_forward >= 0 &&
                      loop_bidirectional >= 0 && reader_clamped >= 0 &&
                      interp_4point >= 0,
                  "every mode word the players rely on is in its table");

    // What the messages set for the players, besides the base's: the
    // interpolation and loop modes, stored as given, and the number of
    // audio channels played (made at creation; the multichannel form's at
    // "dsp64").
    struct Settings : tonbank::Settings {
        tb_intp interp;
        tb_loop loopmode;
        int32_t nouts;
    };

    // What the players' signal routines read besides SigBase.
    struct VoiceSig : SigBase {
        tbdsp::kernel playptr;    // for kchans buffer channels
        tbdsp::kernel kgeneral;   // the general member of its family
        int kchans;
    };
    tbvoice();
    ~tbvoice() override;


    // The play state: what the signal routine published last, or what the
    // commands it has not applied yet make of it [main-thread].
    bool ObservedPlaying() const { return View().run; }

    // messages [main-thread]
    void m_start();
    void m_stop();
    void m_interp(tb_intp mode);
    void mg_interp(tb_intp &v) const { v = vset().interp; }
    void mg_loop(tb_loop &v) const { v = vset().loopmode; }
    void m_chans(int n);
    void mg_chans(int &n) const { n = mcform ? mcchans : vset().nouts; }

    // The multichannel form: its audio outlet carries mcchans channels, or
    // with 0 the buffer's channels as they are when the chain is built
    // [main-thread], before "dsp64"; "dsp64" takes what the host made of
    // it (CbDsp).
    long CbMultichannelOutputs(int outlet) override;
    bool CbDsp() override;

    // One vector as the kernels see it [audio-thread]: the number of
    // outputs, the buffer claimed for the vector, and the range the kernels
    // read in (the plan's range, or the zone range of the crossfading
    // engine when zone is set).
    struct Block {
        int nouts;
        const float *data;
        int frames, chans;
        bool zone;
        int zmin, zmax;
    };
    // The block of a vector over the buffer claimed, for the n outputs of
    // the plan [audio-thread].
    Block VoiceBlock(int n) const {
        return Block{n, view.data, view.frames, view.chans, false, 0, 0};
    }
    // The plan's kernel reads the buffer at the n positions in posv[0] into
    // the b.nouts vectors out; silence when not running or when the kernel
    // range holds no frame [audio-thread].
    static void play(const VoiceSig &p, bool run, const Block &b, int n,
                     t_sample *const *posv, t_sample *const *out) {
        int lo, hi;
        if (!run || !kernel_range(p, b, lo, hi)) {
            silence(n, b.nouts, out);
            return;
        }
        // A buffer whose channel count differs from the selection's is read
        // by the general member.
        const tbdsp::kernel k = b.chans == p.kchans ? p.playptr : p.kgeneral;
        k(b.data, lo, hi, n, b.chans, b.nouts, posv[0], out);
    }
    static void silence(int n, int nouts, t_sample *const *out) {
        tbdsp::play0<-1, -1>(nullptr, 0, 0, n, 0, nouts, nullptr, out);
    }
    // The kernel range of the block limited to the buffer as it is now;
    // false when there is no frame to read (no samples, no frames, no
    // channels, or an empty range at the buffer's end).
    static bool kernel_range(const VoiceSig &p, const Block &b, int &lo,
                             int &hi) {
        const int fr = b.frames;
        if (!b.data || fr <= 0 || b.chans <= 0) return false;
        lo = b.zone ? b.zmin : p.rngmin;
        hi = b.zone ? b.zmax : p.rngmax;
        if (hi > fr) hi = fr;
        if (lo < 0) lo = 0;
        if (lo > hi) lo = hi;
        return lo < fr;
    }

    typedef buffer::Element Element;

    static void __setup__(obrix_class *c) { tonbank::__setup__(c); }

    // The kernels for the modes and the buffer's shape: those for playing
    // (the signal routine is silent while stopped); the silent ones without
    // a usable buffer.
    static void KernelsFor(const Settings &s, const BufShape &b, VoiceSig &v);
    // Derive (tonbank.h) of the players' plan: the base's part, then the
    // kernels.
    static void Derive(Settings &s, const BufShape &b, VoiceSig &v) {
        tonbank::Derive(s, b, v);
        KernelsFor(s, b, v);
    }

protected:
    friend struct tbdesc::Entries;

    // The settings of the most derived class, seen as the players' part
    // [main-thread].
    Settings &vset() { return static_cast<Settings &>(*set_); }
    const Settings &vset() const { return static_cast<const Settings &>(*set_); }
    // The players' settings as a new object has them: nouts channels.
    void VoiceDefaults(int nouts);

    int mcchans = 1;   // multichannel form: channels asked for, 0 the buffer's
    // [main-thread] At "dsp64": the multichannel form plays n channels from
    // now on (the signal routine of the chain being built reads them).
    virtual void SetOutputChannels(int n) { vset().nouts = n; }

private:
    // The family an interpolation mode selects; other values play without
    // interpolation.
    static int family(int interp) {
        return tbdesc::code_of(tbdesc::interp_mode, interp,
                               tbdsp::interp_none::code);
    }
};

#endif
