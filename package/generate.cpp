// Writes the text files of the Max package from the objects' descriptions:
//   package-info.json, init/tonbank-objectmappings.txt,
//   help/NAME.maxhelp, docs/NAME.maxref.xml, examples/*.maxpat
// Usage: tonbank-package DIR   (DIR is the package folder, made if needed)
//
// Runs on the build machine; it shares the description tables with the
// module, so pages and patchers say what the objects do.
#include "describe/objects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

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
};

struct Line {
    std::string from;
    int outlet;
    std::string to;
    int inlet;
};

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
    void connect(const std::string &a, int o, const std::string &b, int i) {
        lines.push_back({a, o, b, i});
    }

    std::string json(double w, double h) const {
        std::ostringstream s;
        s << "{\n\t\"patcher\" : {\n\t\t\"fileversion\" : 1,\n"
          << "\t\t\"rect\" : [ 100.0, 100.0, " << w << ", " << h << " ],\n"
          << "\t\t\"boxes\" : [";
        for (size_t k = 0; k < boxes.size(); ++k) {
            const Box &b = boxes[k];
            s << (k ? "," : "") << "\n\t\t\t{\n\t\t\t\t\"box\" : {\n"
              << "\t\t\t\t\t\"id\" : " << json_str(b.id) << ",\n"
              << "\t\t\t\t\t\"maxclass\" : " << json_str(b.maxclass) << ",\n"
              << "\t\t\t\t\t\"text\" : " << json_str(b.text) << ",\n"
              << "\t\t\t\t\t\"numinlets\" : " << b.inlets << ",\n"
              << "\t\t\t\t\t\"numoutlets\" : " << b.outlets << ",\n"
              << "\t\t\t\t\t\"outlettype\" : [";
            for (size_t t = 0; t < b.types.size(); ++t)
                s << (t ? ", " : " ") << json_str(b.types[t]);
            s << (b.types.empty() ? "]" : " ]") << ",\n"
              << "\t\t\t\t\t\"patching_rect\" : [ " << b.x << ", " << b.y
              << ", " << b.w << ", " << b.h << " ]\n\t\t\t\t}\n\t\t\t}";
        }
        s << "\n\t\t],\n\t\t\"lines\" : [";
        for (size_t k = 0; k < lines.size(); ++k) {
            const Line &l = lines[k];
            s << (k ? "," : "") << "\n\t\t\t{\n\t\t\t\t\"patchline\" : {\n"
              << "\t\t\t\t\t\"source\" : [ " << json_str(l.from) << ", "
              << l.outlet << " ],\n"
              << "\t\t\t\t\t\"destination\" : [ " << json_str(l.to) << ", "
              << l.inlet << " ]\n\t\t\t\t}\n\t\t\t}";
        }
        s << "\n\t\t]\n\t}\n}\n";
        return s.str();
    }

private:
    std::vector<Box> boxes;
    std::vector<Line> lines;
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

// The buffer name of an object's help patcher: the second word of its
// typical arguments.
std::string demo_buffer(const Object &o)
{
    std::string a = o.help_args;
    return a.substr(a.find(' ') + 1);
}

// Outlet 0 of src, made quieter, to both channels of a dac~.
void listen(Patcher &p, const std::string &src, double x, double y,
            const char *gain)
{
    const std::string g =
        p.object(std::string("*~ ") + gain, x, y, 2, {"signal"});
    const std::string dac = p.object("dac~", x, y + 40, 2, {});
    p.connect(src, 0, g, 0);
    p.connect(g, 0, dac, 0);
    p.connect(g, 0, dac, 1);
}

// A box of one of our objects with its arguments (channel count first).
std::string our_box(Patcher &p, const Object &o, const std::string &args,
                    double x, double y)
{
    const int channels = std::atoi(args.c_str());
    return p.object(std::string(o.name) + " " + args, x, y,
                    inlet_count(o, channels), outlet_types(o, channels));
}

