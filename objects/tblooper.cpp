// tblooper~: class set-up, creation, messages, updates, the fade tables,
// the zone computation, help and settings texts.  The signal routine and
// the position engines are in tblooper_engines.cpp, which builds on this
// file and is called by nothing here (the updates name the engine by its
// number, eng_*).
#include "tblooper.h"

#include "describe/objects.h"
#include "dsp/fade.h"
#include "dsp/zone.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Zone vectors replaced while the signal routine may still use them: freed
// with their array once it has let go (obrix_handoff::Retire).
struct OldZone {
    double **sig;
    int chans;
    double *pos, *gain;
};

void FreeOldZone(void *p)
{
    OldZone *z = static_cast<OldZone *>(p);
    for (int c = 0; c < z->chans; ++c)
        if (z->sig[c]) obrix_root_single::FreeAligned(z->sig[c]);
    delete[] z->sig;
    if (z->pos) obrix_root_single::FreeAligned(z->pos);
    if (z->gain) obrix_root_single::FreeAligned(z->gain);
    delete z;
}

}  // namespace

// ---------------------------------------------------------------------------
// Class set-up (main thread, at load).

void tblooper::setup(obrix_class *c)
{
    DefineHelp(c, "tblooper~");
    fades();
}

// ---------------------------------------------------------------------------
// Creation and destruction (main thread).

