// The Max package as built: every patcher is valid JSON whose boxes of our
// objects have the inlets and outlets the objects really get in the host,
// whose message boxes send what the objects understand, and whose lines
// join existing ports; every reference page lists exactly the messages and
// attributes the object has; package-info.json and the object mapping say
// what the host needs.
#include "describe/help.h"
#include "messages.h"
#include "multichannel.h"
#include "json.h"
#include "tonbank_library.h"
#include "tbtest.h"
#include "tonbank_version.h"
#include "xmlcheck.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <fstream>
#include <regex>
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
// Class names without the "mc." prefix. The tests add the prefix where they want the multichannel
// form, so a new object is added here once and is then covered in both forms.
const char *const our_objects[] = {"tbcapture~", "tbreader~", "tblooper~"};

class Package : public tbtest::HostTest {};

std::string slurp(const fs::path &p)
{
    // Binary mode keeps the bytes as they are, line ends included. A file that cannot be opened
    // gives an empty string, which shows up later as a failed parse or a failed match.
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<std::string> words(const std::string &text)
{
    // Splits at runs of white space, so leading blanks vanish: " refresh" gives one word. Blank
    // text gives an empty list, so a caller that takes word 0 needs text with a word in it.
    std::istringstream s(text);
    std::vector<std::string> w;
    for (std::string x; s >> x;) w.push_back(x);
    return w;
}

bool ours(const std::string &cls)
{
    // Compares the whole name, so "mc.tbreader~" is not one of ours here. Such boxes count among
    // the classes of a patcher but are not created.
    for (const char *o : our_objects)
        if (cls == o) return true;
    return false;
}

// Makes an object from the text of its box: "tbreader~ 1 snd" creates class tbreader~ with the
// arguments 1 and snd. The text must start with a symbol, since the first atom is read as the
// class name. The caller frees the object.
t_object *create(const std::string &text)
{
    auto a = tbtest::atoms(text);
    const std::string cls = a[0].a_w.w_sym->s_name;
    a.erase(a.begin());
    return hostsim::new_object(cls, a);
}

// The names a "getmethods N" or "getattributes" reply carries.
std::set<std::string> reply(t_object *x, const std::string &msg,
                            const std::string &selector)
{
    // Emptied first, so that what is collected below answers this message and no earlier one. The
    // filter on source and selector drops whatever else was output meanwhile.
    hostsim::clear_outlets();
    hostsim::send_box(x, 0, tbtest::atoms(msg));
    std::set<std::string> names;
    for (const auto &m : hostsim::outlets())
        if (m.source == x && m.selector == selector)
            for (const auto &a : m.atoms)
                if (a.a_type == A_SYM) names.insert(a.a_w.w_sym->s_name);
    return names;
}

std::set<std::string> methods_of(t_object *x)
{
    std::set<std::string> all;
    // The host is asked inlet by inlet, and the answers are merged: a message understood at one
    // inlet is enough to be in the set.
    for (int i = 0; i < hostsim::inlet_count(x); ++i)
        for (const auto &n : reply(x, "getmethods " + std::to_string(i), "methods"))
            all.insert(n);
    return all;
}

std::set<std::string> attributes_of(t_object *x)
{
    return reply(x, "getattributes", "attributes");
}

std::vector<fs::path> patchers()
{
    // Takes each entry of the three folders whatever its extension, so a file put there has to
    // parse as a patcher. A folder that does not exist makes the iterator throw.
    std::vector<fs::path> out;
    for (const char *dir : {"help", "examples", "extras"})
        for (const auto &e : fs::directory_iterator(pkg / dir))
            out.push_back(e.path());
    return out;
}

}  // namespace

// Every patcher of a file: the top one and the subpatchers (tabs) in its
// boxes, depth first.
void each_patcher(const json::Value &p, std::vector<const json::Value *> &out)
{
    // The pointers lead into the parsed document, which must outlive them and stay unchanged. The
    // patcher itself goes in before its children, so the first entry is the root.
    out.push_back(&p);
    for (const auto &bv : p["boxes"].items)
        if (bv["box"].has("patcher")) each_patcher(bv["box"]["patcher"], out);
}

