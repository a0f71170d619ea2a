// Writes the text files of the Max package from the objects' descriptions:
//   package-info.json, init/tonbank-objectmappings.txt,
//   help/NAME.maxhelp, docs/NAME.maxref.xml, examples/*.maxpat,
//   extras/tonbank.maxpat (the overview the package opens with)
// Usage: tonbank-package DIR   (DIR is the package folder, made if needed)
//
// Runs on the build machine; it shares the description tables with the
// module, so pages and patchers say what the objects do.
#include "describe/help.h"
#include "describe/objects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifndef TONBANK_PACKAGE_WEBSITE
#define TONBANK_PACKAGE_WEBSITE ""
#endif

namespace fs = std::filesystem;
using namespace tbdesc;

namespace {

// ---- text escaping -----------------------------------------------------

std::string json_str(const std::string &s)
{
    std::string o = "\"";
    for (char c : s) {
        switch (c) {
        case '"': o += "\\\""; break;
        case '\\': o += "\\\\"; break;
        case '\n': o += "\\n"; break;
        case '\t': o += "\\t"; break;
        default:
            if ((unsigned char)c < 0x20) {
                char b[8];
                std::snprintf(b, sizeof b, "\\u%04x", c);
                o += b;
            } else {
                o += c;
            }
        }
    }
    return o + "\"";
}

std::string xml_text(const std::string &s)
{
    std::string o;
    for (char c : s) {
        switch (c) {
        case '&': o += "&amp;"; break;
        case '<': o += "&lt;"; break;
        case '>': o += "&gt;"; break;
        case '"': o += "&quot;"; break;
        default: o += c;
        }
    }
    return o;
}

bool write_file(const fs::path &p, const std::string &text)
{
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f << text;
    f.close();
    if (!f) {
        std::cerr << "tonbank-package: cannot write " << p.string() << "\n";
        return false;
    }
    return true;
}

// ---- patchers ----------------------------------------------------------

struct Box {
    std::string id, maxclass, text;
    int inlets = 0, outlets = 0;
    std::vector<std::string> types;
    double x = 0, y = 0, w = 0, h = 22;
    std::string sub;   // a subpatcher's "patcher" object, already written
};

struct Line {
    std::string from;
    int outlet;
    std::string to;
    int inlet;
};

std::string num(double v)
{
    std::ostringstream s;
    s << v;
    return s.str();
}

// A patcher as the host writes it.  Subpatchers (p NAME) are written into
// their box; a tab of a help patcher has "showontab" set.
class Patcher {
public:
    std::string add(const std::string &maxclass, const std::string &text,
                    double x, double y, double w, int ins = 0,
                    std::vector<std::string> types = {}) {
        Box b;
        b.id = "obj-" + std::to_string(boxes.size() + 1);
        b.maxclass = maxclass;
        b.text = text;
        b.inlets = ins;
        b.outlets = int(types.size());
        b.types = std::move(types);
        b.x = x;
        b.y = y;
        b.w = w;
        if (maxclass == "comment") {
            // a comment has one inlet; its height fits the wrapped text
            b.inlets = 1;
            const double per_line = std::max(1.0, w / 7.0);
            b.h = 20.0 * std::ceil(double(text.size()) / per_line);
        }
        boxes.push_back(b);
        return b.id;
    }
    std::string comment(const std::string &text, double x, double y,
                        double w = 360) {
        return add("comment", text, x, y, w);
    }
    // A message box: two inlets, one untyped outlet.
    std::string message(const std::string &text, double x, double y) {
        return add("message", text, x, y, 14.0 + 7.0 * double(text.size()),
                   2, {""});
    }
    std::string object(const std::string &text, double x, double y,
                       int ins, std::vector<std::string> types) {
        return add("newobj", text, x, y,
                   std::max(60.0, 14.0 + 7.0 * double(text.size())), ins,
                   std::move(types));
    }
    // The loudspeaker button that switches audio on and off.
    std::string ezdac(double x, double y) {
        const std::string id = add("ezdac~", "", x, y, 45, 2, {});
        boxes.back().h = 45;
        return id;
    }
    // A subpatcher box "p NAME" holding `inner`, shown as a tab.
    std::string tab(const std::string &name, const Patcher &inner, double x,
                    double y) {
        const std::string id = object("p " + name, x, y, 0, {});
        boxes.back().sub = inner.body(true, 4);
        return id;
    }
    void connect(const std::string &a, int o, const std::string &b, int i) {
        lines.push_back({a, o, b, i});
    }
    void size(double w, double h) { width = w, height = h; }

