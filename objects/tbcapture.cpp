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
      recptr(&tbcapture::s_rec<-1, -1>), recchns(-1), badargs(false)
{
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
        const int chns = smpbuf.Channels();
        switch (static_cast<int64_t>(chns) * 1000 + nins) {
        case 1001: recptr = &tbcapture::s_rec<1, 1>; break;
        case 1002: recptr = &tbcapture::s_rec<1, 2>; break;
        case 2001: recptr = &tbcapture::s_rec<2, 1>; break;
        case 2002: recptr = &tbcapture::s_rec<2, 2>; break;
        case 4001:
        case 4002:
        case 4003: recptr = &tbcapture::s_rec<4, -1>; break;
        case 4004: recptr = &tbcapture::s_rec<4, 4>; break;
        default: recptr = &tbcapture::s_rec<-1, -1>; break;
        }
        recchns = recptr == &tbcapture::s_rec<-1, -1> ? -1 : chns;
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
    // A kernel made for another channel count would step through the
    // samples with the wrong stride: the general one reads the count.
    if (recchns >= 0 && recchns != smpbuf.Channels())
        s_rec<-1, -1>(n, InSig(), OutSig());
    else
        recfun(n, InSig(), OutSig());
    Unlock(token);
    Refresh();
}

// ---------------------------------------------------------------------------
// Recording kernels

// Message mode: m consecutive frames from p, channel r from input r at
// k .. k + m - 1 (and the control signal as mix factor in mode 1).
template <int C, int RC, int MIX>
void tbcapture::rec_msg(buffer::Element *p, int chns, int R, int m,
                        t_sample *const *in, int k, const t_sample *gv)
{
    const int stride = C >= 0 ? C : chns;
    const int rr = RC >= 0 ? RC : R;
    const t_sample *const g = gv + k;
    for (int r = 0; r < rr; ++r) {
        const t_sample *const x = in[r] + k;
        buffer::Element *q = p + r;
        for (int j = 0; j < m; ++j, q += stride) {
            const float b = *q;
            *q = mixsample<MIX>(x[j], b, g[j]);
        }
    }
}

// Signal mode: m samples, each gated by its control value g.  g >= 0 (NaN
// included) records and advances; g < 0 pauses (APPEND) or goes back to the
// range start lo (not APPEND).  The chunk never records past o + m.
template <int C, int RC, int MIX, bool APPEND>
void tbcapture::rec_sig(buffer::Element *data, int chns, int R, int m,
                        t_sample *const *in, int &k, const t_sample *gv,
                        t_sample *&out, int &o, int lo)
{
    const int str = C >= 0 ? C : chns;
    const int rr = RC >= 0 ? RC : R;
    buffer::Element *p = data + static_cast<ptrdiff_t>(o) * str;
    float s = scale(static_cast<float>(o));
    for (int j = 0; j < m; ++j, ++k) {
        const t_sample g = gv[k];
        if (!(g < 0)) {
            for (int r = 0; r < rr; ++r) {
                const float b = p[r];
                p[r] = mixsample<MIX>(in[r][k], b, g);
            }
            *out++ = s;
            s = s + sclfact;
            p += str;
            ++o;
        } else if (APPEND) {
            *out++ = s;
        } else {
            o = lo;
            s = scale(static_cast<float>(o));
            *out++ = s;
            p = data + static_cast<ptrdiff_t>(o) * str;
        }
    }
}

