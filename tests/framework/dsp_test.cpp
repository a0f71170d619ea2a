// Signal hookup: sample rate and vector size, the perform routine, the
// disabled flag, the default signal handler and the in-signal flag.
#include "rt_lib.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class SignalHookup : public rt::RtTest {};

TEST_F(SignalHookup, RateAndVectorSizeComeFromTheHostThenFromEachDsp64)
{
    // Set before the object is made, since the first checks expect the host's values in a new
    // object that has seen no dsp64 yet.
    hostsim::set_audio_params(48000, 128);
    t_object *x = hostsim::new_object("rt_probe~", {});
    ASSERT_NE(x, nullptr);
    obrix_dsp_single *o = rt::obj<obrix_dsp_single>(x);
    EXPECT_EQ(o->Samplerate(), 48000.0f);
    EXPECT_EQ(o->Blocksize(), 128);
    EXPECT_EQ(o->InSig(), nullptr);
    EXPECT_EQ(o->OutSig(), nullptr);

    // Differs from the first pair in both values, so figures kept from creation would show.
    hostsim::set_audio_params(96000, 32);
    hostsim::dsp_start();
    EXPECT_EQ(o->Samplerate(), 96000.0f);
    EXPECT_EQ(o->Blocksize(), 32);
    hostsim::run_vector();
    EXPECT_EQ(rt::log().signals, 1);
    EXPECT_EQ(rt::log().sr, 96000.0f);
    EXPECT_EQ(rt::log().bs, 32);
    EXPECT_NE(o->OutSig(), nullptr);
}

TEST_F(SignalHookup, TheDisabledFlagSkipsTheSignalHandler)
{
    t_object *x = hostsim::new_object("rt_probe~", {});
    ASSERT_NE(x, nullptr);
    hostsim::dsp_start();
    hostsim::run_vector();
    hostsim::set_disabled(x, true);
    hostsim::run_vector();
    hostsim::run_vector();
    // Three vectors have run, but the two under the disabled flag don't count; after the flag is
    // cleared the next one makes it 2.
    EXPECT_EQ(rt::log().signals, 1);
    hostsim::set_disabled(x, false);
    hostsim::run_vector();
    EXPECT_EQ(rt::log().signals, 2);
}

TEST_F(SignalHookup, TheDefaultSignalHandlerWritesZerosToEverySignalOutlet)
{
    t_object *x = hostsim::new_object("rt_plain~", {});
    ASSERT_NE(x, nullptr);
    obrix_dsp_single *o = rt::obj<obrix_dsp_single>(x);
    ASSERT_EQ(o->CntOutSig(), 2);
    // The outputs start at 1 and -1, so zeros can only have been written by the handler.
    std::vector<double> a(64, 1.0), b(64, -1.0), in(64, 0.5);
    double *outs[2] = {a.data(), b.data()};
    double *ins[1] = {in.data()};
    o->m_signal(64, ins, outs);
    for (int i = 0; i < 64; ++i) ASSERT_TRUE(a[i] == 0 && b[i] == 0) << i;

    hostsim::dsp_start();
    // A nonzero input makes a handler that copied its input to an outlet fail the check below.
    for (int i = 0; i < 64; ++i) hostsim::signal_input(x, 0)[i] = 1.0;
    hostsim::run_vector();
    for (int n : {0, 1}) {
        const double *out = hostsim::signal_output(x, n);
        ASSERT_NE(out, nullptr);
        for (int i = 0; i < 64; ++i) ASSERT_EQ(out[i], 0.0);
    }
}

TEST_F(SignalHookup, InDspIsRaisedOnlyWhileASignalHandlerRuns)
{
    t_object *x = hostsim::new_object("rt_probe~", {});
    ASSERT_NE(x, nullptr);
    hostsim::dsp_start();
    hostsim::run_vector();
    // The flag as the handler saw it during the vector; the next line reads it again from outside,
    // once the vector is over.
    EXPECT_TRUE(rt::log().signal_indsp);
    EXPECT_FALSE(obrix_single::InDSP());
    // The message makes the object record the flag outside signal processing, after a vector has
    // already raised it once.
    hostsim::send(x, 0, gensym("now"), {tbtest::f(1)});
    EXPECT_FALSE(rt::log().message_indsp);
}

TEST_F(SignalHookup, AnObjectLeavesTheChainWhenFreed)
{
    t_object *a = hostsim::new_object("rt_probe~", {});
    t_object *b = hostsim::new_object("rt_thrower", {});   // not a signal class
    ASSERT_TRUE(a && b);
    hostsim::dsp_start();
    hostsim::run_vector();
    hostsim::free_object(a);
    hostsim::run_vector();
    // Two vectors ran but only the one before the release is counted. The second must also get by
    // without touching the freed object.
    EXPECT_EQ(rt::log().signals, 1);
}

}  // namespace
