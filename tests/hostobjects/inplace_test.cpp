// Every object, in each of its modes, gives the same samples (and, the
// recorder, the same buffer) when the host hands it output vectors that are
// the memory of its input vectors, straight or crossed, as with separate
// vectors.
#include "tbtest.h"

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One parameter set of the suite. The name becomes part of the test name, so it must be unique and
// hold only letters, digits and underscores.
struct Case {
    std::string name;    // test name
    const char *cls;
    int channels;
    std::string msgs;    // ';'-separated messages after creation
};

// The test framework finds this by argument-dependent lookup and prints the short name instead of
// the raw bytes of the struct.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

const int kFrames = 50, kVectors = 24;

// Signal inlet m of nin, sample i of vector v: a position sweeping past
// both ends (reader), a varying speed (looper), audio and a control that
// switches between off and partial mixing (recorder).
double feed(const Case &c, int m, int nin, int vs, int v, int i)
{
    // Time runs on across vectors, so the signals have no jump at a vector's start: with vs 16, v
    // 2 and i 3, t is 35. The value depends on the arguments alone, which makes two runs
    // comparable.
    const int t = v * vs + i;
    // Sweeps from -3 to just below 53, so positions fall before frame 0 and after the last of the
    // 50 frames.
    if (std::strcmp(c.cls, "tbreader~") == 0)
        return -3.0 + std::fmod(t * 0.731, double(kFrames + 6));
    if (std::strcmp(c.cls, "tblooper~") == 0)
        return 0.85 + 0.4 * std::sin(t * 0.05);
    // The last inlet is the recorder's control: 0 for 7 samples, then 14 samples between 0.25 and
    // 0.625. At t = 9 it is 0.25 + 0.125 * 1 = 0.375. The switches also fall inside vectors.
    if (m == nin - 1) return (t / 7) % 3 == 0 ? 0.0 : 0.25 + 0.125 * (t % 4);
    // The offset grows with the inlet number, so audio taken from the wrong inlet changes the
    // result.
    return 0.1 * (m + 1) + 0.01 * double(t % 37) - 0.2;
}

struct Result {
    std::vector<double> out;   // every signal outlet, every vector
    std::vector<float> buf;    // the buffer after every vector
};

// Plays one case from a freshly reset host, so that nothing carries over between the runs being
// compared. An object that can't be created gives an empty result, which the caller has to check
// for.
Result run(const Case &c, hostsim::VectorSharing how, int kVs)
{
    hostsim::reset();
    hostsim::set_vector_sharing(how);
    t_buffer *b = hostsim::buffer_create("ip", kFrames, c.channels);
    // Neighbouring samples differ, so a read at a wrong position shows up in the output.
    for (int k = 0; k < kFrames * c.channels; ++k)
        b->b_samples[k] = float(std::sin(k * 0.37)) * 0.5f;
    t_object *x = hostsim::new_object(
        c.cls, tbtest::atoms(std::to_string(c.channels) + " ip"));
    Result r;
    if (!x) return r;
    tbtest::send_messages(x, c.msgs);
    hostsim::set_audio_params(44100, kVs);
    hostsim::dsp_start();
    const int nin = hostsim::signal_inlet_count(x);
    for (int v = 0; v < kVectors; ++v) {
        // The inputs are written anew before every vector, because with shared memory the outputs
        // of the previous vector have replaced them.
        for (int m = 0; m < nin; ++m) {
            double *in = hostsim::signal_input(x, m);
            for (int i = 0; i < kVs; ++i) in[i] = feed(c, m, nin, kVs, v, i);
        }
        hostsim::run_vector();
        hostsim::run_clocks();
        // Outlets without a signal vector give null and are skipped.
        for (int n = 0; n < hostsim::outlet_count(x); ++n)
            if (const double *o = hostsim::signal_output(x, n))
                r.out.insert(r.out.end(), o, o + kVs);
        t_buffer *bb = hostsim::buffer_find("ip");
        // A copy after each vector also shows a wrong write that a later pass of the recorder
        // would cover.
        r.buf.insert(r.buf.end(), bb->b_samples,
                     bb->b_samples + kFrames * c.channels);
    }
    return r;
}

// Equal sample for sample, NaN included.
bool same(const void *a, const void *b, size_t bytes)
{
    // Compares bits, so 0.0 and -0.0 count as different. The size test keeps the null data pointer
    // of an empty vector away from memcmp.
    return bytes == 0 || std::memcmp(a, b, bytes) == 0;
}

