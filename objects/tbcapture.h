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
// Each operation carries its thread: [main-thread] (object locked),
// [audio-thread] or [any-thread]; the hand-off between them is tonbank.h's.
// What the kernels wrote is told to the buffer ("dirty") from one clock
// shared by all recorders [main-thread], at most once per tick.
#ifndef TONBANK_OBJECTS_TBCAPTURE_H
#define TONBANK_OBJECTS_TBCAPTURE_H

#include "tonbank.h"
#include "dsp/reckernel.h"

#include <atomic>
#include <cstdint>

class tbcapture : public tonbank {
    OBRIX_CLASS(tbcapture, tonbank)

public:
    // Mix modes: what a recorded sample becomes, from the input x, the old
    // buffer sample b and the control value g (dsp/recmix.h).
    enum {
        mix_none = tbrec::mix_none,
        mix_mixed = tbrec::mix_mixed,
        mix_added = tbrec::mix_added
    };

    // Creation arguments: [channels] [buffer], or the old order
    // [buffer] [channels] [main-thread], during creation.  A channel count
    // outside 0 .. 254 (each audio channel and the control signal take a
    // signal inlet) fails the creation with a report; from 253 on the two
    // range inlets no longer fit and the framework posts "too many
    // inlets".
    tbcapture(int argc, const atom *argv);
    ~tbcapture() override;

    // framework overrides
    bool CbMethodResort(int inlet, const symbol *s, int argc,
                        const atom *argv) override;
    bool CbDsp() override;
    void CbSignal() OBRIX_NONBLOCKING override;

    // tonbank hooks
    void DoReset() override;
    void DoUpdate(unsigned int flags) override;
    void m_print() override;

    // messages and attributes [main-thread]
    void m_start();
    void m_stop();
    void m_pos(float pos);
    void mg_pos(float &v) const { v = Upf() * ObservedRecPos(); }
    void m_append(bool app);
    void mg_append(bool &v) const { v = set.appmode != 0; }
    void ms_mixmode(int mode);
    void mg_mixmode(int &v) const { v = set.mixmode; }
    void ms_sigmode(bool sig);
    void mg_sigmode(bool &v) const { v = set.sigmode != 0; }
    void ms_loop(bool loop) { set.doloop = loop; }
    void mg_loop(bool &v) const { v = set.doloop != 0; }
    void m_draw(int argc, const atom *argv);

    // What the messages set for the recorder, besides the base's (flags
    // are 0 or 1).
    struct Settings : tonbank::Settings {
        int32_t nins;      // audio inputs (the multichannel form's at "dsp64")
        int32_t sigmode;   // recording gated by the control signal
        int32_t appmode;   // start keeps the recording position
        int32_t doloop;    // wrap at the range end
        int32_t mixmode;   // mix_none, mix_mixed, mix_added; others record nothing
        float drawintv;    // redraw interval (ms) given by "draw"
    };

    // The recorder's plan: the settings it was derived from, whether the
    // position outlet is read (the message side gives it) and the kernels.
    struct CaptureSig : SigBase {
        Settings set;
        tbrec::RecKernel recptr, recany;
        int recchns;
        int posout;   // the position outlet is read
    };

    // One vector of the recorder: the buffer claimed, the vectors, and
    // what the caller owes after it (a "dirty" for the buffer, a bang).
    // (in and out apart: the signal routine takes them from two words the
    // host entry has just stored one by one, which a load of both at once
    // would have to wait for.)
    struct RecBlock {
        float *data;
        int chans, frames;
        t_sample *const *in;
        int n;
        t_sample *const *out;
        bool dirty, bang;
    };
    // The recorder's engine, a function of its arguments alone: one vector
    // through the plan's kernel (the general one if the buffer's channel
    // count differs from the kernel's), moving the transport, then the
    // positions to out[0] when the position outlet is read [audio-thread].
    static void record(const CaptureSig &s, obrix_transport &t, RecBlock &b);

    // The plan's kernels (pure) and Derive (tonbank.h) of the recorder's
    // plan from the settings s (which may be p's own copy): s copied in,
    // the base's part, then the kernels.
    static void KernelFor(const Settings &s, const BufShape &b, CaptureSig &p);
    static void Derive(const Settings &s, const BufShape &b, CaptureSig &p) {
        if (&s != &p.set) p.set = s;
        tonbank::Derive(p.set, b, p);
        KernelFor(p.set, b, p);
    }

    static void setup(obrix_class *c);

protected:
    friend struct tbdesc::Entries;

    // the hand-off
    void DeriveMain(const BufShape &b) override { Derive(set, b, main_plan); }
    void DeriveSig(SigBase &p, const BufShape &b) const override {
        CaptureSig &c = static_cast<CaptureSig &>(p);
        Derive(c.set, b, c);
    }
    void SigAdapt() override;
    // The recording position (whole frames in the transport) and state as
    // the signal routine published them, with the commands sent since.
    int32_t ObservedRecPos() const { return int32_t(View().pos); }
    bool ObservedRecording() const { return View().run; }

    Settings set;   // what the messages set [main-thread]
    CaptureSig main_plan, audio_plan;   // the hand-off records [main-thread], [audio-thread]

    // "dirty" for what the kernels wrote, and for a stop at the range end,
    // goes to the buffer from the tick of one clock shared by all
    // recorders, at most once per tick: the signal routine only leaves the
    // reference it claimed through as owed and sets the clock (once per
    // tick for all).  The tick tells the buffer through that reference
    // alone (as the signal routine claims), so it takes no lock and
    // commits nothing.
    std::atomic<t_buffer_ref *> dirtyref{nullptr};
    void MarkDirty(t_buffer_ref *ref);   // [audio-thread]
    static void DirtyTick(void *);       // clock tick [main-thread]

    // A position in units to a frame (saturated; 0 without a unit factor).
    int32_t toframe(float pos) const;

};

#endif
