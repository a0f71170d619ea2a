// Signal processing hookup: "dsp64" (main thread, object locked) adds the
// framework's perform routine to the host's chain; the perform routine
// (obentry.cpp) runs the object's signal handler once per vector on the
// audio thread without any lock: what it needs from the message side comes
// through the object's hand-off (obplan.h).
#include "obdsp.h"
#include "obentry.h"
#include "obdefer.h"

namespace {

// Set by the perform routine on its own thread around the signal handler.
OBRIX_THREAD_LOCAL bool t_indsp = false;

}  // namespace

bool obrix_single::InDSP() { return t_indsp; }

obrix_dsp_single::SignalScope::SignalScope() : was(t_indsp) { t_indsp = true; }

obrix_dsp_single::SignalScope::~SignalScope() { t_indsp = was; }

obrix_dsp_single::obrix_dsp_single()
    : samplerate(sys_getsr()), blocksize(sys_getblksize()),
      vecsize(blocksize), insigvecs(nullptr), outsigvecs(nullptr)
{
}

obrix_dsp_single::~obrix_dsp_single() {}

void obrix_dsp_single::Exit()
{
    obrix_base_single::Exit();
}

bool obrix_dsp_single::CbDsp()
{
    m_dsp(Blocksize(), InSig(), OutSig());
    return true;
}

void obrix_dsp_single::CbSignal()
{
    m_signal(VectorSize(), InSig(), OutSig());
}

void obrix_dsp_single::m_signal(int n, double *const *, double *const *out)
{
    if (!out) return;
    for (int i = 0; i < CntOutSig(); ++i)
        if (out[i]) ZeroSamples(out[i], n);
}

void obrix_dsp_single::SetupDsp64(object *dsp64, short *count, double sr,
                                  long maxvectorsize, long)
{
    samplerate = (float)sr;
    blocksize = (int)maxvectorsize;
    dspcount = count;
    const bool add = CbDsp();
    dspcount = nullptr;
    if (add)
        dsp_add64(dsp64, reinterpret_cast<t_object *>(thisHdr()),
                  obrix_entry::Perform, 0, this);
}

void obrix_dsp_single::__setup__(obrix_class *c)
{
    obrix_base_single::__setup__(c);
    obrix_dsp_single::Setup(c);
}