    std::string json() const {
        return "{\n\t\"patcher\" : " + body(false, 1) + "\n}\n";
    }

private:
    std::string body(bool ontab, int depth) const {
        const std::string t0(depth, '\t'), t1(depth + 1, '\t'),
            t2(depth + 2, '\t'), t3(depth + 3, '\t'), t4(depth + 4, '\t');
        std::ostringstream s;
        s << "{\n" << t1 << "\"fileversion\" : 1,\n"
          << t1 << "\"rect\" : [ 100.0, 100.0, " << num(width) << ", "
          << num(height) << " ],\n";
        if (ontab) s << t1 << "\"showontab\" : 1,\n";
        s << t1 << "\"boxes\" : [";
        for (size_t k = 0; k < boxes.size(); ++k) {
            const Box &b = boxes[k];
            s << (k ? "," : "") << "\n" << t2 << "{\n" << t3 << "\"box\" : {\n"
              << t4 << "\"id\" : " << json_str(b.id) << ",\n"
              << t4 << "\"maxclass\" : " << json_str(b.maxclass) << ",\n"
              << t4 << "\"text\" : " << json_str(b.text) << ",\n"
              << t4 << "\"numinlets\" : " << b.inlets << ",\n"
              << t4 << "\"numoutlets\" : " << b.outlets << ",\n"
              << t4 << "\"outlettype\" : [";
            for (size_t i = 0; i < b.types.size(); ++i)
                s << (i ? ", " : " ") << json_str(b.types[i]);
            s << (b.types.empty() ? "]" : " ]") << ",\n";
            if (!b.sub.empty()) s << t4 << "\"patcher\" : " << b.sub << ",\n";
            s << t4 << "\"patching_rect\" : [ " << num(b.x) << ", "
              << num(b.y) << ", " << num(b.w) << ", " << num(b.h) << " ]\n"
              << t3 << "}\n" << t2 << "}";
        }
        s << "\n" << t1 << "],\n" << t1 << "\"lines\" : [";
        for (size_t k = 0; k < lines.size(); ++k) {
            const Line &l = lines[k];
            s << (k ? "," : "") << "\n" << t2 << "{\n" << t3
              << "\"patchline\" : {\n"
              << t4 << "\"source\" : [ " << json_str(l.from) << ", "
              << l.outlet << " ],\n"
              << t4 << "\"destination\" : [ " << json_str(l.to) << ", "
              << l.inlet << " ]\n" << t3 << "}\n" << t2 << "}";
        }
        s << "\n" << t1 << "]\n" << t0 << "}";
        return s.str();
    }

