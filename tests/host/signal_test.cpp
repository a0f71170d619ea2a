// The signal chain: "dsp64", perform routines on the audio thread, summed
// connections, signal inlets, the disabled flag and leaving the chain.
#include "hosttest.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <thread>

using namespace hosttest;

namespace {

// A signal object: `ins` signal inlets, `outs` signal outlets; outlet k
// carries (its value + the sum of every input) * (k + 1).
struct Sig {
    t_pxobject z;
    int32_t field;      // inlet number stored by the host's signal inlets
    double value;
    long id;
    bool add_perform;
    bool free_in_dsp;
};

t_class *sig_class = nullptr;
std::vector<std::string> slog;           // what happened, in order
std::vector<std::thread::id> perform_threads;
bool perform_on_audio = true;
std::vector<int> disabled_seen;
t_clock *perform_clock = nullptr;   // triggered by every perform when set
std::vector<std::pair<int, int>> shared;   // (output, input) of one memory
std::map<long, std::pair<const double *, const double *>> vecs_seen;   // id: in 0, out 0

void *sig_new(t_symbol *, short argc, t_atom *argv)
{
    // args: id, signal inlets, signal outlets, value
    Sig *x = static_cast<Sig *>(newobject(sig_class));
    x->id = argc > 0 ? long(argv[0].a_w.w_long) : 0;
    int ins = argc > 1 ? int(argv[1].a_w.w_long) : 1;
    int outs = argc > 2 ? int(argv[2].a_w.w_long) : 1;
    x->value = argc > 3 ? double(argv[3].a_w.w_long) : 0.0;
    x->add_perform = true;
    z_dsp_setup(&x->z, short(ins));
    for (int k = 0; k < outs; ++k) outlet_new(x, "signal");
    return x;
}

void sig_free(Sig *x) { z_dsp_free(&x->z); }

void sig_perform(t_object *ob, t_object *, double **ins, long numins,
                 double **outs, long numouts, long frames, long, void *user)
{
    Sig *x = static_cast<Sig *>(user);
    slog.push_back("perform " + std::to_string(x->id));
    perform_threads.push_back(std::this_thread::get_id());
    perform_on_audio = perform_on_audio && hostsim::on_audio_thread() &&
                       !hostsim::on_main_thread() && ob == &x->z.z_ob;
    disabled_seen.push_back(x->z.z_disabled);
    if (perform_clock) clock_delay(perform_clock, 0);
    shared.clear();
    vecs_seen[x->id] = {numins ? ins[0] : nullptr, numouts ? outs[0] : nullptr};
    for (long k = 0; k < numouts; ++k)
        for (long m = 0; m < numins; ++m)
            if (outs[k] == ins[m]) shared.push_back({int(k), int(m)});
    // every input of a sample read before any output is written: outputs
    // may be the memory of inputs
    for (long n = 0; n < frames; ++n) {
        double v = x->value;
        for (long m = 0; m < numins; ++m) v += ins[m][n];
        for (long k = 0; k < numouts; ++k) outs[k][n] = v * double(k + 1);
    }
}

void sig_dsp64(Sig *x, t_object *chain, short *count, double sr, long maxvs,
               long flags)
{
    std::string counts;
    for (int k = 0; k < x->z.z_in + hostsim::outlet_count(&x->z.z_ob); ++k)
        counts += std::to_string(count[k]);
    slog.push_back("dsp64 " + std::to_string(x->id) + " " + counts + " " +
                   std::to_string(int(sr)) + " " + std::to_string(maxvs) +
                   " " + std::to_string(flags));
    if (x->free_in_dsp) z_dsp_free(&x->z);
    if (x->add_perform)
        dsp_add64(chain, &x->z.z_ob, sig_perform, 0, x);
}

void sig_float(Sig *x, double v)
{
    slog.push_back("float " + std::to_string(int(v)) + " in" +
                   std::to_string(proxy_getinlet(&x->z.z_ob)) + " f" +
                   std::to_string(x->field));
}

t_object *sig(long id, int ins, int outs, long value = 0)
{
    register_once(sig_class, "sig~", sig_new,
                  reinterpret_cast<t_freemethod>(&sig_free), sizeof(Sig), [] {
                      addmess(m(&sig_dsp64), "dsp64", A_CANT, 0);
                      addfloat(m(&sig_float));
                      z_add_signalmethod();
                  });
    return hostsim::new_object("sig~", {i(id), i(ins), i(outs), i(value)});
}

class Signal : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        slog.clear();
        perform_threads.clear();
        perform_on_audio = true;
        disabled_seen.clear();
        shared.clear();
    }
};

