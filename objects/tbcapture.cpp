// tbcapture~: the recorder object and its recording kernels.
#include "tbcapture.h"

#include "tonbank_library.h"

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

// A creation argument read as a channel count: ints as they are, floats
// truncated toward zero; both saturated to the 64-bit range (NaN is 0), so
// that out-of-range counts are reported instead of wrapping.
int64_t argcount(const atom &a)
{
    if (a.a_type == A_LONG) return a.a_w.w_long;
    const double d = a.a_w.w_float;
    if (!(d == d)) return 0;
    if (d >= 9.2e18) return INT64_MAX;
    if (d <= -9.2e18) return INT64_MIN;
    return static_cast<int64_t>(d);
}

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

    AddMethod(c, 0, obrix_c_m_start);
    AddMethod(c, 0, "start", obrix_c_m_start);
    AddMethod(c, 0, "stop", obrix_c_m_stop);
    AddAttrib(c, MakeSymbol("pos"), obrix_g_mg_pos, obrix_s_m_pos);
    AddAttrib(c, MakeSymbol("min"), obrix_g_mg_min, obrix_s_m_min);
    AddAttrib(c, MakeSymbol("max"), obrix_g_mg_max, obrix_s_m_max);
    AddMethod(c, 0, "all", obrix_c_m_all);
    AddMethod(c, 0, "draw", obrix_c_m_draw);
    AddAttrib(c, MakeSymbol("loop"), obrix_g_doloop, obrix_s_doloop);
    AddAttrib(c, MakeSymbol("mixmode"), obrix_g_mixmode, obrix_s_mixmode);
    AddAttrib(c, MakeSymbol("sigmode"), obrix_g_sigmode, obrix_s_sigmode);
    AddAttrib(c, MakeSymbol("append"), obrix_g_appmode, obrix_s_m_append);
}

// ---------------------------------------------------------------------------
// Creation

tbcapture::tbcapture(int argc, const atom *argv)
    : nins(1), sigmode(false), appmode(true), drawintv(0), recording(false),
      doloop(false), mixmode(mix_none), recpos(0),
      recptr(tbrec::select_any(false, mix_none, true)),
      recany(recptr), recchns(-1), badargs(false), dirtyclk(nullptr),
      dirtyticks(nullptr), dirtyseen(0), dirtyowed(false)
{
    DirtyClock &d = dirtyclock();
    if (!d.clock) d.clock = clock_new(nullptr, &tbcapture::DirtyTick);
    dirtyclk = d.clock;
    dirtyticks = &d.ticks;
    dirtyseen = d.ticks.load(std::memory_order_relaxed) - 1;
    // a host that cancelled the clock (a reset) finds it set again
    d.set.store(dirtyseen, std::memory_order_relaxed);

    int64_t chans = 1;
    int i = 0;
    if (argc > 0 && CanbeInt(argv[0])) {
        chans = argcount(argv[0]);
        i = 1;
    }
    if (i < argc && IsSymbol(argv[i])) {
        smpbuf.Set(GetSymbol(argv[i]), true);
        ++i;
        if (i == 1 && argc == 2 && CanbeInt(argv[1])) {
            chans = argcount(argv[1]);
            post("%s: old style command line detected - please change to "
                 "'%s [channels] [buffer]'",
                 thisName(), thisName());
        }
    }

    // Every audio channel indexes an inlet and an input vector; a count
    // that cannot have its inlets fails the creation.
    if (chans < 0) {
        error("%s - channel count %lld is negative: use 0 to %i channels",
              thisName(), (long long)chans, (int)max_channels);
        badargs = true;
        return;
    }
    if (chans > max_channels) {
        error("%s - channel count %lld is too large: use 0 to %i channels",
              thisName(), (long long)chans, (int)max_channels);
        badargs = true;
        return;
    }
    nins = static_cast<int32_t>(chans);

    char text[64];
    for (int ch = 0; ch < nins; ++ch) {
        std::snprintf(text, sizeof text,
                      ch == 0 ? "Messages/audio channel %i"
                              : "Audio channel %i",
                      ch + 1);
        AddInSignal(text);
    }
    AddInSignal("On/Off/Fade/Mix signal (0..1)");
    AddInFloat("Starting point of recording");
    AddInFloat("Ending point of recording");

    AddOutSignal("Current position of recording");
    AddOutFloat("Starting point (rounded to frame)");
    AddOutFloat("Ending point (rounded to frame)");
    AddOutBang("Bang on loop end/rollover");
}

tbcapture::~tbcapture() {}

bool tbcapture::Init()
{
    if (badargs) return false;
    return tonbank::Init();
}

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
    post("%s - part of tonbank objects, version 0.3.2", thisName());
    post("Arguments: %s [channels=1] [buffer]", thisName());
    post("Inlets: 1:Messages/Audio signal, 2:Trigger signal, 3:Min point, "
         "4: Max point");
    post("Outlets: 1:Position signal, 2:Min point, 3:Max point");
    post("Methods:");
    post("\thelp: shows this help");
    post("\tset [name]: set buffer or reinit");
    post("\tenable 0/1: turn dsp calculation off/on");
    post("\treset: reset min/max recording points and recording offset");
    post("\tprint: print current settings");
    post("\t@sigmode 0/1: specify message or signal triggered recording");
    post("\t@append 0/1: reset recording position or append to current "
         "position");
    post("\t@loop 0/1: switches looping off/on");
    post("\t@mixmode 0/1/2: specify how audio signal should be mixed in "
         "(none,mixed,added)");
    post("\tmin {unit}: set minimum recording point");
    post("\tmax {unit}: set maximum recording point");
    post("\tall: select entire buffer length");
    post("\tpos {unit}: set recording position (obeying the current scale "
         "mode)");
    post("\tbang/start: start recording");
    post("\tstop: stop recording");
    post("\trefresh: checks buffer and refreshes outlets");
    post("\t@units 0/1/2/3: set units to frames/buffer size/ms/s");
    post("\t@sclmode 0/1/2/3: set range of position to units/units in "
         "loop/buffer/loop");
    post("\tdraw [{float}]: redraw buffer immediately (arg omitted) or "
         "periodic (in ms)");
    post("%s", "");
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

void tbcapture::CbSignal()
{
    const int n = Blocksize();
    if (!ChkBuffer(true)) {
        ZeroSamples(OutSig()[0], n);
        return;
    }
    const int32_t token = Lock();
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
    b.out = out[0];
    b.n = n;
    b.pos = recpos;
    b.recording = recording;
    b.loop = doloop;
    b.bang = false;
    b.marked = false;

    // A kernel made for another channel count would step through the
    // samples with the wrong stride: the general one reads the count.
    (recchns >= 0 && recchns != b.chns ? recany : recptr)(b);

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
