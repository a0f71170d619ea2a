// tbvoice: play state, interpolation and loop modes, kernel selection.
#include "tbvoice.h"

#include "describe/objects.h"

tbvoice::tbvoice()
    : nouts(1),
      playing(false),
      interp(xsi_4p),
      loopmode(xsl_loop),
      playptr(&tbdsp::play0<-1, -1>),
      kgeneral(&tbdsp::play0<-1, -1>),
      kchans(0),
      cmds(64),
      kzone(false),
      kmin(0),
      kmax(0)
{
}

tbvoice::~tbvoice() {}

void tbvoice::m_start()
{
    ChkBuffer(false);
    Send(cmd_play, 1);
    Update(upd_play | upd_transport, true);
}

void tbvoice::m_stop()
{
    ChkBuffer(false);
    Send(cmd_play, 0);
    Update(upd_play | upd_transport, true);
}

void tbvoice::Send(int op, double a, double b)
{
    Cmd c;
    c.seq = 0;
    c.op = op;
    c.a = a;
    c.b = b;
    SendMirror(c);
    // Commands that wait on this thread (the ring was full: no chain runs
    // the signal routine) are folded, so that they stay few: what a new
    // one overwrites goes, and a clamp joins the one before it.
    std::vector<Cmd> &w = cmds.Waiting();
    if (FoldClamp(w, op, a, b, cmd_setpos, cmd_clamp)) return;
    if (!w.empty()) {
        const bool pos = op == cmd_setpos || op == cmd_reset;
        const bool dir = op == cmd_dir || op == cmd_reset;
        cmds.DropWaiting([&](const Cmd &o) {
            if (o.op == cmd_play) return op == cmd_play;
            if (o.op == cmd_dir) return dir;
            if (o.op == cmd_reset) return pos && dir;
            return pos;   // setpos, clamp
        });
    }
    cmds.Send(c);
}

void tbvoice::SendMirror(const Cmd &c)
{
    playing = ObservedPlaying();
    if (c.op == cmd_play) playing = c.a != 0;
}

void tbvoice::FillSig()
{
    tonbank::FillSig();
    VoiceSig &v = vmsg();
    v.playptr = playptr;
    v.kgeneral = kgeneral;
    v.kchans = kchans;
    v.interp = interp;
    v.loopmode = loopmode;
}

// The buffer~ changed under the record: the kernels for its channels now,
// as the update that follows on the main thread chooses them.
void tbvoice::SigAdapt()
{
    tonbank::SigAdapt();
    VoiceSig &v = vsig();
    if (!v.bufdata || view.chans != v.kchans) {
        const int fam = family(v.interp);
        const bool wrap = v.loopmode == xsl_loop;
        v.playptr = tbdsp::select(fam, wrap, view.chans, nouts);
        v.kgeneral = tbdsp::pick<-1, -1>(fam, wrap);
        v.kchans = view.chans;
    }
}

void tbvoice::SigCommands(uint64_t seq)
{
    while (const Cmd *c = cmds.Next(seq)) {
        SigApply(*c);
        cmds.Pop();
    }
}

void tbvoice::SigApply(const Cmd &c)
{
    if (c.op == cmd_play) splaying = c.a != 0;
}

void tbvoice::SigPublish()
{
    pubplaying.store(splaying, std::memory_order_relaxed);
    cmds.Applied();
}

void tbvoice::m_interp(tb_intp mode)
{
    interp = mode;
    Update(upd_play, true);
}

// Chooses the kernels for the state, the modes and the buffer's shape now.
// Runs at every update with upd_play, which every change of the buffer
// raises, so the signal path never chooses.  Main thread; the kernels are
// those for playing (the signal routine is silent while stopped).
void tbvoice::DoUpdate(unsigned int flags)
{
    tonbank::DoUpdate(flags);
    if (!(flags & upd_play)) return;

    if (!smpbuf.Ok()) {
        playptr = kgeneral = &tbdsp::play0<-1, -1>;
        return;
    }

    const int fam = family(interp);
    const bool wrap = loopmode == xsl_loop;
    kchans = smpbuf.Channels();
    playptr = tbdsp::select(fam, wrap, kchans, nouts);
    kgeneral = tbdsp::pick<-1, -1>(fam, wrap);
}
