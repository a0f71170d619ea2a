// Every help patcher (each of its tabs) and every example, replayed in the
// substitute host box by box as a user meets it, loaded the way the host
// loads a patcher: the boxes are made in the order of the file, then the
// patch lines, then loadbang; a buffer~ naming a file reads it only once
// every box exists, and then sends its load bang.  Audio is off until the
// loudspeaker is clicked.  Every message box that nothing else triggers,
// and the loudspeaker, is then clicked from the top of the patcher to its
// bottom, a message box's text split at commas into messages as a message
// box does.  What each promises is checked: no console error after any
// click; after each numbered step ("2. Start ..."), what it says: audio on
// after the loudspeaker's step, a recorder's buffer filled after a step
// into it, sound at the loudspeaker within a second after any other (but a
// stop); sound at the outlets within a second of every start (a player's
// audio without silent gaps, a recorder's buffer filled); a crossfade zone
// where the comment beside a box says it gives one, and none where it says
// there is none; a loop started after a recording loops exactly the
// recorded length; and sound reaching the loudspeaker.
//
// The host's own objects of these patchers are played by this test
// (buffer~, sig~, cycle~, phasor~, line~, *~, adc~, ezdac~, loadbang, route,
// print, pcontrol, the header's jsui scripts, message boxes, comments); a
// box of another kind, a header script the host does not ship or a js box
// where the header wants jsui fails the test.  The file drumLoop.aif
// that ships with the host is not here: a two-second drum-like sound made
// by the test stands in for it, and a sum of three tones for the adc~.
#include "json.h"
#include "tbtest.h"

#include <gtest/gtest-spi.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The package as built, or the folder TONBANK_PACKAGE_DIR names (an
// unzipped package).
const fs::path pkg = std::getenv("TONBANK_PACKAGE_DIR") ? std::getenv("TONBANK_PACKAGE_DIR")
                                                        : TONBANK_PACKAGE_DIR;
constexpr double sr = 44100;
constexpr int vs = 64;

