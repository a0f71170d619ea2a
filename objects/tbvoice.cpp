// tbvoice: play state, interpolation and loop modes, kernel selection.
#include "tbvoice.h"

#include "describe/objects.h"

tbvoice::tbvoice() {}

void tbvoice::VoiceDefaults(int n)
{
    Settings &s = vset();
    s.interp = interp_4point;
    s.loopmode = loop_forward;
    s.nouts = n;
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

void tbvoice::m_chans(int n)
{
    if (!mcform) {
        error("%s - chans: the channels of %s are its %i audio outlets, made "
              "at creation; mc.%s plays any number on one outlet",
              thisName(), thisName(), int(vset().nouts), thisName());
        return;
    }
    if (n < 0 || n > tbdesc::mc_max_channels) {
        error("%s - chans %i: use 1 to %i channels, or 0 for the buffer's",
              thisName(), n, tbdesc::mc_max_channels);
        return;
    }
    mcchans = n;
}

long tbvoice::CbMultichannelOutputs(int outlet)
{
    // the audio outlet is the leftmost in both players
    if (!mcform || outlet != 0) return 1;
    if (mcchans > 0) return mcchans;
    ChkBuffer(false);
    return smpbuf.Ok() && smpbuf.Channels() > 0 ? smpbuf.Channels() : 1;
}

bool tbvoice::CbDsp()
{
    if (mcform) {
        const int n = OutSigChannels(0);
        if (n != vset().nouts) {
            SetOutputChannels(n);
            Update(upd_play);
        }
    }
    return tonbank::CbDsp();
}

void tbvoice::m_interp(tb_intp mode)
{
    vset().interp = mode;
    Update(upd_play, true);
}

// Chooses the kernels for the modes and the buffer's shape, so the signal
// path never chooses; a buffer without frames keeps the channel count the
// kernels were last chosen for.
void tbvoice::KernelsFor(const Settings &s, const BufShape &b, VoiceSig &v)
{
    if (!b.bound) {
        v.playptr = v.kgeneral = &tbdsp::play0<-1, -1>;
        return;
    }
    const int fam = family(s.interp);
    const bool wrap = s.loopmode == loop_wraps;
    v.kchans = b.chans;
    v.playptr = tbdsp::select(fam, wrap, v.kchans, s.nouts);
    v.kgeneral = tbdsp::pick<-1, -1>(fam, wrap);
}
