// libFuzzer target: the bytes of an input drive one patch of tonbank
// objects in the substitute host.  They choose the object type and its
// creation arguments, then a sequence of steps: messages with any atoms to
// any inlet, buffer changes (create, resize, invalidate, destroy, replace by
// another kind of object), signal input values, vectors, clock ticks,
// signal chain rebuilds, assistance requests for any inlet or outlet
// number, a second object created and destroyed beside the first, and
// the sample rate (1 Hz to 10 MHz) and vector size (1 to 4096) of the chain.
// Besides the sanitizers' own checks, every signal output sample must be
// finite (while the buffers hold samples within +-1e37), the players' audio
// outputs must stay within 13 times the largest buffer sample and the
// recorder must leave
// every buffer sample finite; a violation aborts the run as a crash.
// TONBANK_FUZZ_TRACE=1 prints the steps of an input.
//
// The byte layout (see Input): byte 0 picks the type (mod 3), then the
// creation arguments, then steps until the input ends.  Step and vector
// counts are capped so that one input runs quickly.
#include "hostsim.h"
#include "tonbank_library.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

const char *const kClasses[] = {"tbreader~", "tblooper~", "tbcapture~"};

// Selectors and symbols the input can name; the dictionary
// (tonbank.dict) holds the same words.
const char *const kWords[] = {
    "bang", "int", "float", "list", "anything", "start", "stop", "set",
    "help", "print", "refresh", "reset", "all", "units", "sclmode", "scale",
    "buffer", "interp", "loop", "min", "max", "pos", "posmod", "xzone",
    "xfade", "xshape", "mixmode", "sigmode", "append", "draw", "getunits",
    "getloop", "getpos", "getmin", "getmax", "getbuffer", "getattributes",
    "getmethods", "getxzone", "getscale", "enable", "dsp", "assist",
    "loadbang", "@units", "@loop", "@pos", "@min", "@max", "@xzone",
    "@buffer", "@interp", "@mixmode", "@sigmode", "@append", "@", "fb",
    "other", "", "-", "1", "@@", "@xfade", "@xshape", "@sclmode"};
const size_t kNWords = sizeof kWords / sizeof kWords[0];

const double kValues[] = {
    0.0, -0.0, 1.0, -1.0, 0.5, 2.0, 3.0, 4.0, 64.0, 1000.0, 1e-300,
    std::numeric_limits<double>::denorm_min(),
    std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(), 1e30, -1e30, 2147483647.0,
    2147483648.0, -2147483648.0, -2147483649.0, 9007199254740992.0,
    9.223372036854775807e18, -9.223372036854775808e18, 1e300, 0.25, 100.5,
    -7.5, 1073741824.0, 4294967296.0, 16777217.0, 3.4e38};
const size_t kNValues = sizeof kValues / sizeof kValues[0];

const int kFrames[] = {0, 1, 2, 3, 4, 5, 64, 1000, 7, 100};

// TONBANK_FUZZ_TRACE=1 prints every step on standard error (for reading a
// crash input).
bool tracing()
{
    static const bool t = std::getenv("TONBANK_FUZZ_TRACE") != nullptr;
    return t;
}

std::string atoms_text(const std::vector<t_atom> &v)
{
    std::string out;
    char b[64];
    for (const t_atom &a : v) {
        if (a.a_type == A_LONG)
            std::snprintf(b, sizeof b, " %lld", (long long)a.a_w.w_long);
        else if (a.a_type == A_FLOAT)
            std::snprintf(b, sizeof b, " %.17g", a.a_w.w_float);
        else
            std::snprintf(b, sizeof b, " '%s'", a.a_w.w_sym->s_name);
        out += b;
    }
    return out;
}

#define TRACE(...)                                      \
    do {                                                \
        if (tracing()) std::fprintf(stderr, __VA_ARGS__); \
    } while (0)

