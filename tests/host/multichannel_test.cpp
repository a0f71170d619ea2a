// Multichannel cords: "multichannelsignal" outlets, the questions asked
// before "dsp64" (multichanneloutputs, inputchanged), the chain's answers
// in it (getnuminputchannels, getnumoutputchannels), Z_MC_INLETS, and the
// first channel only for an inlet without it.
#include "hosttest.h"
#include "multichannel.h"

#include <vector>

using namespace hosttest;

namespace {

// args: id, signal inlets, outlet channels (> 0 a multichannel outlet of
// that many, 0 a plain signal outlet, -1 a multichannel outlet as wide as
// inlet 0, told by inputchanged), Z_MC_INLETS (0/1).  Output channel c
// carries id * 100 + c plus input vector c, where there is one.
struct Mcs {
    // Has to stay first, since ob() and the casts in mcs() treat the record and its header as one
    // address.
    t_pxobject z;
    int32_t field;
    long id;
    long chans;    // what multichanneloutputs answers
    bool follow;
    std::vector<int> dsp_ins, dsp_outs;   // the chain's answers in dsp64
    // These initialisers do not run for a record from newobject, so mcs_new sets both to -1
    // itself. A value of -1 means mcs_perform has not run yet.
    long numins = -1, numouts = -1;
    std::vector<double> seen;   // sample 0 of every input vector
};

t_class *mcs_class = nullptr;
// Shared by all objects of the class, so it shows the order of calls across the whole chain.
std::vector<std::string> mlog;

void *mcs_new(t_symbol *, short argc, t_atom *argv)
{
    Mcs *x = static_cast<Mcs *>(newobject(mcs_class));
    // newobject hands back memory without running C++ constructors, so the vectors are built in
    // place before anything uses them.
    new (&x->dsp_ins) std::vector<int>();
    new (&x->dsp_outs) std::vector<int>();
    new (&x->seen) std::vector<double>();
    x->numins = x->numouts = -1;
    // The first three arguments are read without looking at argc, so a caller must pass at least
    // three; mcs() passes four.
    x->id = long(argv[0].a_w.w_long);
    const int ins = int(argv[1].a_w.w_long);
    const long c = long(argv[2].a_w.w_long);
    x->follow = c < 0;
    // With c = 3 this answers 3. With 0 or -1 it starts at 1, and for -1 mcs_inputchanged raises
    // it later.
    x->chans = c > 0 ? c : 1;
    z_dsp_setup(&x->z, ins);
    if (argc > 3 && argv[3].a_w.w_long) x->z.z_misc |= Z_MC_INLETS;
    outlet_new(x, c == 0 ? "signal" : "multichannelsignal");
    return x;
}

void mcs_free(Mcs *x)
{
    // Comes first, while the record is still whole. The vectors then need explicit destructor
    // calls, to match the placement new in mcs_new.
    z_dsp_free(&x->z);
    x->dsp_ins.~vector();
    x->dsp_outs.~vector();
    x->seen.~vector();
}

long mcs_outputs(Mcs *x, long outlet)
{
    mlog.push_back("outputs " + std::to_string(x->id) + ":" + std::to_string(outlet));
    return x->chans;
}

long mcs_inputchanged(Mcs *x, long inlet, long count)
{
    mlog.push_back("inputchanged " + std::to_string(x->id) + ":" +
                   std::to_string(inlet) + " " + std::to_string(count));
    // Returning 1 says the output count has changed, so the host asks multichanneloutputs again. A
    // follower at 1 that is told 4 stores 4 and returns 1; told 4 again, it returns 0.
    if (!x->follow || inlet != 0 || count == x->chans) return 0;
    x->chans = count;
    return 1;
}

// numins counts vectors over all inlets, not inlets: a 3-channel inlet beside a 1-channel one
// gives 4.
void mcs_perform(t_object *, t_object *, double **ins, long numins,
                 double **outs, long numouts, long frames, long, void *user)
{
    Mcs *x = static_cast<Mcs *>(user);
    x->numins = numins;
    x->numouts = numouts;
    x->seen.clear();
    // Input samples are copied before any output is written, so the results hold even if input and
    // output vectors share memory.
    for (long m = 0; m < numins; ++m) x->seen.push_back(ins[m][0]);
    for (long k = 0; k < numouts; ++k)
        for (long n = 0; n < frames; ++n)
            outs[k][n] = double(x->id * 100 + k) + (k < numins ? x->seen[size_t(k)] : 0.0);
}

void mcs_dsp64(Mcs *x, t_object *chain, short *, double, long, long)
{
    mlog.push_back("dsp64 " + std::to_string(x->id));
    x->dsp_ins.clear();
    x->dsp_outs.clear();
    for (long m = 0; m < x->z.z_in; ++m)
        x->dsp_ins.push_back(int(reinterpret_cast<t_ptr_int>(
            object_method(chain, gensym("getnuminputchannels"), x, m))));
    x->dsp_outs.push_back(int(reinterpret_cast<t_ptr_int>(
        object_method(chain, gensym("getnumoutputchannels"), x, 0))));
    dsp_add64(chain, &x->z.z_ob, mcs_perform, 0, x);
}

Mcs *mcs(long id, int ins, long chans, bool mcin = false)
{
    register_once(mcs_class, "mcs~", mcs_new,
                  reinterpret_cast<t_freemethod>(&mcs_free), sizeof(Mcs), [] {
                      addmess(m(&mcs_dsp64), "dsp64", A_CANT, 0);
                      addmess(m(&mcs_outputs), "multichanneloutputs", A_CANT, 0);
                      addmess(m(&mcs_inputchanged), "inputchanged", A_CANT, 0);
                      // Belongs in the body so that it applies to the class register_once has just
                      // set up.
                      z_add_signalmethod();
                  });
    return reinterpret_cast<Mcs *>(
        hostsim::new_object("mcs~", {i(id), i(ins), i(chans), i(mcin ? 1 : 0)}));
}

t_object *ob(Mcs *x) { return &x->z.z_ob; }

class Multichannel : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        mlog.clear();
        hostsim::set_audio_params(44100, 4);
    }
};

