// tbreader~: the position player.
#include "tbreader.h"

#include "describe/objects.h"

#include <cstdio>
#include <cstring>

tbreader::tbreader(int argc, const atom *argv)
{
    SigRecords(set, main_plan, audio_plan);
    VoiceDefaults(1);
    set.loopmode = reader_clamped;

    const int n = ReadArguments(tbdesc::reader_shape, argc, argv);
    if (n < 0) return;   // refused: the creation fails
    set.nouts = audio_plan.set.nouts = mcchans = n;
    DeclarePorts(tbdesc::reader_shape, n);
}

tbreader::~tbreader() {}

// Audio thread, once per vector.  The inlet may share memory with any
// outlet.
void tbreader::CbSignal() OBRIX_NONBLOCKING
{
    const int n = VectorSize();
    t_sample *const *in = InSig();
    t_sample *const *out = OutSig();
    const bool ok = SigBegin();
    const int nouts = audio_plan.set.nouts;   // of the plan taken

    if (!ok || nouts < 1) {
        if (nouts >= 1) silence(n, nouts, out);
        SigEnd();
        return;
    }
    read(audio_plan, tr, VoiceBlock(nouts), n, in, out);
    SigEnd();
}

void tbreader::read(const VoiceSig &p, const obrix_transport &t,
                    const Block &b, int n, t_sample *const *in,
                    t_sample *const *out)
{
    const float fac = 1.0f / p.units_per_frame;
    if (fac == 1.0f) {
        // frames already (x * 1 is x): the kernel reads the inlet itself,
        // each position before any output of its sample is written
        play(p, t.run, b, n, in, out);
    } else {
        // positions in units to frames, into the first outlet's vector
        MulSamples(out[0], in[0], fac, n);
        play(p, t.run, b, n, out, out);
    }
}

void tbreader::m_loop(tb_loop mode)
{
    set.loopmode = mode;
    Update(upd_play, true);
}

void tbreader::m_print()
{
    const char *in = tbdesc::print_name(tbdesc::interp_mode, set.interp,
                                        tbdesc::interp_values[0].print);
    const float length = Upf() * float(smpbuf.Frames());
    const float perunit = 1.0f / Upf();
    post("%s - current settings:", thisName());
    post("bufname = '%s', length = %.3f, channels = %i", smpbuf.Name(),
         double(length), smpbuf.Channels());
    post("out channels = %i, samples/unit = %.3f, interpolation = %s", (int)set.nouts,
         double(perunit), in);
    post("%s", "");
}

void tbreader::setup(obrix_class *c)
{
    DefineHelp(c, "tbreader~");
}