// Checks each patcher in two passes. The boxes are read first, and ours are created in the
// simulated host and compared with what the file says of their ports; then the patch lines are
// checked against the ports collected.
TEST_F(Package, PatchersMatchTheObjectsTheyCreate)
{
    const auto files = patchers();
    ASSERT_GE(files.size(), 6u);   // three help patchers, two examples, overview
    for (const auto &file : files) {
        SCOPED_TRACE(file.filename().string());
        json::Value doc;
        std::string err;
        ASSERT_TRUE(json::parse(slurp(file), doc, err)) << err;
        std::vector<const json::Value *> all;
        each_patcher(doc["patcher"], all);
        // Gathered over the whole file, for the checks on its contents at the end. Ids, ports and
        // message texts are kept per patcher, because ids need to be unique only within one.
        std::set<std::string> classes, tabs;
        std::map<std::string, t_object *> made;   // id -> our object
        for (const json::Value *pp : all) {
            const json::Value &p = *pp;
            EXPECT_EQ(p["fileversion"].num, 1);
            EXPECT_EQ(p["rect"].items.size(), 4u);

            struct Port { int ins, outs; };
            std::map<std::string, Port> ports;
            std::map<std::string, std::string> messages;   // id -> text
            // The objects of the previous patcher were freed at the end of its round, and its ids
            // may come back in this one, so old entries would lead to dead objects.
            made.clear();
            for (const auto &bv : p["boxes"].items) {
                const json::Value &b = bv["box"];
                const std::string id = b["id"].str, mc = b["maxclass"].str;
                SCOPED_TRACE(id + " " + b["text"].str);
                // Patch lines name boxes by id, so a second box with the same id would make their
                // ends ambiguous.
                ASSERT_FALSE(ports.count(id)) << "duplicate id";
                ASSERT_EQ(b["patching_rect"].items.size(), 4u);
                // One type per outlet. This is an assertion because the types are indexed by
                // outlet number further down.
                ASSERT_EQ(b["outlettype"].items.size(), size_t(b["numoutlets"].num));
                ports[id] = {int(b["numinlets"].num), int(b["numoutlets"].num)};
                const auto w = words(b["text"].str);
                // An object box has the class as the first word of its text, other boxes have it
                // as their maxclass: "tbreader~ 1 snd" counts as tbreader~, a message box as
                // message.
                classes.insert(mc == "newobj" ? w[0] : mc);
                // A subpatcher box must read "p" and one name, which becomes the name of the tab,
                // as in "p basic".
                if (mc == "newobj" && w[0] == "p") {
                    ASSERT_EQ(w.size(), 2u);
                    tabs.insert(w[1]);
                    EXPECT_EQ(b["patcher"]["showontab"].num, 1) << w[1];
                }
                // Kept for the second pass, where the line leaving the box tells which object gets
                // the message.
                if (mc == "message") messages[id] = b["text"].str;
                if (mc != "newobj" || !ours(w[0])) continue;

                t_object *x = create(b["text"].str);
                ASSERT_NE(x, nullptr);
                made[id] = x;
                EXPECT_EQ(hostsim::inlet_count(x), b["numinlets"].num);
                ASSERT_EQ(hostsim::outlet_count(x), b["numoutlets"].num);
                for (int o = 0; o < hostsim::outlet_count(x); ++o) {
                    const std::string &t = b["outlettype"][o].str;
                    // The two checks together fix the type: a multichannel outlet must say
                    // "multichannelsignal", another audio outlet "signal", and an outlet without
                    // audio neither of them.
                    EXPECT_EQ(t == "signal" || t == "multichannelsignal",
                              hostsim::outlet_is_signal(x, o))
                        << "outlet " << o;
                    EXPECT_EQ(t == "multichannelsignal",
                              hostsim::outlet_is_multichannel(x, o))
                        << "outlet " << o;
                }
            }
            // Runs after all boxes are read, since a line may join boxes in whatever order the
            // file lists them.
            for (const auto &lv : p["lines"].items) {
                const json::Value &l = lv["patchline"];
                const std::string from = l["source"][0].str, to = l["destination"][0].str;
                const int outlet = int(l["source"][1].num), inlet = int(l["destination"][1].num);
                SCOPED_TRACE(from + ":" + std::to_string(outlet) + " -> " + to + ":" +
                             std::to_string(inlet));
                // Both ends must be known before the lookups below, which would otherwise insert
                // an empty port entry for an unknown id.
                ASSERT_TRUE(ports.count(from) && ports.count(to));
                // Port numbers in the file count from 0: a box with 7 outlets has 6 as its last.
                EXPECT_LT(outlet, ports[from].outs);
                EXPECT_LT(inlet, ports[to].ins);
                // A message box into the left inlet of one of ours sends
                // messages it understands (commas separate messages).
                if (!messages.count(from) || !made.count(to) || inlet != 0) continue;
                t_object *x = made[to];
                const auto known = methods_of(x), attrs = attributes_of(x);
                std::istringstream parts(messages[from]);
                // "set snd, refresh" gives the parts "set snd" and " refresh", whose first words
                // are the selectors set and refresh. Each part must hold a word, so a message box
                // here cannot end in a comma followed by a blank.
                for (std::string part; std::getline(parts, part, ',');) {
                    const std::string sel = words(part)[0];
                    // "getunits" passes when units is an attribute, though no method of that name
                    // is reported. The prefix test comes first, so there are at least three
                    // characters to cut off.
                    const bool getter =
                        sel.rfind("get", 0) == 0 && attrs.count(sel.substr(3));
                    EXPECT_TRUE(known.count(sel) || attrs.count(sel) || getter)
                        << "'" << sel << "' is not understood";
                }
            }
            // Freed only after the lines are checked, because the live objects are asked for the
            // messages they know.
            for (auto &m : made) hostsim::free_object(m.second);
        }
        // From here on the file as a whole is judged by where it is: a help patcher needs its
        // demonstration boxes and tabs, an example an audio output, and what is in extras the
        // links to other patchers.
        EXPECT_TRUE(classes.count("comment"));
        if (file.extension() == ".maxhelp") {
            const std::string name = file.stem().string();
            EXPECT_TRUE(classes.count(name));
            for (const char *c : {"jsui", "buffer~", "ezdac~", "message", "p"})
                EXPECT_TRUE(classes.count(c)) << c;
            EXPECT_TRUE(tabs.count("basic") && tabs.count("mc") && tabs.count("?"));
            EXPECT_TRUE(classes.count("mc." + name)) << "the mc tab's object";
            EXPECT_GE(tabs.size(), 3u) << "a tab per group of messages";
        } else if (file.parent_path().filename() == "examples") {
            EXPECT_TRUE(classes.count("ezdac~"));
        } else {
            EXPECT_TRUE(classes.count("pcontrol")) << "the overview links";
        }
    }
}