TEST_F(Multichannel, CordCarriesEveryChannelToAMultichannelInletAndTheFirstToAPlainOne)
{
    Mcs *src = mcs(1, 0, 3);
    Mcs *wide = mcs(2, 1, 0, true);
    Mcs *plain = mcs(3, 1, 0, false);
    hostsim::connect_signal(ob(src), 0, ob(wide), 0);
    hostsim::connect_signal(ob(src), 0, ob(plain), 0);
    hostsim::dsp_start();
    hostsim::run_vector();

    EXPECT_TRUE(hostsim::outlet_is_signal(ob(src), 0));
    // A cord's kind comes from the outlet type: src was made with 3 channels, while wide has 0 and
    // so a plain signal outlet.
    EXPECT_TRUE(hostsim::outlet_is_multichannel(ob(src), 0));
    EXPECT_FALSE(hostsim::outlet_is_multichannel(ob(wide), 0));
    EXPECT_EQ(hostsim::signal_output_channels(ob(src), 0), 3);
    EXPECT_EQ(src->dsp_outs, std::vector<int>{3});
    EXPECT_EQ(src->numouts, 3);
    ASSERT_NE(hostsim::signal_output(ob(src), 0, 2), nullptr);
    EXPECT_EQ(hostsim::signal_output(ob(src), 0, 2)[0], 102.0);
    // Channels count from 0, so 3 is one past the last.
    EXPECT_EQ(hostsim::signal_output(ob(src), 0, 3), nullptr);

    EXPECT_EQ(wide->dsp_ins, std::vector<int>{3});
    EXPECT_EQ(wide->seen, (std::vector<double>{100, 101, 102}));
    EXPECT_EQ(hostsim::signal_input_channels(ob(wide), 0), 3);
    EXPECT_EQ(plain->dsp_ins, std::vector<int>{1});
    EXPECT_EQ(plain->seen, (std::vector<double>{100}));
}