std::string slurp(const fs::path &p)
{
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<std::string> words(const std::string &text)
{
    std::istringstream s(text);
    std::vector<std::string> w;
    for (std::string x; s >> x;) w.push_back(x);
    return w;
}

// The plain form's name of one of ours (mc.tblooper~ is a tblooper~).
std::string plain(const std::string &cls)
{
    return cls.rfind("mc.", 0) == 0 ? cls.substr(3) : cls;
}
bool ours(const std::string &cls)
{
    const std::string c = plain(cls);
    return c == "tbcapture~" || c == "tbreader~" || c == "tblooper~";
}
bool player(const std::string &cls)
{
    return plain(cls) == "tbreader~" || plain(cls) == "tblooper~";
}

// The stand-in for drumLoop.aif: a low tone struck four times a second,
// with a noisy attack, never silent.
std::vector<float> drum_loop()
{
    std::vector<float> v(size_t(2 * sr));
    uint32_t seed = 1;
    for (size_t i = 0; i < v.size(); ++i) {
        const double t = double(i) / sr, beat = std::fmod(t, 0.25);
        seed = seed * 1664525u + 1013904223u;
        const double noise = double(seed >> 8) / double(1u << 24) - 0.5;
        const double env = 0.3 + 0.7 * std::exp(-beat * 12);
        v[i] = float(0.5 * env * std::sin(2 * M_PI * 110 * t) +
                     0.2 * std::exp(-beat * 60) * noise);
    }
    return v;
}

double adc_sample(long n)
{
    const double t = double(n) / sr;
    return 0.2 * (std::sin(2 * M_PI * 220 * t) + std::sin(2 * M_PI * 331 * t) +
                  std::sin(2 * M_PI * 497 * t));
}

struct Node {
    std::string id, cls, text;
    std::vector<std::string> w;   // the box's words
    std::vector<std::string> types;
    std::string script;           // jsui: its file
    double x = 0, y = 0;
    t_object *obj = nullptr;      // one of ours
    bool pre = true;              // a host signal object ahead of ours
    double value = 0, phase = 0;  // sig~ value, frequency, factor
    double target = 0, step = 0;  // line~
    long left = 0;
    std::vector<std::pair<double, double>> segs;   // line~: pending ramps
    std::vector<double> out, in0, in1;
    bool fed = false;             // has an incoming patchline
};

struct Line {
    size_t from;
    int outlet;
    size_t to;
    int inlet;
    bool signal;
};

class Replay {
public:
    Replay(const json::Value &patcher, const std::string &where)
        : where(where) {
        for (const auto &bv : patcher["boxes"].items) {
            const json::Value &b = bv["box"];
            Node n;
            n.id = b["id"].str;
            n.cls = b["maxclass"].str;
            n.text = b["text"].str;
            n.w = words(n.text);
            if (n.cls == "newobj" && !n.w.empty()) n.cls = n.w[0];
            for (const auto &t : b["outlettype"].items) n.types.push_back(t.str);
            n.script = b["filename"].str;
            n.x = b["patching_rect"][0].num;
            n.y = b["patching_rect"][1].num;
            n.out.assign(vs, 0);
            n.in0.assign(vs, 0);
            n.in1.assign(vs, 0);
            index[n.id] = nodes.size();
            nodes.push_back(n);
        }
        for (const auto &lv : patcher["lines"].items) {
            const json::Value &l = lv["patchline"];
            Line k{index.at(l["source"][0].str), int(l["source"][1].num),
                   index.at(l["destination"][0].str),
                   int(l["destination"][1].num), false};
            const Node &a = nodes[k.from];
            k.signal = size_t(k.outlet) < a.types.size() &&
                       (a.types[size_t(k.outlet)] == "signal" ||
                        a.types[size_t(k.outlet)] == "multichannelsignal");
            nodes[k.to].fed = true;
            lines.push_back(k);
        }
    }

    // Makes the boxes and loads the patch; audio stays off.
    void open() {
        hostsim::set_audio_params(sr, vs);
        hostsim::set_outlet_sink([this](const hostsim::OutletMessage &m) {
            pending.push_back(m);
        });
        for (Node &n : nodes) make(n);
        for (const Line &l : lines) {
            Node &a = nodes[l.from], &b = nodes[l.to];
            if (a.obj && b.obj) {
                if (l.signal)
                    hostsim::connect_signal(a.obj, l.outlet, b.obj, l.inlet);
                else
                    hostsim::connect(a.obj, l.outlet, b.obj, l.inlet);
            }
        }
        // host signal objects fed by ours run after them
        for (bool changed = true; changed;) {
            changed = false;
            for (const Line &l : lines) {
                if (!l.signal) continue;
                Node &a = nodes[l.from], &b = nodes[l.to];
                if (!b.obj && b.pre && (a.obj || !a.pre)) b.pre = false, changed = true;
            }
        }
        hostsim::loadbang();
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].cls == "loadbang") send_from(i, 0, {tbtest::s("bang")});
        drain();
        // every box exists: the buffer~ objects read their files
        for (size_t i = 0; i < nodes.size(); ++i) {
            const Node &n = nodes[i];
            if (n.cls != "buffer~" || n.w.size() != 3 ||
                std::isdigit((unsigned char)n.w[2][0]))
                continue;
            const auto snd = drum_loop();
            hostsim::buffer_load(n.w[1], int(snd.size()), 1, snd.data());
            send_from(i, 1, {tbtest::s("bang")});
            drain();
        }
        hostsim::run_clocks();
        drain();
        check_console("opening");
    }

    // Clicks every box a user clicks, from the top down, and checks what
    // each promises.
    void play() {
        for (size_t i : clickable()) {
            const Node &m = nodes[i];
            SCOPED_TRACE(where + ": box '" + m.text + "'");
            const std::string said = beside(m);
            const bool numbered = said.size() > 2 && std::isdigit((unsigned char)said[0]) &&
                                  said.find(". ") != std::string::npos &&
                                  said.find(". ") < 3;
            if (m.cls == "ezdac~") {
                click(i);
                run(0.5);
                if (numbered) {
                    EXPECT_TRUE(hostsim::dsp_running())
                        << where << ": audio is not on after '" << said << "'";
                }
                run(0.5);
                continue;
            }
            click(i);
            check_console("'" + m.text + "'");
            const std::string first = words(m.text.substr(0, m.text.find(',')))[0];
            bool records = false;
            for (const Line &l : lines) {
                if (l.from != i) continue;
                const Node &t = nodes[l.to];
                records |= t.cls == "tbcapture~";
                if (first == "start" && player(t.cls)) check_plays(t);
                if (first == "start" && plain(t.cls) == "tbcapture~") check_records(t);
                if (m.text.find("stop") != std::string::npos &&
                    plain(t.cls) == "tbcapture~")
                    recorded_ms = now - rec_started;
                if (plain(t.cls) == "tblooper~") check_zone(m, t);
            }
            if (numbered && first != "stop" && first != "start") {
                if (records) {
                    for (const Line &l : lines)
                        if (l.from == i && nodes[l.to].cls == "tbcapture~")
                            check_records(nodes[l.to]);
                } else {
                    const Span before = dac;
                    dac = Span();
                    run(1.0);
                    EXPECT_GT(dac.width(), 0.02)
                        << where << ": no sound at the loudspeaker after '" << said << "'";
                    dac.add(before);
                }
            }
            run(0.5);
        }
        bool speaker = false;
        for (const Node &n : nodes) speaker |= n.cls == "ezdac~";
        if (speaker) {   // the reference tab has none
            EXPECT_GT(dac.width(), 0.02) << where << ": no sound reached the loudspeaker";
        }
        hostsim::set_outlet_sink(nullptr);
    }

    // The boxes a user clicks, from the top down (left to right in a row):
    // the message boxes nothing else triggers, and the loudspeaker.  A box
    // whose comment says when the patch sends it ("When the file is
    // loaded, ...") is the patch's to send, not the user's.
    std::vector<size_t> clickable() const {
        std::vector<size_t> v;
        for (size_t i = 0; i < nodes.size(); ++i)
            if ((nodes[i].cls == "message" && !nodes[i].fed &&
                 beside(nodes[i]).rfind("When ", 0) != 0) ||
                nodes[i].cls == "ezdac~")
                v.push_back(i);
        std::stable_sort(v.begin(), v.end(), [&](size_t a, size_t b) {
            return nodes[a].y != nodes[b].y ? nodes[a].y < nodes[b].y
                                            : nodes[a].x < nodes[b].x;
        });
        return v;
    }

    // The message boxes alone (those clicked first on their own).
    std::vector<size_t> messages() const {
        std::vector<size_t> v;
        for (size_t i : clickable())
            if (nodes[i].cls == "message") v.push_back(i);
        return v;
    }

    // One box clicked right after opening: it is understood, and it keeps
    // what its comment says of the crossfade zone.
    void play_alone(size_t i) {
        const Node &m = nodes[i];
        SCOPED_TRACE(where + ": box '" + m.text + "' first");
        click(i);
        run(0.5);
        check_console("'" + m.text + "' first");
        for (const Line &l : lines)
            if (l.from == i && nodes[l.to].cls == "tblooper~")
                check_zone(m, nodes[l.to]);
        hostsim::set_outlet_sink(nullptr);
    }