// A help patcher as the host's own: tabs alone (no empty root tab), each
// headed by the host's scripts in jsui boxes (a js box draws nothing);
// in every patcher no box covers another and every comment is tall enough
// for its text at about 7 pixels a character.
TEST_F(Package, HelpPatchersLookLikeTheHostsOwn)
{
    for (const auto &file : patchers()) {
        SCOPED_TRACE(file.filename().string());
        json::Value doc;
        std::string err;
        ASSERT_TRUE(json::parse(slurp(file), doc, err)) << err;
        const json::Value &root = doc["patcher"];
        const bool help = file.extension() == ".maxhelp";
        if (help) {
            // The key must be written out, not just count as 0.
            EXPECT_TRUE(root.has("showrootpatcherontab"));
            EXPECT_EQ(root["showrootpatcherontab"].num, 0);
            for (const auto &bv : root["boxes"].items)
                EXPECT_TRUE(bv["box"].has("patcher"))
                    << "the root shows nothing but tabs: " << bv["box"]["text"].str;
        }
        std::vector<const json::Value *> all;
        each_patcher(root, all);
        for (const json::Value *pp : all) {
            const auto &boxes = (*pp)["boxes"].items;
            // The root is told apart by its address, which works because the list holds pointers
            // into the same document. The patchers below it, however deep, must all start with the
            // two script boxes.
            if (help && pp != &root) {
                ASSERT_GE(boxes.size(), 2u);
                const char *scripts[] = {"helpname.js", "helpdetails.js"};
                // The order in the file matters: helpname.js is the first box and helpdetails.js
                // the second. Each gets the file name without its extension as its one argument,
                // so tbreader~.maxhelp passes "tbreader~".
                for (int k = 0; k < 2; ++k) {
                    const json::Value &b = boxes[size_t(k)]["box"];
                    EXPECT_EQ(b["maxclass"].str, "jsui");
                    EXPECT_EQ(b["filename"].str, scripts[k]);
                    ASSERT_EQ(b["jsarguments"].items.size(), 1u);
                    EXPECT_EQ(b["jsarguments"][0].str, file.stem().string());
                    EXPECT_TRUE(b.has("parameter_enable"));
                    EXPECT_EQ(b["parameter_enable"].num, 0);
                }
            }
            struct Rect { double x, y, w, h; std::string what; };
            std::vector<Rect> rects;
            for (const auto &bv : boxes) {
                const json::Value &b = bv["box"];
                const json::Value &r = b["patching_rect"];
                Rect k{r[0].num, r[1].num, r[2].num, r[3].num,
                       b["maxclass"].str + " '" + b["text"].str + "'"};
                EXPECT_NE(b["maxclass"].str, "js") << "a js box draws nothing";
                if (b["maxclass"].str == "comment") {
                    const double chars = double(b["text"].str.size());
                    // A comment 140 pixels wide holds 20 characters a line, so 45 characters need
                    // 3 lines and a height of at least 6 + 14 * 3 = 48. A box narrower than 7
                    // pixels has room for 0 characters and fails.
                    const double lines = std::ceil(chars / std::floor(k.w / 7));
                    EXPECT_GE(k.h, 6 + 14 * lines) << k.what;
                }
                // Comparing with the boxes already seen covers each pair once. The comparisons are
                // strict, so boxes that only share an edge pass: one from 0 to 100 and the next
                // starting at 100 do not overlap.
                for (const Rect &o : rects)
                    EXPECT_FALSE(k.x < o.x + o.w && o.x < k.x + k.w &&
                                 k.y < o.y + o.h && o.y < k.y + k.h)
                        << k.what << " covers " << o.what;
                rects.push_back(k);
            }
        }
    }
}

