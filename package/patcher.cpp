/*
 * Collects boxes and patch lines in memory and writes them out as one JSON text. The helpers that
 * make a box all go through add, which numbers it, places it and returns the id that connect
 * takes. A tab is stored in its outer box as finished text, so the inner patcher has to be
 * complete before tab is called. json comes last and writes the outermost level through the same
 * body.
 */
#include "patcher.h"

#include "text.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace tbpkg {

namespace {

std::string num(double v)
{
    // Default stream formatting: six significant digits, and no decimal point for whole values, so
    // 100.0 is written as 100.
    std::ostringstream s;
    s << v;
    return s.str();
}

}  // namespace

int comment_lines(const std::string &text, double width)
{
    // At least one character a line, or the loop that splits long words would never end. A width
    // of 360 gives 51.
    const size_t per_line = size_t(std::max(1.0, width / 7.0));
    int lines = 1;
    size_t used = 0;
    std::istringstream words(text);
    for (std::string w; words >> w;) {
        // The 1 is the space before the word; the first word on a line has none.
        const size_t need = used ? used + 1 + w.size() : w.size();
        if (used && need > per_line) {
            ++lines;
            used = w.size();
        } else {
            used = need;
        }
        // a word longer than a line takes the lines it covers
        while (used > per_line) {
            // At 10 characters a line, a word of 25 adds two lines and leaves 5 used on the last.
            ++lines;
            used -= per_line;
        }
    }
    return lines;
}

double comment_height(int lines) { return 6.0 + 14.0 * double(lines); }

std::string Patcher::add(const std::string &maxclass, const std::string &text,
                         double x, double y, double w, int ins,
                         std::vector<std::string> types)
{
    Box b;
    // Boxes are only ever appended, so the count gives ids that are unique within this patcher; an
    // inner patcher starts again at obj-1.
    b.id = "obj-" + std::to_string(boxes.size() + 1);
    b.maxclass = maxclass;
    b.text = text;
    b.inlets = ins;
    b.outlets = int(types.size());
    b.types = std::move(types);
    b.x = x;
    // yoff is applied once, here: a later call of below leaves the boxes already added where they
    // are.
    b.y = y + yoff;
    b.w = w;
    if (maxclass == "comment") {
        // a comment has one inlet; its height fits the wrapped text
        b.inlets = 1;
        b.h = comment_height(comment_lines(text, w));
    }
    boxes.push_back(b);
    return b.id;
}

std::string Patcher::comment(const std::string &text, double x, double y,
                             double w)
{
    return add("comment", text, x, y, w);
}

std::string Patcher::message(const std::string &text, double x, double y)
{
    return add("message", text, x, y, 14.0 + 7.0 * double(text.size()),
               2, {""});
}

std::string Patcher::object(const std::string &text, double x, double y,
                            int ins, std::vector<std::string> types)
{
    return add("newobj", text, x, y,
               std::max(60.0, 14.0 + 7.0 * double(text.size())), ins,
               std::move(types));
}

std::string Patcher::ezdac(double x, double y)
{
    const std::string id = add("ezdac~", "", x, y, 45, 2, {});
    // add has just appended this box, so back() is the one to adjust.
    boxes.back().h = 45;
    return id;
}

std::string Patcher::jsui(const std::string &file, const std::string &arg,
                          double x, double y, double w, double h)
{
    const std::string id = add("jsui", "", x, y, w, 1, {""});
    // A non-empty file is what makes body write filename and jsarguments in place of text.
    boxes.back().file = file;
    boxes.back().arg = arg;
    boxes.back().h = h;
    return id;
}

std::string Patcher::tab(const std::string &name, const Patcher &inner,
                         double x, double y)
{
    const std::string id = object("p " + name, x, y, 0, {});
    // The text of inner as it stands now; boxes added to it afterwards do not appear in the tab.
    boxes.back().sub = inner.body(true, false, 4);
    return id;
}

void Patcher::connect(const std::string &a, int o, const std::string &b,
                      int i)
{
    lines.push_back({a, o, b, i});
}

std::string Patcher::json() const
{
    return "{\n\t\"patcher\" : " + body(false, true, 1) + "\n}\n";
}

std::string Patcher::body(bool ontab, bool root, int depth) const
{
    // tall enough for every box
    double h = height;
    bool tabs = false;
    for (const Box &b : boxes) {
        // The lowest edge plus a margin of 20: a box at 700 with height 22 raises the default 600
        // to 742. The width is not adjusted.
        h = std::max(h, b.y + b.h + 20);
        tabs |= !b.sub.empty();
    }
    const std::string t0(depth, '\t'), t1(depth + 1, '\t'),
        t2(depth + 2, '\t'), t3(depth + 3, '\t'), t4(depth + 4, '\t');
    std::ostringstream s;
    s << "{\n" << t1 << "\"fileversion\" : 1,\n"
      << t1 << "\"rect\" : [ 100.0, 100.0, " << num(width) << ", "
      << num(h) << " ],\n";
    if (ontab) s << t1 << "\"showontab\" : 1,\n";
    // the tabs alone show: no empty tab for the top patcher
    if (root && tabs) s << t1 << "\"showrootpatcherontab\" : 0,\n";
    s << t1 << "\"boxes\" : [";
    for (size_t k = 0; k < boxes.size(); ++k) {
        const Box &b = boxes[k];
        // The comma goes before each box but the first, as JSON allows none after the last.
        s << (k ? "," : "") << "\n" << t2 << "{\n" << t3 << "\"box\" : {\n"
          << t4 << "\"id\" : " << json_str(b.id) << ",\n"
          << t4 << "\"maxclass\" : " << json_str(b.maxclass) << ",\n";
        if (b.file.empty())
            s << t4 << "\"text\" : " << json_str(b.text) << ",\n";
        else
            s << t4 << "\"filename\" : " << json_str(b.file) << ",\n"
              << t4 << "\"jsarguments\" : [ " << json_str(b.arg) << " ],\n"
              << t4 << "\"parameter_enable\" : 0,\n";
        s << t4 << "\"numinlets\" : " << b.inlets << ",\n"
          << t4 << "\"numoutlets\" : " << b.outlets << ",\n"
          << t4 << "\"outlettype\" : [";
        for (size_t i = 0; i < b.types.size(); ++i)
            s << (i ? ", " : " ") << json_str(b.types[i]);
        s << (b.types.empty() ? "]" : " ]") << ",\n";
        // Already JSON, so it goes in raw; json_str would turn the object into a string.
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

}  // namespace tbpkg
