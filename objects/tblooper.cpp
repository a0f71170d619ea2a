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
    : zoneout(nullptr),
      vecblk(Blocksize())
{
    SigRecords(set, main_plan, audio_plan);
    VoiceDefaults(1);
    main_plan.engine = eng_off;
    main_plan.posout = audio_plan.posout = 1;
    main_plan.fadetab = fades().of(tbdsp::fade_linear::code);
    main_plan.zonemax = set.rngmax;   // no bound until the first zone computation

    // A refused channel count fails the creation before anything is
    // declared or allocated.
    const int n = ReadArguments(tbdesc::looper_shape, argc, argv);
    if (n < 0) return;
    set.nouts = audio_plan.set.nouts = mcchans = n;
    DeclarePorts(tbdesc::looper_shape, n);

    main_plan.zonesig = new t_sample *[n];
    for (int c = 0; c < n; ++c) main_plan.zonesig[c] = nullptr;
    try {
        zoneout = new t_sample *[n + 1];
    } catch (...) {
        delete[] main_plan.zonesig;
        throw;
    }
}

tblooper::~tblooper()
{
    FreeZone();
    delete[] main_plan.zonesig;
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
    LooperSig &L = main_plan;
    handoff.Retire(new OldZone{L.zonesig, set.nouts, L.zonepos, L.zonegain},
                   &FreeOldZone);
    L.zonesig = sig;
    L.zonepos = L.zonegain = nullptr;
    L.zoneblk = 0;
    delete[] zoneout;
    zoneout = outs;
    set.nouts = n;
    Update(upd_xzone);
}

void tblooper::FreeZone()
{
    LooperSig &L = main_plan;
    if (L.zonesig) {
        for (int c = 0; c < set.nouts; ++c) {
            if (L.zonesig[c]) FreeAligned(L.zonesig[c]);
            L.zonesig[c] = nullptr;
        }
    }
    if (L.zonepos) FreeAligned(L.zonepos);
    if (L.zonegain) FreeAligned(L.zonegain);
    L.zonepos = L.zonegain = nullptr;
    L.zoneblk = 0;
}

void tblooper::PrepZone()
{
    LooperSig &L = main_plan;
    const int b = vecblk;
    const int nouts = set.nouts;
    if (b <= 0 || b == L.zoneblk) return;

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
    OldZone *old = new OldZone{L.zonesig, nouts, L.zonepos, L.zonegain};
    L.zonesig = made->sig;
    L.zonepos = made->pos;
    L.zonegain = made->gain;
    L.zoneblk = b;
    delete made;
    handoff.Retire(old, &FreeOldZone);
}

// ---------------------------------------------------------------------------
// Position setting (main thread): sent to the signal routine.

void tblooper::sendpos(double x)
{
    Send(obrix_cmd::setpos, clampinto(x, main_plan.zonemin, main_plan.zonemax));
}

void tblooper::sendposmod(double x)
{
    const int32_t zonemin = main_plan.zonemin, zonemax = main_plan.zonemax;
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
    const float upf = Upf();
    const double frames = upf != 0 ? (double)(value / upf) : 0;
    sendpos(frames);
    Update(upd_pos, true);
}

void tblooper::m_posmod(float value)
{
    // A zero unit factor has no frames per unit: frame 0, as for "pos".
    const float upf = Upf();
    const double frames = (value != 0 && upf != 0) ? (double)(value / upf) : 0;
    sendposmod(frames);
}

void tblooper::m_loop(tb_loop mode)
{
    set.loopmode = mode;
    Send(obrix_cmd::dir);
    Update(upd_play, true);
}

// ---------------------------------------------------------------------------
// Crossfade attributes.

namespace {

// The settings s with the zone length requested in units, in frames for
// units_per_frame; negative, NaN, or no unit factor: no zone.
tblooper::Settings WithZone(tblooper::Settings s, float value, float units_per_frame)
{
    if (!(value >= 0) || units_per_frame == 0)
        s.zonereq = 0;
    else
        s.zonereq = value / units_per_frame;
    return s;
}

// The settings s with a placement mode of the table (others give 0).
tblooper::Settings WithFade(tblooper::Settings s, int mode)
{
    s.xfade = tbdesc::valid(tbdesc::xfade_mode, mode) ? mode : 0;
    return s;
}

}  // namespace

