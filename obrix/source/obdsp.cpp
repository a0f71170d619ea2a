// Signal processing hookup: the object's signal state and its default
// handlers.  "dsp64" [main-thread] (object locked) and the perform routine
// [audio-thread] (no lock) are host entries (obentry.cpp); what the signal
// handler needs from the message side comes through the object's hand-off
// (obplan.h).
#include "obdsp.h"
#include "obqueue.h"

obrix_dsp_single::obrix_dsp_single()
    : samplerate(sys_getsr()), blocksize(sys_getblksize()),
      vecsize(blocksize), insigvecs(nullptr), outsigvecs(nullptr)
{
}

obrix_dsp_single::~obrix_dsp_single() {}

bool obrix_dsp_single::Init()
{
    if (!obrix_base_single::Init()) return false;
    if (mcinlets && NeedDSP()) thisHdr()->header.z_misc |= Z_MC_INLETS;
    return true;
}

namespace {

int ChainChannels(object *chain, const char *query, obrix_hdr *h, int i)
{
    if (!chain) return 1;
    const t_ptr_int n = reinterpret_cast<t_ptr_int>(
        object_method(chain, gensym(query), h, long(i)));
    return n > 0 ? int(n) : 1;
}

}  // namespace

int obrix_dsp_single::InSigChannels(int i) const
{
    if (i < 0 || i >= CntInSig()) return 1;
    return ChainChannels(dspchain, "getnuminputchannels", thisHdr(), i);
}

int obrix_dsp_single::OutSigChannels(int i) const
{
    if (i < 0 || i >= CntOutSig()) return 1;
    return ChainChannels(dspchain, "getnumoutputchannels", thisHdr(), i);
}

void obrix_dsp_single::Exit()
{
    if (inchain) {
        inchain = false;
        obrix_output::ExpectInChain(-1, 0);
    }
    obrix_base_single::Exit();
}

bool obrix_dsp_single::CbDsp()
{
    m_dsp(Blocksize(), InSig(), OutSig());
    return true;
}

void obrix_dsp_single::CbSignal() OBRIX_NONBLOCKING
{
    m_signal(VectorSize(), InSig(), OutSig());
}

void obrix_dsp_single::m_signal(int n, double *const *, double *const *out) OBRIX_NONBLOCKING
{
    if (!out) return;
    for (int i = 0; i < CntOutSig(); ++i)
        if (out[i]) ZeroSamples(out[i], n);
}

void obrix_dsp_single::__setup__(obrix_class *c)
{
    obrix_base_single::__setup__(c);
    obrix_dsp_single::Setup(c);
}
