/*
 * Writes one object's description as an XML page, top to bottom into a single string stream:
 * header, arguments, methods, attributes, see-also. The method list has two sources: first the
 * inlets, grouped by the kind of value they take, then the method entries of the sections, leaving
 * out names already covered. Nothing is kept between calls.
 */
#include "reference.h"

#include "text.h"

#include "messages.h"

#include <sstream>
#include <string>
#include <vector>

using namespace tbdesc;

namespace tbpkg {

namespace {

// The argument of a method that takes a list, by its name.
const char *list_arg_type(const std::string &argname)
{
    // Argument names not listed here count as float, so a list argument of another type needs its
    // own line.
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
    case tbdesc::t_symbol:
    case t_atoms: return "symbol";
    case t_list: return "list";
    // Every type not named above is written as int, so a new type needs a case unless int fits it.
    default: return "int";
    }
}

}  // namespace

std::string reference(const Object &o)
{
    std::ostringstream s;
    s << "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n"
      << "<c74object name=\"" << xml_text(o.name)
      << "\" module=\"msp\" category=\"tonbank\">\n"
      << "\t<digest>" << xml_text(o.digest) << "</digest>\n"
      << "\t<description>" << xml_text(o.description) << " "
      << xml_text(o.mcdescription)
      << "</description>\n"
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
        // The channel count comes first among the arguments, so the limit is added to that one's
        // text alone.
        if (i == 0)
            s << xml_text(" At most " + std::to_string(max_channels(o)) + " " +
                          o.channels + "; other counts fail the creation.");
        s << "</description>\n\t\t</objarg>\n";
    }
    s << "\t</objarglist>\n\t<methodlist>\n";
    // What the inlets take: signal, and numbers at the number inlets (an
    // int is taken as the float it is), each inlet named.
    const int ch = o.default_channels;
    // Three passes over the same inlets. The int and float passes both pick the inlets that are
    // not signals, so a number inlet is described under each.
    for (const char *kind : {"signal", "int", "float"}) {
        const bool sig = std::string(kind) == "signal";
        std::string desc;
        // i walks the inlet descriptions, k the inlets themselves. With a signal entry of two
        // copies followed by a float entry of one, the float inlet is at k = 2 and is named "Inlet
        // 3". An entry with several copies is listed once, under its first inlet.
        for (int i = 0, k = 0; i < o.incount; ++i) {
            const Xlet &x = o.inlets[i];
            const int n = copies(x, ch);
            if (n && (x.port == p_signal) == sig)
                desc += (desc.empty() ? "" : " ") + inlet_name(k) + ": " +
                        x.takes;
            // Advanced for inlets of the other kind too, or the numbers after them would be too
            // low.
            k += n;
        }
        // An object with no inlet of this kind gets no method element for it.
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
            // done lasts across sections, so a name gets one method element on the page.
            done.push_back(e.name);
            std::string digest = e.digest, desc = e.description;
            // Later entries of the same name in this section are folded into the first: digests
            // "A" and "B" become "A; B", and descriptions are joined by a space.
            for (int j = i + 1; j < sec.count; ++j) {
                const Entry &f = sec.entries[j];
                if (f.kind == k_method && std::string(f.name) == e.name) {
                    digest += "; " + std::string(f.digest);
                    desc += " " + std::string(f.description);
                }
            }
            s << "\t\t<method name=\"" << xml_text(e.name) << "\">\n"
              << "\t\t\t<arglist>";
            // A method without an argument keeps an empty arglist. Only a list argument is marked
            // optional.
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
            // mode is null for an attribute without a table of values. With values 0 and 1 whose
            // help is "off" and "on", the text ends in "Values: 0 off, 1 on."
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

}  // namespace tbpkg