TEST_F(Signal, ChainRunsSourcesFirstAndSumsConnections)
{
    t_object *sum = sig(1, 1, 2);       // created first, fed by both sources
    t_object *a = sig(2, 0, 1, 10);
    t_object *b = sig(3, 0, 1, 100);
    hostsim::connect_signal(a, 0, sum, 0);
    hostsim::connect_signal(b, 0, sum, 0);
    hostsim::set_audio_params(48000, 8);
    hostsim::watch_all_outputs(false);   // the counts of the connections alone
    hostsim::dsp_start();
    ASSERT_TRUE(hostsim::dsp_running());
    EXPECT_EQ(slog, (std::vector<std::string>{"dsp64 2 1 48000 8 0",
                                              "dsp64 3 1 48000 8 0",
                                              "dsp64 1 200 48000 8 0"}));
    double *feed = hostsim::signal_input(sum, 0);
    ASSERT_NE(feed, nullptr);
    for (int n = 0; n < 8; ++n) feed[n] = n;
    slog.clear();
    hostsim::run_vector();
    EXPECT_EQ(slog, (std::vector<std::string>{"perform 2", "perform 3", "perform 1"}));
    const double *o0 = hostsim::signal_output(sum, 0);
    const double *o1 = hostsim::signal_output(sum, 1);
    ASSERT_NE(o0, nullptr);
    ASSERT_NE(o1, nullptr);
    for (int n = 0; n < 8; ++n) {
        EXPECT_EQ(o0[n], 110.0 + n);
        EXPECT_EQ(o1[n], 2 * (110.0 + n));
    }
    EXPECT_EQ(hostsim::signal_output(sum, 2), nullptr);
}

// A reader of an outlet outside the chain counts as one connection more:
// every signal outlet by default, else only the outlets watched.
TEST_F(Signal, WatchedOutletsCountAsConnections)
{
    t_object *a = sig(1, 0, 2);
    t_object *b = sig(2, 1, 1);
    hostsim::connect_signal(a, 1, b, 0);
    hostsim::dsp_start();
    EXPECT_EQ(slog[0], "dsp64 1 12 44100 64 0");   // every outlet read
    hostsim::watch_all_outputs(false);
    slog.clear();
    hostsim::dsp_start();
    EXPECT_EQ(slog[0], "dsp64 1 01 44100 64 0");
    hostsim::watch_output(a, 0);
    hostsim::watch_output(b, -1);
    slog.clear();
    hostsim::dsp_start();
    EXPECT_EQ(slog, (std::vector<std::string>{"dsp64 1 11 44100 64 0",
                                              "dsp64 2 11 44100 64 0"}));
    hostsim::reset();   // back to every outlet
    t_object *c = sig(3, 0, 1);
    (void)c;
    slog.clear();
    hostsim::dsp_start();
    EXPECT_EQ(slog, std::vector<std::string>{"dsp64 3 1 44100 64 0"});
}

TEST_F(Signal, PerformRunsOncePerVectorOnTheCallerMarkedAsAudioThread)
{
    sig(1, 1, 1);
    hostsim::set_audio_thread(hostsim::AudioThreadMode::caller);
    hostsim::dsp_start();
    for (int k = 0; k < 3; ++k) hostsim::run_vector();
    ASSERT_EQ(perform_threads.size(), 3u);
    EXPECT_TRUE(perform_on_audio);
    for (std::thread::id t : perform_threads)
        EXPECT_EQ(t, std::this_thread::get_id());
    EXPECT_FALSE(hostsim::on_audio_thread());
    EXPECT_TRUE(hostsim::on_main_thread());
}

