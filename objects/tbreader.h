// tbreader~: plays the channels of a buffer at positions given sample by
// sample by its signal inlet (in the current units), with no, linear or
// 4-point interpolation, clamped to or wrapped around the range.
#ifndef TONBANK_OBJECTS_TBREADER_H
#define TONBANK_OBJECTS_TBREADER_H

#include "tbvoice.h"

class tbreader : public tbvoice {
    OBRIX_CLASS(tbreader, tbvoice)

public:
    // Creation arguments [channels] [buffer] [main-thread]; a channel count
    // outside 0 .. 255 fails the creation with a report.
    tbreader(int argc, const atom *argv);
    ~tbreader() override;

    // [audio-thread]
    void CbSignal() OBRIX_NONBLOCKING override;
    // The reader's engine: plays at the positions of in[0], in units, for
    // one vector of n samples; the inlet may share memory with any outlet.
    static void read(const VoiceSig &p, const obrix_transport &t,
                     const Block &b, int n, t_sample *const *in,
                     t_sample *const *out);

    // messages [main-thread]
    void m_print() override;
    void m_loop(tb_loop mode);

    // The reader's plan: the players' plan and the settings it was derived
    // from.
    struct ReaderSig : VoiceSig {
        Settings set;
    };
    // Derive (tonbank.h) of the reader's plan from the settings s (which
    // may be p's own copy): s copied in, then the players' part.
    static void Derive(const Settings &s, const BufShape &b, ReaderSig &p) {
        if (&s != &p.set) p.set = s;
        tbvoice::Derive(p.set, b, p);
    }

    static void setup(obrix_class *c);

private:
    void DeriveMain(const BufShape &b) override { Derive(set, b, main_plan); }
    void DeriveSig(SigBase &p, const BufShape &b) const override {
        ReaderSig &r = static_cast<ReaderSig &>(p);
        Derive(r.set, b, r);
    }

    Settings set;   // what the messages set [main-thread]
    ReaderSig main_plan, audio_plan;   // the hand-off records [main-thread], [audio-thread]
};

#endif