class Input {
public:
    Input(const uint8_t *d, size_t n) : p(d), e(d + n) {}
    bool more() const { return p < e; }
    uint8_t byte() { return p < e ? *p++ : 0; }
    uint64_t word()
    {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v = (v << 8) | byte();
        return v;
    }
    double value()
    {
        const uint8_t b = byte();
        if (b < 200) return kValues[b % kNValues];
        if (b < 240) return double(int8_t(byte()));
        double d;
        const uint64_t w = word();
        std::memcpy(&d, &w, sizeof d);
        return d;
    }
    t_atom atom()
    {
        t_atom a;
        const uint8_t t = byte() % 8;
        if (t < 3) {
            static const t_atom_long ints[] = {
                0, 1, -1, 2, 3, 4, 7, 64, 255, 256, 1000, 2147483647LL,
                2147483648LL, -2147483648LL, -2147483649LL, 4294967296LL,
                9007199254740992LL, std::numeric_limits<int64_t>::max(),
                std::numeric_limits<int64_t>::min()};
            a.a_type = A_LONG;
            const uint8_t k = byte();
            a.a_w.w_long = k < 128   ? t_atom_long(int8_t(byte()))
                           : k < 224 ? ints[k % (sizeof ints / sizeof ints[0])]
                                     : t_atom_long(word());
        } else if (t < 6) {
            a.a_type = A_FLOAT;
            a.a_w.w_float = value();
        } else {
            a.a_type = A_SYM;
            a.a_w.w_sym = gensym(kWords[byte() % kNWords]);
        }
        return a;
    }
    std::vector<t_atom> atoms(int most)
    {
        std::vector<t_atom> v;
        const int n = byte() % (most + 1);
        for (int i = 0; i < n; ++i) v.push_back(atom());
        return v;
    }

private:
    const uint8_t *p, *e;
};

// Every signal output finite; the audio outputs of a player (a reader's
// every signal outlet, a looper's all but its last, the position) within
// bound, when bound is not negative.
void check_outputs(t_object *x, const std::string &cls, int vs, double bound)
{
    if (!x) return;
    const bool reader = cls == "tbreader~", looper = cls == "tblooper~";
    int nsig = 0;
    for (int o = 0; o < hostsim::outlet_count(x); ++o)
        if (hostsim::signal_output(x, o)) ++nsig;
    for (int o = 0, s = 0; o < hostsim::outlet_count(x); ++o) {
        const double *v = hostsim::signal_output(x, o);
        if (!v) continue;
        const bool audio = reader || (looper && s < nsig - 1);
        ++s;
        for (int i = 0; i < vs; ++i) {
            if (!std::isfinite(v[i])) {
                TRACE("outlet %d sample %d: %g\n", o, i, v[i]);
                abort();   // a non-finite output
            }
            if (audio && bound >= 0 && std::fabs(v[i]) > bound) {
                TRACE("outlet %d sample %d: %g beyond %g\n", o, i, v[i],
                      bound);
                abort();   // louder than anything the buffer holds
            }
        }
    }
}

// The largest sample magnitude of a buffer (0 when there is none).
double buffer_peak(const char *name)
{
    t_buffer *b = hostsim::buffer_find(name);
    if (!b || !b->b_samples) return 0;
    double m = 0;
    for (int64_t i = 0; i < int64_t(b->b_frames) * b->b_nchans; ++i)
        m = std::max(m, double(std::fabs(b->b_samples[i])));
    return m;
}


// Aborts when the buffer holds NaN or infinity (only the recorder writes
// buffers here, and it must never store them); yields whether every sample
// lies within +-1e37.  Interpolating samples near the float limit overflows
// single precision (the players' arithmetic), so output is required to be
// finite only while the samples stay below that.
bool check_buffer(const char *name)
{
    t_buffer *b = hostsim::buffer_find(name);
    if (!b || !b->b_samples) return true;
    bool moderate = true;
    for (int64_t i = 0; i < int64_t(b->b_frames) * b->b_nchans; ++i) {
        const float v = b->b_samples[i];
        if (!std::isfinite(v)) abort();   // NaN or infinity stored
        if (std::fabs(v) > 1e37f) moderate = false;
    }
    return moderate;
}