// Shared head of a help patcher: title, the buffer~ and its loading.
std::string help_head(Patcher &p, const Object &o, const std::string &buf)
{
    p.comment(std::string(o.name) + " - " + o.digest, 20, 15, 520);
    p.comment(o.description, 20, 40, 640);
    p.comment("1. A buffer~ holds the sound. Click read to load a file into "
              "it.", 20, 95, 420);
    const std::string rd = p.message("read", 20, 120);
    const std::string bf =
        p.object("buffer~ " + buf + " 2000 1", 20, 150, 1, {"float", "bang"});
    p.connect(rd, 0, bf, 0);
    const std::string on = p.message("; dsp start", 460, 120);
    const std::string off = p.message("; dsp stop", 460, 150);
    (void)on;
    (void)off;
    p.comment("Switch audio on and off.", 560, 120, 180);
    return bf;
}

// Message boxes for the described messages, into inlet 0 of target.
void help_messages(Patcher &p, const Object &o, const std::string &target,
                   double x, double y)
{
    p.comment("3. Messages and attributes (the same names work as @name "
              "value in the object box):",
              x, y, 440);
    for (int i = 0; i < o.help_msgcount; ++i) {
        const double yy = y + 25 + 28.0 * i;
        const std::string m = p.message(o.help_messages[2 * i], x, yy);
        p.comment(o.help_messages[2 * i + 1], x + 150, yy, 320);
        p.connect(m, 0, target, 0);
    }
}

std::string looper_patcher()
{
    const Object &o = looper;
    Patcher p;
    const std::string buf = demo_buffer(o);
    help_head(p, o, buf);
    p.comment("2. The speed signal: 1 plays at the buffer's own rate, -1 "
              "backwards.", 20, 190, 460);
    const std::string sp = p.object("sig~ 1", 20, 215, 1, {"signal"});
    const std::string lp = our_box(p, o, o.help_args, 20, 260);
    p.connect(sp, 0, lp, 0);
    const std::string lo = p.message("0", 150, 215);
    const std::string hi = p.message("1000", 200, 215);
    p.comment("range start / end, in ms", 260, 215, 200);
    p.connect(lo, 0, lp, 1);
    p.connect(hi, 0, lp, 2);
    listen(p, lp, 20, 300, "0.5");
    p.comment("Outlets: audio, play position, range start and end (rounded "
              "to a frame), a bang at every loop end, attributes.",
              120, 300, 420);
    const std::string bang = p.object("print loopend", 200, 350, 1, {});
    p.connect(lp, 4, bang, 0);
    help_messages(p, o, lp, 20, 390);
    return p.json(760, 800);
}

std::string reader_patcher()
{
    const Object &o = reader;
    Patcher p;
    const std::string buf = demo_buffer(o);
    help_head(p, o, buf);
    p.comment("2. The position signal, in milliseconds: a ramp over the "
              "first two seconds every two seconds.", 20, 190, 520);
    const std::string ph = p.object("phasor~ 0.5", 20, 215, 2, {"signal"});
    const std::string ms = p.object("*~ 2000", 20, 245, 2, {"signal"});
    p.connect(ph, 0, ms, 0);
    const std::string rd = our_box(p, o, o.help_args, 20, 285);
    p.connect(ms, 0, rd, 0);
    listen(p, rd, 20, 325, "0.5");
    p.comment("Outlets: one audio signal per channel, attributes.", 120, 325,
              360);
    help_messages(p, o, rd, 20, 410);
    return p.json(760, 700);
}