private:
    void make(Node &n) {
        const std::string &c = n.cls;
        if (ours(c)) {
            auto a = tbtest::atoms(n.text);
            a.erase(a.begin());
            n.obj = hostsim::new_object(c, a);
            ASSERT_NE(n.obj, nullptr) << n.text;
            byobj[n.obj] = &n - &nodes[0];
        } else if (c == "buffer~") {
            ASSERT_GE(n.w.size(), 3u) << n.text;
            if (std::isdigit((unsigned char)n.w[2][0])) {
                const int frames = int(std::stod(n.w[2]) * sr / 1000);
                hostsim::buffer_create(n.w[1], frames,
                                       n.w.size() > 3 ? std::stoi(n.w[3]) : 1);
            } else {
                // empty until every box exists (open)
                ASSERT_EQ(n.w[2], "drumLoop.aif") << "a file the host ships";
                hostsim::buffer_create(n.w[1], 0, 1);
            }
        } else if (c == "jsui") {
            EXPECT_TRUE(n.script == "helpname.js" || n.script == "helpdetails.js")
                << where << ": unknown script '" << n.script << "' in a jsui box";
        } else if (c == "js") {
            ADD_FAILURE() << where << ": a js box draws nothing: '" << n.text
                          << "' (the header wants jsui)";
        } else if (c == "sig~" || c == "cycle~" || c == "phasor~" || c == "*~") {
            n.value = n.w.size() > 1 ? std::stod(n.w[1]) : 0;
        } else {
            static const std::set<std::string> known = {
                "message", "comment", "ezdac~", "line~", "adc~", "loadbang",
                "route", "print", "pcontrol"};
            ASSERT_TRUE(known.count(c)) << "no stand-in for " << n.text;
        }
    }

    // A message arriving at a host box or one of ours.
    void deliver(size_t to, int inlet, const std::vector<t_atom> &a) {
        Node &n = nodes[to];
        auto number = [&](size_t k) {
            return a[k].a_type == A_LONG ? double(a[k].a_w.w_long)
                                         : a[k].a_w.w_float;
        };
        const bool isnum = !a.empty() && a[0].a_type != A_SYM;
        if (n.obj) {
            hostsim::send_box(n.obj, inlet, a);
        } else if (n.cls == "message") {
            // any message into its left inlet sends its text
            if (inlet == 0) click(to);
        } else if (n.cls == "sig~" || n.cls == "cycle~" || n.cls == "phasor~") {
            ASSERT_TRUE(isnum && inlet == 0) << n.text;
            n.value = number(0);
        } else if (n.cls == "*~") {
            ASSERT_TRUE(isnum && inlet == 1) << n.text;
            n.value = number(0);
        } else if (n.cls == "line~") {
            ASSERT_TRUE(isnum && inlet == 0) << n.text;
            if (a.size() == 1) {
                n.segs.clear();
                n.target = number(0);
                n.left = 0;
                n.phase = n.target;
            } else {
                n.segs.push_back({number(0), number(1)});
            }
        } else if (n.cls == "route") {
            if (!a.empty() && a[0].a_type == A_SYM &&
                a[0].a_w.w_sym->s_name == n.w[1]) {
                std::vector<t_atom> rest(a.begin() + 1, a.end());
                send_from(to, 0, rest);
            }
        } else if (n.cls == "print" || n.cls == "pcontrol") {
            printed.push_back(n.text);
        } else {
            ADD_FAILURE() << "message into " << n.text;
        }
    }

    // A message out of a host box, to whatever its outlet is connected to.
    void send_from(size_t from, int outlet, const std::vector<t_atom> &a) {
        for (const Line &l : lines)
            if (l.from == from && l.outlet == outlet) deliver(l.to, l.inlet, a);
    }

    // A click on a message box: its messages, split at commas; on the
    // loudspeaker: audio on, or off again.
    void click(size_t i) {
        if (nodes[i].cls == "ezdac~") {
            if (hostsim::dsp_running())
                hostsim::dsp_stop();
            else
                hostsim::dsp_start();
            drain();
            return;
        }
        std::istringstream parts(nodes[i].text);
        for (std::string part; std::getline(parts, part, ',');) {
            send_from(i, 0, tbtest::atoms(part));
            drain();
        }
    }

    // What our objects sent, to the host boxes they are connected to.
    void drain() {
        while (!pending.empty()) {
            const hostsim::OutletMessage m = pending.front();
            pending.erase(pending.begin());
            auto it = byobj.find(m.source);
            if (it == byobj.end()) continue;
            std::vector<t_atom> a;
            if (m.selector != "float" && m.selector != "int" &&
                m.selector != "list")
                a.push_back(tbtest::s(m.selector.c_str()));
            a.insert(a.end(), m.atoms.begin(), m.atoms.end());
            for (const Line &l : lines)
                if (l.from == it->second && l.outlet == m.outlet &&
                    !nodes[l.to].obj)
                    deliver(l.to, l.inlet, a);
        }
    }

    void check_console(const std::string &after) {
        for (const auto &c : hostsim::console())
            EXPECT_FALSE(c.error || c.text.find("unhandled") != std::string::npos ||
                         c.text.find("not found") != std::string::npos ||
                         c.text.find("can't find") != std::string::npos)
                << where << ", after " << after << ": " << c.text;
        hostsim::clear_console();
    }

    // One host signal object's vector.
    void compute(Node &n) {
        for (int k = 0; k < vs; ++k) {
            double v = 0;
            if (n.cls == "sig~") v = n.value;
            else if (n.cls == "cycle~") {
                v = std::cos(2 * M_PI * n.phase);
                n.phase = std::fmod(n.phase + n.value / sr, 1.0);
            } else if (n.cls == "phasor~") {
                v = n.phase;
                n.phase = std::fmod(n.phase + n.value / sr, 1.0);
            } else if (n.cls == "*~") v = n.in0[k] * n.value;
            else if (n.cls == "adc~") v = adc_sample(samples + k);
            else if (n.cls == "line~") {
                if (n.left == 0 && !n.segs.empty()) {
                    const auto s = n.segs.front();
                    n.segs.erase(n.segs.begin());
                    n.left = std::max(1L, long(s.second * sr / 1000));
                    n.target = s.first;
                    n.step = (s.first - n.phase) / double(n.left);
                }
                if (n.left > 0) {
                    n.phase += n.step;
                    if (--n.left == 0) n.phase = n.target;
                }
                v = n.phase;
            } else if (n.cls == "ezdac~")
                dac.add(n.in0[k]), dac.add(n.in1[k]);
            n.out[size_t(k)] = v;
        }
    }

    // The signal inputs of a host box: what its sources carry now.
    void gather(Node &n) {
        std::fill(n.in0.begin(), n.in0.end(), 0);
        std::fill(n.in1.begin(), n.in1.end(), 0);
        for (const Line &l : lines) {
            if (!l.signal || l.to != size_t(&n - &nodes[0])) continue;
            const Node &a = nodes[l.from];
            const double *src = a.obj ? hostsim::signal_output(a.obj, l.outlet)
                                      : a.out.data();
            if (!src) continue;
            auto &dst = l.inlet == 0 ? n.in0 : n.in1;
            for (int k = 0; k < vs; ++k) dst[size_t(k)] += src[k];
        }
    }

    // Runs the patch for a while; `watch` collects one outlet of ours.
    void run(double seconds, t_object *watch = nullptr,
             std::vector<double> *got = nullptr) {
        const long n = long(seconds * sr / vs);
        for (long v = 0; v < n; ++v) {
            // host objects ahead of ours, in patch order, then their
            // signals into ours, then ours, then the host objects after
            // ours and last the loudspeaker
            for (Node &x : nodes)
                if (!x.obj && x.pre && x.cls != "ezdac~") gather(x), compute(x);
            for (Node &x : nodes)
                if (x.obj)
                    for (int i = 0; i < hostsim::signal_inlet_count(x.obj); ++i)
                        if (double *in = hostsim::signal_input(x.obj, i))
                            std::fill(in, in + vs, 0.0);
            for (const Line &l : lines) {
                const Node &a = nodes[l.from], &b = nodes[l.to];
                if (!l.signal || !b.obj || a.obj) continue;
                double *in = hostsim::signal_input(b.obj, l.inlet);
                if (in)
                    for (int k = 0; k < vs; ++k) in[k] += a.out[size_t(k)];
            }
            hostsim::run_vector();
            for (Node &x : nodes)
                if (!x.obj && !x.pre && x.cls != "ezdac~") gather(x), compute(x);
            for (Node &x : nodes)
                if (x.cls == "ezdac~") gather(x), compute(x);
            if (watch && got) {
                const double *o = hostsim::signal_output(watch, 0);
                if (o) got->insert(got->end(), o, o + vs);
            }
            samples += vs;
            now += 1000.0 * vs / sr;
            hostsim::run_clocks();
            drain();
        }
    }

    // A player started: its first outlet carries sound within a second,
    // and then no 10 ms stretch of silence for two and a half seconds.
    void check_plays(const Node &t) {
        std::vector<double> got;
        run(2.5, t.obj, &got);
        // sound moves: a constant (a held frame) is silence
        Span first;
        for (size_t k = 0; k < got.size() && k < size_t(sr); ++k) first.add(got[k]);
        EXPECT_GT(first.width(), 0.05) << where << ": " << t.text
                                       << " gives no sound within a second of start";
        const size_t win = size_t(sr / 100);
        for (size_t k = 0; k + win <= got.size(); k += win) {
            double mean = 0, e = 0;
            for (size_t j = k; j < k + win; ++j) mean += got[j];
            mean /= double(win);
            for (size_t j = k; j < k + win; ++j) e += (got[j] - mean) * (got[j] - mean);
            if (!(std::sqrt(e / double(win)) > 0.005)) {
                ADD_FAILURE() << where << ": " << t.text << " is silent at "
                              << double(k) / sr << " s after start";
                break;
            }
        }
        if (t.cls == "tblooper~" && recorded_ms > 0) {
            // a loop of a recording: exactly the recorded length
            const double len = attribute(t.obj, "max") - attribute(t.obj, "min");
            EXPECT_NEAR(len, recorded_ms, 2 * 1000.0 * vs / sr)
                << where << ": the loop is not what was recorded";
        }
    }

    // A recorder started: its buffer holds sound within a second.
    void check_records(const Node &t) {
        rec_started = now;
        run(1.0);
        const t_buffer *b = hostsim::buffer_find(t.w[2]);
        ASSERT_NE(b, nullptr);
        float peak = 0;
        for (long i = 0; i < long(b->b_frames) * b->b_nchans; ++i)
            peak = std::max(peak, std::fabs(b->b_samples[i]));
        EXPECT_GT(peak, 0.05f) << where << ": nothing recorded by " << t.text;
    }

    // The comment on the row of a box.
    std::string beside(const Node &m) const {
        std::string said;
        for (const Node &c : nodes)
            if (c.cls == "comment" && c.y == m.y) said = c.text;
        return said;
    }

    // The comment beside a box into a looper says whether it gives a zone.
    void check_zone(const Node &m, const Node &t) {
        const std::string said = beside(m);
        const bool gives = said.find("gives a crossfade zone") != std::string::npos,
                   none = said.find("no crossfade zone") != std::string::npos;
        if (!gives && !none) return;
        run(0.1);
        hostsim::clear_console();
        hostsim::send_box(t.obj, 0, tbtest::atoms("print"));
        double zone = NAN;
        const std::string key = "loop crossfade zone = ";
        for (const auto &c : hostsim::console())
            if (c.text.rfind(key, 0) == 0) zone = std::stod(c.text.substr(key.size()));
        hostsim::clear_console();
        if (gives)
            EXPECT_GT(zone, 0) << where << ": '" << m.text << "' says: " << said;
        else   // the fade mode may leave a zone below 0: none either
            EXPECT_LE(zone, 0) << where << ": '" << m.text << "' says: " << said;
    }

    double attribute(t_object *x, const std::string &name) {
        hostsim::clear_outlets();
        hostsim::send_box(x, 0, tbtest::atoms("get" + name));
        double v = -1;
        for (const auto &o : hostsim::outlets())
            if (o.source == x && o.selector == name && !o.atoms.empty())
                v = o.atoms[0].a_type == A_FLOAT ? o.atoms[0].a_w.w_float
                                                 : double(o.atoms[0].a_w.w_long);
        pending.clear();
        return v;
    }

    std::string where;
    std::vector<Node> nodes;
    std::map<std::string, size_t> index;
    std::map<t_object *, size_t> byobj;
    std::vector<Line> lines;
    std::vector<hostsim::OutletMessage> pending;
    std::vector<std::string> printed;
    long samples = 0;
    double now = 0, rec_started = 0, recorded_ms = 0;
    // What reached the loudspeaker: sound moves, a constant is none.
    struct Span {
        double lo = INFINITY, hi = -INFINITY;
        void add(double v) { lo = std::min(lo, v), hi = std::max(hi, v); }
        void add(const Span &o) { lo = std::min(lo, o.lo), hi = std::max(hi, o.hi); }
        double width() const { return hi > lo ? hi - lo : 0; }
    } dac;
};