// Builds 26 cases for each of four channel counts, 104 in all. It runs while tests are being
// registered, before any fixture exists, so it only puts strings together.
std::vector<Case> cases()
{
    std::vector<Case> v;
    for (int ch : {1, 2, 3, 4}) {
        const std::string n = std::to_string(ch) + "ch";
        for (int interp : {0, 1, 2})
            for (int loop : {0, 1})
                v.push_back({"reader_" + n + "_interp" + std::to_string(interp) +
                                 "_loop" + std::to_string(loop),
                             "tbreader~", ch,
                             "units 0; interp " + std::to_string(interp) +
                                 "; loop " + std::to_string(loop) + "; start"});
        for (int loop : {0, 1, 2})
            for (int interp : {0, 1, 2})
                v.push_back({"looper_" + n + "_loop" + std::to_string(loop) +
                                 "_interp" + std::to_string(interp),
                             "tblooper~", ch,
                             "units 0; loop " + std::to_string(loop) +
                                 "; interp " + std::to_string(interp) +
                                 "; start"});
        // Four xfade values meet three shapes: xfade 3 takes shape 0 again.
        for (int xfade : {0, 1, 2, 3})
            v.push_back({"looper_" + n + "_xfade" + std::to_string(xfade),
                         "tblooper~", ch,
                         "units 0; loop 1; min 5; max 40; xzone 8; xshape " +
                             std::to_string(xfade % 3) + "; xfade " +
                             std::to_string(xfade) + "; start"});
        for (int sig : {0, 1})
            for (int mix : {0, 1, 2})
                v.push_back({"capture_" + n + "_sigmode" + std::to_string(sig) +
                                 "_mixmode" + std::to_string(mix),
                             "tbcapture~", ch,
                             "units 0; loop 1; sigmode " + std::to_string(sig) +
                                 "; mixmode " + std::to_string(mix) +
                                 "; start"});
        // A run feeds 384 or 312 samples, far more than the 50 frames of the buffer, so this case
        // goes on well after the range is used up.
        v.push_back({"capture_" + n + "_append_once", "tbcapture~", ch,
                     "units 0; loop 0; append 1; min 3; max 45; start"});
    }
    return v;
}

class InPlace : public tbtest::HostTest,
                public ::testing::WithParamInterface<Case> {};

TEST_P(InPlace, SharedVectorsGiveTheSameSamplesAsSeparateOnes)
{
    const Case &c = GetParam();
    // a vector size of whole blocks and one with a remainder
    for (int vs : {16, 13})
    for (auto how : {hostsim::VectorSharing::straight,
                     hostsim::VectorSharing::crossed}) {
        // The separate run is the reference; both runs get the same case and vector size, so only
        // the sharing differs.
        const Result ref = run(c, hostsim::VectorSharing::separate, vs);
        // Without this check two empty results would compare equal and a missing object would
        // pass.
        ASSERT_FALSE(ref.out.empty()) << c.cls << " was not created";
        const std::string pattern =
            std::string(how == hostsim::VectorSharing::straight ? "straight"
                                                                : "crossed") +
            ", vector size " + std::to_string(vs);
        const Result r = run(c, how, vs);
        // Must come before the comparison, which reads as many bytes from the reference as r.out
        // holds.
        ASSERT_EQ(r.out.size(), ref.out.size()) << pattern;
        EXPECT_TRUE(same(r.out.data(), ref.out.data(),
                         r.out.size() * sizeof(double)))
            << pattern << ": signal outputs differ";
        EXPECT_TRUE(same(r.buf.data(), ref.buf.data(),
                         r.buf.size() * sizeof(float)))
            << pattern << ": buffer differs";
    }
}

// Disabled, an object writes nothing: with its outputs in its inputs'
// memory the host's clearing is what keeps it silent.
using Disabled = tbtest::HostTest;

TEST_F(Disabled, ObjectsAreSilentWithSharedVectors)
{
    for (const char *cls : {"tbreader~", "tblooper~", "tbcapture~"}) {
        hostsim::reset();
        hostsim::set_vector_sharing(hostsim::VectorSharing::straight);
        t_buffer *b = hostsim::buffer_create("ip", 50, 2);
        // 50 frames of 2 channels, all non-zero, so an object that still played would be heard.
        for (int k = 0; k < 100; ++k) b->b_samples[k] = 0.5f;
        t_object *x = hostsim::new_object(cls, tbtest::atoms("2 ip"));
        ASSERT_NE(x, nullptr) << cls;
        tbtest::send_messages(x, "units 0; loop 1; start");
        hostsim::set_audio_params(44100, 16);
        hostsim::dsp_start();
        // These are the outputs' memory too, so 3.0 stays there unless it is cleared. A failure
        // showing 3.0 points to missing clearing, one showing 0.5 to an object that played the
        // buffer.
        for (int m = 0; m < hostsim::signal_inlet_count(x); ++m)
            for (int i = 0; i < 16; ++i) hostsim::signal_input(x, m)[i] = 3.0;
        // Disabled only after the chain is started, so the object is already part of it when the
        // vector runs.
        hostsim::set_disabled(x, true);
        hostsim::run_vector();
        for (int n = 0; n < hostsim::outlet_count(x); ++n) {
            if (const double *o = hostsim::signal_output(x, n)) {
                for (int i = 0; i < 16; ++i)
                    EXPECT_EQ(o[i], 0.0) << cls << " outlet " << n;
            }
        }
    }
}

// The last argument names each test after its case, for example reader_1ch_interp0_loop0, so one
// mode can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(EveryObjectAndMode, InPlace,
                         ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case> &i) {
                             return i.param.name;
                         });

}  // namespace
