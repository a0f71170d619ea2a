// Every object's inlets stand where its help and assistance say, with the
// host placing them as it does: each inlet made goes right of the
// object's own, so the first made ends up farthest right, and z_dsp_setup
// puts its signal inlets there when it is called.  Each place holds the
// inlet the object knows by that number, of the kind described (signal or
// number); the assistance text asked for at a place is the one described
// for it; the help's Inlets line names the ports in the order of their
// places;
// and a number into a range inlet sets that end of the range.
#include "describe/help.h"
#include "describe/objects.h"
#include "messages.h"
#include "tbtest.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

class InletPlaces : public tbtest::HostTest {};

struct Place {
    bool signal;
    std::string assist;
    const char *name;    // the described port
    const char *label;   // what the help calls it
    bool first;          // the first place of its port
};

std::vector<Place> described(const tbdesc::Object &o, int channels)
{
    std::vector<Place> v;
    for (int i = 0; i < o.incount; ++i) {
        const tbdesc::Xlet &p = o.inlets[i];
        const int from = p.repeat == tbdesc::r_rest ? 2 : 1;
        for (int k = 0; k < tbdesc::copies(p, channels); ++k) {
            char text[256];
            std::snprintf(text, sizeof text, p.assist, from + k);
            v.push_back({p.port == tbdesc::p_signal, text, p.name, p.label, k == 0});
        }
    }
    return v;
}

}  // namespace

TEST_F(InletPlaces, EveryInletStandsWhereTheHelpAndAssistanceSay)
{
    hostsim::buffer_create("ip", 44100, 8);
    for (const tbdesc::Object *o : tbdesc::all) {
        for (int ch : {1, 2, 8}) {
            SCOPED_TRACE(std::string(o->name) + " " + std::to_string(ch));
            t_object *x = hostsim::new_object(
                o->name, tbtest::atoms(std::to_string(ch) + " ip @units 0"));
            ASSERT_NE(x, nullptr);
            const std::vector<Place> want = described(*o, ch);
            ASSERT_EQ(hostsim::inlet_count(x), int(want.size()));

            hostsim::clear_console();
            hostsim::send_box(x, 0, tbtest::atoms("help"));
            std::string inlets_line;
            for (const std::string &l : tbtest::console_texts())
                if (l.rfind("Inlets:", 0) == 0) inlets_line = l;

            size_t help_at = 0;
            for (int k = 0; k < int(want.size()); ++k) {
                SCOPED_TRACE("inlet " + std::to_string(k) + " " + want[size_t(k)].name);
                EXPECT_EQ(hostsim::inlet_number(x, k), k);
                EXPECT_EQ(hostsim::inlet_is_signal(x, k), want[size_t(k)].signal);
                EXPECT_EQ(hostsim::assist(x, false, k), want[size_t(k)].assist);
                // the help names the ports in the order of their places
                // (numbered for one channel: "(one inlet per channel)")
                if (want[size_t(k)].first && *want[size_t(k)].label) {
                    const size_t at = inlets_line.find(want[size_t(k)].label, help_at);
                    EXPECT_NE(at, std::string::npos) << inlets_line;
                    if (at != std::string::npos) help_at = at;
                }
                // a number into a range inlet sets that end of the range
                const std::string name = want[size_t(k)].name;
                if (name != "range_start" && name != "range_end") continue;
                const bool start = name == "range_start";
                hostsim::send_box(x, k, {tbtest::f(start ? 100 : 300)});
                hostsim::clear_outlets();
                hostsim::send_box(x, 0, tbtest::atoms(start ? "getmin" : "getmax"));
                double got = -1;
                for (const auto &m : hostsim::outlets())
                    if (m.source == x && m.selector == (start ? "min" : "max"))
                        got = m.atoms[0].a_type == A_FLOAT ? m.atoms[0].a_w.w_float
                                                           : double(m.atoms[0].a_w.w_long);
                EXPECT_EQ(got, start ? 100 : 300);
            }
            hostsim::free_object(x);
        }
    }
}