// Holds each page against a live object. The names are read from the XML text by pattern and must
// equal the sets the object reports, so both an entry too many and an entry too few fail.
TEST_F(Package, ReferencePagesListExactlyTheObjectsMessagesAndAttributes)
{
    const std::regex method("<method name=\"([^\"]+)\""),
        attribute("<attribute name=\"([^\"]+)\""),
        objarg("<objarg name=\"([^\"]+)\"");
    for (const char *name : our_objects) {
        SCOPED_TRACE(name);
        const std::string doc =
            slurp(pkg / "docs" / (std::string(name) + ".maxref.xml"));
        const xmlcheck::Result r = xmlcheck::check(doc);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.root, "c74object");
        EXPECT_EQ(r.root_attributes.at("name"), name);
        for (const char *e : {"digest", "description", "metadatalist",
                              "objarglist", "methodlist", "attributelist",
                              "seealsolist"})
            EXPECT_TRUE(r.elements.count(e)) << e;
        // the page serves the multichannel form too, and says what it is
        const std::regex mcform("<description>[^<]*mc\\." + std::string(name) +
                                " is the multichannel form");
        EXPECT_TRUE(std::regex_search(doc, mcform)) << "no mc." << name;

        // Returns the first group of each match in page order with repeats kept. The repeats show
        // as a difference in size from the set, and the order matters for the object arguments.
        auto all = [&](const std::regex &re) {
            std::vector<std::string> v;
            for (std::sregex_iterator it(doc.begin(), doc.end(), re), end;
                 it != end; ++it)
                v.push_back((*it)[1]);
            return v;
        };
        const auto m = all(method), a = all(attribute);
        const std::set<std::string> ms(m.begin(), m.end()), as(a.begin(), a.end());
        EXPECT_EQ(ms.size(), m.size()) << "a message listed twice";
        EXPECT_EQ(as.size(), a.size()) << "an attribute listed twice";
        EXPECT_EQ(all(objarg), (std::vector<std::string>{"channels", "buffer-name"}));

        t_object *x = create(name);
        ASSERT_NE(x, nullptr);
        // the page also has what the inlets take: signal, and numbers at
        // the number inlets
        std::set<std::string> want = methods_of(x);
        // Inserted by hand, as part of what the page must list beyond the reported methods. Being
        // a set, it takes a name that was already reported without effect.
        want.insert("signal");
        // Numbers come as a pair: an object that reports float needs an int entry on its page as
        // well. For tbcapture~ the pair is asked for by name, whatever it reports.
        if (want.count("float") || std::string(name) == "tbcapture~")
            want.insert({"int", "float"});
        EXPECT_EQ(ms, want);
        // every number inlet is named on the float and int entries
        for (const char *kind : {"int", "float"}) {
            if (!want.count(kind)) continue;
            // [^] also matches line ends, which a dot would not, and the lazy repeat stops at the
            // first description after the entry. The group ends at the first "<", so the inlets
            // must be named before any nested tag.
            const std::regex entry(std::string("<method name=\"") + kind +
                                   "\">[^]*?<description>([^<]*)");
            std::smatch mt;
            ASSERT_TRUE(std::regex_search(doc, mt, entry)) << kind;
            // Takes the inlets behind the signal inlets as the number inlets. The index counts
            // from 0 and the page from 1, so index 1 is looked up as "Inlet 2".
            for (int i = hostsim::signal_inlet_count(x);
                 i < hostsim::inlet_count(x); ++i) {
                EXPECT_NE(mt[1].str().find("Inlet " + std::to_string(i + 1)),
                          std::string::npos)
                    << kind << " entry misses inlet " << i + 1;
            }
        }
        EXPECT_EQ(as, attributes_of(x));
        hostsim::free_object(x);
    }
}

