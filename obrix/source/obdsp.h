/*
 * obdsp.h - obrix_dsp_single: signal processing hookup.  "dsp64" asks the
 * object for its signal routine and adds the framework's perform routine to
 * the host's chain (SetupDsp64); the perform routine runs the object's
 * signal handler once per vector on the audio thread.  Both are host
 * entries, defined in obentry.cpp; the rest in obdsp.cpp.
 */
#ifndef OBRIX_SOURCE_OBDSP_H
#define OBRIX_SOURCE_OBDSP_H

#include "obbase.h"

class obrix_dsp_single : public obrix_base_single {
public:
    obrix_dsp_single();
    ~obrix_dsp_single() override;

    bool Init() override;
    void Exit() override;

    float Samplerate() const { return samplerate; }
    // The maximum vector size of the last "dsp64" [main-thread].
    int Blocksize() const { return blocksize; }
    // The size of the vector being processed [audio-thread], in the
    // signal handler.
    int VectorSize() const { return vecsize; }
    double *const *InSig() const { return insigvecs; }
    double *const *OutSig() const { return outsigvecs; }
    // Connections to signal outlet i as the host counted them for this
    // "dsp64": meant for CbDsp [main-thread]; outside it, or when the host
    // passed no counts, 1 (an outlet is taken as connected).
    int OutSigConnections(int i) const {
        return dspcount && i >= 0 && i < CntOutSig() ? dspcount[CntInSig() + i] : 1;
    }

    void AddInSignal(const char *desc = nullptr) {
        AddInlet(io_signal, 1, desc);
    }
    void AddOutSignal(const char *desc = nullptr) {
        AddOutlet(io_signal, 1, desc);
    }
    // A multichannel signal outlet: its channels are what
    // CbMultichannelOutputs answers for it.
    void AddOutMcSignal(const char *desc = nullptr) {
        AddOutlet(io_mcsignal, 1, desc);
    }
    // From a constructor: the signal inlets take every channel of the
    // cords connected to them (the host's Z_MC_INLETS), not the first only.
    void MultichannelInlets() { mcinlets = true; }
    bool HasMultichannelInlets() const { return mcinlets; }
    // Channels of signal inlet / outlet i in the chain being built: meant
    // for CbDsp [main-thread]; outside it, or when the host's chain does
    // not say, 1.  The perform routine gets one vector per channel, the
    // inlets' (outlets') in order.
    int InSigChannels(int i) const;
    int OutSigChannels(int i) const;

    // virtual callbacks (slot order fixed)
    virtual bool CbDsp();
    virtual void CbSignal() OBRIX_NONBLOCKING;
    virtual void m_dsp(int, double *const *, double *const *) {}
    virtual void m_signal(int n, double *const *in, double *const *out) OBRIX_NONBLOCKING;
    // Asked by the host before "dsp64" [main-thread] (object locked): the
    // channels of multichannel outlet `outlet` (0 leftmost, among all
    // outlets); default 1.  Then the channels of each signal inlet, as the
    // cords give them (1 without MultichannelInlets): true when an
    // outlet's channels change with them (the host then asks again).
    virtual long CbMultichannelOutputs(int outlet) { (void)outlet; return 1; }
    virtual bool CbInputChanged(int inlet, int count) {
        (void)inlet;
        (void)count;
        return false;
    }

    // host entries (obentry.cpp): "dsp64" [main-thread] (object locked) and
    // the perform routine [audio-thread] (no lock)
    static void cb_dsp64(obrix_hdr *h, object *dsp64, short *count,
                         double samplerate, long maxvectorsize, long flags);
    static void dspmeth64(obrix_hdr *h, object *dsp64, double **ins,
                          long numins, double **outs, long numouts,
                          long sampleframes, long flags, void *param)
        OBRIX_NONBLOCKING;
    // "multichanneloutputs" and "inputchanged" [main-thread] (object locked)
    static long cb_mcoutputs(obrix_hdr *h, long outlet);
    static long cb_inputchanged(obrix_hdr *h, long inlet, long count);
    // what "dsp64" does for this object: asks CbDsp and adds the perform
    // routine to the host's chain (obentry.cpp) [main-thread]
    void SetupDsp64(object *dsp64, short *count, double samplerate,
                    long maxvectorsize, long flags);

    static void Setup(obrix_class *) {}
    static void __setup__(obrix_class *c);

protected:
    float samplerate;
    int blocksize;
    int vecsize;   // [audio-thread]
    double *const *insigvecs;
    double *const *outsigvecs;

    // Marks the calling thread as running a signal handler (InDSP) for its
    // lifetime: made by the perform routine on its own thread.
    typedef obrix_thread::SignalScope SignalScope;

private:
    const short *dspcount = nullptr;   // the counts, during "dsp64" only
    object *dspchain = nullptr;        // the chain, during "dsp64" only
    bool mcinlets = false;
    bool inchain = false;   // counted by the deferred queue's pool
};

#endif
