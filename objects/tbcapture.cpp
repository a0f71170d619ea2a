// tbcapture~: the recorder object and its recording kernels.
#include "tbcapture.h"

#include "describe/objects.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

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

// The clock shared by all recorders: at each tick every recorder that owes
// its buffer a "dirty" pays it.  Made once (main thread) and never
// destroyed: the clock may tick until the host quits.
struct DirtyClock {
    alignas(64) std::atomic<uint32_t> ticks{0};
    std::atomic<uint32_t> set{0};   // tick count + 1 when the clock was set
    t_clock *clock = nullptr;
    std::vector<tbcapture *> recorders;   // main thread
};

DirtyClock &dirtyclock()
{
    static DirtyClock *d = new DirtyClock;
    return *d;
}

const char *sclname(int mode)
{
    return tbdesc::print_name(tbdesc::scale_mode, mode, "unknown");
}

}  // namespace

// ---------------------------------------------------------------------------
// Registration

void tbcapture::setup(obrix_class *c)
{
    DefineHelp(c, "tbcapture~");
}

// ---------------------------------------------------------------------------
// Creation

tbcapture::tbcapture(int argc, const atom *argv)
{
    SigRecords(set, main_plan, audio_plan);
    set.nins = 1;
    set.appmode = 1;
    set.mixmode = mix_none;
    main_plan.posout = audio_plan.posout = 1;
    DirtyClock &d = dirtyclock();
    if (!d.clock) d.clock = clock_new(nullptr, &tbcapture::DirtyTick);
    // a host that cancelled the clock (a reset) finds it set again
    d.set.store(0, std::memory_order_relaxed);
    d.recorders.push_back(this);

    // A refused channel count fails the creation before anything is
    // declared.
    const int n = ReadArguments(tbdesc::capture_shape, argc, argv);
    if (n < 0) return;
    set.nins = n;
    DeclarePorts(tbdesc::capture_shape, n);
}

