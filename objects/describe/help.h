// The help text of an object, made from its description: the heading, the
// Inlets and Outlets lines (every port, numbered for the default channel
// count, the attribute outlet last), and one line per described help line.
// The module posts it for "help"; the package generator and the tests read
// the same lines.  [any-thread] (they allocate: the module calls them on
// the main thread only)
#ifndef TONBANK_OBJECTS_DESCRIBE_HELP_H
#define TONBANK_OBJECTS_DESCRIBE_HELP_H

#include "glue.h"
#include "tonbank_version.h"

#include <string>
#include <vector>

namespace tbdesc {

// "Inlets: 1:..., 2:..." over the ports that exist at the channel count;
// mc: those of the multichannel form (one channel, its channel port
// multichannel).
inline std::string ports_line(const char *title, const Xlet *x, int n,
                              int channels, bool attribute_outlet, bool mc = false)
{
    std::string s = std::string(title) + ":";
    int k = 0;
    if (mc) channels = 1;
    for (int i = 0; i < n; ++i) {
        if (copies(x[i], channels) == 0) continue;
        s += (k ? ", " : " ") + std::to_string(k + 1) + ":" +
             (mc && x[i].mcassist ? x[i].mcassist : x[i].label);
        k += copies(x[i], channels);
    }
    if (attribute_outlet)
        s += (k ? ", " : " ") + std::to_string(k + 1) + ":Attributes";
    return s;
}

// The values of a mode ("0/1/2") or their help words ("off/4-point/...").
inline std::string mode_list(const Mode &m, bool words)
{
    std::string s;
    for (int i = 0; i < m.count; ++i)
        s += (i ? "/" : "") +
             (words ? std::string(m.values[i].help)
                    : std::to_string(m.values[i].value));
    return s;
}

// One help line after "Methods:", with its leading tab, for an entry with
// the text given (its own, or an object's for it).
inline std::string help_line(const Entry &e, const char *text)
{
    const HelpLine &h = e.help;
    std::string s = "\t";
    if (h.names)
        s += h.names;
    else
        s += std::string(e.kind == k_attribute ? "@" : "") + e.name;
    if (*h.args) s += std::string(" ") + h.args;
    if (e.mode) s += " " + mode_list(*e.mode, false);
    s += std::string(": ") + text;
    if (e.mode) {
        s += mode_list(*e.mode, true);
        const std::string t = text;
        if (!t.empty() && t.back() == '(') s += ")";
    }
    return s;
}

// The help lines after "Methods:": the object's list in its order, then
// every other entry with a help line, in registration order.
inline std::vector<std::string> help_lines(const Object &o)
{
    std::vector<std::string> t;
    for (int i = 0; i < o.helpcount; ++i) {
        const HelpItem &h = o.help[i];
        const Entry *e = help_entry(o, h.name);
        if (e && h.shown) t.push_back(help_line(*e, h.text ? h.text : e->help.text));
    }
    for (int k = 0; k < o.seccount; ++k)
        for (int i = 0; i < o.sections[k].count; ++i) {
            const Entry &e = o.sections[k].entries[i];
            if (!e.help.text || help_entry(o, e.name) != &e) continue;
            bool listed = false;
            for (int j = 0; j < o.helpcount; ++j)
                listed |= same(o.help[j].name, e.name);
            if (!listed) t.push_back(help_line(e, e.help.text));
        }
    return t;
}

// The whole help text as posted, the object's typed name in place.
inline std::vector<std::string> help_text(const Object &o, const char *name)
{
    const int ch = o.default_channels;
    const bool mc = is_mc_name(name);
    std::vector<std::string> t;
    t.push_back(std::string(name) + " - part of tonbank objects, version " +
                TONBANK_VERSION);
    t.push_back(std::string("Arguments: ") + name + " [channels=1] [buffer]");
    t.push_back(ports_line("Inlets", o.inlets, o.incount, ch, false, mc));
    t.push_back(ports_line("Outlets", o.outlets, o.outcount, ch, true, mc));
    t.push_back("Methods:");
    for (const std::string &l : help_lines(o)) t.push_back(l);
    t.push_back("");
    return t;
}

}  // namespace tbdesc

#endif