TEST_F(Signal, PerformRunsOncePerVectorOnOnePersistentAudioThreadOfItsOwn)
{
    sig(1, 1, 1);
    hostsim::set_audio_thread(hostsim::AudioThreadMode::own);
    hostsim::dsp_start();
    for (int k = 0; k < 3; ++k) hostsim::run_vector();
    ASSERT_EQ(perform_threads.size(), 3u);
    EXPECT_TRUE(perform_on_audio);
    EXPECT_NE(perform_threads[0], std::this_thread::get_id());
    EXPECT_EQ(std::set<std::thread::id>(perform_threads.begin(), perform_threads.end()).size(), 1u);
    EXPECT_FALSE(hostsim::on_audio_thread());
}

// What the prepare step of run_vector saw: the thread it ran on and the
// log at that moment; it writes the feed the object reads in that vector.
struct Prepare {
    double *feed = nullptr;
    int calls = 0;
    bool on_audio = false;
    size_t performs_before = 0;
    static void run(void *p)
    {
        Prepare &q = *static_cast<Prepare *>(p);
        ++q.calls;
        q.on_audio = hostsim::on_audio_thread();
        q.performs_before = slog.size();
        for (int n = 0; n < 8; ++n) q.feed[n] = 1000 + n;
    }
};

TEST_F(Signal, PrepareStepRunsOnTheAudioThreadBeforeThePerformRoutines)
{
    t_object *a = sig(1, 1, 1);
    hostsim::set_audio_params(44100, 8);
    hostsim::dsp_start();
    Prepare q;
    q.feed = hostsim::signal_input(a, 0);
    ASSERT_NE(q.feed, nullptr);
    slog.clear();
    hostsim::run_vector(&Prepare::run, &q);
    EXPECT_EQ(q.calls, 1);
    EXPECT_TRUE(q.on_audio);
    EXPECT_EQ(q.performs_before, 0u);
    EXPECT_EQ(slog, std::vector<std::string>{"perform 1"});
    const double *o = hostsim::signal_output(a, 0);
    ASSERT_NE(o, nullptr);
    for (int n = 0; n < 8; ++n) EXPECT_EQ(o[n], 1000.0 + n);
    // without a prepare step the feed keeps what was written, and many
    // vectors in a row (the spinning hand-over) all run in order
    for (int k = 0; k < 1000; ++k) hostsim::run_vector();
    EXPECT_EQ(q.calls, 1);
    EXPECT_EQ(slog.size(), 1001u);
    for (int n = 0; n < 8; ++n) EXPECT_EQ(o[n], 1000.0 + n);
}

std::vector<bool> tick_on_main;
void record_tick(void *) { tick_on_main.push_back(hostsim::on_main_thread()); }

TEST_F(Signal, ClockTriggeredInPerformTicksOnMainThreadAfterTheVector)
{
    tick_on_main.clear();
    perform_clock = clock_new(nullptr, record_tick);
    sig(1, 1, 1);
    hostsim::dsp_start();
    hostsim::run_vector();
    EXPECT_TRUE(tick_on_main.empty());
    EXPECT_EQ(hostsim::run_clocks(), 1);
    EXPECT_EQ(tick_on_main, std::vector<bool>{true});
    freeobject(reinterpret_cast<t_object *>(perform_clock));
    perform_clock = nullptr;
}

