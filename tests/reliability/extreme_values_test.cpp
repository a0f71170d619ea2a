// Extreme values on every signal inlet and in every numeric message of the
// three objects, against buffers of 0 to 5 frames and a long one: nothing
// undefined happens (the sanitizer build checks float-to-integer casts), no
// output sample is NaN or infinite, the recorder stores no NaN or infinity
// into the buffer, and the objects are back to normal output within one
// vector of finite input (or of the setting being given a sane value
// again).
#include "rel_support.h"

#include <cstdint>
#include <limits>

namespace {

using rel::Kind;

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

const std::vector<double> &extremes()
{
    static const std::vector<double> v = {
        kNaN,
        kInf,
        -kInf,
        0.0,
        -0.0,
        std::numeric_limits<double>::denorm_min(),
        double(std::numeric_limits<float>::denorm_min()),
        1e30,
        -1e30,
        2147483648.0,
        -2147483648.0,
        9007199254740992.0,
        -9007199254740992.0,
        double(std::numeric_limits<int64_t>::max()),
        double(std::numeric_limits<int64_t>::min()),
    };
    return v;
}

const int kFrames[] = {0, 1, 2, 3, 4, 5, 1000};

// The modes each kind is tried in.
const std::vector<std::string> &modes(Kind k)
{
    static const std::vector<std::string> reader = {
        "interp 0; loop 0", "interp 1; loop 0", "interp 2; loop 0",
        "interp 0; loop 1", "interp 1; loop 1", "interp 2; loop 1"};
    static const std::vector<std::string> looper = {
        "loop 0", "loop 1", "loop 2", "loop 1; xzone 2; xfade 0",
        "loop 1; xzone 2; xfade 1", "loop 1; xzone 2; xfade 2",
        "loop 1; xzone 2; xfade 3; xshape 2"};
    static const std::vector<std::string> capture = {
        "sigmode 0; mixmode 0", "sigmode 0; mixmode 1", "sigmode 0; mixmode 2",
        "sigmode 1; mixmode 0", "sigmode 1; mixmode 1",
        "sigmode 1; mixmode 2; append 0"};
    return k == rel::reader ? reader : k == rel::looper ? looper : capture;
}

void sends(const rel::Obj &o, const std::string &msgs)
{
    tbtest::send_messages(o.x, msgs);
}

bool buffer_finite(const char *name)
{
    t_buffer *b = hostsim::buffer_find(name);
    if (!b) return true;
    for (int64_t i = 0; i < int64_t(b->b_frames) * b->b_nchans; ++i)
        if (!std::isfinite(b->b_samples[i])) return false;
    return true;
}

// Positions in frames inside [0, frames] on the position outlet.
bool positions_inside(const rel::Obj &o, int frames)
{
    if (o.pos_outlet() < 0) return true;
    const double *p = o.out(o.pos_outlet());
    for (int i = 0; i < 64; ++i)
        if (!(p[i] >= 0 && p[i] <= frames)) return false;
    return true;
}

// What normal output is, one vector after finite input, for an object in
// mode `mode` on a buffer of `frames` frames.  Empty when it is normal.
std::string abnormal(const rel::Obj &o, const std::string &mode, int frames)
{
    if (!rel::outputs_finite(o.x)) return "output not finite";
    if (!rel::sentinel_intact("rb")) return "buffer without frames touched";
    if (o.kind == rel::capture && !buffer_finite("rb"))
        return "buffer not finite";
    if (frames > 0 && !positions_inside(o, frames))
        return "position outside the buffer";
    if (frames == 0) {
        if (!rel::audio_silent(o.x, o.audio_outs()))
            return "sound from a buffer without frames";
        return "";
    }
    if (o.kind == rel::reader) {
        // position 0.5 in a buffer of constant channels reads the constant
        for (int c = 0; c < 2; ++c) {
            const double *v = o.out(c);
            for (int i = 0; i < 64; ++i)
                if (v[i] != rel::level(c)) return "reader output not restored";
        }
    }
    if (o.kind == rel::looper && mode != "loop 0") {
        if (!rel::heard(o.x, 0) || !rel::heard(o.x, 1))
            return "looper not playing";
    }
    return "";
}

class ExtremeValues : public tbtest::HostTest,
                      public ::testing::WithParamInterface<Kind> {
protected:
    // A fresh object of kind k with two channels on a buffer of `frames`
    // frames in mode `mode`, running.
    rel::Obj setup(Kind k, int frames, const std::string &mode)
    {
        hostsim::reset();
        rel::make_buffer("rb", frames, 2);
        rel::Obj o;
        EXPECT_TRUE(o.create(k, 2, "rb"));
        o.go();
        sends(o, mode);
        if (k == rel::looper) o.send("start");
        hostsim::dsp_start();
        o.feed_normal();
        rel::vector();
        return o;
    }
};

TEST_P(ExtremeValues, OnEverySignalInletOutputStaysFiniteAndRecovers)
{
    const Kind k = GetParam();
    long cases = 0;
    for (int frames : kFrames) {
        for (const std::string &mode : modes(k)) {
            const int nsig = k == rel::capture ? 3 : 1;
            for (int m = 0; m < nsig; ++m) {
                for (double v : extremes()) {
                    rel::Obj o = setup(k, frames, mode);
                    ASSERT_NE(o.x, nullptr);
                    o.feed(m, v);
                    rel::vector();
                    o.feed(m, v);   // twice: state carried across vectors
                    rel::vector();
                    SCOPED_TRACE(mode + ", frames " + std::to_string(frames) +
                                 ", inlet " + std::to_string(m) + ", value " +
                                 std::to_string(v));
                    ASSERT_TRUE(rel::outputs_finite(o.x));
                    ASSERT_TRUE(rel::sentinel_intact("rb"));
                    if (k == rel::capture) {
                        ASSERT_TRUE(buffer_finite("rb"));
                    }
                    o.feed_normal();
                    rel::vector();
                    ASSERT_EQ(abnormal(o, mode, frames), "");
                    ++cases;
                }
            }
        }
    }
    EXPECT_GT(cases, 0);
}

// A numeric message: selector and inlet; "float"/"int" are plain numbers
// at that inlet.
struct NumMsg {
    const char *sel;
    int inlet;
};

const std::vector<NumMsg> &numeric_messages(Kind k)
{
    static const std::vector<NumMsg> reader = {
        {"units", 0}, {"sclmode", 0}, {"interp", 0}, {"loop", 0},
        {"set", 0},   {"buffer", 0},  {"scale", 0},  {"float", 0},
        {"int", 0},   {"list", 0}};
    static const std::vector<NumMsg> looper = {
        {"units", 0},  {"sclmode", 0}, {"interp", 0}, {"loop", 0},
        {"set", 0},    {"buffer", 0},  {"scale", 0},  {"min", 0},
        {"max", 0},    {"pos", 0},     {"posmod", 0}, {"xzone", 0},
        {"xfade", 0},  {"xshape", 0},  {"float", 0},  {"int", 0},
        {"float", 1},  {"int", 1},     {"float", 2},  {"int", 2}};
    // two audio inlets: 0, 1; control 2; range inlets 3 and 4
    static const std::vector<NumMsg> capture = {
        {"units", 0},   {"sclmode", 0}, {"set", 0},    {"buffer", 0},
        {"scale", 0},   {"min", 0},     {"max", 0},    {"pos", 0},
        {"loop", 0},    {"mixmode", 0}, {"sigmode", 0}, {"append", 0},
        {"draw", 0},    {"float", 0},   {"int", 0},    {"float", 3},
        {"int", 3},     {"float", 4},   {"int", 4},    {"float", 2}};
    return k == rel::reader ? reader : k == rel::looper ? looper : capture;
}

// The atoms a number can arrive as: a float atom, and an int atom for the
// integer limits and powers of two.
std::vector<t_atom> number_atoms(double v)
{
    std::vector<t_atom> a = {tbtest::f(v)};
    if (v == 2147483648.0 || v == -2147483648.0 || v == 9007199254740992.0 ||
        v == -9007199254740992.0)
        a.push_back(tbtest::i(t_atom_long(v)));
    if (v == double(std::numeric_limits<int64_t>::max()))
        a.push_back(tbtest::i(std::numeric_limits<int64_t>::max()));
    if (v == double(std::numeric_limits<int64_t>::min()))
        a.push_back(tbtest::i(std::numeric_limits<int64_t>::min()));
    return a;
}

// Sane settings again after a message.
const char *restore(Kind k)
{
    return k == rel::reader
               ? "units 0; sclmode 0; interp 1; start"
               : k == rel::looper
                     ? "units 0; sclmode 0; interp 1; loop 1; xzone 0; "
                       "xfade 0; xshape 0; all; pos 0; start"
                     : "units 0; sclmode 0; all; loop 1; mixmode 0; "
                       "sigmode 0; append 1; pos 0; draw 0; start";
}

TEST_P(ExtremeValues, InEveryNumericMessageNothingBreaksAndSaneValuesRestore)
{
    const Kind k = GetParam();
    const std::string mode = k == rel::reader   ? "interp 1; loop 1"
                             : k == rel::looper ? "loop 1"
                                                : "sigmode 0; mixmode 0";
    for (int frames : kFrames) {
        for (const NumMsg &nm : numeric_messages(k)) {
            for (double v : extremes()) {
                for (const t_atom &a : number_atoms(v)) {
                    rel::Obj o = setup(k, frames, mode);
                    ASSERT_NE(o.x, nullptr);
                    hostsim::send(o.x, nm.inlet, gensym(nm.sel), {a});
                    rel::vector();
                    SCOPED_TRACE(std::string(nm.sel) + " at inlet " +
                                 std::to_string(nm.inlet) + ", frames " +
                                 std::to_string(frames) + ", value " +
                                 std::to_string(v) +
                                 (a.a_type == A_LONG ? " (int)" : ""));
                    ASSERT_TRUE(rel::outputs_finite(o.x));
                    ASSERT_TRUE(rel::sentinel_intact("rb"));
                    // and the same after more vectors with the setting kept
                    rel::vector();
                    ASSERT_TRUE(rel::outputs_finite(o.x));
                    const std::string sel = nm.sel;
                    if (frames > 0 && sel != "units" && sel != "sclmode") {
                        ASSERT_TRUE(positions_inside(o, frames));
                    }
                    sends(o, restore(k));
                    rel::vector();
                    ASSERT_EQ(abnormal(o, mode, frames), "");
                }
            }
        }
    }
}

// Creation arguments: the channel count in either position and attribute
// arguments with every extreme value; an object either is refused or is
// made and runs with finite output.
TEST_P(ExtremeValues, AsCreationArgumentsObjectsAreRefusedOrRunFinite)
{
    const Kind k = GetParam();
    const char *const attrs[] = {"@units", "@sclmode", "@interp", "@loop",
                                 "@pos", "@min", "@max", "@xzone", "@mixmode"};
    for (double v : extremes()) {
        for (const t_atom &a : number_atoms(v)) {
            std::vector<std::vector<t_atom>> argsets = {
                {a, tbtest::s("rb")}, {tbtest::s("rb"), a}, {a}};
            for (const char *at : attrs)
                argsets.push_back({tbtest::i(1), tbtest::s("rb"),
                                   tbtest::s(at), a});
            for (const auto &args : argsets) {
                hostsim::reset();
                rel::make_buffer("rb", 5, 2);
                t_object *x = hostsim::new_object(rel::classname(k), args);
                if (!x) continue;
                hostsim::send_box(x, 0, tbtest::atoms("start"));
                hostsim::dsp_start();
                for (int m = 0; m < hostsim::signal_inlet_count(x); ++m) {
                    double *in = hostsim::signal_input(x, m);
                    if (in)
                        for (int i = 0; i < 64; ++i) in[i] = 0.5;
                }
                rel::vector();
                rel::vector();
                SCOPED_TRACE("value " + std::to_string(v));
                ASSERT_TRUE(rel::outputs_finite(x));
                ASSERT_TRUE(buffer_finite("rb"));
            }
        }
    }
}

// Non-finite input samples are recorded as 0 in every mix mode and in both
// recording modes; finite ones are stored as given.
TEST(ExtremeRecording, NonFiniteInputIsStoredAsZero)
{
    tbtest::load_library();
    const char *const modes[] = {"sigmode 0; mixmode 0",
                                 "sigmode 0; mixmode 1",
                                 "sigmode 1; mixmode 0",
                                 "sigmode 1; mixmode 1"};
    for (const char *mode : modes) {
        for (double v : {kNaN, kInf, -kInf, 1e300, -1e300}) {
            SCOPED_TRACE(std::string(mode) + ", value " + std::to_string(v));
            hostsim::reset();
            rel::make_buffer("rb", 64, 1);   // every sample 0.5 before
            rel::Obj o;
            ASSERT_TRUE(o.create(rel::capture, 1, "rb"));
            sends(o, "units 0; loop 0");
            sends(o, mode);
            o.send("start");
            hostsim::dsp_start();
            o.feed(0, v);
            o.feed(1, 1.0);   // control 1: record, full mix
            rel::vector();
            t_buffer *b = hostsim::buffer_find("rb");
            for (int f = 0; f < 64; ++f)
                ASSERT_EQ(b->b_samples[f], 0.0f) << "frame " << f;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllObjects, ExtremeValues,
                         ::testing::Values(rel::reader, rel::looper,
                                           rel::capture),
                         [](const ::testing::TestParamInfo<Kind> &i) {
                             return rel::kindname(i.param);
                         });

}  // namespace