template <int C, int I>
void tbcapture::s_rec(int n, t_sample *const *in, t_sample *const *out)
{
    // buffer channels, inputs, channels recorded (a constant where both
    // counts are)
    constexpr int RC = C >= 0 && I >= 0 ? (C < I ? C : I) : -1;
    const int chns = C >= 0 ? C : smpbuf.Channels();
    const int ins = I >= 0 ? I : nins;
    const int R = RC >= 0 ? RC : (chns < ins ? chns : ins);

    // The range as it lies in the buffer's memory: the update step keeps
    // rngmin/rngmax inside the buffer; this holds whatever happened since.
    buffer::Element *const data = smpbuf.Data();
    const int frames = data && chns > 0 ? smpbuf.Frames() : 0;
    const int lo = rngmin > 0 ? rngmin : 0;
    const int hi = rngmax < frames ? rngmax : frames;

    const t_sample *const gv = in[ins];
    t_sample *po = out[0];
    int k = 0;
    bool bang = false;

    int o = recpos;
    if (o < lo) o = lo;

    if (recording && hi > lo) {
        while (n > 0) {
            // the range end, tested once per chunk
            int m = hi - o;
            if (m <= 0) {
                if (doloop) {
                    o = lo;
                    m = hi - lo;
                } else {
                    recording = false;
                    Update(upd_play | upd_transport);
                }
                bang = true;
            }
            if (!recording) break;
            if (m > n) m = n;

            if (sigmode) {
                const int sel = mixmode >= mix_none && mixmode <= mix_added
                                    ? mixmode * 2 + (appmode ? 1 : 0)
                                    : -1;
                switch (sel) {
                case 0: rec_sig<C, RC, mix_none, false>(data, chns, R, m, in, k, gv, po, o, lo); break;
                case 1: rec_sig<C, RC, mix_none, true>(data, chns, R, m, in, k, gv, po, o, lo); break;
                case 2: rec_sig<C, RC, mix_mixed, false>(data, chns, R, m, in, k, gv, po, o, lo); break;
                case 3: rec_sig<C, RC, mix_mixed, true>(data, chns, R, m, in, k, gv, po, o, lo); break;
                case 4: rec_sig<C, RC, mix_added, false>(data, chns, R, m, in, k, gv, po, o, lo); break;
                case 5: rec_sig<C, RC, mix_added, true>(data, chns, R, m, in, k, gv, po, o, lo); break;
                default: {
                    // no such mix mode: nothing recorded, the position held
                    const float s = scale(static_cast<float>(o));
                    for (int j = 0; j < m; ++j) *po++ = s;
                    k += m;
                    break;
                }
                }
            } else {
                buffer::Element *const p =
                    data + static_cast<ptrdiff_t>(o) * chns;
                if (R == 1 && mixmode >= mix_none && mixmode <= mix_added) {
                    // one channel: recording and position output in one
                    // loop, so the recording overlaps the accumulation
                    float s = scale(static_cast<float>(o));
                    const float sf = sclfact;
                    const t_sample *const x = in[0] + k;
                    const t_sample *const g = gv + k;
                    const int str = C >= 0 ? C : chns;
                    buffer::Element *q = p;
                    if (mixmode == mix_none)
                        for (int j = 0; j < m; ++j, q += str) {
                            *q = mixsample<mix_none>(x[j], *q, g[j]);
                            po[j] = s;
                            s = s + sf;
                        }
                    else if (mixmode == mix_mixed)
                        for (int j = 0; j < m; ++j, q += str) {
                            *q = mixsample<mix_mixed>(x[j], *q, g[j]);
                            po[j] = s;
                            s = s + sf;
                        }
                    else
                        for (int j = 0; j < m; ++j, q += str) {
                            *q = mixsample<mix_added>(x[j], *q, g[j]);
                            po[j] = s;
                            s = s + sf;
                        }
                    po += m;
                    k += m;
                    o += m;
                    n -= m;
                    continue;
                }
                if (R == 2 && mixmode >= mix_none && mixmode <= mix_added) {
                    // two channels: both samples of a frame and the position
                    // in one loop
                    float s = scale(static_cast<float>(o));
                    const float sf = sclfact;
                    const t_sample *const x0 = in[0] + k;
                    const t_sample *const x1 = in[1] + k;
                    const t_sample *const g = gv + k;
                    const int str = C >= 0 ? C : chns;
                    buffer::Element *q = p;
                    if (mixmode == mix_none)
                        for (int j = 0; j < m; ++j, q += str) {
                            q[0] = mixsample<mix_none>(x0[j], q[0], g[j]);
                            q[1] = mixsample<mix_none>(x1[j], q[1], g[j]);
                            po[j] = s;
                            s = s + sf;
                        }
                    else if (mixmode == mix_mixed)
                        for (int j = 0; j < m; ++j, q += str) {
                            q[0] = mixsample<mix_mixed>(x0[j], q[0], g[j]);
                            q[1] = mixsample<mix_mixed>(x1[j], q[1], g[j]);
                            po[j] = s;
                            s = s + sf;
                        }
                    else
                        for (int j = 0; j < m; ++j, q += str) {
                            q[0] = mixsample<mix_added>(x0[j], q[0], g[j]);
                            q[1] = mixsample<mix_added>(x1[j], q[1], g[j]);
                            po[j] = s;
                            s = s + sf;
                        }
                    po += m;
                    k += m;
                    o += m;
                    n -= m;
                    continue;
                }
                switch (mixmode) {
                case mix_none: rec_msg<C, RC, mix_none>(p, chns, R, m, in, k, gv); break;
                case mix_mixed: rec_msg<C, RC, mix_mixed>(p, chns, R, m, in, k, gv); break;
                case mix_added: rec_msg<C, RC, mix_added>(p, chns, R, m, in, k, gv); break;
                default: break;   // no such mix mode: nothing recorded
                }
                k += m;
                float s = scale(static_cast<float>(o));
                for (int j = 0; j < m; ++j) {
                    *po++ = s;
                    s = s + sclfact;
                }
                o += m;
            }
            n -= m;
        }
        recpos = o;
        smpbuf.Dirty(false);
    }

    if (n > 0) {
        // not recording, empty range or stopped at the end: the position
        const float s = scale(static_cast<float>(o));
        for (; n > 0; --n) *po++ = s;
    }
    if (bang) ToOutBang(3);
}

template void tbcapture::s_rec<1, 1>(int, t_sample *const *, t_sample *const *);
template void tbcapture::s_rec<1, 2>(int, t_sample *const *, t_sample *const *);
template void tbcapture::s_rec<2, 1>(int, t_sample *const *, t_sample *const *);
template void tbcapture::s_rec<2, 2>(int, t_sample *const *, t_sample *const *);
template void tbcapture::s_rec<4, 4>(int, t_sample *const *, t_sample *const *);
template void tbcapture::s_rec<4, -1>(int, t_sample *const *, t_sample *const *);
template void tbcapture::s_rec<-1, -1>(int, t_sample *const *, t_sample *const *);
