// tblooper~: class set-up, creation, messages, updates, signal routine,
// help and settings texts.  The position engines, the fade tables and the
// zone computation are in tblooper_engines.cpp.
#include "tblooper.h"

#include "tonbank_library.h"
#include "describe/objects.h"

#include <cmath>
#include <cstdio>

void tblooper_tilde_setup()
{
    obrix_obj_single::obj_add(true, false, true, "tblooper",
                              "tblooper~", tblooper::__setup__,
                              tblooper::__init__, tblooper::__free__,
                              A_GIMME, 0);
}

// ---------------------------------------------------------------------------
// Class set-up (main thread, at load).

void tblooper::setup(obrix_class *c)
{
    DefineHelp(c, "tblooper~");

    static const Hook hooks[] = {
        {"all", obrix_c_m_all},
        {"float", obrix_c_m_min},
        {"float", obrix_c_m_max},
        {"min", obrix_g_mg_min, obrix_s_m_min},
        {"max", obrix_g_mg_max, obrix_s_m_max},
        {"pos", obrix_g_mg_pos, obrix_s_m_pos},
        {"posmod", obrix_c_m_posmod},
        {"loop", obrix_g_loopmode, obrix_s_m_loop},
        {"xfade", obrix_g_xfade, obrix_s_ms_xfade},
        {"xzone", obrix_g_mg_xzone, obrix_s_ms_xzone},
        {"xshape", obrix_g_xshape, obrix_s_ms_xshape},
    };
    Register(c, tbdesc::looper_own, hooks);

    FillFadeTables();
}

// ---------------------------------------------------------------------------
// Creation and destruction (main thread).

tblooper::tblooper(int argc, const atom *argv)
    : playpos(0),
      playdir(1),
      zonereq(0),
      zonelen(0),
      zonemin(0),
      zonemax(rngmax),   // no bound until the first zone computation
      xfade(0),
      xshape(0),
      zonesig(nullptr),
      zonepos(nullptr),
      zonegain(nullptr),
      fadetab(fade_lin),
      zoneblk(0),
      posptr(&tblooper::s_pos_off),
      fadeptr(&tbdsp::play2<1, 1, false>),
      zoneout(nullptr),
      vecblk(Blocksize())
{
    // A refused channel count fails the creation before anything is
    // declared or allocated.
    const int n = ReadArguments(tbdesc::looper, argc, argv);
    if (n < 0) return;
    nouts = n;
    DeclarePorts(tbdesc::looper, nouts);

    zonesig = new t_sample *[nouts];
    for (int c = 0; c < nouts; ++c) zonesig[c] = nullptr;
    try {
        zoneout = new t_sample *[nouts + 1];
    } catch (...) {
        delete[] zonesig;
        throw;
    }

    ms_xshape(xshape);
}

tblooper::~tblooper()
{
    FreeZone();
    delete[] zonesig;
    delete[] zoneout;
}

void tblooper::FreeZone()
{
    if (zonesig) {
        for (int c = 0; c < nouts; ++c) {
            if (zonesig[c]) FreeAligned(zonesig[c]);
            zonesig[c] = nullptr;
        }
    }
    if (zonepos) FreeAligned(zonepos);
    if (zonegain) FreeAligned(zonegain);
    zonepos = zonegain = nullptr;
    zoneblk = 0;
}

void tblooper::PrepZone()
{
    if (InSignal()) return;   // the audio thread never allocates
    const int b = vecblk;
    if (b <= 0 || b == zoneblk) return;

    FreeZone();
    const size_t bytes = sizeof(t_sample) * (size_t)b;
    bool ok = true;
    try {
        for (int c = 0; c < nouts && ok; ++c) {
            zonesig[c] = (t_sample *)NewAligned(bytes, 128);
            ok = zonesig[c] != nullptr;
        }
        if (ok) ok = (zonepos = (t_sample *)NewAligned(bytes, 128)) != nullptr;
        if (ok) ok = (zonegain = (t_sample *)NewAligned(bytes, 128)) != nullptr;
    } catch (...) {
        ok = false;
    }
    if (ok)
        zoneblk = b;
    else
        FreeZone();   // the crossfading engine then loops without a zone
}

// ---------------------------------------------------------------------------
// Position setting.

void tblooper::setpos(double x)
{
    if (x < zonemin)
        playpos = zonemin;
    else if (x > zonemax)
        playpos = zonemax;
    else if (x == x)
        playpos = x;
    else
        playpos = zonemin;   // NaN
}

void tblooper::setposmod(double x)
{
    const int64_t len = (int64_t)zonemax - zonemin;
    if (len <= 0 || !std::isfinite(x)) {
        playpos = zonemin;
        return;
    }
    const double r = std::fmod(x, (double)len);
    playpos = x >= 0 ? r + zonemin : r + zonemax;
}

