/*
 * Turns object descriptions into patcher boxes with matching ports, and lays out the rows of a
 * demonstration. Boxes go into the caller's Patcher, which hands back an id for each; patch lines
 * are drawn with those ids, so a box has to be added before it can be connected.
 */
#include "patch_parts.h"

#include <algorithm>
#include <cstdlib>

using namespace tbdesc;

namespace tbpkg {

int inlet_count(const Object &o, int channels)
{
    const int n = ports(o.inlets, o.incount, channels, false);
    return n > max_xlets ? max_xlets : n;
}
std::vector<std::string> outlet_types(const Object &o, int channels)
{
    std::vector<std::string> t;
    // One entry per copy, in outlet order, so the position in the vector is the outlet number. A
    // signal outlet with two copies followed by a bang outlet gives signal, signal, bang, and then
    // the attribute outlet at 3.
    for (int i = 0; i < o.outcount; ++i) {
        const Xlet &x = o.outlets[i];
        for (int j = 0, k = copies(x, channels); j < k; ++j)
            t.push_back(x.port == p_signal ? "signal"
                        : x.port == p_float ? "float"
                                            : "bang");
    }
    t.push_back("");   // attributes
    return t;
}
int attribute_outlet(const Object &o, int channels)
{
    return ports(o.outlets, o.outcount, channels, false);
}

// A box of one of our objects with its arguments (channel count first).
std::string our_box(Patcher &p, const Object &o, const std::string &args,
                    double x, double y)
{
    const int channels = std::atoi(args.c_str());
    return p.object(std::string(o.name) + " " + args, x, y,
                    inlet_count(o, channels), outlet_types(o, channels));
}

std::string our_mc_box(Patcher &p, const Object &o, const std::string &args,
                       double x, double y)
{
    std::vector<std::string> types = outlet_types(o, 1);
    // k is the position in types of outlet i's first copy, so it advances by copies and not by
    // one.
    for (int i = 0, k = 0; i < o.outcount; k += copies(o.outlets[i], 1), ++i)
        if (o.outlets[i].mcassist) types[size_t(k)] = "multichannelsignal";
    return p.object(std::string(o.mcname) + " " + args, x, y, inlet_count(o, 1),
                    types);
}

const char *const demo_file = "drumLoop.aif";

void listen(Patcher &p, const std::string &src, const std::string &dac,
            double x, double y, const char *gain)
{
    const std::string g =
        p.object(std::string("*~ ") + gain, x, y, 2, {"signal"});
    p.connect(src, 0, g, 0);
    p.connect(g, 0, dac, 0);
    p.connect(g, 0, dac, 1);
}

std::vector<std::string> steps(Patcher &p,
                               const std::map<std::string, std::string> &to,
                               const std::vector<Step> &list, double x,
                               double y, double *end)
{
    std::vector<std::string> ids;
    double yy = y;
    for (const Step &st : list) {
        const std::string m = p.message(st.text, x, yy);
        // the comment right of its box, clear of a long message; the next
        // row below the comment's last line
        const double w = 14.0 + 7.0 * double(std::string(st.text).size());
        // w repeats the width Patcher::message gives the box, so the two must change together: 30
        // characters make 224, and the comment starts at x + 234.
        const double cw = 420;
        p.comment(st.comment, x + std::max(170.0, w + 10), yy, cw);
        // at throws when a step names a target that is not in the map.
        p.connect(m, 0, to.at(st.target), st.inlet);
        ids.push_back(m);
        // Rows are at least 30 apart: a one-line comment needs 20 + 8 = 28 and gets 30, three
        // lines need 48 + 8 = 56.
        yy += std::max(30.0, comment_height(comment_lines(st.comment, cw)) + 8);
    }
    if (end) *end = yy;
    return ids;
}

// The step that turns audio on, beside the loudspeaker.
std::string audio_on(Patcher &p, double x, double y)
{
    p.comment("1. Turn audio on: click the loudspeaker.", x, y, 300);
    return p.ezdac(x + 310, y);
}

}  // namespace tbpkg
