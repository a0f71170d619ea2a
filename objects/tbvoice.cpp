// tbvoice: play state, interpolation and loop modes, kernel selection.
#include "tbvoice.h"

#include "describe/objects.h"

tbvoice::tbvoice()
    : nouts(1),
      playing(false),
      interp(xsi_4p),
      loopmode(xsl_loop),
      playptr(&tbdsp::play0<-1, -1>),
      zeroptr(&tbdsp::play0<-1, -1>),
      kgeneral(&tbdsp::play0<-1, -1>),
      kchans(0),
      kzone(false),
      kmin(0),
      kmax(0)
{
}

tbvoice::~tbvoice() {}

void tbvoice::m_start()
{
    ChkBuffer(false);
    playing = true;
    Update(upd_play | upd_transport, true);
}

void tbvoice::m_stop()
{
    ChkBuffer(false);
    playing = false;
    Update(upd_play | upd_transport, true);
}

void tbvoice::m_interp(tb_intp mode)
{
    interp = mode;
    Update(upd_play, true);
}

// Chooses the kernels for the state, the modes and the buffer's shape now.
// Runs at every update with upd_play, which every change of the buffer
// raises, so the signal path never chooses.  Main or audio thread, under
// the object's guard.
void tbvoice::DoUpdate(unsigned int flags)
{
    tonbank::DoUpdate(flags);
    if (!(flags & upd_play)) return;

    // every silence member writes the same zeros
    zeroptr = &tbdsp::play0<-1, -1>;

    if (!playing || !smpbuf.Ok()) {
        playptr = kgeneral = &tbdsp::play0<-1, -1>;
        return;
    }

    const int fam = interp == xsi_4p ? 4 : interp == xsi_lin ? 2 : 1;
    const bool wrap = loopmode == xsl_loop;
    kchans = smpbuf.Channels();
    playptr = tbdsp::select(fam, wrap, kchans, nouts);
    kgeneral = tbdsp::pick<-1, -1>(fam, wrap);
}

void tbvoice::setup(obrix_class *c)
{
    static const Hook hooks[] = {
        {"bang", obrix_c_m_start},
        {"start", obrix_c_m_start},
        {"stop", obrix_c_m_stop},
        {"interp", obrix_g_interp, obrix_s_m_interp},
    };
    Register(c, tbdesc::voice, hooks);
}
