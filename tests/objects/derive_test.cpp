// The plan the signal routine derives when it meets a new buffer shape is
// the plan the message side derives once it has seen the change: after a
// change between two vectors, the record the signal routine plays the
// next vector with (its old plan, derived again for the new shape) holds
// the same bytes as the plan the main thread's update then publishes.
// (The objects keep playing through the change: the engine a plan names
// also follows the play state.)
#include "capture_fixture.h"
#include "looper_fixture.h"
#include "tbreader.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

class DeriveBothSides : public tbtest::HostTest {};

// The records of an object: the newest plan's number, the signal routine's
// copy and the message side's plan.
struct plan_probe : tonbank {
    static const tonbank *of(t_object *x)
    {
        return static_cast<const tonbank *>(
            reinterpret_cast<obrix_hdr *>(x)->instance);
    }
    static uint64_t seq(t_object *x) { return (of(x)->*&plan_probe::handoff).Seq(); }
    static std::vector<unsigned char> bytes(t_object *x, bool audio)
    {
        const tonbank *t = of(x);
        const SigBase *r = audio ? t->*&plan_probe::sig_ : t->*&plan_probe::msig_;
        const unsigned char *p = reinterpret_cast<const unsigned char *>(r);
        return std::vector<unsigned char>(p, p + t->*&plan_probe::sigsize_);
    }
};

struct Change {
    const char *name;
    int frames, chans;
};

const Change kChanges[] = {
    {"shorter", 700, 1},       {"much shorter", 90, 1},
    {"shorter than the range start", 300, 1}, {"longer", 3000, 1},
    {"more channels", 2000, 2}, {"shorter and more channels", 500, 3},
};

float ramp(int k, int c) { return float((k * 7 + c * 13) % 101) / 101; }

// Object x on buffer "b" plays (records); the buffer changes; one vector
// runs before the main thread's update, then the update runs.  (The host
// tells of the change only at its next clocks: one that tells at once has
// the main thread follow it before any vector.)
void check(t_object *x, const Change &ch)
{
    hostsim::set_change_notices_later(true);
    hostsim::run_vector();
    hostsim::run_clocks();
    const std::vector<unsigned char> old = plan_probe::bytes(x, false);
    const uint64_t seq = plan_probe::seq(x);

    hostsim::buffer_resize("b", ch.frames, ch.chans);
    hostsim::run_vector();
    ASSERT_EQ(plan_probe::seq(x), seq) << "the change reached the main thread first";
    const std::vector<unsigned char> audio = plan_probe::bytes(x, true);
    hostsim::run_clocks();   // the update on the main thread
    const std::vector<unsigned char> main = plan_probe::bytes(x, false);
    EXPECT_NE(main, old);
    std::string at;
    for (size_t i = 0; i < audio.size() && i < main.size(); ++i)
        if (audio[i] != main[i]) at += " " + std::to_string(i);
    EXPECT_EQ(at, "") << "the offsets of the bytes that differ";
}

}  // namespace

TEST_F(DeriveBothSides, LoopersDeriveTheSamePlanForANewBuffer)
{
    const char *settings[] = {
        "loop 1",
        "loop 0",
        "loop 2",
        "loop 1; xzone 50; xfade 0",
        "loop 1; xzone 50; xfade 1",
        "loop 1; xzone 50; xfade 2",
        "loop 1; xzone 50; xfade 3",
        "loop 2; sclmode 3",
        "loop 1; sclmode 2",
        "loop 1; sclmode 1; units 1",
        "loop 1; interp 2",
    };
    for (const char *set : settings)
        for (const Change &ch : kChanges) {
            SCOPED_TRACE(std::string(set) + ", " + ch.name);
            hostsim::reset();
            looper::make_buffer("b", 2000, 1, ramp);
            looper::Looper l;
            ASSERT_TRUE(l.create("1 b", 1));
            l.sends("units 0; min 400; max 1600; pos 450");
            l.sends(set);
            l.dsp(16);
            l.send("start");
            check(l.x, ch);
        }
}

TEST_F(DeriveBothSides, ReadersAndRecordersDeriveTheSamePlanForANewBuffer)
{
    struct Case {
        const char *cls, *args, *set;
    } cases[] = {
        {"tbreader~", "2 b", "units 0; interp 1; loop 0"},
        {"tbreader~", "1 b", "units 1; interp 2; loop 1"},
        {"tbcapture~", "1 b", "units 0; min 400; max 1600; loop 1"},
        {"tbcapture~", "2 b", "units 1; sclmode 3; min 0.2; sigmode 1; append 0"},
        {"tbcapture~", "4 b", "units 0; sclmode 2; mixmode 1"},
    };
    for (const Case &c : cases)
        for (const Change &ch : kChanges) {
            SCOPED_TRACE(std::string(c.cls) + " " + c.set + ", " + ch.name);
            hostsim::reset();
            looper::make_buffer("b", 2000, 1, ramp);
            t_object *x = hostsim::new_object(c.cls, tbtest::atoms(c.args));
            ASSERT_NE(x, nullptr);
            tbtest::send_messages(x, c.set);
            hostsim::set_audio_params(44100, 16);
            hostsim::dsp_start();
            hostsim::send_box(x, 0, tbtest::atoms("start"));
            check(x, ch);
        }
}