void tblooper::m_pos(float value)
{
    const double frames = s2u != 0 ? (double)(value / s2u) : 0;
    setpos(frames);
    Update(upd_pos, true);
}

void tblooper::m_posmod(float value)
{
    // A zero unit factor has no frames per unit: frame 0, as for "pos".
    const double frames =
        (value != 0 && s2u != 0) ? (double)(value / s2u) : 0;
    setposmod(frames);
}

void tblooper::m_loop(tb_loop mode)
{
    loopmode = mode;
    playdir = 1;
    Update(upd_play, true);
}

// ---------------------------------------------------------------------------
// Crossfade attributes.

void tblooper::ms_xzone(float value)
{
    ChkBuffer(true);
    // Negative, NaN, or no unit factor: no zone.
    if (!(value >= 0) || s2u == 0)
        zonereq = 0;
    else
        zonereq = value / s2u;
    Update(upd_xzone, true);
}

void tblooper::ms_xfade(int mode)
{
    xfade = tbdesc::valid(tbdesc::xfade_mode, mode) ? mode : 0;
    Update(upd_xzone, true);
}

void tblooper::ms_xshape(int shape)
{
    if (!tbdesc::valid(tbdesc::xshape_mode, shape)) {
        post("%s - shape parameter invalid, set to linear", thisName());
        shape = 0;
    }
    xshape = shape;
    fadetab = shape == 1 ? fade_qsine : shape == 2 ? fade_hsine : fade_lin;
}

// ---------------------------------------------------------------------------
// Updates.

void tblooper::DoReset()
{
    tbvoice::DoReset();
    playpos = 0;
    playdir = 1;
}

void tblooper::DoUpdate(unsigned int flags)
{
    tbvoice::DoUpdate(flags);

    if (flags & upd_range) {
        ToOutFloat(tbdesc::looper_out::range_start(nouts), s2u * rngmin);
        ToOutFloat(tbdesc::looper_out::range_end(nouts), s2u * rngmax);
    }

    if (flags & (upd_range | upd_xzone)) {
        if (do_xzone()) flags |= upd_play;
    }

    if (flags & (upd_pos | upd_range)) setpos(playpos);

    if (flags & upd_play) {
        if (!playing)
            posptr = &tblooper::s_pos_off;
        else {
            switch ((int)loopmode) {
            case xsl_once:
                posptr = &tblooper::s_pos_once;
                break;
            case xsl_loop:
                if (zonelen > 0) {
                    PrepZone();
                    posptr = &tblooper::s_pos_loopzn;
                    // The gains are looked up in a one-channel table with
                    // one output vector whatever the channel count.
                    fadeptr = &tbdsp::play2<1, 1, false>;
                } else
                    posptr = &tblooper::s_pos_loop;
                break;
            case xsl_bidir:
                posptr = &tblooper::s_pos_bidir;
                break;
            default:
                break;   // unknown mode: keep the running engine
            }
        }
    }

    // A zone that may become effective inside the signal routine (a buffer
    // appearing there) finds its vectors ready.
    if (zonereq > 0) PrepZone();
}

bool tblooper::CbDsp()
{
    vecblk = Blocksize();   // the maximum vector size of this "dsp64"
    posout = OutSigConnections(nouts) > 0;
    return tonbank::CbDsp();
}

// ---------------------------------------------------------------------------
// Signal routine (audio thread).

void tblooper::CbSignal()
{
    const int n = Blocksize();
    t_sample *const *in = InSig();
    t_sample *const *out = OutSig();
    int32_t tok;
    if (!TakeBuffer(tok)) {
        zerofun(n, in, out);
        if (posout) ZeroSamples(out[nouts], n);
    } else {
        posfun(n, in, out);
        Unlock(tok);
        Refresh();
    }
}

// ---------------------------------------------------------------------------
// Texts (main thread).

void tblooper::m_help()
{
    PostHelp(tbdesc::looper);
}

void tblooper::m_print()
{
    const int sm = (int)sclmode, lm = (int)loopmode, im = (int)interp;
    const float len = s2u * smpbuf.Frames();
    post("%s - current settings:", thisName());
    post("bufname = '%s', length = %.3f, channels = %i", smpbuf.Name(),
         (double)len, smpbuf.Channels());
    post("out channels = %i, frames/unit = %.3f, scale mode = %s", nouts,
         (double)(1.f / s2u),
         tbdesc::print_name(tbdesc::scale_mode, sm, "unknown"));
    post("loop = %s, interpolation = %s",
         tbdesc::print_name(tbdesc::looper_loop_mode, lm, "unknown"),
         tbdesc::print_name(tbdesc::interp_mode, im,
                            tbdesc::interp_values[0].print));
    post("loop crossfade zone = %.3f", (double)(s2u * zonelen));
    post("%s", "");
}
