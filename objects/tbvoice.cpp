// tbvoice: play state, interpolation and loop modes, kernel selection.
#include "tbvoice.h"

#include "describe/objects.h"

tbvoice::tbvoice()
    : nouts(1),
      playing(false),
      interp(xsi_4p),
      loopmode(xsl_loop),
      playptr(&tbvoice::s_play0<-1, -1>),
      zeroptr(&tbvoice::s_play0<-1, -1>),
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

namespace {

// The wrapper of family fam (1, 2 or 4) for B buffer channels and O outputs.
template <int B, int O>
tbvoice::playfn member(int fam)
{
    return fam == 4   ? &tbvoice::s_play4<B, O>
           : fam == 2 ? &tbvoice::s_play2<B, O>
                      : &tbvoice::s_play1<B, O>;
}

}  // namespace

void tbvoice::DoUpdate(unsigned int flags)
{
    tonbank::DoUpdate(flags);
    if (!(flags & upd_play)) return;

    switch (nouts) {
    case 1: zeroptr = &tbvoice::s_play0<-1, 1>; break;
    case 2: zeroptr = &tbvoice::s_play0<-1, 2>; break;
    case 4: zeroptr = &tbvoice::s_play0<-1, 4>; break;
    default: zeroptr = &tbvoice::s_play0<-1, -1>; break;
    }

    if (!playing || !smpbuf.Ok()) {
        playptr = &tbvoice::s_play0<-1, -1>;
        return;
    }

    const int fam = interp == xsi_4p ? 4 : interp == xsi_lin ? 2 : 1;
    // 64 bits: a channel count beyond the int range gives the general member
    const int64_t key = int64_t(smpbuf.Channels()) * 1000 + nouts;
    switch (key) {
    case 1001: playptr = member<1, 1>(fam); break;
    case 1002: playptr = member<1, 2>(fam); break;
    case 2001: playptr = member<2, 1>(fam); break;
    case 2002: playptr = member<2, 2>(fam); break;
    case 4001:
    case 4002:
    case 4003: playptr = member<4, -1>(fam); break;
    case 4004: playptr = member<4, 4>(fam); break;
    default: playptr = member<-1, -1>(fam); break;
    }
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
