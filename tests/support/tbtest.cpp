/*
 * Turns test text into host messages and the host's records back into text. A string is cut at
 * semicolons, each piece is parsed into atoms, and those go to inlet 0. The substitute host keeps
 * console lines and outlet messages in shared state, which the text readers copy out without
 * clearing, so results pile up until the fixture resets the host.
 */
#include "tbtest.h"

#include "tonbank_library.h"

#include <cstdio>
#include <sstream>

namespace tbtest {

void load_library()
{
    static bool loaded = false;
    if (!loaded) {
        // Set before the load, so a nested call returns at once.
        loaded = true;
        tonbank_load();
    }
}

t_atom i(t_atom_long v)
{
    t_atom a;
    a.a_type = A_LONG;
    a.a_w.w_long = v;
    return a;
}

t_atom f(double v)
{
    t_atom a;
    a.a_type = A_FLOAT;
    a.a_w.w_float = v;
    return a;
}

t_atom s(const char *name)
{
    t_atom a;
    a.a_type = A_SYM;
    a.a_w.w_sym = gensym(name);
    return a;
}

// Tries integer, then float, then symbol, each taking the word only if it parses to its end: "5"
// is a long, "5." and "1e3" are floats, "5a" is a symbol.
std::vector<t_atom> atoms(const std::string &words)
{
    std::vector<t_atom> out;
    std::istringstream in(words);
    std::string w;
    while (in >> w) {
        char *end = nullptr;
        long long iv = std::strtoll(w.c_str(), &end, 10);
        if (end && *end == 0 && !w.empty()) {
            out.push_back(i(iv));
            continue;
        }
        double dv = std::strtod(w.c_str(), &end);
        if (end && *end == 0 && !w.empty()) {
            out.push_back(f(dv));
            continue;
        }
        out.push_back(s(w.c_str()));
    }
    return out;
}

void send_messages(t_object *x, const std::string &msgs)
{
    size_t b = 0;
    // Blank pieces are skipped, so "a;;b;" sends two messages.
    while (b <= msgs.size()) {
        size_t e = msgs.find(';', b);
        if (e == std::string::npos) e = msgs.size();
        const std::string m = msgs.substr(b, e - b);
        if (m.find_first_not_of(' ') != std::string::npos)
            hostsim::send_box(x, 0, atoms(m));
        b = e + 1;
    }
}

std::vector<std::string> console_texts()
{
    std::vector<std::string> out;
    for (const auto &l : hostsim::console())
        out.push_back(l.error ? "error: " + l.text : l.text);
    return out;
}

std::vector<std::string> outlet_texts(t_object *x)
{
    std::vector<std::string> out;
    for (const auto &m : hostsim::outlets()) {
        if (m.source != x) continue;
        std::string t = std::to_string(m.outlet) + " " + m.selector;
        for (const auto &a : m.atoms) {
            // Longer text is truncated: a symbol keeps its first 62 characters after the space.
            char buf[64];
            if (a.a_type == A_LONG)
                std::snprintf(buf, sizeof buf, " %lld", (long long)a.a_w.w_long);
            else if (a.a_type == A_FLOAT)
                std::snprintf(buf, sizeof buf, " %g", a.a_w.w_float);
            else if (a.a_type == A_SYM)
                std::snprintf(buf, sizeof buf, " %s", a.a_w.w_sym->s_name);
            else
                std::snprintf(buf, sizeof buf, " ?");
            t += buf;
        }
        out.push_back(t);
    }
    return out;
}

// Loading comes first so that the reset also clears anything it recorded.
void HostTest::SetUp()
{
    load_library();
    hostsim::reset();
}

void HostTest::TearDown()
{
    hostsim::reset();
}

}  // namespace tbtest