tbcapture::~tbcapture()
{
    std::vector<tbcapture *> &r = dirtyclock().recorders;
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

// ---------------------------------------------------------------------------
// Messages

void tbcapture::m_start()
{
    ChkBuffer(false);
    if (!set.sigmode && !set.appmode) {
        Send(obrix_cmd::setpos, 0);
        Update(upd_pos);
    }
    Send(obrix_cmd::run, 1);
    Update(upd_play | upd_transport, true);
}

void tbcapture::m_stop()
{
    ChkBuffer(false);
    Send(obrix_cmd::run, 0);
    Update(upd_play | upd_transport, true);
}

int32_t tbcapture::toframe(float pos) const
{
    // No conversion without a unit factor: the range start.
    const float upf = Upf();
    if (pos == 0 || upf == 0) return 0;
    const float frames = pos / upf;
    return frameof(static_cast<double>(frames) + 0.5);
}

void tbcapture::m_pos(float pos)
{
    // As a creation attribute too: converted in the units given so far
    // (the base keeps the unit factor current while the object is built).
    Send(obrix_cmd::setpos, toframe(pos));
    Update(upd_pos, true);
}

// The mode is read by the kernel derived for it with the plan that goes out
// as the message is left, so it holds from the next vector, as the mix and
// signal modes do.
void tbcapture::m_append(bool app)
{
    set.appmode = app;
    Update(upd_play);
    if (!app) m_pos(0);
}

// The mix and signal modes are stored only: no update runs (no buffer
// re-check, no range report).  The plan derives the kernel they select, and
// the signal routine takes it with the settings as the message is left.
void tbcapture::ms_mixmode(int mode)
{
    set.mixmode = mode;
}

void tbcapture::ms_sigmode(bool sig)
{
    set.sigmode = sig;
}

void tbcapture::m_draw(int argc, const atom *argv)
{
    if (argc == 0)
        smpbuf.Dirty(true);
    else {
        set.drawintv = static_cast<float>(GetAInt(argv[0], 0));
        if (ObservedRecording()) smpbuf.SetRefrIntv(set.drawintv);
    }
}

bool tbcapture::CbMethodResort(int inlet, const symbol *s, int argc,
                               const atom *argv)
{
    // Numbers on the two range inlets; everything else nobody accepted is
    // dropped without a report.
    if (argc == 1 && (s == sym_float || s == sym_int)) {
        if (inlet == tbdesc::capture_in::range_start(portch)) {
            m_min(GetAFloat(argv[0]));
            return true;
        }
        if (inlet == tbdesc::capture_in::range_end(portch)) {
            m_max(GetAFloat(argv[0]));
            return true;
        }
    }
    return false;
}

void tbcapture::m_print()
{
    const float length = Upf() * smpbuf.Frames();
    const float perunit = 1 / Upf();
    post("%s - current settings:", thisName());
    post("bufname = '%s', length = %.3f, channels = %i", smpbuf.Name(),
         (double)length, smpbuf.Channels());
    post("in channels = %i, frames/unit = %.3f, scale mode = %s", (int)set.nins,
         (double)perunit, sclname(set.sclmode));
    post("sigmode = %s, append = %s, loop = %s, mixmode = %i",
         set.sigmode ? "yes" : "no", set.appmode ? "yes" : "no",
         set.doloop ? "yes" : "no", (int)set.mixmode);
    post("%s", "");
}

// ---------------------------------------------------------------------------
// Update hooks

void tbcapture::DoReset()
{
    tonbank::DoReset();
    Send(obrix_cmd::setpos, 0);
}

void tbcapture::DoUpdate(unsigned int flags)
{
    tonbank::DoUpdate(flags);

    // the range end itself is a valid position (nothing left to record)
    if (flags & (upd_pos | upd_range)) Send(obrix_cmd::clamp, set.rngmin, set.rngmax);

    if (flags & upd_range) {
        ToOutFloat(tbdesc::capture_out::range_start(portch), Upf() * set.rngmin);
        ToOutFloat(tbdesc::capture_out::range_end(portch), Upf() * set.rngmax);
    }

    if ((flags & upd_transport) && smpbuf.Ok()) {
        if (ObservedRecording())
            smpbuf.SetRefrIntv(set.drawintv);
        else {
            // every stop makes the host redraw what was recorded
            smpbuf.Dirty(true);
            smpbuf.SetRefrIntv(0);
        }
    }

}

// ---------------------------------------------------------------------------
// Signal routine

bool tbcapture::CbDsp()
{
    main_plan.posout = OutSigConnections(0) > 0;
    // The multichannel form records the channels its first inlet's cord
    // carries now (1 when none is connected), fixed until the next
    // "dsp64"; the control signal is the first channel of the next inlet.
    if (mcform) {
        const int n = InSigChannels(0);
        if (n != set.nins) set.nins = n;   // the plan derives the kernel for it
    }
    return tonbank::CbDsp();
}

void tbcapture::CbSignal() OBRIX_NONBLOCKING
{
    const int n = VectorSize();
    if (!SigBegin()) {
        if (audio_plan.posout) ZeroSamples(OutSig()[0], n);
        SigEnd();
        return;
    }
    // The shape from the record, which the claim found equal to the view
    // (or was set to it): the view's two counts were just stored one by
    // one, and reading them as one word would wait for those stores.
    RecBlock b;
    b.data = view.data;
    b.chans = audio_plan.bufchans;
    b.frames = audio_plan.bufframes;
    b.n = n;
    b.in = InSig();
    b.out = OutSig();
    record(audio_plan, tr, b);
    if (b.dirty) MarkDirty(audio_plan.bufref);
    if (b.bang) ToOutBang(tbdesc::capture_out::end_bang(portch));
    SigEnd();
}

void tbcapture::record(const CaptureSig &s, obrix_transport &t, RecBlock &r)
{
    tbrec::RecBlock b;
    b.data = r.data;
    b.chns = r.chans;
    b.frames = r.frames;
    b.rngmin = s.rngmin;
    b.rngmax = s.rngmax;
    b.scloffs = s.scloffs;
    b.sclfact = s.sclfact;
    b.ins = s.set.nins;
    b.in = r.in;
    b.out = s.posout ? r.out[0] : nullptr;
    b.n = r.n;
    b.pos = int32_t(t.pos);
    b.recording = t.run;
    b.loop = s.set.doloop != 0;
    b.bang = false;
    b.marked = false;

    // A kernel made for another channel count would step through the
    // samples with the wrong stride: the general one reads the count.
    (s.recchns >= 0 && s.recchns != b.chns ? s.recany : s.recptr)(b);
    if (b.out) tbrec::scaled_positions(b.out, r.n, s.sclfact, s.scloffs);

    if (b.marked) t.pos = b.pos;
    r.dirty = b.marked;
    if (t.run && !b.recording) {
        // stopped at the range end: the buffer is told, as at every stop
        t.run = false;
        r.dirty = true;
    }
    r.bang = b.bang;
}

// ---------------------------------------------------------------------------
// Hand-off

// The buffer~ changed under the record, derived again for it: the
// position within the range, as the update clamps it.
void tbcapture::SigAdapt()
{
    tonbank::SigAdapt();
    const CaptureSig &s = audio_plan;
    if (tr.pos < s.rngmin)
        tr.pos = s.rngmin;
    else if (tr.pos > s.rngmax)
        tr.pos = s.rngmax;
}

// The kernel for the buffer's channels, the inputs and the modes, with
// fixed counts for the common layouts.
void tbcapture::KernelFor(const Settings &s, const BufShape &b, CaptureSig &p)
{
    p.recptr = tbrec::select(b.chans, s.nins, s.sigmode != 0, s.mixmode,
                             s.appmode != 0, p.recchns);
    p.recany = tbrec::select_any(s.sigmode != 0, s.mixmode, s.appmode != 0);
}

void tbcapture::MarkDirty(t_buffer_ref *ref)
{
    // Left owed (a load first: most vectors find it owed already), and the
    // shared clock set once per tick for all recorders.
    if (dirtyref.load(std::memory_order_relaxed) != ref)
        dirtyref.store(ref, std::memory_order_release);
    DirtyClock &d = dirtyclock();
    const uint32_t t = d.ticks.load(std::memory_order_relaxed) + 1;
    if (d.set.load(std::memory_order_relaxed) != t) {
        d.set.store(t, std::memory_order_relaxed);
        clock_delay(d.clock, 0);
    }
}

void tbcapture::DirtyTick(void *)
{
    DirtyClock &d = dirtyclock();
    d.ticks.store(d.ticks.load(std::memory_order_relaxed) + 1,
                  std::memory_order_relaxed);
    for (tbcapture *r : d.recorders) {
        if (!r->dirtyref.load(std::memory_order_relaxed)) continue;
        if (t_buffer_ref *ref =
                r->dirtyref.exchange(nullptr, std::memory_order_acquire))
            buffer::DirtyRef(ref);
    }
}