void tblooper::ms_xzone(float value)
{
    ChkBuffer(true);
    Settle(WithZone(set, value, Upf()), upd_xzone);
}

void tblooper::ms_xfade(int mode)
{
    Settle(WithFade(set, mode), upd_xzone);
}

// The shape is stored only: the plan that goes out as the message is left
// reads the fade table of it.
void tblooper::ms_xshape(int shape)
{
    if (!tbdesc::valid(tbdesc::xshape_mode, shape)) {
        post("%s - shape parameter invalid, set to linear", thisName());
        shape = 0;
    }
    set.xshape = shape;
}

void tblooper::Settle(const Settings &next, unsigned int flags)
{
    set = next;
    // While the object is built the plan waits for the first update, as the
    // updates do.
    if (!Initing()) {
        Bind();
        Derive(set, MainShape(), main_plan);
    }
    Update(flags, true);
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
    LooperSig &L = main_plan;

    if (flags & upd_range) {
        ToOutFloat(tbdesc::looper_out::range_start(portch), Upf() * set.rngmin);
        ToOutFloat(tbdesc::looper_out::range_end(portch), Upf() * set.rngmax);
    }

    // The zone the plan places for the range as the update left it.
    if (flags & (upd_range | upd_xzone)) {
        Replan();
        if (Placeable(L, MainShape())) flags |= upd_play;
    }

    if (flags & (upd_pos | upd_range)) Send(obrix_cmd::clamp, L.zonemin, L.zonemax);

    if (flags & upd_play) {
        if (!ObservedPlaying())
            L.engine = eng_off;
        else {
            switch ((int)set.loopmode) {
            case loop_once:
                L.engine = eng_once;
                break;
            case loop_forward:
                if (L.zonelen > 0) {
                    PrepZone();
                    L.engine = eng_crossfade;
                } else
                    L.engine = eng_loop;
                break;
            case loop_bidirectional:
                L.engine = eng_bidir;
                break;
            default:
                break;   // unknown mode: keep the running engine
            }
        }
    }

    // A zone that may become effective inside the signal routine (a buffer
    // appearing there) finds its vectors ready.
    if (set.zonereq > 0) PrepZone();
}

bool tblooper::CbDsp()
{
    vecblk = Blocksize();   // the maximum vector size of this "dsp64"
    // Whether anything reads the position outlet (the host counted a
    // connection): when nothing does, the engines leave it unwritten.
    main_plan.posout = OutSigConnections(tbdesc::looper_out::position(portch)) > 0;
    return tbvoice::CbDsp();
}

// ---------------------------------------------------------------------------
// Hand-off (tonbank.h).

// The buffer~ changed under the record, derived again for it: the
// position clamped into the zone range.
void tblooper::SigAdapt()
{
    tbvoice::SigAdapt();
    setpos(tr.pos);
}

void tblooper::Derive(const Settings &s, const BufShape &b, LooperSig &L)
{
    // s may be L.set, whose range the players' part keeps within the buffer:
    // what follows reads the range from the plan, the rest from s.
    if (&s != &L.set) L.set = s;
    tbvoice::Derive(L.set, b, L);
    L.fadetab = fades().of(tbdesc::code_of(tbdesc::xshape_mode, s.xshape,
                                           tbdsp::fade_linear::code));
    if (PlaceZone(L.units_per_frame, L.rngmin, L.rngmax, s.zonereq, s.xfade,
                  b.frames, L.zonemin, L.zonemax, L.zonelen) &&
        s.loopmode == loop_forward &&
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
    const float upf = Upf();
    const int sm = (int)set.sclmode, lm = (int)set.loopmode, im = (int)set.interp;
    const float len = upf * smpbuf.Frames();
    post("%s - current settings:", thisName());
    post("bufname = '%s', length = %.3f, channels = %i", smpbuf.Name(),
         (double)len, smpbuf.Channels());
    post("out channels = %i, frames/unit = %.3f, scale mode = %s", (int)set.nouts,
         (double)(1.f / upf),
         tbdesc::print_name(tbdesc::scale_mode, sm, "unknown"));
    post("loop = %s, interpolation = %s",
         tbdesc::print_name(tbdesc::looper_loop_mode, lm, "unknown"),
         tbdesc::print_name(tbdesc::interp_mode, im,
                            tbdesc::interp_values[0].print));
    post("loop crossfade zone = %.3f", (double)(upf * main_plan.zonelen));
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