// A batch of vectors runs them as single calls would (same performs, the
// same sums of scheduler time) and ends after the first vector that leaves
// the main thread something to do.
TEST_F(Signal, BatchOfVectorsEndsWhereTheMainThreadHasWork)
{
    hostsim::set_audio_params(44100, 64);
    sig(1, 1, 1);
    hostsim::dsp_start();
    slog.clear();
    double expect = hostsim::now_ms();
    const double ms = 64 * 1000.0 / 44100;
    for (int k = 0; k < 1000; ++k) expect += ms;
    EXPECT_EQ(hostsim::run_vectors(1000, nullptr, nullptr), 1000);
    EXPECT_EQ(slog.size(), 1000u);
    EXPECT_EQ(hostsim::now_ms(), expect);   // bit for bit

    tick_on_main.clear();
    perform_clock = clock_new(nullptr, record_tick);
    EXPECT_EQ(hostsim::run_vectors(50, nullptr, nullptr), 1);
    EXPECT_EQ(hostsim::run_clocks(), 1);
    freeobject(reinterpret_cast<t_object *>(perform_clock));
    perform_clock = nullptr;

    object_post(nullptr, "waiting");
    EXPECT_EQ(hostsim::run_vectors(50, nullptr, nullptr), 1);
    hostsim::clear_console();
    EXPECT_EQ(hostsim::run_vectors(50, nullptr, nullptr), 50);

    // with nothing to perform, time still passes vector by vector
    hostsim::dsp_stop();
    hostsim::reset();
    hostsim::set_audio_params(44100, 64);
    hostsim::dsp_start();
    expect = hostsim::now_ms();
    for (int k = 0; k < 777; ++k) expect += ms;
    EXPECT_EQ(hostsim::run_vectors(777, nullptr, nullptr), 777);
    EXPECT_EQ(hostsim::now_ms(), expect);
}

// A clock honours its delay in scheduler time, which vectors move: one
// delayed 10 ms from its own tick fires every seventh vector of 64 samples
// at 44.1 kHz (1.45 ms each), run one by one or in batches, and a batch runs
// on until a clock is due.
int delayed_ticks = 0;
std::vector<double> delayed_at;
t_clock *delayed = nullptr;
void delayed_tick(void *)
{
    ++delayed_ticks;
    delayed_at.push_back(hostsim::now_ms());
    clock_delay(delayed, 10);
}

TEST_F(Signal, ClockDelayedFiresWhenItsTimeHasComeNotBetweenEveryVector)
{
    const double ms = 64 * 1000.0 / 44100;
    hostsim::set_audio_params(44100, 64);
    sig(1, 1, 1);
    hostsim::dsp_start();
    for (bool batches : {false, true}) {
        SCOPED_TRACE(batches ? "batches" : "one by one");
        delayed_ticks = 0;
        delayed_at.clear();
        delayed = clock_new(nullptr, delayed_tick);
        const double t0 = hostsim::now_ms();
        clock_delay(delayed, 10);
        long v = 0;
        while (v < 690) {
            v += batches ? hostsim::run_vectors(690 - v, nullptr, nullptr)
                         : (hostsim::run_vector(), 1);
            hostsim::run_clocks();
        }
        EXPECT_EQ(delayed_ticks, 690 / 7);
        for (size_t k = 0; k < delayed_at.size(); ++k)
            EXPECT_NEAR(delayed_at[k] - t0, double(7 * (k + 1)) * ms, 1e-6) << k;
        freeobject(reinterpret_cast<t_object *>(delayed));
    }
}

TEST_F(Signal, VectorsAdvanceSchedulerTime)
{
    hostsim::set_audio_params(1000, 50);
    EXPECT_EQ(sys_getsr(), 1000.0f);
    EXPECT_EQ(sys_getblksize(), 50);
    hostsim::run_vector();   // no chain: time still passes
    sig(1, 1, 1);
    hostsim::dsp_start();
    hostsim::run_vector();
    EXPECT_EQ(hostsim::now_ms(), 100.0);
    EXPECT_EQ(gettime(), 100);
    hostsim::reset();
    EXPECT_EQ(sys_getsr(), 44100.0f);
    EXPECT_EQ(sys_getblksize(), 64);
    EXPECT_FALSE(hostsim::dsp_running());
}

TEST_F(Signal, MessagesToSignalInletsCarryTheInletNumber)
{
    t_object *x = sig(1, 3, 1);
    EXPECT_EQ(hostsim::signal_inlet_count(x), 3);
    EXPECT_EQ(hostsim::inlet_count(x), 3);
    hostsim::send(x, 2, gensym("float"), {f(7)});
    hostsim::send(x, 0, gensym("float"), {f(8)});
    hostsim::send(x, 1, gensym("int"), {i(9)});
    EXPECT_EQ(slog, (std::vector<std::string>{"float 7 in2 f2", "float 8 in0 f0",
                                              "float 9 in1 f1"}));
}

