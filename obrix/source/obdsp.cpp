// Signal processing hookup: "dsp64" adds the framework's perform routine to
// the host's chain; the perform routine runs the object's signal handler
// once per vector on the audio thread, inside the object's signal guard
// (see obobj.cpp), so it never overlaps the object's message handlers.
#include "obrix.h"

std::atomic<bool> obrix_single::indsp(false);

namespace {

// The host calls the perform routine with its own record type.
void host_perform(t_object *x, t_object *dsp64, double **ins, long numins,
                  double **outs, long numouts, long sampleframes, long flags,
                  void *param)
{
    obrix_dsp_single::dspmeth64(reinterpret_cast<obrix_hdr *>(x), dsp64, ins,
                                numins, outs, numouts, sampleframes, flags,
                                param);
}

}  // namespace

obrix_dsp_single::obrix_dsp_single()
    : samplerate(sys_getsr()), blocksize(sys_getblksize()),
      insigvecs(nullptr), outsigvecs(nullptr), sigrunning(false)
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
    m_signal(Blocksize(), InSig(), OutSig());
}

void obrix_dsp_single::m_signal(int n, double *const *, double *const *out)
{
    if (!out) return;
    for (int i = 0; i < CntOutSig(); ++i)
        if (out[i]) ZeroSamples(out[i], n);
}

// "dsp64" (main thread).
void obrix_dsp_single::cb_dsp64(obrix_hdr *h, object *dsp64, short *count,
                                double samplerate, long maxvectorsize,
                                long flags)
{
    if (!h || !h->instance) return;
    Locker lock(h);
    obrix_obj_single *o = h->instance;
    if (!IsDSP(o->thisClassId())) return;
    obrix_dsp_single *d = dynamic_cast<obrix_dsp_single *>(o);
    if (d) d->SetupDsp64(dsp64, count, samplerate, maxvectorsize, flags);
}

void obrix_dsp_single::SetupDsp64(object *dsp64, short *, double sr,
                                  long maxvectorsize, long)
{
    samplerate = (float)sr;
    blocksize = (int)maxvectorsize;
    if (CbDsp())
        dsp_add64(dsp64, reinterpret_cast<t_object *>(thisHdr()), host_perform,
                  0, this);
}

// The perform routine (audio thread): stores the vectors, tests the
// disabled flag and runs the handler.  It takes only the signal guard: no
// lock, no allocation, no system call.
void obrix_dsp_single::dspmeth64(obrix_hdr *h, object *, double **ins, long,
                                 double **outs, long, long sampleframes, long,
                                 void *param)
{
    obrix_dsp_single *o = static_cast<obrix_dsp_single *>(param);
    o->GuardEnter();
    o->blocksize = (int)sampleframes;
    o->insigvecs = ins;
    o->outsigvecs = outs;
    if (__atomic_load_n(&h->header.z_disabled, __ATOMIC_RELAXED) == 0) {
        indsp.store(true, std::memory_order_relaxed);
        o->sigrunning = true;
        o->CbSignal();
        o->sigrunning = false;
        indsp.store(false, std::memory_order_relaxed);
    }
    o->GuardExit();
}

void obrix_dsp_single::__setup__(obrix_class *c)
{
    obrix_base_single::__setup__(c);
    obrix_dsp_single::Setup(c);
}