// The rule users trip on is on the page of the attribute it concerns.
TEST_F(Package, ReferenceSaysWhenTheCrossfadeZoneIsZero)
{
    const std::string doc = slurp(pkg / "docs" / "tblooper~.maxref.xml");
    // Captures the first description after the opening of the xzone entry, up to the next tag;
    // both phrases have to stand in that stretch of plain text.
    const std::regex xzone("<attribute name=\"xzone\"[^]*?<description>([^<]*)");
    std::smatch mt;
    ASSERT_TRUE(std::regex_search(doc, mt, xzone));
    EXPECT_NE(mt[1].str().find("whole buffer"), std::string::npos) << mt[1];
    EXPECT_NE(mt[1].str().find("xfade 0"), std::string::npos) << mt[1];
}

TEST_F(Package, InfoAndObjectMappingNameTheModule)
{
    json::Value info;
    std::string err;
    ASSERT_TRUE(json::parse(slurp(pkg / "package-info.json"), info, err)) << err;
    // the folder's name, a semantic version
    EXPECT_EQ(info["name"].str, "tonbank");
    // The canonical path resolves links, dots and a trailing slash, so its last part is the real
    // folder name. With a trailing slash the plain path would give an empty one.
    EXPECT_EQ(fs::canonical(pkg).filename().string(), info["name"].str);
    EXPECT_EQ(info["version"].str, TONBANK_VERSION);
    // Three numbers are required and a suffix is allowed: 1.2.3 and 1.2.3-beta pass, 1.2 does not.
    EXPECT_TRUE(std::regex_match(info["version"].str, std::regex(R"(\d+\.\d+\.\d+.*)")));
    for (const char *k : {"displayname", "author", "description", "tags",
                          "max_version_min", "os"})
        EXPECT_TRUE(info.has(k)) << k;
    EXPECT_EQ(info["tags"].kind, json::Value::array);
    // a web page only where there is one: no placeholder
    if (info.has("website")) {
        const std::string w = info["website"].str;
        EXPECT_EQ(w.rfind("https://", 0), 0u) << w;
        EXPECT_EQ(w.find(".invalid"), std::string::npos) << w;
    }
    for (const char *dir : {"help", "docs", "init", "examples", "extras"})
        EXPECT_TRUE(fs::is_directory(pkg / dir)) << dir;
    EXPECT_FALSE(info["os"]["windows"]["min_version"].str.empty());
    // The home patcher is given by file name alone and looked for in extras.
    EXPECT_TRUE(fs::exists(pkg / "extras" / info["homepatcher"].str))
        << info["homepatcher"].str;
    ASSERT_EQ(info["os"]["windows"]["platform"].items.size(), 1u);
    EXPECT_EQ(info["os"]["windows"]["platform"][0].str, "x64");

    std::set<std::string> lines;
    std::istringstream m(slurp(pkg / "init" / "tonbank-objectmappings.txt"));
    // Only a newline ends a line here and the file is read as bytes, so a carriage return would
    // stay on the line and break the comparison. Blank lines and the order of lines do not matter.
    for (std::string l; std::getline(m, l);)
        if (!l.empty()) lines.insert(l);
    std::set<std::string> want;
    // the multichannel form: the same module, the same help patcher at its
    // mc tab
    for (const char *o : our_objects) {
        want.insert(std::string("max objectfile ") + o + " tonbank " + o + ";");
        want.insert(std::string("max objectfile mc.") + o + " tonbank " + o + " mc;");
    }
    // Equality of the sets also refuses a mapping for a name that is not ours. With three objects
    // in two forms, six different lines are expected.
    EXPECT_EQ(lines, want);
}