class Replayed : public tbtest::HostTest {};

// The patchers a user opens: each tab of a help patcher on its own, each
// example whole.
std::vector<std::pair<std::string, json::Value>> openable()
{
    std::vector<std::pair<std::string, json::Value>> out;
    for (const char *dir : {"help", "examples"}) {
        for (const auto &e : fs::directory_iterator(pkg / dir)) {
            json::Value doc;
            std::string err;
            EXPECT_TRUE(json::parse(slurp(e.path()), doc, err)) << err;
            const std::string name = e.path().filename().string();
            bool tabs = false;
            for (const auto &bv : doc["patcher"]["boxes"].items)
                if (bv["box"].has("patcher")) {
                    tabs = true;
                    out.push_back({name + " [" + bv["box"]["text"].str + "]",
                                   bv["box"]["patcher"]});
                }
            if (!tabs) out.push_back({name, doc["patcher"]});
        }
    }
    return out;
}

}  // namespace

TEST_F(Replayed, EveryHelpTabAndExampleDoesWhatItSays)
{
    const auto all = openable();
    ASSERT_GE(all.size(), 10u);
    for (const auto &p : all) {
        SCOPED_TRACE(p.first);
        hostsim::reset();
        Replay r(p.second, p.first);
        r.open();
        r.play();
    }
}

