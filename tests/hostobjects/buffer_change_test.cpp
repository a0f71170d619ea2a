// A buffer~ resized, replaced and loaded on the main thread while the chain
// runs on its own audio thread: the objects playing or recording it never
// touch samples the host has freed (the address sanitizer would stop the
// test; the host waits only for b_inuse, so an object that checked the
// buffer before counting itself in would be caught) and follow the new
// buffer.
#include "tbtest.h"

#include <thread>
#include <vector>

namespace {

using BufferConcurrency = tbtest::HostTest;

void fill(t_buffer *b, float v)
{
    for (long k = 0; k < b->b_frames * b->b_nchans; ++k) b->b_samples[k] = v;
}

TEST_F(BufferConcurrency, ChangedWhileTheChainRunsNoFreedSamplesAreReadAndPlayersFollow)
{
    fill(hostsim::buffer_create("bc", 1000, 2), 0.25f);
    t_object *reader = hostsim::new_object("tbreader~", tbtest::atoms("2 bc"));
    t_object *looper = hostsim::new_object("tblooper~", tbtest::atoms("2 bc"));
    ASSERT_NE(reader, nullptr);
    ASSERT_NE(looper, nullptr);
    t_object *recorder = hostsim::new_object("tbcapture~", tbtest::atoms("1 bc"));
    ASSERT_NE(recorder, nullptr);
    tbtest::send_messages(recorder, "loop 1; mixmode 2; start");
    tbtest::send_messages(reader, "units 0; interp 0; start");
    tbtest::send_messages(looper, "units 0; loop 1; start");
    hostsim::set_audio_params(44100, 64);
    hostsim::dsp_start();
    double *pos = hostsim::signal_input(reader, 0);
    double *speed = hostsim::signal_input(looper, 0);
    for (int i = 0; i < 64; ++i) {
        pos[i] = 0.5 + i;   // inside every buffer used below
        speed[i] = 1.5;
    }

    ASSERT_TRUE(hostsim::audio_start());
    std::vector<float> data;
    for (int k = 0; k < 300; ++k) {
        const int frames = 64 + (k * 37) % 900, chans = 1 + k % 3;
        if (k % 3 == 0) {
            hostsim::buffer_resize("bc", frames, chans);
        } else if (k % 3 == 1) {
            data.assign(size_t(frames * chans), 0.5f);
            hostsim::buffer_load("bc", frames, chans, data.data());
        } else {
            hostsim::buffer_create("bc", frames, chans);
        }
        // let a vector or two run on the new samples
        const long seen = hostsim::audio_vectors();
        while (hostsim::audio_vectors() < seen + 2) std::this_thread::yield();
        hostsim::run_clocks();
    }
    EXPECT_GT(hostsim::audio_stop(), 600);
    tbtest::send_messages(recorder, "stop");

    // the players go on with the buffer that is there now
    data.assign(2 * 500, 0.75f);
    hostsim::buffer_load("bc", 500, 2, data.data());
    for (int v = 0; v < 3; ++v) {
        hostsim::run_vector();
        hostsim::run_clocks();
    }
    for (t_object *x : {reader, looper})
        for (int c = 0; c < 2; ++c) {
            const double *o = hostsim::signal_output(x, c);
            ASSERT_NE(o, nullptr);
            for (int i = 0; i < 64; ++i) ASSERT_EQ(o[i], 0.75) << c << " " << i;
        }
}

}  // namespace
