// The sampler base: buffer binding, range, units, scaling, updates.
#include "tonbank.h"

#include "describe/objects.h"

#include <cstring>

tonbank::tonbank()
    : mcform(tbdesc::is_mc_name(thisName())),
      smpbuf(),
      updmask(upd_all),
      argsbad(false),
      bufnews(false)
{
    smpbuf.SetOwner(reinterpret_cast<object *>(thisHdr()));
    view.held = nullptr;
    view.data = nullptr;
    view.frames = view.chans = 0;
}

tonbank::~tonbank() {}

bool tonbank::Init()
{
    if (argsbad) return false;
    return obrix_dsp_single::Init();
}

bool tonbank::Finalize()
{
    const bool ok = obrix_dsp_single::Finalize();
    if (ok) {
        Refresh();
        // creation holds no object lock: the first record goes out here
        CbCommit();
    }
    return ok;
}

bool tonbank::CbLoadbang()
{
    return ChkBuffer(true) != 0;
}

bool tonbank::CbDsp()
{
    // units_per_frame follows the sample rate of this signal set-up
    Update(upd_buffer, true);
    CbCommit();
    return true;
}

void tonbank::Refresh()
{
    if (updmask && !Initing()) {
        const unsigned int flags = updmask;
        updmask = 0;
        bufnews = false;
        DoUpdate(flags);
        // The re-check in an update without the range step found a changed
        // buffer (resized while it was invalid, say): every step that
        // depends on the buffer runs now, or the range would stay beyond
        // the buffer's end.
        if (bufnews) {
            bufnews = false;
            DoUpdate(upd_buffer);
        }
        // the message side's plan follows the settings at once
        Replan();
    }
}

// ---------------------------------------------------------------------------
// Hand-off to the signal routine.

void tonbank::SigRecords(Settings *set, SigBase *msg, SigBase *sig, size_t size)
{
    set_ = set;
    msig_ = msg;
    sig_ = sig;
    sigsize_ = size;
    set->unitmode = unit_ms;
    set->sclmode = scale_units;
    set->rngmin = 0;
    set->rngmax = 1 << 30;
    msg->units_per_frame = 0;
    UnitsPerFrame(msg->units_per_frame);
    handoff.Init(size);
}

void tonbank::Bind()
{
    SigBase &p = *msig_;
    p.bufref = smpbuf.Ref();
    p.bufobj = smpbuf.Object();
    p.bufdata = smpbuf.Data();
    p.bufframes = smpbuf.Frames();
    p.bufchans = smpbuf.Channels();
    p.sr = Samplerate();
}

// ---------------------------------------------------------------------------
// The derivation of a plan: the one place of these rules, for the message
// side's updates and plans and for the signal routine meeting a new buffer.

void tonbank::ClampRange(int &mn, int &mx, int frames)
{
    if (mn < 0)
        mn = 0;
    else if (mn > frames)
        mn = frames;
    if (mx > frames)
        mx = frames;
    else if (mx < mn)
        mx = mn;
}

bool tonbank::UnitsFor(int32_t mode, int frames, float sr, float &f)
{
    switch (mode) {
    case unit_frames: f = 1; return true;
    case unit_buffer: f = frames > 0 ? 1.0f / float(frames) : 0.0f; return true;
    case unit_ms: f = 1000.0f / sr; return true;
    case unit_s: f = 1.0f / sr; return true;
    default: return false;
    }
}

// The scaling of modes 1 and 3 depends on the range, so a new range
// rescales the positions going out too.
void tonbank::ScaleFor(int32_t mode, float units_per_frame, int mn, int mx, int frames,
                       int &offs, float &fact)
{
    switch (mode) {
    case scale_units:
        offs = 0;
        fact = units_per_frame;
        break;
    case scale_units_in_loop:
        offs = mn;
        fact = units_per_frame;
        break;
    case scale_buffer:
        offs = 0;
        fact = frames > 0 ? 1.0f / float(frames) : 0.0f;
        break;
    case scale_loop:
        offs = mn;
        fact = mn < mx ? 1.0f / float(mx - mn) : 0.0f;
        break;
    default:
        break;
    }
}

