/*
 * Collects boxes and patch lines, then writes them as one JSON patcher. The box makers all go
 * through add(), which hands out the ids that connect() refers to; some then adjust the box just
 * added. tab() writes the inner patcher at once and stores its text in the box, and json() wraps
 * the outer body. Fill an inner patcher completely before passing it to tab(), because later
 * changes to it don't reach the stored text.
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
    std::ostringstream s;
    // Default stream formatting: at most six significant digits and no trailing zeros, so 700.0 is
    // written as 700.
    s << v;
    return s.str();
}

}  // namespace

std::string Patcher::add(const std::string &maxclass, const std::string &text,
                         double x, double y, double w, int ins,
                         std::vector<std::string> types)
{
    Box b;
    // Ids follow the order of adding, from obj-1. They stay unique within a patcher because boxes
    // are only ever appended; an inner patcher counts from obj-1 again.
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
        // About 7 units per character and 20 per row: 120 characters at width 360 fit 51.4 to a
        // row, so ceil(2.33) = 3 rows and a height of 60. The lower bound of 1 keeps a tiny width
        // from dividing by almost nothing.
        const double per_line = std::max(1.0, w / 7.0);
        b.h = 20.0 * std::ceil(double(text.size()) / per_line);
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
    // Width follows the text but stays at least 60, so a short name such as "*~ 0.5" (56 by the
    // formula) still gets a usable box.
    return add("newobj", text, x, y,
               std::max(60.0, 14.0 + 7.0 * double(text.size())), ins,
               std::move(types));
}

std::string Patcher::ezdac(double x, double y)
{
    const std::string id = add("ezdac~", "", x, y, 45, 2, {});
    // back() is the box add() has just appended; this replaces the default height of 22 to make
    // the button square.
    boxes.back().h = 45;
    return id;
}

std::string Patcher::tab(const std::string &name, const Patcher &inner,
                         double x, double y)
{
    const std::string id = object("p " + name, x, y, 0, {});
    // Must follow object() directly, since back() has to be the new subpatcher box. The depth of 4
    // only sets the indentation of the nested text.
    boxes.back().sub = inner.body(true, 4);
    return id;
}

void Patcher::connect(const std::string &a, int o, const std::string &b,
                      int i)
{
    // Ids and indexes are stored as given, without a check that the boxes exist or have that many
    // inlets and outlets.
    lines.push_back({a, o, b, i});
}

std::string Patcher::json() const
{
    return "{\n\t\"patcher\" : " + body(false, 1) + "\n}\n";
}

std::string Patcher::body(bool ontab, int depth) const
{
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
        // The comma goes before each element except the first, so the array has no trailing comma,
        // which JSON forbids.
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
        // sub is already finished JSON, so it goes in raw; json_str would turn the object into a
        // string.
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
