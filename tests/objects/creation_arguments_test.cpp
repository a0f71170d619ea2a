// The channel count of the creation arguments, read the same way by all
// three objects: counts outside what the object's inlets and outlets allow
// are refused with one report that names the number as it was written;
// the largest allowed counts are created and run.
#include "tbtest.h"

#include <cmath>
#include <string>
#include <vector>

using tbtest::atoms;
using tbtest::console_texts;

namespace {

// Adds nothing to HostTest; it only gives the tests below their suite name.
class CreationArguments : public tbtest::HostTest {};

}  // namespace

TEST_F(CreationArguments, ChannelCountsOutsideTheLimitsAreRefusedAsWritten)
{
    struct Case {
        const char *cls;
        std::vector<t_atom> args;
        const char *report;
    };
    const Case cases[] = {
        {"tbreader~", atoms("-1"), "tbreader~ - channel count -1 is negative: use 0 to 255 channels"},
        {"tbreader~", atoms("256 b"), "tbreader~ - channel count 256 is too large: use 0 to 255 channels"},
        {"tbreader~", atoms("2147483648 b"), "tbreader~ - channel count 2147483648 is too large: use 0 to 255 channels"},
        {"tblooper~", atoms("3000000000 b"), "tblooper~ - channel count 3000000000 is too large: use 0 to 251 channels"},
        {"tblooper~", atoms("4294967297"), "tblooper~ - channel count 4294967297 is too large: use 0 to 251 channels"},
        {"tblooper~", atoms("252"), "tblooper~ - channel count 252 is too large: use 0 to 251 channels"},
        {"tblooper~", atoms("b -2"), "tblooper~ - channel count -2 is negative: use 0 to 251 channels"},
        {"tbcapture~", atoms("255 b"), "tbcapture~ - channel count 255 is too large: use 0 to 254 channels"},
        {"tbcapture~", atoms("-1.5 b"), "tbcapture~ - channel count -1.5 is negative: use 0 to 254 channels"},
        {"tbcapture~", {tbtest::f(1e10)}, "tbcapture~ - channel count 10000000000 is too large: use 0 to 254 channels"},
        {"tbcapture~", {tbtest::f(2.5e300)}, "tbcapture~ - channel count 2.5e+300 is too large: use 0 to 254 channels"},
        {"tbreader~", {tbtest::f(std::nan("")), tbtest::s("b")}, "tbreader~ - channel count nan is not a number: use 0 to 255 channels"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " " + c.report);
        hostsim::reset();
        EXPECT_EQ(hostsim::new_object(c.cls, c.args), nullptr);
        bool found = false;
        for (const auto &l : hostsim::console())
            // about the object being made, which the host names beside it
            found |= l.error && l.text == c.report && l.object && !l.source.empty();
        EXPECT_TRUE(found);
        EXPECT_TRUE(hostsim::objects().empty());
    }
}

TEST_F(CreationArguments, LargestChannelCountsAreCreatedAndRun)
{
    struct Case {
        const char *box;
        int inlets, outlets, signal_inlets;
        int too_many_inlets;   // "too many inlets" notices
    };
    // The tbcapture~ rows all end at 255 inlets: 252 channels give 253 signal inlets and both
    // range inlets, 253 give 254 and one, 254 give 255 and none. On the outlet side 255 + 1 and
    // 251 + 5 both make 256.
    const Case cases[] = {
        {"tbreader~ 255 b", 1, 256, 1, 0},
        {"tbreader~ 0 b", 1, 1, 1, 0},
        {"tblooper~ 251 b", 3, 256, 1, 0},
        {"tbcapture~ 252 b", 255, 5, 253, 0},
        // the range inlets no longer fit: one, then both are left out
        {"tbcapture~ 253 b", 255, 5, 254, 1},
        {"tbcapture~ 254 b", 255, 5, 255, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.box);
        hostsim::reset();
        hostsim::buffer_create("b", 100, 2);
        // The first word is the class name. It has to be read before the erase, after which
        // words[0] is the channel count.
        auto words = atoms(c.box);
        const std::string cls = words[0].a_w.w_sym->s_name;
        words.erase(words.begin());
        t_object *x = hostsim::new_object(cls, words);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(hostsim::inlet_count(x), c.inlets);
        EXPECT_EQ(hostsim::outlet_count(x), c.outlets);
        EXPECT_EQ(hostsim::signal_inlet_count(x), c.signal_inlets);
        // The notices are counted, so a row with 0 also fails when a notice appears that should
        // not.
        int notices = 0;
        for (const auto &t : console_texts())
            notices += t == cls + " - too many inlets";
        EXPECT_EQ(notices, c.too_many_inlets);
        // No samples are compared here: the two vectors only have to run through with every inlet
        // and outlet in place.
        tbtest::send_messages(x, "start");
        hostsim::dsp_start();
        hostsim::run_vector();
        hostsim::run_vector();
        hostsim::dsp_stop();
        hostsim::free_object(x);
    }
}