void tonbank::Derive(Settings &s, const BufShape &b, SigBase &p)
{
    const int frames = b.bound ? b.frames : 0;
    if (b.bound) ClampRange(s.rngmin, s.rngmax, b.frames);
    p.rngmin = s.rngmin;
    p.rngmax = s.rngmax;
    UnitsFor(s.unitmode, frames, p.sr, p.units_per_frame);
    ScaleFor(s.sclmode, p.units_per_frame, p.rngmin, p.rngmax, frames, p.scloffs,
             p.sclfact);
}

// Every host entry leaving the object: the record and the commands sent go
// out together, whatever the signal routine has taken so far.
void tonbank::CbCommit()
{
    if (!msig_ || Initing()) return;
    // Retired zone vectors are freed on the main thread only: a handler on
    // the scheduler's thread (the audio thread between vectors, say) leaves
    // them to a visit of the main thread.
    const bool main = OnMain();
    if (!main && handoff.Waiting()) VisitOnMain();
    Replan();
    handoff.Publish(msig_, main);
}

// The signal routine found the buffer~ changed under it: the main thread
// re-checks the buffer and applies every step that depends on it, as for a
// change found by a message.
void tonbank::CbQueued(int)
{
    ChkBuffer(true);
}

// The host's notifications, whatever their sender's name and message:
// each is passed on to the buffer reference, and then what the reference
// holds now is compared with what the object last took from it.  Another
// buffer~, another shape or no buffer~ any more is checked at once, so a
// name rebound with audio off is followed (and its range reported) before
// any vector; on a thread that runs a signal routine the check waits for
// the queue's clock instead.  Nothing changed (a recorder's "dirty", an
// edit of the samples, a notice about something else): nothing to do.
t_max_err tonbank::CbNotify(const symbol *s, const symbol *msg, void *sender,
                            void *data)
{
    const t_max_err r = smpbuf.Notify(s, msg, sender, data);
    if (smpbuf.Unchanged()) return r;
    if (InDSP())
        ToQueueCall(0);
    else
        ChkBuffer(true);
    // The signal routine claims the object its record names: the one the
    // reference holds now goes out at once.
    CbCommit();
    return r;
}

// The claim through the reference, when the record names no object or its
// object holds no samples now: the routine's copy then keeps the object.
bool tonbank::SigClaimRef()
{
    SigBase &s = *sig_;
    if (!buffer::ClaimSamples(s.bufref, view)) return false;
    s.bufobj = static_cast<t_buffer_obj *>(view.held);
    if (view.data != s.bufdata || view.frames != s.bufframes ||
        view.chans != s.bufchans)
        SigChanged();
    return true;
}

// Changed under the record: play within the buffer as it is now and have
// the main thread bring the settings up to date (once for each new shape).
void tonbank::SigChanged()
{
    DeriveSig(*sig_, BufShape{view.frames, view.chans, true});
    SigAdapt();
    sig_->bufdata = view.data;
    sig_->bufframes = view.frames;
    sig_->bufchans = view.chans;
    if (view.data != askdata || view.frames != askframes ||
        view.chans != askchans) {
        askdata = view.data;
        askframes = view.frames;
        askchans = view.chans;
        ToQueueCall(0);
    }
}

void tonbank::PlanArrScale(const SigBase &p, int n, const t_sample *src,
                           t_sample *dst)
{
    const float add = -float(p.scloffs) * p.sclfact;
    ScaleSamples(dst, src, p.sclfact, add, n);
}

int tonbank::ChkBuffer(bool refresh)
{
    if (!smpbuf.Symbol() || !smpbuf.Valid()) return 0;
    if (!smpbuf.Update()) return -1;
    Update(upd_buffer);
    if (refresh) {
        Refresh();
        return smpbuf.Ok() ? 1 : 0;
    }
    return 1;
}

void tonbank::DoReset()
{
    ResetRange();
}

void tonbank::ResetRange()
{
    set_->rngmin = 0;
    set_->rngmax = smpbuf.Frames();
    Update(upd_range);
}

