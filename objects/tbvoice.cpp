// tbvoice: play state, interpolation and loop modes, kernel selection.
#include "tbvoice.h"

#include "describe/objects.h"

tbvoice::tbvoice()
    : nouts(1),
      interp(xsi_4p),
      loopmode(xsl_loop)
{
}

tbvoice::~tbvoice() {}

void tbvoice::m_start()
{
    ChkBuffer(false);
    Send(obrix_cmd::run, 1);
    Update(upd_play | upd_transport, true);
}

void tbvoice::m_stop()
{
    ChkBuffer(false);
    Send(obrix_cmd::run, 0);
    Update(upd_play | upd_transport, true);
}

void tbvoice::FillSig()
{
    tonbank::FillSig();
    VoiceSig &v = vmsg();
    v.interp = interp;
    v.loopmode = loopmode;
    v.nouts = nouts;
}

void tbvoice::m_interp(tb_intp mode)
{
    interp = mode;
    Update(upd_play, true);
}

// Chooses the kernels for the modes and the buffer's shape, so the signal
// path never chooses; a buffer without frames keeps the channel count the
// kernels were last chosen for.
void tbvoice::KernelsFor(VoiceSig &v, const Shape &b)
{
    if (!b.bound) {
        v.playptr = v.kgeneral = &tbdsp::play0<-1, -1>;
        return;
    }
    const int fam = family(v.interp);
    const bool wrap = v.loopmode == xsl_loop;
    v.kchans = b.chans;
    v.playptr = tbdsp::select(fam, wrap, v.kchans, v.nouts);
    v.kgeneral = tbdsp::pick<-1, -1>(fam, wrap);
}
