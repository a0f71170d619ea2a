// The sampler base: buffer binding, range, units, scaling, updates.
#include "tonbank.h"

tonbank::tonbank()
    : smpbuf(),
      unitmode(xsu_ms),
      sclmode(xss_unitsinbuf),
      rngmin(0),
      rngmax(1 << 30),
      scloffs(0),
      sclfact(0),
      s2u(0),
      updmask(upd_all),
      bufnews(false)
{
    UnitsPerFrame(s2u);
}

tonbank::~tonbank() {}

bool tonbank::Finalize()
{
    const bool ok = obrix_dsp_single::Finalize();
    if (ok) Refresh();
    return ok;
}

bool tonbank::CbLoadbang()
{
    return ChkBuffer(true) != 0;
}

bool tonbank::CbDsp()
{
    // s2u follows the sample rate of this signal set-up
    Update(upd_buffer, true);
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
    }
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
    rngmin = 0;
    rngmax = smpbuf.Frames();
    Update(upd_range);
}

void tonbank::DoUpdate(unsigned int flags)
{
    if ((flags & upd_buffer) && smpbuf.Set(nullptr, false) > 0 &&
        (flags & upd_buffer) != upd_buffer)
        bufnews = true;

    const bool bound = smpbuf.Ok();
    const int frames = smpbuf.Frames();

    if ((flags & upd_range) && bound) {
        if (rngmin < 0)
            rngmin = 0;
        else if (rngmin > frames)
            rngmin = frames;
        if (rngmax > frames)
            rngmax = frames;
        else if (rngmax < rngmin)
            rngmax = rngmin;
    }

    // Reports are not posted from the signal routine (posting allocates
    // and locks): the next update from a message reports.
    if ((flags & upd_units) && !UnitsPerFrame(s2u) && !InSignal())
        post("%s - Unknown unit mode", thisName());

    // The scaling of modes 1 and 3 depends on the range, so a new range
    // rescales the positions going out too; an unknown mode is reported at
    // units updates only.
    if (flags & (upd_units | upd_range)) {
        switch (sclmode) {
        case xss_unitsinbuf:
            scloffs = 0;
            sclfact = s2u;
            break;
        case xss_unitsinloop:
            scloffs = rngmin;
            sclfact = s2u;
            break;
        case xss_buffer:
            scloffs = 0;
            sclfact = (bound && frames > 0) ? 1.0f / float(frames) : 0.0f;
            break;
        case xss_loop:
            scloffs = rngmin;
            sclfact = rngmin < rngmax ? 1.0f / float(rngmax - rngmin) : 0.0f;
            break;
        default:
            if ((flags & upd_units) && !InSignal())
                post("%s - Unknown scale mode", thisName());
            break;
        }
    }
}

void tonbank::m_set(int argc, const atom *argv)
{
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
    const bool bound = smpbuf.Ok();
    const int frames = bound ? smpbuf.Frames() : 0;
    switch (unitmode) {
    case xsu_sample: f = 1; return true;
    case xsu_buffer: f = frames > 0 ? 1.0f / float(frames) : 0.0f; return true;
    case xsu_ms: f = 1000.0f / Samplerate(); return true;
    case xsu_s: f = 1.0f / Samplerate(); return true;
    default: return false;
    }
}

void tonbank::m_units(tb_unit mode)
{
    unitmode = mode;
    // While the object is built the refresh waits for the first update; the
    // factor is set at once so that positions given as creation attributes
    // (@min, @max, @pos, @xzone) are converted in the units chosen so far.
    if (Initing()) UnitsPerFrame(s2u);
    Update(upd_units, true);
}

void tonbank::m_sclmode(tb_sclmd mode)
{
    sclmode = mode;
    Update(upd_units, true);
}

// Units to the nearest frame: value / s2u + 0.5 in single precision,
// truncated toward zero (saturating; NaN gives 0).
static int UnitsToFrame(float value, float s2u)
{
    const float fr = value / s2u + 0.5f;
    return obrix_single::FloatToInt(fr);
}

void tonbank::m_min(float mn)
{
    if (ChkBuffer(true) == 0 || s2u == 0) return;
    const int fr = UnitsToFrame(mn, s2u);
    if (fr < 0)
        rngmin = 0;
    else if (fr > rngmax)
        rngmin = rngmax;
    else
        rngmin = fr;
    Update(upd_range, true);
}

void tonbank::m_max(float mx)
{
    if (ChkBuffer(true) == 0 || s2u == 0) return;
    const int fr = UnitsToFrame(mx, s2u);
    if (fr > smpbuf.Frames())
        rngmax = smpbuf.Frames();
    else if (fr < rngmin)
        rngmax = rngmin;
    else
        rngmax = fr;
    Update(upd_range, true);
}

void tonbank::mg_buffer(AtomList &l) const
{
    if (!smpbuf.Symbol()) return;
    atom a;
    SetSymbol(a, smpbuf.Symbol());
    l(1, &a);
}

void tonbank::arrscale(int n, const t_sample *src, t_sample *dst) const
{
    const float add = -float(scloffs) * sclfact;
    ScaleSamples(dst, src, sclfact, add, n);
}

void tonbank::arrmul(int n, const t_sample *src, t_sample *dst) const
{
    const float fac = 1.0f / s2u;
    MulSamples(dst, src, fac, n);
}

void tonbank::setup(obrix_class *c)
{
    AddMethod(c, 0, "help", obrix_c_m_help);
    AddMethod(c, 0, "set", obrix_c_m_set);
    AddMethod(c, 0, "print", obrix_c_m_print);
    AddMethod(c, 0, "refresh", obrix_c_m_refresh);
    AddMethod(c, 0, "reset", obrix_c_m_reset);
    AddAttrib(c, MakeSymbol("buffer"), obrix_g_mg_buffer, obrix_s_ms_buffer);
    AddAttrib(c, MakeSymbol("units"), obrix_g_unitmode, obrix_s_m_units);
    AddAttrib(c, MakeSymbol("sclmode"), obrix_g_sclmode, obrix_s_m_sclmode);
    AddAttrib(c, MakeSymbol("scale"), obrix_g_s2u, nullptr);
}