void tonbank::DoUpdate(unsigned int flags)
{
    if ((flags & upd_buffer) && smpbuf.Set(nullptr, false) > 0 &&
        (flags & upd_buffer) != upd_buffer)
        bufnews = true;

    const bool bound = smpbuf.Ok();
    const int frames = smpbuf.Frames();

    if ((flags & upd_range) && bound) ClampRange(set_->rngmin, set_->rngmax, frames);

    if (flags & upd_units) {
        UnitsPerFrame(msig_->units_per_frame);
        if (!tbdesc::valid(tbdesc::unit_mode, set_->unitmode))
            post("%s - Unknown unit mode", thisName());
    }

    // The scale itself is derived with the plan (Derive); an unknown mode
    // is reported at every units update, until it is corrected.
    if ((flags & upd_units) && !tbdesc::valid(tbdesc::scale_mode, set_->sclmode))
        post("%s - Unknown scale mode", thisName());
}

void tonbank::m_set(int argc, const atom *argv)
{
    // The buffer reference is rebound on the main thread only.
    static const symbol *const sym_set = gensym("set");
    if (DeferToMain(sym_set, argc, argv)) return;
    const symbol *name =
        (argc >= 1 && argv && IsSymbol(argv[0])) ? GetSymbol(argv[0]) : nullptr;
    const int r = smpbuf.Set(name, false);
    if (name && r < 0)
        post("%s - can't find buffer %s", thisName(), name->s_name);
    Update(upd_buffer, true);
}

void tonbank::m_reset()
{
    ChkBuffer(true);
    DoReset();
    Refresh();
}

void tonbank::m_all()
{
    ChkBuffer(true);
    ResetRange();
    Refresh();
}

bool tonbank::UnitsPerFrame(float &f) const
{
    return UnitsFor(set_->unitmode, smpbuf.Ok() ? smpbuf.Frames() : 0, Samplerate(),
                    f);
}

void tonbank::m_units(tb_unit mode)
{
    set_->unitmode = mode;
    // While the object is built the refresh waits for the first update; the
    // factor is set at once so that positions given as creation attributes
    // (@min, @max, @pos, @xzone) are converted in the units chosen so far.
    if (Initing()) UnitsPerFrame(msig_->units_per_frame);
    Update(upd_units, true);
}

void tonbank::m_sclmode(tb_sclmd mode)
{
    set_->sclmode = mode;
    Update(upd_units, true);
}

// Units to the nearest frame: value / units_per_frame + 0.5 in single precision,
// truncated toward zero (saturating; NaN gives 0).
static int UnitsToFrame(float value, float units_per_frame)
{
    const float fr = value / units_per_frame + 0.5f;
    return obrix_single::FloatToInt(fr);
}

void tonbank::m_min(float mn)
{
    if (ChkBuffer(true) == 0) return;
    const float upf = Upf();
    if (upf == 0) return;
    Settings &s = *set_;
    const int fr = UnitsToFrame(mn, upf);
    if (fr < 0)
        s.rngmin = 0;
    else if (fr > s.rngmax)
        s.rngmin = s.rngmax;
    else
        s.rngmin = fr;
    Update(upd_range, true);
}

void tonbank::m_max(float mx)
{
    if (ChkBuffer(true) == 0) return;
    const float upf = Upf();
    if (upf == 0) return;
    Settings &s = *set_;
    const int fr = UnitsToFrame(mx, upf);
    if (fr > smpbuf.Frames())
        s.rngmax = smpbuf.Frames();
    else if (fr < s.rngmin)
        s.rngmax = s.rngmin;
    else
        s.rngmax = fr;
    Update(upd_range, true);
}

void tonbank::mg_buffer(AtomList &l) const
{
    if (!smpbuf.Symbol()) return;
    atom a;
    SetSymbol(a, smpbuf.Symbol());
    l(1, &a);
}

void tonbank::arrmul(int n, const t_sample *src, t_sample *dst) const
{
    const float fac = 1.0f / Upf();
    MulSamples(dst, src, fac, n);
}