TEST_F(Signal, DisabledFlagReachesThePerformRoutineAndSilencesTheOutputs)
{
    t_object *x = sig(1, 1, 1, 3);
    hostsim::dsp_start();
    const double *o = hostsim::signal_output(x, 0);
    hostsim::run_vector();
    EXPECT_EQ(o[0], 3.0);
    hostsim::set_disabled(x, true);
    hostsim::run_vector();   // the object writes, the host clears after it
    EXPECT_EQ(o[0], 0.0);
    hostsim::set_disabled(x, false);
    hostsim::run_vector();
    EXPECT_EQ(o[0], 3.0);
    EXPECT_EQ(disabled_seen, (std::vector<int>{0, 1, 0}));
}

TEST_F(Signal, OutputsShareInputMemoryAsThePatternSaysUnlessRefused)
{
    using VS = hostsim::VectorSharing;
    using P = std::vector<std::pair<int, int>>;
    struct Row {
        VS how;
        int ins, outs;
        bool refuse;   // Z_NO_INPLACE
        P expect;
    } rows[] = {
        {VS::separate, 2, 2, false, {}},
        {VS::straight, 2, 2, false, {{0, 0}, {1, 1}}},
        {VS::crossed, 2, 2, false, {{0, 1}, {1, 0}}},
        {VS::crossed, 1, 2, false, {{1, 0}}},
        {VS::crossed, 2, 1, false, {{0, 1}}},
        {VS::straight, 1, 2, false, {{0, 0}}},
        {VS::straight, 2, 2, true, {}},
        {VS::crossed, 2, 2, true, {}},
    };
    for (const Row &r : rows) {
        hostsim::reset();
        hostsim::set_vector_sharing(r.how);
        t_object *x = sig(1, r.ins, r.outs, 1);
        if (r.refuse) reinterpret_cast<t_pxobject *>(x)->z_misc |= Z_NO_INPLACE;
        hostsim::set_audio_params(44100, 4);
        hostsim::dsp_start();
        for (int m = 0; m < r.ins; ++m)
            for (int n = 0; n < 4; ++n)
                hostsim::signal_input(x, m)[n] = 10.0 * (m + 1) + n;
        hostsim::run_vector();
        EXPECT_EQ(shared, r.expect) << int(r.how) << " " << r.ins << "x" << r.outs;
        // the same samples whatever the memory: every input summed
        double in_sum = r.ins == 1 ? 10.0 : 30.0;
        for (int k = 0; k < r.outs; ++k)
            EXPECT_EQ(hostsim::signal_output(x, k)[2],
                      (1.0 + in_sum + r.ins * 2.0) * (k + 1));
    }
}

