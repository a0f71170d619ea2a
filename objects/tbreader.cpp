// tbreader~: the position player.
#include "tbreader.h"

#include "tonbank_library.h"

#include <cstdio>
#include <stdexcept>

tbreader::tbreader(int argc, const atom *argv)
{
    loopmode = xsl_once;

    int ix = 0;
    if (ix < argc && CanbeInt(argv[ix])) {
        nouts = GetAInt(argv[ix]);
        ++ix;
    }
    if (ix < argc && IsSymbol(argv[ix])) {
        // The buffer may not exist yet while the patch loads: it is looked
        // up at the first refresh.
        smpbuf.Set(GetSymbol(argv[ix]), true);
        if (ix == 0 && argc == 2 && CanbeInt(argv[1])) {
            nouts = GetAInt(argv[1]);
            ++ix;
            post("%s: old style command line detected - please change to "
                 "'%s [channels] [buffer]'",
                 thisName(), thisName());
        }
        ++ix;
    }

    // Checked before anything is declared, so a failed creation leaves
    // nothing behind.
    if (nouts > max_outs) {
        char text[96];
        std::snprintf(text, sizeof text,
                      "channel count %i too large (must be at most %i)", nouts,
                      int(max_outs));
        throw std::invalid_argument(text);
    }

    AddInSignal("Messages and Signal of playing position");
    for (int i = 0; i < nouts; ++i) {
        char desc[64];
        std::snprintf(desc, sizeof desc, "Audio signal channel %i", i + 1);
        AddOutSignal(desc);
    }
}

tbreader::~tbreader() {}

void tbreader::CbSignal()
{
    if (nouts < 1) return;
    const int n = Blocksize();
    t_sample *const *in = InSig();
    t_sample *const *out = OutSig();

    if (!ChkBuffer(true)) {
        zerofun(n, out, out);
        return;
    }
    const int32_t token = Lock();
    // positions in units to frames, into the first outlet's vector
    arrmul(n, in[0], out[0]);
    playfun(n, out, out);
    Unlock(token);
    Refresh();
}

void tbreader::m_loop(tb_loop mode)
{
    loopmode = mode;
    Update(upd_play, true);
}

void tbreader::m_help()
{
    const char *nm = thisName();
    post("%s - part of tonbank objects, version 0.3.2", nm);
    post("Arguments: %s [channels=1] [buffer]", nm);
    post("Inlets: 1:Messages/Position signal");
    post("Outlets: 1:Audio signal");
    post("Methods:");
    post("\thelp: shows this help");
    post("\tset name: set buffer");
    post("\tenable 0/1: turn dsp calculation off/on");
    post("\tprint: print current settings");
    post("\tbang/start: begin playing");
    post("\tstop: stop playing");
    post("\treset: checks buffer");
    post("\trefresh: checks buffer and refreshes outlets");
    post("\t@units 0/1/2/3: set units to samples/buffer size/ms/s");
    post("\t@interp 0/1/2: set interpolation to off/4-point/linear");
    post("\t@loop 0/1/2: sets looping (interpolation) to "
         "off/forward/bidirectional");
    post("%s", "");
}

void tbreader::m_print()
{
    static const char *const interpname[] = {"off", "4-point", "linear"};
    const char *in = (interp >= 0 && interp <= 2) ? interpname[interp] : "off";
    const float length = s2u * float(smpbuf.Frames());
    const float perunit = 1.0f / s2u;
    post("%s - current settings:", thisName());
    post("bufname = '%s', length = %.3f, channels = %i", smpbuf.Name(),
         double(length), smpbuf.Channels());
    post("out channels = %i, samples/unit = %.3f, interpolation = %s", nouts,
         double(perunit), in);
    post("%s", "");
}

void tbreader::setup(obrix_class *c)
{
    DefineHelp(c, "tbreader~");
    AddAttrib(c, MakeSymbol("loop"), obrix_g_loopmode, obrix_s_m_loop);
}

void tbreader_tilde_setup()
{
    obrix_obj_single::obj_add(true, false, true, "tbreader",
                              "tbreader~", tbreader::__setup__,
                              tbreader::__init__, tbreader::__free__, A_GIMME,
                              0);
}
