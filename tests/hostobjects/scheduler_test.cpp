// Messages that rebind an object's buffer arrive on whatever thread the
// host runs them (the timer thread, the audio thread between vectors, any
// other): the rebinding happens on the main thread, after what was sent
// before, and the object then plays the new buffer.
#include "tbtest.h"

#include <atomic>
#include <thread>

namespace {

using SchedulerObjects = tbtest::HostTest;

void fill(t_buffer *b, float v)
{
    for (long k = 0; k < b->b_frames * b->b_nchans; ++k) b->b_samples[k] = v;
}

// Buffers a (0.25 throughout) and b (0.75), and a looper on a.
t_object *looper_on_a()
{
    fill(hostsim::buffer_create("a", 256, 1), 0.25f);
    fill(hostsim::buffer_create("b", 256, 1), 0.75f);
    return hostsim::new_object("tblooper~", tbtest::atoms("1 a"));
}

// The chain on at 44.1 kHz and 64 samples, x's speed 1.
void play_at_speed_one(t_object *x)
{
    hostsim::set_audio_params(44100, 64);
    hostsim::dsp_start();
    double *speed = hostsim::signal_input(x, 0);
    for (int k = 0; k < 64; ++k) speed[k] = 1;
}

enum Route { timer_thread, audio_between_vectors, audio_running, other_thread };

struct Case {
    const char *name;
    Route route;
    const char *message;   // what rebinds
};

TEST_F(SchedulerObjects, SetOffTheMainThreadRebindsOnTheMainThread)
{
    const Case table[] = {
        {"set from the timer thread", timer_thread, "set b"},
        {"@buffer from the timer thread", timer_thread, "buffer b"},
        {"set from the audio thread between vectors", audio_between_vectors, "set b"},
        {"set from the audio thread of a running chain", audio_running, "set b"},
        {"set from another thread", other_thread, "set b"},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.name);
        hostsim::reset();
        hostsim::set_scheduler(c.route == timer_thread ? hostsim::SchedulerMode::thread
                                                       : hostsim::SchedulerMode::audio);
        t_object *x = looper_on_a();
        ASSERT_NE(x, nullptr);
        tbtest::send_messages(x, "units 0; loop 1; start");
        play_at_speed_one(x);
        hostsim::run_vector();
        EXPECT_EQ(hostsim::signal_output(x, 0)[10], 0.25);

        const std::vector<t_atom> msg = tbtest::atoms(c.message);
        const std::vector<t_atom> rest(msg.begin() + 1, msg.end());
        t_symbol *sel = msg[0].a_w.w_sym;
        if (c.route == other_thread) {
            std::thread([&] { hostsim::send_any_thread(x, 0, sel, rest); }).join();
            // waits for the main thread
            hostsim::run_vector();
            EXPECT_EQ(hostsim::signal_output(x, 0)[10], 0.25);
            EXPECT_GE(hostsim::run_deferred(), 1);
        } else if (c.route == audio_running) {
            ASSERT_TRUE(hostsim::audio_start());
            hostsim::scheduled([&] { hostsim::send(x, 0, sel, rest); });
            hostsim::audio_stop();
        } else {
            hostsim::scheduled([&] { hostsim::send(x, 0, sel, rest); });
        }
        hostsim::run_vector();
        EXPECT_EQ(hostsim::signal_output(x, 0)[10], 0.75);
        // the host reports a reference set off its main thread
        EXPECT_EQ(tbtest::console_texts(), std::vector<std::string>{});
        hostsim::dsp_stop();
    }
}

// Two rebinds, one deferred from another thread and one sent on the main
// thread after it: the later one wins.
TEST_F(SchedulerObjects, SetOnTheMainThreadWaitsBehindOneDeferredBeforeIt)
{
    t_object *x = looper_on_a();
    ASSERT_NE(x, nullptr);
    std::thread([&] { hostsim::send_any_thread(x, 0, gensym("set"), tbtest::atoms("b")); })
        .join();
    tbtest::send_messages(x, "set a; units 0; loop 1; start");
    hostsim::run_deferred();
    play_at_speed_one(x);
    hostsim::run_vector();
    EXPECT_EQ(hostsim::signal_output(x, 0)[10], 0.25);
    EXPECT_EQ(tbtest::console_texts(), std::vector<std::string>{});
}

}  // namespace

namespace {

// Rebinds from the timer thread, the audio thread of a running chain and
// a thread of its own at once, with the main thread running what they
// defer: every rebind happens on the main thread, and the looper ends on
// the buffer named last.
using SchedulerConcurrency = tbtest::HostTest;

TEST_F(SchedulerConcurrency, RebindsFromEveryThreadAtOnceAllHappenOnTheMainThread)
{
    t_object *x = looper_on_a();
    ASSERT_NE(x, nullptr);
    tbtest::send_messages(x, "units 0; loop 1; start");
    play_at_speed_one(x);
    ASSERT_TRUE(hostsim::audio_start());
    std::thread other([&] {
        for (int k = 0; k < 2000; ++k)
            hostsim::send_any_thread(x, 0, gensym("set"),
                                     tbtest::atoms(k % 2 ? "a" : "b"));
    });
    for (int k = 0; k < 400; ++k) {
        hostsim::set_scheduler(k % 2 ? hostsim::SchedulerMode::thread
                                     : hostsim::SchedulerMode::audio);
        hostsim::scheduled([&] {
            hostsim::send(x, 0, gensym("set"), tbtest::atoms(k % 3 ? "a" : "b"));
        });
        hostsim::run_clocks();
    }
    other.join();
    hostsim::audio_stop();
    hostsim::set_scheduler(hostsim::SchedulerMode::main);
    hostsim::run_deferred();
    tbtest::send_messages(x, "set b");
    hostsim::run_vector();
    EXPECT_EQ(hostsim::signal_output(x, 0)[10], 0.75);
    // the host reports a reference set off its main thread (the chain ran
    // unpaced meanwhile, so the queue may also have said it took memory)
    for (const std::string &line : tbtest::console_texts())
        EXPECT_EQ(line.find("buffer_ref_set"), std::string::npos) << line;
}

}  // namespace