// An input of one connection whose source other inputs read too is that
// source's vector, read as it is and never the memory of an output (the
// other readers still need it); a source read by one input only is copied
// and shared as the pattern says; a feed handed out is added from then on.
TEST_F(Signal, AnInputOfAFannedOutSourceReadsItWithoutACopy)
{
    hostsim::set_vector_sharing(hostsim::VectorSharing::straight);
    t_object *src = sig(1, 0, 1, 5);
    t_object *b = sig(2, 1, 1, 1), *c = sig(3, 1, 1, 1);
    t_object *one = sig(4, 0, 1, 7), *d = sig(5, 1, 1, 1);
    hostsim::connect_signal(src, 0, b, 0);
    hostsim::connect_signal(src, 0, c, 0);
    hostsim::connect_signal(one, 0, d, 0);
    hostsim::set_audio_params(44100, 4);
    hostsim::dsp_start();
    hostsim::run_vector();
    const double *s = hostsim::signal_output(src, 0);
    for (long id : {2, 3}) {
        EXPECT_EQ(vecs_seen[id].first, s) << id;
        EXPECT_NE(vecs_seen[id].second, s) << id;
    }
    EXPECT_EQ(hostsim::signal_output(b, 0)[3], 6.0);
    EXPECT_EQ(hostsim::signal_output(c, 0)[3], 6.0);
    EXPECT_EQ(s[3], 5.0);
    // one reader: its own copy, which its output shares
    EXPECT_EQ(vecs_seen[5].first, vecs_seen[5].second);
    EXPECT_NE(vecs_seen[5].first, hostsim::signal_output(one, 0));
    EXPECT_EQ(hostsim::signal_output(d, 0)[3], 8.0);

    double *feed = hostsim::signal_input(b, 0);
    for (int n = 0; n < 4; ++n) feed[n] = 100;
    hostsim::run_vector();
    EXPECT_NE(vecs_seen[2].first, s);
    EXPECT_EQ(hostsim::signal_output(b, 0)[3], 106.0);
    EXPECT_EQ(hostsim::signal_output(c, 0)[3], 6.0);
    // a second connection: the sum of both
    hostsim::connect_signal(one, 0, c, 0);
    hostsim::run_vector();
    EXPECT_EQ(hostsim::signal_output(c, 0)[3], 13.0);
    EXPECT_EQ(s[3], 5.0);
}

// A feed handed out while an outside driver runs the chain (a live run
// taking a new source) changes how the reader's input is made; that
// change waits for the top of a vector, never lands in one under way.
using SignalConcurrency = Signal;

TEST_F(SignalConcurrency, AFeedHandedOutWhileADriverRunsTheChainIsAddedFromAVectorsTop)
{
    hostsim::set_vector_sharing(hostsim::VectorSharing::straight);
    t_object *src = sig(1, 0, 1, 5);
    std::vector<t_object *> readers;
    for (long id = 2; id < 34; ++id) {
        readers.push_back(sig(id, 1, 1, 1));
        hostsim::connect_signal(src, 0, readers.back(), 0);
    }
    hostsim::set_audio_params(44100, 4);
    hostsim::dsp_start();
    std::atomic<bool> stop{false};
    std::atomic<long> vectors{0};
    hostsim::audio_driver(true);
    std::thread driver([&] {
        while (!stop.load())
            if (hostsim::audio_drive(nullptr, nullptr)) ++vectors;
    });
    while (vectors.load() < 2) std::this_thread::yield();
    std::vector<double *> feeds;
    for (t_object *r : readers) {
        feeds.push_back(hostsim::signal_input(r, 0));
        const long seen = vectors.load();
        while (vectors.load() < seen + 2) std::this_thread::yield();
    }
    hostsim::audio_driver(false);
    stop = true;
    driver.join();
    for (double *f : feeds) std::fill(f, f + 4, 100.0);
    hostsim::run_vector();
    for (t_object *r : readers) EXPECT_EQ(hostsim::signal_output(r, 0)[3], 106.0);
}

TEST_F(Signal, ObjectLeavingTheChainIsNotCalledAndFeedsSilence)
{
    t_object *a = sig(1, 0, 1, 5);
    t_object *b = sig(2, 1, 1);
    hostsim::connect_signal(a, 0, b, 0);
    hostsim::dsp_start();
    hostsim::run_vector();
    EXPECT_EQ(hostsim::signal_output(b, 0)[0], 5.0);
    hostsim::free_object(a);
    slog.clear();
    hostsim::run_vector();
    EXPECT_EQ(slog, std::vector<std::string>{"perform 2"});
    EXPECT_EQ(hostsim::signal_output(b, 0)[0], 0.0);
    EXPECT_EQ(hostsim::signal_output(a, 0), nullptr);
}

