// tbcapture~: the recorder object and its recording kernels.
#include "tbcapture.h"

#include "tonbank_library.h"
#include "describe/objects.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>

static_assert(std::numeric_limits<float>::is_iec559 &&
                  std::numeric_limits<double>::is_iec559,
              "the kernels rely on IEEE arithmetic (rounding to float of "
              "large values gives infinity, which they then replace)");

namespace {

// Frame number from a position already converted to frames and offset by
// one half: truncated toward zero and saturated to the 32-bit range, so
// that positions far outside the buffer end at the range limits after the
// clamp; NaN gives 0 (the range start after the clamp).
int32_t frameof(double d)
{
    if (!(d == d)) return 0;
    if (d >= 2147483647.0) return INT32_MAX;
    if (d <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(d);
}

// The clock shared by all recorders and the count of its ticks: a recorder
// tells its buffer "dirty" at most once per tick.  Made once (main thread)
// and never destroyed: the clock may tick until the host quits.
struct DirtyClock {
    alignas(64) std::atomic<uint32_t> ticks{0};
    std::atomic<uint32_t> set{0};   // tick count when the clock was set
    t_clock *clock = nullptr;
};

DirtyClock &dirtyclock()
{
    static DirtyClock *d = new DirtyClock;
    return *d;
}

const char *sclname(int mode)
{
    static const char *const names[] = {"units", "units in loop", "buffer",
                                        "loop"};
    return mode >= 0 && mode < 4 ? names[mode] : "unknown";
}

}  // namespace

// ---------------------------------------------------------------------------
// Registration

void tbcapture_tilde_setup()
{
    obrix_obj_single::obj_add(true, false, true, "tbcapture",
                              "tbcapture~", tbcapture::__setup__,
                              tbcapture::__init__, tbcapture::__free__,
                              A_GIMME, 0);
}

void tbcapture::setup(obrix_class *c)
{
    DefineHelp(c, "tbcapture~");

    static const Hook hooks[] = {
        {"bang", obrix_c_m_start},
        {"start", obrix_c_m_start},
        {"stop", obrix_c_m_stop},
        {"pos", obrix_g_mg_pos, obrix_s_m_pos},
        {"min", obrix_g_mg_min, obrix_s_m_min},
        {"max", obrix_g_mg_max, obrix_s_m_max},
        {"all", obrix_c_m_all},
        {"draw", obrix_c_m_draw},
        {"loop", obrix_g_doloop, obrix_s_doloop},
        {"mixmode", obrix_g_mixmode, obrix_s_mixmode},
        {"sigmode", obrix_g_sigmode, obrix_s_sigmode},
        {"append", obrix_g_appmode, obrix_s_m_append},
    };
    Register(c, tbdesc::capture_own, hooks);
}

// ---------------------------------------------------------------------------
// Creation

tbcapture::tbcapture(int argc, const atom *argv)
    : nins(1), sigmode(false), appmode(true), drawintv(0), recording(false),
      doloop(false), mixmode(mix_none), recpos(0),
      recptr(tbrec::select_any(false, mix_none, true)),
      recany(recptr), recchns(-1), dirtyclk(nullptr),
      dirtyticks(nullptr), dirtyseen(0), dirtyowed(false)
{
    DirtyClock &d = dirtyclock();
    if (!d.clock) d.clock = clock_new(nullptr, &tbcapture::DirtyTick);
    dirtyclk = d.clock;
    dirtyticks = &d.ticks;
    dirtyseen = d.ticks.load(std::memory_order_relaxed) - 1;
    // a host that cancelled the clock (a reset) finds it set again
    d.set.store(dirtyseen, std::memory_order_relaxed);

    // A refused channel count fails the creation before anything is
    // declared.
    const int n = ReadArguments(tbdesc::capture, argc, argv);
    if (n < 0) return;
    nins = n;
    DeclarePorts(tbdesc::capture, nins);
}

tbcapture::~tbcapture() {}

// ---------------------------------------------------------------------------
// Messages

void tbcapture::m_start()
{
    ChkBuffer(false);
    if (!sigmode && !appmode) {
        recpos = 0;
        Update(upd_pos);
    }
    recording = true;
    Update(upd_play | upd_transport, true);
}

void tbcapture::m_stop()
{
    ChkBuffer(false);
    recording = false;
    Update(upd_play | upd_transport, true);
}

int32_t tbcapture::toframe(float pos) const
{
    // No conversion without a unit factor: the range start.
    if (pos == 0 || s2u == 0) return 0;
    const float frames = pos / s2u;
    return frameof(static_cast<double>(frames) + 0.5);
}

void tbcapture::m_pos(float pos)
{
    // As a creation attribute too: converted in the units given so far
    // (the base keeps the unit factor current while the object is built).
    recpos = toframe(pos);
    Update(upd_pos, true);
}

void tbcapture::m_append(bool app)
{
    appmode = app;
    Update(upd_play);
    if (!app) m_pos(0);
}

void tbcapture::ms_mixmode(int mode)
{
    mixmode = mode;
    Update(upd_play, true);
}

void tbcapture::ms_sigmode(bool sig)
{
    sigmode = sig;
    Update(upd_play, true);
}

void tbcapture::m_draw(int argc, const atom *argv)
{
    if (argc == 0)
        smpbuf.Dirty(true);
    else {
        drawintv = static_cast<float>(GetAInt(argv[0], 0));
        if (recording) smpbuf.SetRefrIntv(drawintv);
    }
}

bool tbcapture::CbMethodResort(int inlet, const symbol *s, int argc,
                               const atom *argv)
{
    // Numbers on the two range inlets; everything else nobody accepted is
    // dropped without a report.
    if (argc == 1 && (s == sym_float || s == sym_int)) {
        if (inlet == nins + 1) {
            m_min(GetAFloat(argv[0]));
            return true;
        }
        if (inlet == nins + 2) {
            m_max(GetAFloat(argv[0]));
            return true;
        }
    }
    return false;
}

void tbcapture::m_help()
{
    PostHelp(tbdesc::capture);
}

void tbcapture::m_print()
{
    const float length = s2u * smpbuf.Frames();
    const float perunit = 1 / s2u;
    post("%s - current settings:", thisName());
    post("bufname = '%s', length = %.3f, channels = %i", smpbuf.Name(),
         (double)length, smpbuf.Channels());
    post("in channels = %i, frames/unit = %.3f, scale mode = %s", (int)nins,
         (double)perunit, sclname(sclmode));
    post("sigmode = %s, append = %s, loop = %s, mixmode = %i",
         sigmode ? "yes" : "no", appmode ? "yes" : "no",
         doloop ? "yes" : "no", mixmode);
    post("%s", "");
}

// ---------------------------------------------------------------------------
// Update hooks

void tbcapture::DoReset()
{
    tonbank::DoReset();
    recpos = 0;
}

void tbcapture::DoUpdate(unsigned int flags)
{
    tonbank::DoUpdate(flags);

    if (flags & (upd_pos | upd_range)) {
        // the range end itself is a valid position (nothing left to record)
        if (recpos < rngmin)
            recpos = rngmin;
        else if (recpos > rngmax)
            recpos = rngmax;
    }

    if (flags & upd_range) {
        ToOutFloat(1, s2u * rngmin);
        ToOutFloat(2, s2u * rngmax);
    }

    if ((flags & upd_transport) && smpbuf.Ok()) {
        if (recording)
            smpbuf.SetRefrIntv(drawintv);
        else {
            // every stop makes the host redraw what was recorded
            smpbuf.Dirty(true);
            smpbuf.SetRefrIntv(0);
        }
    }

    if (flags & upd_play) {
        recptr = tbrec::select(smpbuf.Channels(), nins, sigmode, mixmode,
                               appmode, recchns);
        recany = tbrec::select_any(sigmode, mixmode, appmode);
    }
}

// ---------------------------------------------------------------------------
// Signal routine

bool tbcapture::CbDsp()
{
    posout = OutSigConnections(0) > 0;
    return tonbank::CbDsp();
}

void tbcapture::CbSignal()
{
    const int n = Blocksize();
    int32_t token;
    if (!TakeBuffer(token)) {
        if (posout) ZeroSamples(OutSig()[0], n);
        return;
    }
    recfun(n, InSig(), OutSig());
    Unlock(token);
    Refresh();
}

void tbcapture::recfun(int n, t_sample *const *in, t_sample *const *out)
{
    tbrec::RecBlock b;
    b.data = reinterpret_cast<float *>(smpbuf.Data());
    b.chns = smpbuf.Channels();
    b.frames = smpbuf.Frames();
    b.rngmin = rngmin;
    b.rngmax = rngmax;
    b.scloffs = scloffs;
    b.sclfact = sclfact;
    b.ins = nins;
    b.in = in;
    b.out = posout ? out[0] : nullptr;
    b.n = n;
    b.pos = recpos;
    b.recording = recording;
    b.loop = doloop;
    b.bang = false;
    b.marked = false;

    // A kernel made for another channel count would step through the
    // samples with the wrong stride: the general one reads the count.
    (recchns >= 0 && recchns != b.chns ? recany : recptr)(b);
    if (b.out) tbrec::scaled_positions(b.out, n, sclfact, scloffs);

    if (b.marked) recpos = b.pos;
    MarkDirty(b.marked);
    if (recording && !b.recording) {
        // stopped at the range end: applied by the next refresh
        recording = false;
        Update(upd_play | upd_transport);
    }
    if (b.bang) ToOutBang(3);
}

void tbcapture::MarkDirty(bool wrote)
{
    // What was written is owed to the buffer until a tick has passed since
    // the last "dirty": then it is paid, and the clock set so that a later
    // tick lets the next debt be paid too.  Only the tick count is shared
    // with another thread.
    dirtyowed = dirtyowed || wrote;
    if (!dirtyowed) return;
    const uint32_t t = dirtyticks->load(std::memory_order_relaxed);
    if (t == dirtyseen) return;
    dirtyseen = t;
    dirtyowed = false;
    smpbuf.Dirty(false);
    // once per tick for all recorders
    std::atomic<uint32_t> &set = dirtyclock().set;
    if (set.load(std::memory_order_relaxed) != t) {
        set.store(t, std::memory_order_relaxed);
        clock_delay(dirtyclk, 0);
    }
}

void tbcapture::DirtyTick(void *)
{
    std::atomic<uint32_t> &t = dirtyclock().ticks;
    t.store(t.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}
