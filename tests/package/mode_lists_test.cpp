// The values of every mode are written once, in the objects' mode tables;
// the guide and the help patchers list them too, and fail here when they
// no longer say what the tables say.
#include "describe/help.h"
#include "messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path &p)
{
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The settable attributes of an object that take a mode or a switch, with
// the values they take as the help writes them ("0/1/2").
std::map<std::string, std::string> mode_values(const tbdesc::Object &o)
{
    std::map<std::string, std::string> m;
    for (int k = 0; k < o.seccount; ++k)
        for (int i = 0; i < o.sections[k].count; ++i) {
            const tbdesc::Entry &e = o.sections[k].entries[i];
            if (e.kind != tbdesc::k_attribute || !e.settable) continue;
            if (e.mode)
                m[e.name] = tbdesc::mode_list(*e.mode, false);
            else if (e.type == tbdesc::t_bool)
                m[e.name] = "0/1";
        }
    return m;
}

// The guide's "| `@name 0/1/2` |" rows, by chapter: the first chapter
// speaks of what the objects share, the others of one object each.
std::map<std::string, std::map<std::string, std::string>> guide_rows()
{
    std::map<std::string, std::map<std::string, std::string>> rows;
    std::istringstream in(slurp(TONBANK_GUIDE));
    const std::regex chapter(R"(^## \d+\. (tb\w+~)?)");
    const std::regex row(R"(^\| `@(\w+) ([0-9/]+)` \|)");
    std::string where, line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_search(line, m, chapter)) where = m[1];
        else if (line.rfind("## ", 0) == 0) where = "-";
        if (std::regex_search(line, m, row)) rows[where][m[1]] = m[2];
    }
    return rows;
}

}  // namespace

TEST(ModeLists, TheGuideListsEveryModeWithTheValuesOfItsTable)
{
    auto rows = guide_rows();
    ASSERT_FALSE(rows[""].empty()) << "the shared chapter";
    for (const tbdesc::Object *o : tbdesc::all) {
        SCOPED_TRACE(o->name);
        const auto own = rows[o->name];
        ASSERT_FALSE(own.empty());
        for (const auto &[name, values] : mode_values(*o)) {
            SCOPED_TRACE(name);
            auto it = own.find(name);
            if (it == own.end()) it = rows[""].find(name);
            ASSERT_NE(it, rows[""].end()) << "the guide does not list it";
            EXPECT_EQ(it->second, values);
        }
        for (const auto &[name, values] : own)
            EXPECT_TRUE(mode_values(*o).count(name)) << name << " is no mode";
    }
    // the table of fade modes: one row per value, named by its help word
    const std::string guide = slurp(TONBANK_GUIDE);
    for (int i = 0; i < tbdesc::xfade_mode.count; ++i) {
        const tbdesc::ModeValue &v = tbdesc::xfade_values[i];
        EXPECT_NE(guide.find("| " + std::to_string(v.value) + " | " + v.help +
                             " |"),
                  std::string::npos)
            << v.help;
    }
    std::smatch m;
    const std::regex fade_row(R"(\n\| (\d+) \| [a-z ]+ \| )");
    int fade_rows = 0;
    for (auto it = guide.cbegin();
         std::regex_search(it, guide.cend(), m, fade_row); it = m[0].second)
        ++fade_rows;
    EXPECT_EQ(fade_rows, tbdesc::xfade_mode.count);
}

TEST(ModeLists, TheHelpPatchersSendOnlyValuesTheirModesTake)
{
    int checked = 0;
    for (const tbdesc::Object *o : tbdesc::all) {
        SCOPED_TRACE(o->name);
        const std::string help =
            slurp(fs::path(TONBANK_PACKAGE_DIR) / "help" /
                  (std::string(o->name) + ".maxhelp"));
        ASSERT_FALSE(help.empty());
        const auto modes = mode_values(*o);
        const std::regex text(R"re("text" : "([^"]*)")re");
        const std::regex setting(R"(^(\w+) (-?\d+)$)");
        std::smatch m, s;
        for (auto it = help.cbegin();
             std::regex_search(it, help.cend(), m, text); it = m[0].second) {
            std::istringstream parts(m[1].str());
            for (std::string part; std::getline(parts, part, ',');) {
                if (part[0] == ' ') part.erase(0, 1);
                if (!std::regex_match(part, s, setting) || !modes.count(s[1]))
                    continue;
                std::istringstream values(modes.at(s[1]));
                std::set<std::string> takes;
                for (std::string v; std::getline(values, v, '/');) takes.insert(v);
                EXPECT_TRUE(takes.count(s[2])) << part;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 10);
}