TEST_F(Replayed, EveryBoxWorksInTheStateThePatcherOpensIn)
{
    for (const auto &p : openable()) {
        SCOPED_TRACE(p.first);
        const size_t boxes = Replay(p.second, p.first).messages().size();
        for (size_t k = 0; k < boxes; ++k) {
            hostsim::reset();
            Replay r(p.second, p.first);
            r.open();
            r.play_alone(r.messages()[k]);
        }
    }
}

// A help tab broken as a user or a careless edit could break it fails the
// replay: each breakage is made in every help tab it applies to, and the
// replay must report it.
namespace {

json::Value &boxes_of(json::Value &tab) { return tab.members["boxes"]; }

json::Value text_value(const std::string &t)
{
    json::Value v;
    v.kind = json::Value::string;
    v.str = t;
    return v;
}

// The load bang of a buffer~ (its right outlet) no longer reaches anything.
bool cut_load_cord(json::Value &tab)
{
    std::set<std::string> buffers;
    for (const auto &bv : tab["boxes"].items)
        if (words(bv["box"]["text"].str).size() == 3 &&
            words(bv["box"]["text"].str)[0] == "buffer~")
            buffers.insert(bv["box"]["id"].str);
    auto &ls = tab.members["lines"].items;
    const size_t before = ls.size();
    ls.erase(std::remove_if(ls.begin(), ls.end(),
                            [&](const json::Value &l) {
                                const json::Value &src = l["patchline"]["source"];
                                return buffers.count(src[0].str) && src[1].num == 1;
                            }),
             ls.end());
    return ls.size() != before;
}

// The loudspeaker deleted, with its cords.
bool cut_ezdac(json::Value &tab)
{
    auto &bs = boxes_of(tab).items;
    std::string id;
    for (const auto &bv : bs)
        if (bv["box"]["maxclass"].str == "ezdac~") id = bv["box"]["id"].str;
    if (id.empty()) return false;
    bs.erase(std::remove_if(bs.begin(), bs.end(),
                            [&](const json::Value &b) { return b["box"]["id"].str == id; }),
             bs.end());
    auto &ls = tab.members["lines"].items;
    ls.erase(std::remove_if(ls.begin(), ls.end(),
                            [&](const json::Value &l) {
                                return l["patchline"]["destination"][0].str == id;
                            }),
             ls.end());
    return true;
}

json::Value *header_box(json::Value &tab)
{
    for (auto &bv : boxes_of(tab).items)
        if (bv["box"]["maxclass"].str == "jsui") return &bv.members["box"];
    return nullptr;
}

// The title as a js object box: it would draw nothing.
bool js_header(json::Value &tab)
{
    json::Value *b = header_box(tab);
    if (!b) return false;
    b->members["maxclass"] = text_value("newobj");
    b->members["text"] = text_value("js " + (*b)["filename"].str + " " +
                                    (*b)["jsarguments"][0].str);
    b->members.erase("filename");
    return true;
}

// The title drawn by a script the host does not have.
bool unknown_script(json::Value &tab)
{
    json::Value *b = header_box(tab);
    if (!b) return false;
    b->members["filename"] = text_value("no-such-file.js");
    return true;
}

struct Breakage {
    const char *name;
    bool (*apply)(json::Value &);
    const char *reported;   // in a failure's message
};

const Breakage breakages[] = {
    {"load cord deleted", cut_load_cord, "no sound"},
    {"loudspeaker deleted", cut_ezdac, "no sound|nothing recorded"},
    {"js header", js_header, "a js box draws nothing"},
    {"unknown header script", unknown_script, "unknown script"},
};

}  // namespace

