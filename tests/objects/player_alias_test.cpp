// The players' perform routines with signal vectors that share memory, as
// a host may hand them: the input vector doubling as any output vector.
// Each configuration runs twice from the same state, once with separate
// vectors and once with the shared one; every output must be the same bit
// for bit, vector after vector.
#include "looper_fixture.h"
#include "tbreader.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs the object's perform routine as the host's signal chain does, on
// these vectors.
void perform(t_object *x, std::vector<double *> &ins,
             std::vector<double *> &outs, int n)
{
    obrix_hdr *h = reinterpret_cast<obrix_hdr *>(x);
    obrix_dsp_single::dspmeth64(h, nullptr, ins.data(), long(ins.size()),
                                outs.data(), long(outs.size()), n, 0,
                                static_cast<obrix_dsp_single *>(h->instance));
}

bool same(const std::vector<double> &a, const double *b, int n)
{
    return std::memcmp(a.data(), b, sizeof(double) * size_t(n)) == 0;
}

// Two objects made alike; the first gets separate vectors, the second its
// input in output `share`.  The input of each vector comes from gen.
void compare(const std::string &cls, const std::string &args,
             const std::string &msgs, int nin, int nout, int share,
             double (*gen)(int))
{
    const int n = 64;
    t_object *a = hostsim::new_object(cls, tbtest::atoms(args));
    t_object *b = hostsim::new_object(cls, tbtest::atoms(args));
    ASSERT_TRUE(a && b);
    tbtest::send_messages(a, msgs);
    tbtest::send_messages(b, msgs);
    hostsim::set_audio_params(44100, n);
    hostsim::dsp_start();

    std::vector<std::vector<double>> ma(static_cast<size_t>(nin + nout), std::vector<double>(n));
    std::vector<std::vector<double>> mb(static_cast<size_t>(nout), std::vector<double>(n));
    std::vector<double> extra(size_t(n) * size_t(nin), 0.0);
    bool sound = false;
    for (int v = 0; v < 40; ++v) {
        std::vector<double *> ia, oa, ib, ob;
        for (int i = 0; i < nin; ++i) ia.push_back(ma[size_t(i)].data());
        for (int o = 0; o < nout; ++o) oa.push_back(ma[size_t(nin + o)].data());
        for (int o = 0; o < nout; ++o) ob.push_back(mb[size_t(o)].data());
        for (int j = 0; j < n; ++j) ma[0][size_t(j)] = gen(v * n + j);
        // the second object's input 0 lives in its output `share`; any
        // further inputs get their own memory
        std::copy(ma[0].begin(), ma[0].end(), mb[size_t(share)].begin());
        ib.push_back(mb[size_t(share)].data());
        for (int i = 1; i < nin; ++i) ib.push_back(extra.data() + size_t(i) * n);

        perform(a, ia, oa, n);
        perform(b, ib, ob, n);
        for (int o = 0; o < nout; ++o)
            ASSERT_TRUE(same(ma[size_t(nin + o)], ob[size_t(o)], n))
                << cls << " " << args << " [" << msgs << "] input in output "
                << share << ": output " << o << " differs in vector " << v;
        for (int j = 0; j < n; ++j) sound |= ma[size_t(nin)][size_t(j)] != 0;
    }
    EXPECT_TRUE(sound) << cls << " " << args << " [" << msgs << "] is silent";
    hostsim::dsp_stop();
    hostsim::free_object(a);
    hostsim::free_object(b);
}

double speed_mix(int i)
{
    // steady stretches, jumps, backwards, a non-finite value
    const int k = i / 97;
    if (i == 1000) return NAN;
    return k % 4 == 0 ? 1.0123 : k % 4 == 1 ? -2.5 : k % 4 == 2 ? 0.31 : 40.0;
}

double position_ramp(int i) { return -20 + i * 0.737; }

class PlayerAlias : public tbtest::HostTest {};

TEST_F(PlayerAlias, LooperReadsEverySpeedBeforeWritingSharedOutputs)
{
    looper::make_buffer("ab", 3000, 2, [](int k, int c) {
        return std::sin(0.01 * k * (c + 1)) * 0.8f;
    });
    const char *const setups[] = {
        "units 0; loop 1; interp 1; min 100; max 2000; start",
        "units 0; loop 0; interp 2; min 100; max 2900; pos 150; start",
        "units 0; loop 2; interp 1; min 10; max 500; start",
        "units 0; loop 1; interp 1; min 500; max 1500; xzone 200; start",
        "units 0; loop 1; interp 0; min 500; max 1500; xzone 60; xfade 3; "
        "sclmode 3; start",
    };
    for (const char *s : setups)
        for (int nouts : {1, 2})
            for (int share = 0; share <= nouts; ++share)   // audio and position
                compare("tblooper~", std::to_string(nouts) + " ab", s, 1,
                        nouts + 1, share, speed_mix);
}

TEST_F(PlayerAlias, ReaderReadsEveryPositionBeforeWritingSharedOutputs)
{
    looper::make_buffer("rb", 2000, 4, [](int k, int c) {
        return std::cos(0.003 * k * (c + 2)) * 0.7f;
    });
    const char *const setups[] = {
        "units 0; interp 1; start",
        "units 0; interp 2; loop 1; start",
        "units 0; interp 0; start",
        "interp 1; loop 1; start",   // milliseconds: the unit multiply
    };
    for (const char *s : setups)
        for (int nouts : {1, 2, 3, 4})
            for (int share = 0; share < nouts; ++share)
                compare("tbreader~", std::to_string(nouts) + " rb", s, 1,
                        nouts, share, position_ramp);
}

}  // namespace