tblooper::tblooper(int argc, const atom *argv)
    : zonereq(0),
      zonelen(0),
      zonemin(0),
      zonemax(rngmax),   // no bound until the first zone computation
      xfade(0),
      xshape(0),
      zonesig(nullptr),
      zonepos(nullptr),
      zonegain(nullptr),
      fadetab(fades().of(tbdsp::fade_linear::code)),
      zoneblk(0),
      engine(eng_off),
      zoneout(nullptr),
      vecblk(Blocksize())
{
    std::memset(static_cast<void *>(&main_plan), 0, sizeof main_plan);
    std::memset(static_cast<void *>(&audio_plan), 0, sizeof audio_plan);
    audio_plan.posout = 1;
    SigRecords(&main_plan, &audio_plan, sizeof main_plan);

    // A refused channel count fails the creation before anything is
    // declared or allocated.
    const int n = ReadArguments(tbdesc::looper_shape, argc, argv);
    if (n < 0) return;
    nouts = mcchans = n;
    DeclarePorts(tbdesc::looper_shape, nouts);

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

void tblooper::SetOutputChannels(int n)
{
    // No chain runs this object's signal routine while "dsp64" builds the
    // next one; the zone vectors of the old count go once the routine has
    // let go of the plan that names them.
    t_sample **sig = new t_sample *[n]();
    t_sample **outs;
    try {
        outs = new t_sample *[n + 1];
    } catch (...) {
        delete[] sig;
        throw;
    }
    handoff.Retire(new OldZone{zonesig, nouts, zonepos, zonegain}, &FreeOldZone);
    zonesig = sig;
    zonepos = zonegain = nullptr;
    zoneblk = 0;
    delete[] zoneout;
    zoneout = outs;
    nouts = n;
    Update(upd_xzone);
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
    const int b = vecblk;
    if (b <= 0 || b == zoneblk) return;

    // A new set: the signal routine may still use the one it has.
    OldZone *made = new OldZone{new t_sample *[nouts](), nouts, nullptr,
                                nullptr};
    const size_t bytes = sizeof(t_sample) * (size_t)b;
    bool ok = true;
    try {
        for (int c = 0; c < nouts && ok; ++c) {
            made->sig[c] = (t_sample *)NewAligned(bytes, 128);
            ok = made->sig[c] != nullptr;
        }
        if (ok) ok = (made->pos = (t_sample *)NewAligned(bytes, 128)) != nullptr;
        if (ok) ok = (made->gain = (t_sample *)NewAligned(bytes, 128)) != nullptr;
    } catch (...) {
        ok = false;
    }
    if (!ok) {
        // the crossfading engine then loops without a zone
        FreeOldZone(made);
        return;
    }
    OldZone *old = new OldZone{zonesig, nouts, zonepos, zonegain};
    zonesig = made->sig;
    zonepos = made->pos;
    zonegain = made->gain;
    zoneblk = b;
    delete made;
    handoff.Retire(old, &FreeOldZone);
}

// ---------------------------------------------------------------------------
// Position setting (main thread): sent to the signal routine.

void tblooper::sendpos(double x)
{
    Send(obrix_cmd::setpos, clampinto(x, zonemin, zonemax));
}

void tblooper::sendposmod(double x)
{
    const int64_t len = (int64_t)zonemax - zonemin;
    if (len <= 0 || !std::isfinite(x)) {
        Send(obrix_cmd::setpos, zonemin);
        return;
    }
    const double r = std::fmod(x, (double)len);
    Send(obrix_cmd::setpos, x >= 0 ? r + zonemin : r + zonemax);
}

void tblooper::m_pos(float value)
{
    const double frames = units_per_frame != 0 ? (double)(value / units_per_frame) : 0;
    sendpos(frames);
    Update(upd_pos, true);
}

void tblooper::m_posmod(float value)
{
    // A zero unit factor has no frames per unit: frame 0, as for "pos".
    const double frames =
        (value != 0 && units_per_frame != 0) ? (double)(value / units_per_frame) : 0;
    sendposmod(frames);
}

void tblooper::m_loop(tb_loop mode)
{
    loopmode = mode;
    Send(obrix_cmd::dir);
    Update(upd_play, true);
}

// ---------------------------------------------------------------------------
// Crossfade attributes.

void tblooper::ms_xzone(float value)
{
    ChkBuffer(true);
    // Negative, NaN, or no unit factor: no zone.
    if (!(value >= 0) || units_per_frame == 0)
        zonereq = 0;
    else
        zonereq = value / units_per_frame;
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
    fadetab = fades().of(
        tbdesc::code_of(tbdesc::xshape_mode, shape, tbdsp::fade_linear::code));
}

// ---------------------------------------------------------------------------
// Updates.

void tblooper::DoReset()
{
    tbvoice::DoReset();
    Send(obrix_cmd::reset);
}

void tblooper::DoUpdate(unsigned int flags)
{
    tbvoice::DoUpdate(flags);

    if (flags & upd_range) {
        ToOutFloat(tbdesc::looper_out::range_start(portch), units_per_frame * rngmin);
        ToOutFloat(tbdesc::looper_out::range_end(portch), units_per_frame * rngmax);
    }

    if (flags & (upd_range | upd_xzone)) {
        if (do_xzone()) flags |= upd_play;
    }

    if (flags & (upd_pos | upd_range)) Send(obrix_cmd::clamp, zonemin, zonemax);

    if (flags & upd_play) {
        if (!ObservedPlaying())
            engine = eng_off;
        else {
            switch ((int)loopmode) {
            case loop_once:
                engine = eng_once;
                break;
            case loop_forward:
                if (zonelen > 0) {
                    PrepZone();
                    engine = eng_crossfade;
                } else
                    engine = eng_loop;
                break;
            case loop_bidirectional:
                engine = eng_bidir;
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
    posout = OutSigConnections(tbdesc::looper_out::position(portch)) > 0;
    return tbvoice::CbDsp();
}

// ---------------------------------------------------------------------------
// Hand-off (tonbank.h).

void tblooper::FillSig()
{
    tbvoice::FillSig();
    LooperSig &L = main_plan;
    L.engine = engine;
    L.zonesig = zonesig;
    L.zonepos = zonepos;
    L.zonegain = zonegain;
    L.fadetab = fadetab;
    L.zonereq = zonereq;
    L.zonelen = zonelen;
    L.zonemin = zonemin;
    L.zonemax = zonemax;
    L.zoneblk = zoneblk;
    L.xfade = xfade;
    L.posout = posout;
}

// The buffer~ changed under the record, derived again for it: the
// position clamped into the zone range.
void tblooper::SigAdapt()
{
    tbvoice::SigAdapt();
    setpos(tr.pos);
}

void tblooper::Derive(LooperSig &L, const BufShape &b)
{
    tbvoice::Derive(L, b);
    if (PlaceZone(L.units_per_frame, L.rngmin, L.rngmax, L.zonereq, L.xfade, b.frames,
                  L.zonemin, L.zonemax, L.zonelen) &&
        L.loopmode == loop_forward &&
        (L.engine == eng_loop || L.engine == eng_crossfade))
        L.engine = L.zonelen > 0 ? eng_crossfade : eng_loop;
    L.geom = tbdsp::zone_geometry(L.zonemin, L.zonemax, L.zonelen);
    L.shortk = ShortOf(L.playptr);
}

int tblooper::ShortOf(tbdsp::kernel k)
{
    if (k == &tbdsp::play1<1, 1>) return short_none_clamp;
    if (k == &tbdsp::play<tbdsp::interp_linear, 1, 1, false>) return short_linear_clamp;
    if (k == &tbdsp::play<tbdsp::interp_linear, 1, 1, true>) return short_linear_wrap;
    if (k == &tbdsp::play<tbdsp::interp_cubic, 1, 1, false>) return short_cubic_clamp;
    if (k == &tbdsp::play<tbdsp::interp_cubic, 1, 1, true>) return short_cubic_wrap;
    return short_off;
}

// ---------------------------------------------------------------------------
// Texts (main thread).

void tblooper::m_print()
{
    const int sm = (int)sclmode, lm = (int)loopmode, im = (int)interp;
    const float len = units_per_frame * smpbuf.Frames();
    post("%s - current settings:", thisName());
    post("bufname = '%s', length = %.3f, channels = %i", smpbuf.Name(),
         (double)len, smpbuf.Channels());
    post("out channels = %i, frames/unit = %.3f, scale mode = %s", nouts,
         (double)(1.f / units_per_frame),
         tbdesc::print_name(tbdesc::scale_mode, sm, "unknown"));
    post("loop = %s, interpolation = %s",
         tbdesc::print_name(tbdesc::looper_loop_mode, lm, "unknown"),
         tbdesc::print_name(tbdesc::interp_mode, im,
                            tbdesc::interp_values[0].print));
    post("loop crossfade zone = %.3f", (double)(units_per_frame * zonelen));
    post("%s", "");
}

// ---------------------------------------------------------------------------
// Fade tables.

const tbdsp::fade_tables &tblooper::fades()
{
    static const tbdsp::fade_tables tables;
    return tables;
}

// ---------------------------------------------------------------------------
// Zone computation.

bool tblooper::PlaceZone(float units_per_frame, int rngmin, int rngmax, float req,
                         int xfade, int frames, int32_t &zmin, int32_t &zmax,
                         float &zlen)
{
    if (units_per_frame == 0) return false;
    tbdsp::zone z{zmin, zmax, zlen};
    // the placement rule by the code the xfade mode table gives the mode
    const int rule = tbdesc::code_of(tbdesc::xfade_mode, xfade, -1);
    if (!tbdsp::place_zone(rngmin, rngmax, req, rule, frames, z)) return false;
    zmin = (int32_t)z.zonemin;
    zmax = (int32_t)z.zonemax;
    zlen = z.zonelen;
    return true;
}

bool tblooper::do_xzone()
{
    return PlaceZone(units_per_frame, rngmin, rngmax, zonereq, xfade, smpbuf.Frames(),
                     zonemin, zonemax, zonelen);
}