TEST_F(Replayed, ABrokenHelpTabFails)
{
    std::map<std::string, int> broken;   // breakage -> tabs it was made in
    for (const auto &p : openable()) {
        if (p.first.find(".maxhelp") == std::string::npos ||
            p.first.find("[p ?]") != std::string::npos)
            continue;
        for (const Breakage &b : breakages) {
            json::Value tab = p.second;
            if (!b.apply(tab)) continue;
            SCOPED_TRACE(p.first + ", " + b.name);
            ++broken[b.name];
            testing::TestPartResultArray failures;
            {
                testing::ScopedFakeTestPartResultReporter catcher(
                    testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                    &failures);
                hostsim::reset();
                Replay r(tab, p.first);
                r.open();
                r.play();
            }
            bool said = false;
            std::istringstream alternatives(b.reported);
            for (std::string alt; std::getline(alternatives, alt, '|');)
                for (int k = 0; k < failures.size(); ++k)
                    said |= std::string(failures.GetTestPartResult(k).message())
                                .find(alt) != std::string::npos;
            EXPECT_TRUE(said) << "the replay did not fail with '" << b.reported
                              << "' (" << failures.size() << " other failures)";
        }
    }
    // every breakage was tried in each of the ten tabs (3 + 2 + 2, and an
    // mc tab in each patcher), the load cord in the tabs that have one
    EXPECT_EQ(broken["loudspeaker deleted"], 10);
    EXPECT_EQ(broken["js header"], 10);
    EXPECT_EQ(broken["unknown header script"], 10);
    EXPECT_GE(broken["load cord deleted"], 3);
}