// Many objects leaving a running chain, and connections made and removed
// meanwhile: the others keep running in their order, each inlet summing
// exactly the sources still connected to it.
TEST_F(Signal, ObjectsLeavingTheRunningChainLeaveTheRestInOrderAndSummed)
{
    // sources 1..200 each feed the mixer 1000 and one of the relays 2001..
    std::vector<t_object *> src, relay;
    t_object *mix = sig(1000, 1, 1);
    for (int k = 1; k <= 200; ++k) {
        src.push_back(sig(k, 0, 1, k));
        relay.push_back(sig(2000 + k, 1, 1));
        hostsim::connect_signal(src.back(), 0, mix, 0);
        hostsim::connect_signal(src.back(), 0, relay.back(), 0);
    }
    hostsim::dsp_start();
    slog.clear();
    hostsim::run_vector();
    const std::vector<std::string> order = slog;
    EXPECT_EQ(hostsim::signal_output(mix, 0)[0], 200.0 * 201 / 2);
    // every third source and relay leaves
    double sum = 0;
    for (int k = 1; k <= 200; ++k)
        if (k % 3 == 0) {
            hostsim::free_object(src[size_t(k - 1)]);
            hostsim::free_object(relay[size_t(k - 1)]);
        } else {
            sum += k;
        }
    // a connection removed and another made while it runs
    hostsim::disconnect_signal(src[0], 0, mix, 0);
    hostsim::connect_signal(src[1], 0, relay[0], 0);
    sum -= 1;
    slog.clear();
    hostsim::run_vector();
    EXPECT_EQ(hostsim::signal_output(mix, 0)[63], sum);
    EXPECT_EQ(hostsim::signal_output(relay[0], 0)[0], 1.0 + 2.0);
    EXPECT_EQ(hostsim::signal_output(relay[1], 0)[0], 2.0);
    std::vector<std::string> expect;
    for (const std::string &p : order) {
        const int id = std::stoi(p.substr(8));
        if (id == 1000 || (id % 2000) % 3) expect.push_back(p);
    }
    EXPECT_EQ(expect.size(), 1u + 2 * 134);
    EXPECT_EQ(slog, expect);
}

TEST_F(Signal, LeavingTheChainWhileItIsBuiltIsSafe)
{
    t_object *a = sig(1, 1, 1);
    reinterpret_cast<Sig *>(a)->free_in_dsp = true;
    sig(2, 1, 1);
    hostsim::dsp_start();
    hostsim::run_vector();
    EXPECT_EQ(slog.back(), "perform 2");
    EXPECT_EQ(std::count(slog.begin(), slog.end(), "perform 1"), 0);
}

TEST_F(Signal, ObjectAddingNoPerformRoutineOutputsSilence)
{
    t_object *a = sig(1, 0, 1, 5);
    reinterpret_cast<Sig *>(a)->add_perform = false;
    hostsim::dsp_start();
    hostsim::run_vector();
    ASSERT_NE(hostsim::signal_output(a, 0), nullptr);
    EXPECT_EQ(hostsim::signal_output(a, 0)[0], 0.0);
}

// Same record and "dsp64" as sig~, but the class never called
// z_add_signalmethod.
t_class *plain_class = nullptr;
void *plain_new(t_symbol *, short, t_atom *)
{
    Sig *x = static_cast<Sig *>(newobject(plain_class));
    z_dsp_setup(&x->z, 1);
    outlet_new(x, "signal");
    return x;
}

TEST_F(Signal, OnlyClassesWithTheSignalMethodTakePart)
{
    register_once(plain_class, "plain~", plain_new, nullptr, sizeof(Sig), [] {
        addmess(m(&sig_dsp64), "dsp64", A_CANT, 0);
    });
    t_object *x = hostsim::new_object("plain~", {});
    hostsim::dsp_start();
    hostsim::run_vector();
    EXPECT_TRUE(slog.empty());
    EXPECT_EQ(hostsim::signal_output(x, 0), nullptr);
}

TEST_F(Signal, StopReleasesTheChain)
{
    t_object *a = sig(1, 1, 1);
    hostsim::dsp_start();
    hostsim::dsp_stop();
    EXPECT_FALSE(hostsim::dsp_running());
    EXPECT_EQ(hostsim::signal_input(a, 0), nullptr);
    slog.clear();
    hostsim::run_vector();
    EXPECT_TRUE(slog.empty());
}

}  // namespace