TEST_F(Multichannel, CordsToOneInletSumChannelByChannelAndTheWidestCounts)
{
    Mcs *a = mcs(1, 0, 3);
    Mcs *b = mcs(2, 0, 2);
    Mcs *c = mcs(3, 0, 0);   // a plain signal outlet: one channel
    Mcs *sink = mcs(4, 2, 1, true);
    hostsim::connect_signal(ob(a), 0, ob(sink), 0);
    hostsim::connect_signal(ob(b), 0, ob(sink), 0);
    hostsim::connect_signal(ob(c), 0, ob(sink), 0);
    hostsim::dsp_start();
    // Fetched after dsp_start and filled before run_vector, so the value is in place when the sink
    // reads its input.
    double *feed = hostsim::signal_input(ob(sink), 1);   // the unconnected inlet
    ASSERT_NE(feed, nullptr);
    feed[0] = 0.5;
    hostsim::run_vector();
    // inlet 0: 3 channels, the cords summed channel by channel; inlet 1:
    // one channel, its feed
    EXPECT_EQ(sink->dsp_ins, (std::vector<int>{3, 1}));
    EXPECT_EQ(sink->numins, 4);
    // Channel 0 gets all three sources, channel 1 the two that are wide enough, and channel 2 just
    // the first. The last value is inlet 1, placed after all the channels of inlet 0.
    EXPECT_EQ(sink->seen, (std::vector<double>{100 + 200 + 300, 101 + 201, 102, 0.5}));
}

TEST_F(Multichannel, CountsAreAskedSourcesFirstAndAllBeforeAnyDsp64)
{
    Mcs *sink = mcs(3, 1, 0, true);   // created first, placed last
    Mcs *follow = mcs(2, 1, -1, true);
    Mcs *src = mcs(1, 0, 4);
    hostsim::connect_signal(ob(src), 0, ob(follow), 0);
    hostsim::connect_signal(ob(follow), 0, ob(sink), 0);
    hostsim::dsp_start();
    // Object 2 first answers 1, is told 4, and is asked again because it returned 1. Object 3 has
    // a plain outlet, so it is told its input width but not asked for an output count.
    EXPECT_EQ(mlog, (std::vector<std::string>{
                        "outputs 1:0",
                        "outputs 2:0", "inputchanged 2:0 4", "outputs 2:0",
                        "inputchanged 3:0 4",
                        "dsp64 1", "dsp64 2", "dsp64 3"}));
    hostsim::run_vector();
    EXPECT_EQ(follow->dsp_outs, std::vector<int>{4});
    // follow's channel k: 200 + k + src's channel k (100 + k)
    EXPECT_EQ(sink->seen, (std::vector<double>{300, 302, 304, 306}));

    // the counts follow the cords at the next dsp_start, not before
    hostsim::disconnect_signal(ob(src), 0, ob(follow), 0);
    hostsim::run_vector();
    // The running chain still has the 4 vectors it was built with, although the cord is gone.
    EXPECT_EQ(sink->numins, 4);
    hostsim::dsp_start();
    hostsim::run_vector();
    EXPECT_EQ(follow->dsp_outs, std::vector<int>{1});
    // With nothing connected the follower is back to one channel of silence, which leaves 200 + 0.
    EXPECT_EQ(sink->seen, (std::vector<double>{200}));
}

TEST_F(Multichannel, OutletCountsOutsideTheHostsRangeAreKeptWithinIt)
{
    Mcs *wide = mcs(1, 0, 5000);
    Mcs *none = mcs(2, 0, 1);
    // Written directly because mcs_new turns a negative argument into a follower that starts at 1.
    // It has to happen before dsp_start, where the count is asked.
    none->chans = -3;
    hostsim::dsp_start();
    // An answer of 5000 is cut to the maximum of 1024, and -3 is raised to 1.
    EXPECT_EQ(hostsim::signal_output_channels(ob(wide), 0), MC_MAX_CHANS);
    EXPECT_EQ(hostsim::signal_output_channels(ob(none), 0), 1);
}

}  // namespace