    std::vector<Box> boxes;
    std::vector<Line> lines;
    double width = 700, height = 600;
};

// Inlet count and outlet types of one of our objects with a channel count,
// as the host shows them: the attribute outlet comes last.
int inlet_count(const Object &o, int channels)
{
    const int n = ports(o.inlets, o.incount, channels, false);
    return n > max_xlets ? max_xlets : n;
}
std::vector<std::string> outlet_types(const Object &o, int channels)
{
    std::vector<std::string> t;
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

// The file the host ships for its own help patchers: every player's help
// loads it into a buffer~ of its own when the patcher opens.
const char *const demo_file = "drumLoop.aif";

// Outlet 0 of src, made quieter, into both inlets of the loudspeaker.
void listen(Patcher &p, const std::string &src, const std::string &dac,
            double x, double y, const char *gain = "0.5")
{
    const std::string g =
        p.object(std::string("*~ ") + gain, x, y, 2, {"signal"});
    p.connect(src, 0, g, 0);
    p.connect(g, 0, dac, 0);
    p.connect(g, 0, dac, 1);
}

// The head of every tab: title and digest read from the reference page.
void header(Patcher &p, const Object &o)
{
    p.object(std::string("js helpname.js ") + o.name, 10, 10, 1, {""});
    p.object(std::string("js helpdetails.js ") + o.name, 10, 45, 1,
             {"", ""});
}

// A column of numbered steps: a message box with its comment on the same
// row.  Returns the boxes in order.
struct Step {
    const char *text;     // message box
    const char *target;   // which box it goes to (key in the map)
    int inlet;
    const char *comment;
};

std::vector<std::string> steps(Patcher &p,
                               const std::map<std::string, std::string> &to,
                               const std::vector<Step> &list, double x,
                               double y)
{
    std::vector<std::string> ids;
    for (size_t i = 0; i < list.size(); ++i) {
        const double yy = y + 30.0 * double(i);
        const std::string m = p.message(list[i].text, x, yy);
        // the comment right of its box, clear of a long message
        const double w = 14.0 + 7.0 * double(std::string(list[i].text).size());
        p.comment(list[i].comment, x + std::max(170.0, w + 10), yy, 420);
        p.connect(m, 0, to.at(list[i].target), list[i].inlet);
        ids.push_back(m);
    }
    return ids;
}

// The step that turns audio on, beside the loudspeaker.
std::string audio_on(Patcher &p, double x, double y)
{
    p.comment("1. Turn audio on: click the loudspeaker.", x, y, 300);
    return p.ezdac(x + 310, y - 10);
}

// A tab with a looper playing the help's sound: buffer~, its load bang
// sending "all", the speed signal, the looper and the loudspeaker.
struct LooperTab {
    Patcher p;
    std::map<std::string, std::string> box;
};

LooperTab looper_tab(const Object &o, const std::string &buf)
{
    LooperTab t;
    Patcher &p = t.p;
    header(p, o);
    t.box["dac"] = audio_on(p, 10, 90);
    const std::string bf = p.object("buffer~ " + buf + " " + demo_file, 10,
                                    130, 1, {"float", "bang"});
    const std::string all = p.message("all", 10, 160);
    p.comment("When the file is loaded, the buffer~ bangs and all sets the "
              "range to the whole file.", 60, 160, 420);
    p.connect(bf, 1, all, 0);
    const std::string sp = p.object("sig~ 1", 10, 195, 1, {"signal"});
    const std::string lp = our_box(p, o, "1 " + buf, 10, 230);
    p.connect(all, 0, lp, 0);
    p.connect(sp, 0, lp, looper_in::speed(1));
    listen(p, lp, t.box["dac"], 10, 265);
    t.box["speed"] = sp;
    t.box["obj"] = lp;
    return t;
}

std::string reference_tab(const Object &o, double y0, Patcher &p)
{
    header(p, o);
    p.comment("Right-click the object and choose Open Reference for every "
              "message, attribute and inlet. Names marked @ are attributes: "
              "they can also be given in the object box as @name value; the "
              "others are messages only.", 10, 80, 600);
    double y = y0;
    for (const std::string &line : help_text(o, o.name)) {
        if (line.empty()) continue;
        std::string l = line;
        if (l[0] == '\t') l = "    " + l.substr(1);
        p.comment(l, 10, y, 640);
        y += 20;
    }
    return "";
}

std::string looper_patcher()
{
    const Object &o = looper;
    Patcher root;
    root.size(720, 640);

    LooperTab basic = looper_tab(o, "tblooper-basic");
    basic.p.comment("print loopend: a bang at every loop end.", 240, 300, 300);
    const std::string pr = basic.p.object("print loopend", 240, 330, 1, {});
    basic.p.connect(basic.box["obj"], looper_out::loop_bang(1), pr, 0);
    steps(basic.p, basic.box,
          {{"start", "obj", 0, "2. Start: the loop plays."},
           {"stop", "obj", 0, "3. Stop."},
           {"start", "obj", 0, "Start again where it stopped."},
           {"0.5", "speed", 0, "Speed 0.5: an octave lower."},
           {"-1", "speed", 0, "Speed -1: backwards."},
           {"1", "speed", 0, "Speed 1: the file's own rate."},
           {"loop 2", "obj", 0, "Back and forth."},
           {"loop 1", "obj", 0, "Loop (the default)."},
           {"print", "obj", 0, "Post the settings to the Max window."}},
          10, 370);

    LooperTab range = looper_tab(o, "tblooper-range");
    steps(range.p, range.box,
          {{"start", "obj", 0, "2. Start: the whole file loops."},
           {"min 250, max 750", "obj", 0,
            "3. Loop 250 .. 750 ms of the file."},
           {"all", "obj", 0, "The whole file again."},
           {"pos 0", "obj", 0, "Jump to the start of the range."},
           {"posmod 1200", "obj", 0,
            "Jump to 1200 ms, wrapped into the range."},
           {"units 1", "obj", 0,
            "Positions as fractions of the buffer (0 frames, 2 ms, 3 s)."},
           {"min 0.25, max 0.5", "obj", 0, "The second quarter."},
           {"units 2, all", "obj", 0, "Back to ms and the whole file."}},
          10, 330);
    // numbers into the range inlets, after the steps
    const std::string lo = range.p.message("250", 300, 195);
    const std::string hi = range.p.message("750", 350, 195);
    range.p.comment("Numbers into the range inlets set the range (ms).", 400,
                    195, 260);
    range.p.connect(lo, 0, range.box["obj"], looper_in::range_start(1));
    range.p.connect(hi, 0, range.box["obj"], looper_in::range_end(1));

    LooperTab xf = looper_tab(o, "tblooper-crossfade");
    steps(xf.p, xf.box,
          {{"start", "obj", 0, "2. Start: a hard jump at the seam."},
           {"xfade 3, xzone 50", "obj", 0,
            "3. Crossfade 50 ms inside the loop: gives a crossfade zone, "
            "whatever the range."},
           {"xshape 1", "obj", 0, "Quarter sine (0 linear, 2 half sine)."},
           {"xfade 0", "obj", 0,
            "Keep loop: the zone lies around the range ends, and over the "
            "whole buffer there is no room for it: no crossfade zone."},
           {"xfade 0, xzone 50, min 200, max 700", "obj", 0,
            "Keep loop with a range inside the buffer: room around its "
            "ends, so it gives a crossfade zone."},
           {"xzone 0", "obj", 0, "No crossfade: no crossfade zone."},
           {"print", "obj", 0,
            "The settings, with the zone in effect."}},
          10, 330);

    Patcher ref;
    reference_tab(o, 140, ref);

    root.tab("basic", basic.p, 10, 10);
    root.tab("range", range.p, 110, 10);
    root.tab("crossfade", xf.p, 210, 10);
    root.tab("?", ref, 340, 10);
    return root.json();
}

std::string reader_patcher()
{
    const Object &o = reader;
    Patcher root;
    root.size(720, 600);

    // a reader scanning the help's sound once every two seconds
    auto reader_tab = [&](const std::string &buf,
                          std::map<std::string, std::string> &box) {
        Patcher p;
        header(p, o);
        box["dac"] = audio_on(p, 10, 90);
        const std::string bf = p.object("buffer~ " + buf + " " + demo_file,
                                        10, 130, 1, {"float", "bang"});
        const std::string rs = p.message("reset", 10, 160);
        p.comment("When the file is loaded, reset lets the reader read all "
                  "of it.", 70, 160, 420);
        p.connect(bf, 1, rs, 0);
        p.comment("The position: a ramp over the whole buffer (units 1) "
                  "every two seconds.", 10, 195, 520);
        const std::string ph = p.object("phasor~ 0.5", 10, 220, 2, {"signal"});
        const std::string sc = p.object("*~ 1", 120, 220, 2, {"signal"});
        p.connect(ph, 0, sc, 0);
        const std::string rd = our_box(p, o, "1 " + buf + " @units 1", 10, 255);
        p.connect(rs, 0, rd, 0);
        p.connect(sc, 0, rd, 0);
        listen(p, rd, box["dac"], 10, 290);
        box["obj"] = rd;
        box["rate"] = ph;
        box["scale"] = sc;
        return p;
    };

    std::map<std::string, std::string> b1, b2;
    Patcher basic = reader_tab("tbreader-basic", b1);
    steps(basic, b1,
          {{"start", "obj", 0, "2. Start: the reader plays along the ramp."},
           {"stop", "obj", 0, "3. Stop."},
           {"bang", "obj", 0, "bang starts too."},
           {"0.25", "rate", 0, "A slower ramp: half speed."},
           {"0.5", "rate", 0, "The file's own speed again."},
           {"print", "obj", 0, "Post the settings to the Max window."}},
          10, 340);

    Patcher modes = reader_tab("tbreader-modes", b2);
    steps(modes, b2,
          {{"start", "obj", 0, "2. Start."},
           {"interp 0", "obj", 0,
            "3. No interpolation (1 4-point, the default; 2 linear)."},
           {"interp 2", "obj", 0, "Linear interpolation."},
           {"1.5", "scale", 1,
            "The ramp now runs to 1.5 buffers: past the end the last frame "
            "holds (loop 0)."},
           {"loop 1", "obj", 0, "Positions past the end wrap around."},
           {"loop 0", "obj", 0, "Clamp again."},
           {"1", "scale", 1, "The ramp over the buffer once more."},
           {"print", "obj", 0, "Post the settings to the Max window."}},
          10, 340);
    Patcher ref;
    reference_tab(o, 140, ref);
    root.tab("basic", basic, 10, 10);
    root.tab("modes", modes, 110, 10);
    root.tab("?", ref, 210, 10);
    return root.json();
}

std::string capture_patcher()
{
    const Object &o = capture;
    Patcher root;
    root.size(720, 640);

    auto capture_tab = [&](const std::string &buf,
                           std::map<std::string, std::string> &box) {
        Patcher p;
        header(p, o);
        box["dac"] = audio_on(p, 10, 90);
        p.object("buffer~ " + buf + " 4000 1", 10, 130, 1, {"float", "bang"});
        p.comment("A 4-second buffer~ to record into, and a tone to record "
                  "(in sigmode 1 a control signal of 0 or more records).",
                  10, 160, 560);
        const std::string src = p.object("cycle~ 220", 10, 190, 2, {"signal"});
        const std::string ctl = p.object("sig~ 1", 120, 190, 1, {"signal"});
        const std::string rc = our_box(p, o, "1 " + buf, 10, 225);
        p.connect(src, 0, rc, 0);
        p.connect(ctl, 0, rc, capture_in::control(1));
        const std::string end = p.object("print recend", 300, 260, 1, {});
        p.connect(rc, capture_out::end_bang(1), end, 0);
        p.comment("A reader follows the recording position and plays what "
                  "was just recorded:", 10, 260, 280);
        const std::string lb = p.object("loadbang", 10, 290, 1, {"bang"});
        const std::string st = p.message("start", 90, 290);
        p.connect(lb, 0, st, 0);
        const std::string rd = our_box(p, reader, "1 " + buf, 10, 320);
        p.connect(st, 0, rd, 0);
        p.connect(rc, capture_out::position(1), rd, 0);
        listen(p, rd, box["dac"], 10, 355);
        box["obj"] = rc;
        box["control"] = ctl;
        return p;
    };

    std::map<std::string, std::string> b1, b2;
    Patcher basic = capture_tab("tbcapture-basic", b1);
    steps(basic, b1,
          {{"start", "obj", 0,
            "2. Start recording: you hear what is recorded."},
           {"stop", "obj", 0, "3. Stop (the buffer~ is redrawn)."},
           {"start", "obj", 0, "Go on where recording stopped (append 1)."},
           {"loop 1", "obj", 0,
            "At the end of the buffer go on from its start."},
           {"all", "obj", 0, "Record into the whole buffer."},
           {"min 500, max 1500", "obj", 0, "Record into 500 .. 1500 ms only."},
           {"print", "obj", 0, "Post the settings to the Max window."}},
          10, 400);

    Patcher modes = capture_tab("tbcapture-modes", b2);
    steps(modes, b2,
          {{"start", "obj", 0, "2. Start recording."},
           {"append 0", "obj", 0,
            "3. Every start begins at the range start."},
           {"sigmode 1", "obj", 0,
            "The control signal gates recording (after start)."},
           {"-1", "control", 0,
            "Control below 0: back to the range start (append 0; with "
            "append 1 recording pauses)."},
           {"1", "control", 0, "Control 0 or more: recording goes on."},
           {"sigmode 0, mixmode 2", "obj", 0,
            "Add to what the buffer holds (0 replaces, 1 cross-mixes)."},
           {"mixmode 0", "obj", 0, "Replace again."},
           {"pos 0", "obj", 0, "Move the recording position."},
           {"draw", "obj", 0, "Redraw the buffer~ now."},
           {"stop", "obj", 0, "Stop."}},
          10, 400);
    Patcher ref;
    reference_tab(o, 140, ref);
    root.tab("basic", basic, 10, 10);
    root.tab("modes", modes, 110, 10);
    root.tab("?", ref, 210, 10);
    return root.json();
}

// Records a phrase from the input and loops exactly what was recorded: the
// loop end comes from where recording stopped.
std::string record_and_loop()
{
    Patcher p;
    p.size(720, 520);
    p.comment("Record and loop: record a phrase from the input, then loop "
              "exactly what was recorded, with a crossfade at the seam.",
              10, 10, 640);
    std::map<std::string, std::string> box;
    box["dac"] = audio_on(p, 10, 60);
    p.object("buffer~ tonbank-loop 10000 1", 10, 100, 1, {"float", "bang"});
    const std::string in = p.object("adc~ 1", 10, 135, 1, {"signal"});
    const std::string rc =
        our_box(p, capture, "1 tonbank-loop @append 0", 10, 250);
    p.connect(in, 0, rc, 0);
    box["rec"] = rc;
    steps(p, box,
          {{"start", "rec", 0,
            "2. Record: start, then play or sing a phrase (up to 10 s)."},
           {"stop, getpos", "rec", 0,
            "3. Stop: where recording stopped becomes the loop's end."}},
          90, 135);
    // The recorder reports its position on its attribute outlet: route it
    // into the looper's range end.  At the end of the buffer recording
    // stops by itself and asks for its position the same way.
    const std::string rt = p.object("route pos", 10, 290, 2, {"", ""});
    p.connect(rc, attribute_outlet(capture, 1), rt, 0);
    const std::string ask = p.message("getpos", 200, 290);
    p.connect(rc, capture_out::end_bang(1), ask, 0);
    p.connect(ask, 0, rc, 0);
    p.comment("The recording position, when asked, is the loop's end; the "
              "recorded range's start is its start.", 270, 290, 420);
    const std::string sp = p.object("sig~ 1", 10, 330, 1, {"signal"});
    const std::string lp = our_box(
        p, looper, "1 tonbank-loop @xfade 3 @xzone 50", 10, 400);
    p.connect(sp, 0, lp, looper_in::speed(1));
    p.connect(rt, 0, lp, looper_in::range_end(1));
    p.connect(rc, capture_out::range_start(1), lp, looper_in::range_start(1));
    box["loop"] = lp;
    steps(p, box,
          {{"start", "loop", 0,
            "4. Loop what was recorded: xfade 3 puts a 50 ms crossfade "
            "inside the recorded range, the phrase's end fading into its "
            "start; this gives a crossfade zone."},
           {"stop", "loop", 0, "Stop the loop; record again from step 2."}},
          90, 330);
    listen(p, lp, box["dac"], 10, 440);
    return p.json();
}

// Scrubs through the host's drum loop with a reader driven by line~.
std::string scrub()
{
    Patcher p;
    p.size(720, 420);
    p.comment("Scrub: tbreader~ plays the file at the positions a line~ "
              "ramp gives; slow ramps scrub, fast ones play.", 10, 10, 640);
    std::map<std::string, std::string> box;
    box["dac"] = audio_on(p, 10, 60);
    const std::string bf = p.object(std::string("buffer~ tonbank-scrub ") +
                                        demo_file,
                                    10, 100, 1, {"float", "bang"});
    const std::string go = p.message("reset, start", 10, 130);
    p.comment("When the file is loaded the reader reads all of it and "
              "starts.", 120, 130, 420);
    p.connect(bf, 1, go, 0);
    const std::string ln = p.object("line~", 10, 300, 2, {"signal", "bang"});
    const std::string rd =
        our_box(p, reader, "1 tonbank-scrub @units 1", 10, 340);
    p.connect(go, 0, rd, 0);
    p.connect(ln, 0, rd, 0);
    box["line"] = ln;
    box["obj"] = rd;
    steps(p, box,
          {{"0, 1 2000", "line", 0,
            "2. Play the whole file in two seconds (positions in fractions "
            "of the file, units 1)."},
           {"1, 0 4000", "line", 0, "Backwards at half speed."},
           {"0.4, 0.6 3000", "line", 0, "Scrub slowly through the middle."},
           {"0.5", "line", 0, "Hold one place."},
           {"stop", "obj", 0, "Stop the reader; start plays again."},
           {"start", "obj", 0, "Start."}},
          10, 160);
    listen(p, rd, box["dac"], 10, 375);
    return p.json();
}

// The package's overview (homepatcher): what the package holds, with
// links to the three help patchers and the examples.
std::string overview()
{
    Patcher p;
    p.size(640, 400);
    p.comment("tonbank - sampler objects for buffer~, version " TONBANK_VERSION,
              10, 10, 600);
    const std::string pc = p.object("pcontrol", 10, 360, 1, {""});
    double y = 50;
    for (const Object *o : all) {
        const std::string m = p.message(std::string("help ") + o->name, 10, y);
        p.comment(std::string(o->name) + ": " + o->digest, 170, y, 440);
        p.connect(m, 0, pc, 0);
        y += 35;
    }
    for (const char *ex : {"tonbank-record-and-loop.maxpat",
                           "tonbank-scrub.maxpat"}) {
        const std::string m = p.message(std::string("load ") + ex, 10, y);
        p.comment("Open the example.", 300, y, 300);
        p.connect(m, 0, pc, 0);
        y += 35;
    }
    return p.json();
}

// ---- reference pages ---------------------------------------------------

// The argument of a method that takes a list, by its name.
const char *list_arg_type(const std::string &argname)
{
    if (argname == "buffer-name") return "symbol";
    if (argname == "inlet") return "int";
    return "float";
}

// "Left inlet", "Inlet 2" ...
std::string inlet_name(int k)
{
    return k == 0 ? "Left inlet" : "Inlet " + std::to_string(k + 1);
}

const char *ref_type(Type t)
{
    switch (t) {
    case t_float: return "float";
    case t_symbol:
    case t_atoms: return "symbol";
    case t_list: return "list";
    default: return "int";
    }
}

std::string reference(const Object &o)
{
    std::ostringstream s;
    s << "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n"
      << "<c74object name=\"" << xml_text(o.name)
      << "\" module=\"msp\" category=\"tonbank\">\n"
      << "\t<digest>" << xml_text(o.digest) << "</digest>\n"
      << "\t<description>" << xml_text(o.description) << "</description>\n"
      << "\t<metadatalist>\n"
      << "\t\t<metadata name=\"author\">tonbank</metadata>\n"
      << "\t\t<metadata name=\"tag\">tonbank</metadata>\n"
      << "\t\t<metadata name=\"tag\">MSP Sampling</metadata>\n"
      << "\t</metadatalist>\n\t<objarglist>\n";
    for (int i = 0; i < o.argcount; ++i) {
        const Argument &a = o.arguments[i];
        s << "\t\t<objarg name=\"" << xml_text(a.name)
          << "\" optional=\"1\" type=\"" << a.type << "\">\n"
          << "\t\t\t<digest>" << xml_text(a.digest) << "</digest>\n"
          << "\t\t\t<description>" << xml_text(a.description);
        if (i == 0)
            s << xml_text(" At most " + std::to_string(max_channels(o)) + " " +
                          o.channels + "; other counts fail the creation.");
        s << "</description>\n\t\t</objarg>\n";
    }
    s << "\t</objarglist>\n\t<methodlist>\n";
    // What the inlets take: signal, and numbers at the number inlets (an
    // int is taken as the float it is), each inlet named.
    const int ch = o.default_channels;
    for (const char *kind : {"signal", "int", "float"}) {
        const bool sig = std::string(kind) == "signal";
        std::string desc;
        for (int i = 0, k = 0; i < o.incount; ++i) {
            const Xlet &x = o.inlets[i];
            const int n = copies(x, ch);
            if (n && (x.port == p_signal) == sig)
                desc += (desc.empty() ? "" : " ") + inlet_name(k) + ": " +
                        x.takes;
            k += n;
        }
        if (desc.empty()) continue;
        if (!sig && std::string(kind) == "int")
            desc += " An int is taken as the float of the same value.";
        s << "\t\t<method name=\"" << kind << "\">\n\t\t\t<arglist>";
        if (!sig)
            s << "\n\t\t\t\t<arg name=\"value\" optional=\"0\" type=\""
              << kind << "\"/>\n\t\t\t";
        s << "</arglist>\n\t\t\t<digest>"
          << (sig ? "Signal inputs" : "Numbers into the range inlets")
          << "</digest>\n\t\t\t<description>" << xml_text(desc)
          << "</description>\n\t\t</method>\n";
    }
    // Methods by name; one name filed on several inlets is one entry, and
    // numbers are described by the inlets above.
    std::vector<std::string> done{"signal", "int", "float"};
    for (int k = 0; k < o.seccount; ++k) {
        const Section &sec = o.sections[k];
        for (int i = 0; i < sec.count; ++i) {
            const Entry &e = sec.entries[i];
            if (e.kind != k_method) continue;
            bool seen = false;
            for (const auto &d : done) seen |= d == e.name;
            if (seen) continue;
            done.push_back(e.name);
            std::string digest = e.digest, desc = e.description;
            for (int j = i + 1; j < sec.count; ++j) {
                const Entry &f = sec.entries[j];
                if (f.kind == k_method && std::string(f.name) == e.name) {
                    digest += "; " + std::string(f.digest);
                    desc += " " + std::string(f.description);
                }
            }
            s << "\t\t<method name=\"" << xml_text(e.name) << "\">\n"
              << "\t\t\t<arglist>";
            if (e.type != t_none)
                s << "\n\t\t\t\t<arg name=\"" << xml_text(e.argname)
                  << "\" optional=\"" << (e.type == t_list ? 1 : 0)
                  << "\" type=\""
                  << (e.type == t_list ? list_arg_type(e.argname)
                                       : ref_type(e.type))
                  << "\"/>\n\t\t\t";
            s << "</arglist>\n"
              << "\t\t\t<digest>" << xml_text(digest) << "</digest>\n"
              << "\t\t\t<description>" << xml_text(desc)
              << "</description>\n\t\t</method>\n";
        }
    }
    s << "\t</methodlist>\n\t<attributelist>\n";
    for (int k = 0; k < o.seccount; ++k) {
        const Section &sec = o.sections[k];
        for (int i = 0; i < sec.count; ++i) {
            const Entry &e = sec.entries[i];
            if (e.kind != k_attribute) continue;
            s << "\t\t<attribute name=\"" << xml_text(e.name)
              << "\" get=\"1\" set=\"" << (e.settable ? 1 : 0)
              << "\" type=\"" << ref_type(e.type) << "\" size=\"1\">\n"
              << "\t\t\t<digest>" << xml_text(e.digest) << "</digest>\n"
              << "\t\t\t<description>" << xml_text(e.description);
            if (e.mode) {
                s << " Values:";
                for (int v = 0; v < e.mode->count; ++v)
                    s << (v ? ", " : " ") << e.mode->values[v].value << " "
                      << xml_text(e.mode->values[v].help);
                s << ".";
            }
            s << "</description>\n\t\t</attribute>\n";
        }
    }
    s << "\t</attributelist>\n\t<seealsolist>\n";
    for (int i = 0; i < o.seealsocount; ++i)
        s << "\t\t<seealso name=\"" << xml_text(o.seealso[i]) << "\"/>\n";
    s << "\t</seealsolist>\n</c74object>\n";
    return s.str();
}

// ---- package files -----------------------------------------------------

std::string package_info()
{
    std::ostringstream s;
    s << "{\n"
      << "\t\"name\" : \"tonbank\",\n"
      << "\t\"displayname\" : \"tonbank\",\n"
      << "\t\"version\" : " << json_str(TONBANK_VERSION) << ",\n"
      << "\t\"author\" : \"tonbank developers\",\n"
      << "\t\"description\" : "
      << json_str("Sampler objects for buffer~: tbcapture~ records, "
                  "tbreader~ plays at signal positions, tblooper~ loops at "
                  "signal speed with crossfades.")
      << ",\n"
      << "\t\"tags\" : [ \"sampler\", \"buffer\", \"looper\", \"recorder\", "
         "\"audio\" ],\n"
      << "\t\"website\" : " << json_str(TONBANK_PACKAGE_WEBSITE) << ",\n"
      << "\t\"max_version_min\" : \"8.2\",\n"
      << "\t\"homepatcher\" : \"tonbank.maxpat\",\n"
      << "\t\"os\" : {\n\t\t\"windows\" : {\n"
      << "\t\t\t\"min_version\" : \"10.0\",\n"
      << "\t\t\t\"platform\" : [ \"x64\" ]\n\t\t}\n\t}\n}\n";
    return s.str();
}

std::string mappings()
{
    std::string s;
    for (const Object *o : all)
        s += std::string("max objectfile ") + o->name + " tonbank " +
             o->name + ";\n";
    return s;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: tonbank-package DIR\n";
        return 2;
    }
    const fs::path dir = argv[1];
    bool ok = write_file(dir / "package-info.json", package_info()) &&
              write_file(dir / "init" / "tonbank-objectmappings.txt",
                         mappings()) &&
              write_file(dir / "help" / "tbcapture~.maxhelp", capture_patcher()) &&
              write_file(dir / "help" / "tbreader~.maxhelp", reader_patcher()) &&
              write_file(dir / "help" / "tblooper~.maxhelp", looper_patcher()) &&
              write_file(dir / "examples" / "tonbank-record-and-loop.maxpat",
                         record_and_loop()) &&
              write_file(dir / "examples" / "tonbank-scrub.maxpat", scrub()) &&
              write_file(dir / "extras" / "tonbank.maxpat", overview());
    for (const Object *o : all)
        ok = ok && write_file(dir / "docs" / (std::string(o->name) +
                                              ".maxref.xml"),
                              reference(*o));
    return ok ? 0 : 1;
}