void fill_buffer(t_buffer *b, Input &in)
{
    if (!b) return;
    const float v = float(int8_t(in.byte())) / 64.0f;
    for (int64_t i = 0; i < int64_t(b->b_frames) * b->b_nchans; ++i)
        b->b_samples[i] = v * float(i % 7);
}

struct Patch {
    t_object *main = nullptr;
    t_object *side = nullptr;
    std::string maincls, sidecls;
    int vs = 64;

    void feed(t_object *x, Input &in)
    {
        if (!x) return;
        for (int m = 0; m < hostsim::signal_inlet_count(x); ++m) {
            double *v = hostsim::signal_input(x, m);
            if (!v) continue;
            const double a = in.value();
            const uint8_t shape = in.byte() % 3;
            const double b = shape == 2 ? in.value() : 0;
            TRACE("  feed inlet %d: %.17g shape %d %.17g\n", m, a, shape, b);
            for (int i = 0; i < vs; ++i)
                v[i] = shape == 0 ? a : shape == 1 ? a * i : (i % 2 ? a : b);
        }
    }
    void vector()
    {
        // a recorder may write samples louder than the buffer held and
        // overwrite them within one vector: no bound on what is read then
        const bool recording = (main && maincls == "tbcapture~") ||
                               (side && sidecls == "tbcapture~");
        const double peak = std::max(buffer_peak("fb"), buffer_peak("other"));
        hostsim::run_vector();
        const bool fb = check_buffer("fb");
        const bool other = check_buffer("other");
        if (fb && other) {
            // The 4-point cubic weighs its four points by at most 1.25 in
            // all for fractions in [0, 1), but by up to 9 for the fractions
            // in (-1, 0] that negative positions give (the integer part is
            // truncated toward zero); a crossfade adds two readers with
            // gains of at most sqrt(2) together.
            const double bound = recording ? -1 : 13 * peak + 1e-30;
            check_outputs(main, maincls, vs, bound);
            check_outputs(side, sidecls, vs, bound);
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool loaded = false;
    if (!loaded) {
        tonbank_load();
        loaded = true;
    }
    hostsim::reset();
    Input in(data, size);
    // TONBANK_FUZZ_KIND=0, 1 or 2 keeps a run to one object type
    static const int forced = [] {
        const char *k = std::getenv("TONBANK_FUZZ_KIND");
        return k && *k >= '0' && *k <= '2' ? *k - '0' : -1;
    }();
    const int kind = in.byte() % 3;
    const char *cls = kClasses[forced >= 0 ? forced : kind];

    // the buffer the arguments usually name
    {
        const int fr = kFrames[in.byte() % 10], ch = 1 + in.byte() % 8;
        TRACE("buffer fb %d frames %d channels\n", fr, ch);
        fill_buffer(hostsim::buffer_create("fb", fr, ch), in);
    }

    Patch p;
    {
        const std::vector<t_atom> args = in.atoms(6);
        TRACE("new %s%s\n", cls, atoms_text(args).c_str());
        p.main = hostsim::new_object(cls, args);
        p.maincls = cls;
    }
    bool dsp = false;

    int steps = 0, vectors = 0;
    long samples = 0;
    while (in.more() && steps++ < 600) {
        const uint8_t op = in.byte();
        switch (op % 12) {
        case 0:
        case 1:
        case 2: {   // a message to an inlet
            t_object *x = op & 0x10 && p.side ? p.side : p.main;
            if (!x) break;
            const int inlets = hostsim::inlet_count(x);
            const int inlet = in.byte() % (inlets > 0 ? inlets : 1);
            const char *sel = kWords[in.byte() % kNWords];
            if (!*sel) sel = "bang";
            const std::vector<t_atom> args = in.atoms(10);
            TRACE("send %s inlet %d: %s%s\n", x == p.main ? "main" : "side",
                  inlet, sel, atoms_text(args).c_str());
            hostsim::send(x, inlet, gensym(sel), args);
            break;
        }
        case 3: {   // the buffer changes
            const char *name = in.byte() & 1 ? "fb" : "other";
            const int fr = kFrames[in.byte() % 10], ch = 1 + in.byte() % 8;
            const int what = in.byte() % 6;
            TRACE("buffer %s: %s %d %d\n", name,
                  (const char *[]){"create", "resize", "invalid", "valid",
                                   "unbind", "bind plain"}[what],
                  fr, ch);
            switch (what) {
            case 0: fill_buffer(hostsim::buffer_create(name, fr, ch), in); break;
            case 1: fill_buffer(hostsim::buffer_resize(name, fr, ch), in); break;
            case 2: hostsim::buffer_set_valid(name, false); break;
            case 3: hostsim::buffer_set_valid(name, true); break;
            case 4: hostsim::unbind(name); break;
            case 5: hostsim::bind_plain(name, "table"); break;
            }
            break;
        }
        case 4:
        case 5:   // signal input values
            TRACE("feed\n");
            p.feed(p.main, in);
            p.feed(p.side, in);
            break;
        case 6:
        case 7: {   // vectors
            if (!dsp) {
                hostsim::dsp_start();
                dsp = true;
            }
            const int n = 1 + in.byte() % 4;
            TRACE("run %d vectors\n", n);
            for (int k = 0; k < n && vectors < 64 && samples < 65536;
                 ++k, ++vectors, samples += p.vs)
                p.vector();
            break;
        }
        case 8: {   // clock ticks; or an assistance request, any index
            const uint8_t b = in.byte();
            if (b < 128) {
                hostsim::run_clocks();
            } else if (p.main) {
                static const int idx[] = {0, 1, 2, 3, 4, 5, 9, 10, 63, 64,
                                          255, 256, -1, 1 << 30};
                hostsim::assist(p.main, b & 1, idx[(b >> 1) % 14]);
            }
            break;
        }
        case 9:   // the chain is rebuilt or stopped
            if (in.byte() & 1) {
                hostsim::dsp_start();
                dsp = true;
            } else {
                hostsim::dsp_stop();
                dsp = false;
            }
            break;
        case 10:   // a second object comes or goes
            if (p.side) {
                hostsim::free_object(p.side);
                p.side = nullptr;
            } else {
                const char *c = kClasses[in.byte() % 3];
                const std::vector<t_atom> args = in.atoms(4);
                TRACE("new side %s%s\n", c, atoms_text(args).c_str());
                p.side = hostsim::new_object(c, args);
                p.sidecls = c;
            }
            break;
        case 11: {   // vector size, sample rate; loadbang
            const uint8_t b = in.byte();
            if (b & 0x80) {
                hostsim::loadbang();
                break;
            }
            // the rates a host runs at, the extremes, or any in between
            // (log-uniform from 1 Hz to 10 MHz)
            static const double srs[] = {44100, 48000, 1, 96000, 1e7, 22050,
                                         192000, 8000};
            static const int vss[] = {64, 4, 1, 2, 3, 16, 128, 4096};
            const double sr =
                (b & 0x40) ? std::pow(10.0, 7.0 * in.byte() / 255.0)
                           : srs[(b >> 3) % 8];
            p.vs = vss[b % 8];
            TRACE("sample rate %.17g, vector size %d\n", sr, p.vs);
            hostsim::set_audio_params(sr, p.vs);
            if (dsp) hostsim::dsp_start();
            break;
        }
        }
    }
    if (p.side) hostsim::free_object(p.side);
    if (p.main) hostsim::free_object(p.main);
    hostsim::run_clocks();
    hostsim::set_audio_params(44100, 64);
    hostsim::reset();
    return 0;
}
