/*
 * obdsp.h - obrix_dsp_single: signal processing hookup.  "dsp64" asks the
 * object for its signal routine and adds the framework's perform routine to
 * the host's chain (obdsp.cpp); the perform routine (obentry.cpp) runs the
 * object's signal handler once per vector on the audio thread.
 */
#ifndef OBRIX_SOURCE_OBDSP_H
#define OBRIX_SOURCE_OBDSP_H

#include "obbase.h"

class obrix_dsp_single : public obrix_base_single {
public:
    obrix_dsp_single();
    ~obrix_dsp_single() override;

    void Exit() override;

    float Samplerate() const { return samplerate; }
    int Blocksize() const { return blocksize; }
    double *const *InSig() const { return insigvecs; }
    double *const *OutSig() const { return outsigvecs; }
    // True while the perform routine runs this object's signal handler
    // (unlike InDSP, which is one flag for every object and thread).  Code
    // that may run there posts nothing: posting allocates and locks.  Read
    // under the object's signal guard.
    bool InSignal() const { return sigrunning; }

    void AddInSignal(const char *desc = nullptr) {
        AddInlet(io_signal, 1, desc);
    }
    void AddOutSignal(const char *desc = nullptr) {
        AddOutlet(io_signal, 1, desc);
    }

    // virtual callbacks (slot order fixed)
    virtual bool CbDsp();
    virtual void CbSignal();
    virtual void m_dsp(int, double *const *, double *const *) {}
    virtual void m_signal(int n, double *const *in, double *const *out);

    // host entries (obentry.cpp): "dsp64" (main thread, object locked) and
    // the perform routine (audio thread, signal guard)
    static void cb_dsp64(obrix_hdr *h, object *dsp64, short *count,
                         double samplerate, long maxvectorsize, long flags);
    static void dspmeth64(obrix_hdr *h, object *dsp64, double **ins,
                          long numins, double **outs, long numouts,
                          long sampleframes, long flags, void *param);
    // what "dsp64" does for this object: asks CbDsp and adds the perform
    // routine to the host's chain (main thread)
    void SetupDsp64(object *dsp64, short *count, double samplerate,
                    long maxvectorsize, long flags);

    static void Setup(obrix_class *) {}
    static void __setup__(obrix_class *c);

protected:
    float samplerate;
    int blocksize;
    double *const *insigvecs;
    double *const *outsigvecs;

private:
    bool sigrunning;
};

#endif