// The help text lists only what the object answers, attributes marked @
// (they also work as @name value in the object box), and its Inlets and
// Outlets lines name every port the object has.
TEST_F(Package, HelpLinesNameWhatTheObjectAnswersAndEveryPort)
{
    std::vector<std::string> names;
    for (const char *o : our_objects) {
        names.push_back(o);
        names.push_back(std::string("mc.") + o);
    }
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        t_object *x = create(name);
        ASSERT_NE(x, nullptr);
        const auto known = methods_of(x), attrs = attributes_of(x);
        hostsim::clear_console();
        hostsim::send_box(x, 0, tbtest::atoms("help"));
        const auto lines = tbtest::console_texts();
        // Counts the colons and takes off the one after the heading: "Inlets: 1:a, 2:b" has three,
        // so two ports. A port text with a colon of its own would upset the count.
        auto numbered = [](const std::string &l) {
            return int(std::count(l.begin(), l.end(), ':')) - 1;
        };
        bool methods = false;
        int listed = 0;
        for (const std::string &l : lines) {
            if (l.rfind("Inlets:", 0) == 0) {
                EXPECT_EQ(numbered(l), hostsim::inlet_count(x)) << l;
            }
            if (l.rfind("Outlets:", 0) == 0) {
                EXPECT_EQ(numbered(l), hostsim::outlet_count(x)) << l;
            }
            if (l == "Methods:") methods = true;
            // Tab-led lines count as entries only after the "Methods:" heading.
            if (!methods || l.empty() || l[0] != '\t') continue;
            ++listed;
            // Drops the tab and everything from the colon on, then keeps the first word, so that
            // arguments do not count as names. From a tab and "a/b x: text" the word a/b is left,
            // which splits into the names a and b.
            std::istringstream names(words(l.substr(1, l.find(':') - 1))[0]);
            for (std::string n; std::getline(names, n, '/');) {
                // A name marked @ must be an attribute. An unmarked one may be either, since an
                // attribute can also be set by a message of its name.
                if (n[0] == '@') {
                    EXPECT_TRUE(attrs.count(n.substr(1))) << n << " is no attribute";
                } else {
                    EXPECT_TRUE(known.count(n) || attrs.count(n))
                        << n << " is not answered";
                }
            }
        }
        // Without a lower bound, a help text that lost its list of messages would pass with
        // nothing checked.
        EXPECT_GT(listed, 8);
        hostsim::free_object(x);
    }
}