std::string capture_patcher()
{
    const Object &o = capture;
    Patcher p;
    const std::string buf = demo_buffer(o);
    help_head(p, o, buf);
    p.comment("2. The signal recorded, and the control signal (1 records, "
              "used with sigmode 1).", 20, 190, 520);
    const std::string src = p.object("cycle~ 440", 20, 215, 2, {"signal"});
    const std::string ctl = p.object("sig~ 1", 150, 215, 1, {"signal"});
    const std::string rc = our_box(p, o, o.help_args, 20, 260);
    p.connect(src, 0, rc, 0);
    p.connect(ctl, 0, rc, 1);
    p.comment("Outlets: recording position, range start and end (rounded to "
              "a frame), a bang at the range end, attributes.",
              20, 295, 380);
    const std::string end = p.object("print recend", 20, 345, 1, {});
    p.connect(rc, 3, end, 0);
    p.comment("Listen to what was recorded:", 420, 190, 240);
    const std::string sp = p.object("sig~ 1", 420, 215, 1, {"signal"});
    const std::string lp =
        our_box(p, looper, o.help_args, 420, 260);
    const std::string st = p.message("start", 560, 215);
    p.connect(sp, 0, lp, 0);
    p.connect(st, 0, lp, 0);
    listen(p, lp, 420, 300, "0.3");
    help_messages(p, o, rc, 20, 390);
    return p.json(760, 760);
}

// Records from the input into a buffer and loops what was recorded.
std::string record_and_loop()
{
    Patcher p;
    p.comment("Record and loop: record a phrase from the input, then loop "
              "it with a crossfade at the seam.", 20, 15, 560);
    const std::string bf =
        p.object("buffer~ tonbank-loop 4000 1", 20, 45, 1, {"float", "bang"});
    (void)bf;
    p.message("; dsp start", 300, 45);
    p.comment("1. Record: start, play something, stop.", 20, 85, 360);
    const std::string in = p.object("adc~ 1", 20, 110, 1, {"signal"});
    const std::string rs = p.message("start", 110, 110);
    const std::string rt = p.message("stop", 170, 110);
    const std::string rc =
        our_box(p, capture, "1 tonbank-loop @append 0", 20, 150);
    p.connect(in, 0, rc, 0);
    p.connect(rs, 0, rc, 0);
    p.connect(rt, 0, rc, 0);
    p.comment("2. Loop it: the recorder's range is the loop's range.", 20,
              200, 360);
    const std::string sp = p.object("sig~ 1", 20, 225, 1, {"signal"});
    const std::string ls = p.message("start", 110, 225);
    const std::string lt = p.message("stop", 170, 225);
    const std::string lp =
        our_box(p, looper, "1 tonbank-loop @xzone 20", 20, 265);
    p.connect(sp, 0, lp, 0);
    p.connect(ls, 0, lp, 0);
    p.connect(lt, 0, lp, 0);
    // the recorded range (start and end) becomes the loop's range
    p.connect(rc, 1, lp, 1);
    p.connect(rc, 2, lp, 2);
    listen(p, lp, 20, 305, "0.5");
    return p.json(640, 420);
}

// ---- reference pages ---------------------------------------------------

// The argument of a method that takes a list, by its name.
const char *list_arg_type(const std::string &argname)
{
    if (argname == "buffer-name") return "symbol";
    if (argname == "inlet") return "int";
    return "float";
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
    // Methods by name; one name filed on several inlets is one entry.
    std::vector<std::string> done;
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
              << "\t\t\t<description>" << xml_text(e.description)
              << "</description>\n\t\t</attribute>\n";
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
      << "\t\"website\" : " << json_str(TONBANK_WEBSITE) << ",\n"
      << "\t\"max_version_min\" : \"8.2\",\n"
      << "\t\"os\" : {\n\t\t\"windows\" : {\n\t\t\t\"platform\" : [ \"x64\" ]"
         "\n\t\t}\n\t}\n}\n";
    return s.str();
}

std::string mappings()
{
    std::string s;
    for (const Object *o : all)
        s += std::string("max objectfile ") + o->name + " tonbank;\n";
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
                         record_and_loop());
    for (const Object *o : all)
        ok = ok && write_file(dir / "docs" / (std::string(o->name) +
                                              ".maxref.xml"),
                              reference(*o));
    return ok ? 0 : 1;
}
