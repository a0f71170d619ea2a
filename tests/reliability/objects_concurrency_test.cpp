// Each of the three objects hammered with messages on two threads while
// another thread runs its perform routine, as the host's main and timer
// threads and its audio thread do: every message that changes modes,
// range, position, zone or buffer binding (and with it the kernels, the
// zone vectors and the range reports) reaches the signal routine through
// the object's hand-off, so the thread sanitizer finds no race, the
// outputs stay finite, and the main thread delivers everything queued.
#include "rel_support.h"

#include "obrix.h"
#include "obqueue.h"

#include <atomic>
#include <thread>

namespace {

using rel::Kind;

const std::vector<std::string> &messages(Kind k)
{
    static const std::vector<std::string> common = {
        "start", "stop", "units 0", "units 1", "units 2", "sclmode 1",
        "sclmode 3", "refresh", "reset", "set cc", "set nothing", "set cc"};
    static std::vector<std::string> reader, looper, capture;
    if (reader.empty()) {
        reader = common;
        for (const char *m : {"interp 0", "interp 1", "interp 2", "loop 0",
                              "loop 1", "bang"})
            reader.push_back(m);
        looper = common;
        for (const char *m :
             {"interp 0", "interp 2", "loop 0", "loop 1", "loop 2", "min 3",
              "max 40", "all", "pos 7", "posmod 1000", "xzone 5", "xzone 0",
              "xfade 1", "xfade 3", "xshape 1", "xshape 2", "bang"})
            looper.push_back(m);
        capture = common;
        for (const char *m :
             {"min 2", "max 50", "all", "pos 9", "loop 0", "loop 1",
              "mixmode 1", "mixmode 2", "mixmode 0", "sigmode 1", "sigmode 0",
              "append 0", "append 1", "draw", "draw 20"})
            capture.push_back(m);
    }
    return k == rel::reader ? reader : k == rel::looper ? looper : capture;
}

class ObjectsConcurrency : public tbtest::HostTest,
                           public ::testing::WithParamInterface<Kind> {};

TEST_P(ObjectsConcurrency, MessagesFromTwoThreadsAgainstTheSignalRoutineOfARunningObject)
{
    const Kind k = GetParam();
    rel::make_buffer("cc", 100, 2);
    rel::Obj o;
    ASSERT_TRUE(o.create(k, 2, "cc"));
    o.go();
    hostsim::dsp_start();   // the signal set-up; the vectors run below

    // the messages as atoms, made here on the main thread
    struct Msg {
        t_symbol *sel;
        std::vector<t_atom> args;
    };
    std::vector<Msg> msgs;
    for (const std::string &m : messages(k)) {
        std::vector<t_atom> a = tbtest::atoms(m);
        msgs.push_back({a[0].a_w.w_sym, std::vector<t_atom>(a.begin() + 1,
                                                            a.end())});
    }

    obrix_hdr *h = reinterpret_cast<obrix_hdr *>(o.x);
    obrix_dsp_single *d = dynamic_cast<obrix_dsp_single *>(h->instance);
    ASSERT_NE(d, nullptr);
    const int nin = hostsim::signal_inlet_count(o.x);
    const int nout = k == rel::capture ? 1 : 3;   // audio + position outlets

    std::atomic<bool> done(false);
    std::atomic<long> bad(0), vectors(0);
    std::thread audio([&] {
        std::vector<std::vector<double>> in(size_t(nin),
                                            std::vector<double>(64));
        std::vector<std::vector<double>> out(size_t(nout),
                                             std::vector<double>(64));
        std::vector<double *> ins, outs;
        for (auto &v : in) ins.push_back(v.data());
        for (auto &v : out) outs.push_back(v.data());
        for (int i = 0; i < 64; ++i) {
            in[0][size_t(i)] = k == rel::reader ? i * 0.7 : 1.25;
            for (int m = 1; m < nin; ++m) in[size_t(m)][size_t(i)] = 0.5;
        }
        while (!done.load() || vectors.load() < 200) {
            obrix_dsp_single::dspmeth64(h, nullptr, ins.data(), nin,
                                        outs.data(), nout, 64, 0, d);
            for (auto &v : out)
                for (double s : v)
                    if (!std::isfinite(s)) ++bad;
            ++vectors;
        }
    });
    std::atomic<int> sending(2);
    auto send = [&](int id) {
        rel::Rng rng(11 + int(k) + 3 * rel::seed() + 101 * id);
        for (int n = 0; n < 10000; ++n) {
            const Msg &m = msgs[size_t(rng.below(int(msgs.size())))];
            obrix_base_single::cb_anything(
                h, m.sel, short(m.args.size()),
                m.args.empty() ? nullptr
                               : const_cast<t_atom *>(m.args.data()));
        }
        if (--sending == 0) done = true;
    };
    std::thread first(send, 0), second(send, 1);
    // the main thread delivers what the others queue meanwhile
    while (!done.load()) hostsim::run_clocks();
    first.join();
    second.join();
    audio.join();
    hostsim::run_clocks();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_GE(vectors.load(), 200);
    EXPECT_TRUE(QVars::queue->Empty());
}

INSTANTIATE_TEST_SUITE_P(AllObjects, ObjectsConcurrency,
                         ::testing::Values(rel::reader, rel::looper,
                                           rel::capture),
                         [](const ::testing::TestParamInfo<Kind> &i) {
                             return rel::kindname(i.param);
                         });

}  // namespace