// A port inserted into a description moves every index behind it, and the
// help's numbering with it; the objects send where the description says.
TEST_F(Package, PortsAreFoundByNameSoAnInsertedPortMovesTheRest)
{
    using namespace tbdesc;
    // The looper's five outlets with one more between the second and the third, so that there are
    // ports on both sides of the insertion.
    constexpr Xlet inserted[] = {
        looper_outlets[0], looper_outlets[1],
        {"extra", p_float, r_one, "Something new", "Something new", ""},
        looper_outlets[2], looper_outlets[3], looper_outlets[4]};
    // A copy, so the real description stays as it is for the comparisons. The outlets and their
    // count must be changed together, and the array must live as long as the copy is used.
    Object changed = looper;
    changed.outlets = inserted;
    changed.outcount = count(inserted);
    // The looper_out functions still answer for the real description. Position lies before the new
    // port and keeps its index; the start, the end and the bang lie behind it and move by one, for
    // whatever number of channels.
    for (int n : {0, 1, 2, 7}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(index_of(inserted, "position", n), looper_out::position(n));
        EXPECT_EQ(index_of(inserted, "extra", n), looper_out::position(n) + 1);
        EXPECT_EQ(index_of(inserted, "range_start", n), looper_out::range_start(n) + 1);
        EXPECT_EQ(index_of(inserted, "range_end", n), looper_out::range_end(n) + 1);
        EXPECT_EQ(index_of(inserted, "loop_bang", n), looper_out::loop_bang(n) + 1);
        EXPECT_EQ(ports(inserted, changed.outcount, n, false),
                  ports(looper_outlets, looper.outcount, n, false) + 1);
    }
    // A name that is not in the table gives -1, not the index of some other port.
    EXPECT_EQ(index_of(inserted, "nothing", 1), -1);
    // The fourth line of the help lists the outlets. The new port takes number 3 and the later
    // ones move up; the attribute outlet is not in the table of six but comes after it, as number
    // 7.
    EXPECT_EQ(help_text(changed, "tblooper~")[3],
              "Outlets: 1:Audio signal (one per channel), 2:Position signal, "
              "3:Something new, 4:Min position (rounded), 5:Max position "
              "(rounded), 6:Bang on loop end, 7:Attributes");

    // the objects send their reports and bangs on the outlets named so
    hostsim::buffer_create("ports", 441, 1);
    // With three channels as well as one, an outlet number fixed for the single-channel layout
    // would fail.
    for (int n : {1, 3}) {
        SCOPED_TRACE(n);
        hostsim::clear_outlets();
        // Units 0 are frames, so the limits 100 and 200 sent below lie inside the buffer of 441
        // frames and are not cut.
        t_object *lp = create("tblooper~ " + std::to_string(n) + " ports @units 0");
        t_object *rc = create("tbcapture~ " + std::to_string(n) + " ports @units 0");
        ASSERT_TRUE(lp && rc);
        EXPECT_EQ(hostsim::assist(lp, true, looper_out::range_end(n)),
                  "Ending point (rounded to frame)");
        EXPECT_EQ(hostsim::assist(rc, false, capture_in::range_end(n)),
                  "Ending point of recording");
        // Cleared again once both objects exist, so that reports sent while they were made do not
        // count.
        hostsim::clear_outlets();
        hostsim::send_box(lp, 0, tbtest::atoms("max 100"));
        // The recorder takes its end as a bare number at the range-end inlet, whose index depends
        // on the channel count; the looper gets its end by the "max" message at the left inlet.
        hostsim::send_box(rc, capture_in::range_end(n), tbtest::atoms("200"));
        std::map<t_object *, std::set<int>> from;
        for (const auto &m : hostsim::outlets())
            if (m.selector == "float") from[m.source].insert(m.outlet);
        // Setting the end reports both limits, each on its own outlet. The sets must be equal, so
        // a float on another outlet fails, and so does an object that sent none.
        EXPECT_EQ(from[lp], (std::set<int>{looper_out::range_start(n),
                                           looper_out::range_end(n)}));
        EXPECT_EQ(from[rc], (std::set<int>{capture_out::range_start(n),
                                           capture_out::range_end(n)}));
        hostsim::free_object(lp);
        hostsim::free_object(rc);
    }
}

// Open Help finds the help patcher from the object box: the shared class
// answers "helpname" with the name typed, which names a help file; the
// module's own name creates an object that says how to use the three.
TEST_F(Package, HelpIsFoundFromTheObjectBoxAndTheModuleNameExplainsItself)
{
    for (const char *name : our_objects)
        for (const std::string &typed : {std::string(name), "mc." + std::string(name)}) {
            SCOPED_TRACE(typed);
            t_object *x = create(typed + " 2");
            ASSERT_NE(x, nullptr);
            // Starts empty, so an answer that writes nothing fails the comparison. For the
            // multichannel form the expected name has no prefix: "mc.tbreader~" leads to
            // tbreader~, because both forms share one help file.
            char help[256] = "";
            tonbank_helpname(x, help);
            EXPECT_STREQ(help, name);
            EXPECT_TRUE(fs::exists(pkg / "help" / (std::string(help) + ".maxhelp")));
            hostsim::free_object(x);
        }
    hostsim::clear_console();
    t_object *m = create("tonbank");
    ASSERT_NE(m, nullptr);
    const auto said = tbtest::console_texts();
    // The explanation must be a single console line, which also makes it valid to read the first
    // entry below. That line has to name the three objects in both forms.
    ASSERT_EQ(said.size(), 1u);
    for (const char *name : our_objects) {
        EXPECT_NE(said[0].find(name), std::string::npos) << said[0];
        EXPECT_NE(said[0].find(std::string("mc.") + name), std::string::npos) << said[0];
    }
    hostsim::free_object(m);
}
