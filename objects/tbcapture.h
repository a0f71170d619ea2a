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
    void mg_pos(float &v) const { v = units_per_frame * ObservedRecPos(); }
    void m_append(bool app);
    void ms_mixmode(int mode);
    void ms_sigmode(bool sig);
    void m_draw(int argc, const atom *argv);

    // What the recording kernels read besides SigBase.
    struct CaptureSig : SigBase {
        tbrec::RecKernel recptr, recany;   // derived
        int recchns;                       // derived
        int nins;
        int sigmode, mixmode, appmode;
        int doloop;
        int posout;   // the position outlet is read
    };

    // One vector of the recorder: the buffer claimed, the vectors, and
    // what the caller owes after it (a "dirty" for the buffer, a bang).
    struct RecBlock {
        float *data;
        int chans, frames;
        int n;
        t_sample *const *in;
        t_sample *const *out;
        bool dirty, bang;
    };
    // The recorder's engine, a function of its arguments alone: one vector
    // through the plan's kernel (the general one if the buffer's channel
    // count differs from the kernel's), moving the transport, then the
    // positions to out[0] when the position outlet is read [audio-thread].
    static void record(const CaptureSig &s, obrix_transport &t, RecBlock &b);

    // The plan's kernels (derived, pure) and Derive (tonbank.h) of the
    // recorder's plan: the base's part, then the kernels.
    static void KernelFor(CaptureSig &s, const BufShape &b);
    static void Derive(CaptureSig &s, const BufShape &b) {
        tonbank::Derive(s, b);
        KernelFor(s, b);
    }

    static void setup(obrix_class *c);

protected:
    friend struct tbdesc::Entries;

    // the hand-off
    void FillSig() override;
    void DeriveSig(SigBase &p, const BufShape &b) const override {
        Derive(static_cast<CaptureSig &>(p), b);
    }
    void SigAdapt() override;
    // The recording position (whole frames in the transport) and state as
    // the signal routine published them, with the commands sent since.
    int32_t ObservedRecPos() const { return int32_t(View().pos); }
    bool ObservedRecording() const { return View().run; }

    int32_t nins;     // audio inputs
    bool sigmode;     // recording gated by the control signal
    bool appmode;     // start keeps the recording position
    float drawintv;   // redraw interval (ms) given by "draw"
    bool doloop;      // wrap at the range end
    int mixmode;      // mix_none, mix_mixed, mix_added; others record nothing
    bool posout = true;   // the position outlet is read (set by CbDsp)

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
