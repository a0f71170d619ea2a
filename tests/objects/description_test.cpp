// An object's help text is made from its entries: the object's list gives
// the order and its own texts for shared entries, and an entry the list
// does not name still gets its line, after the listed ones.  So a message
// added with a help line is in "help" without any other edit.
#include "describe/help.h"
#include "messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The looper's description with one more entry of its own at the end.
struct Extended {
    std::vector<tbdesc::Entry> own;
    std::vector<tbdesc::Section> sections;
    tbdesc::Object object = tbdesc::looper;

    explicit Extended(const tbdesc::Entry &extra)
    {
        const tbdesc::Section &last = tbdesc::looper_own;
        own.assign(last.entries, last.entries + last.count);
        own.push_back(extra);
        sections.assign(tbdesc::looper.sections,
                        tbdesc::looper.sections + tbdesc::looper.seccount);
        sections.back() = {own.data(), int(own.size())};
        object.sections = sections.data();
    }
};

}  // namespace

TEST(Description, AnEntryTheHelpListDoesNotNameFollowsTheListedLines)
{
    using namespace tbdesc;
    const std::vector<std::string> before = help_lines(looper);
    const Extended x({"swing", framework_method(t_float), "amount",
                      "Swing", "Swings.", &xshape_mode,
                      {"{unit}", "swing the loop ("}});
    const std::vector<std::string> after = help_lines(x.object);
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
    EXPECT_EQ(after.back(), "\tswing {unit} 0/1/2: swing the loop (linear/"
                            "quarter sine/half sine)");
    // without a help line an entry has none
    const Extended quiet({"quiet", framework_method(t_none), "", "Quiet",
                          "Says nothing."});
    EXPECT_EQ(help_lines(quiet.object), before);
}

TEST(Description, SharedEntriesSpeakForEachObjectAndHideWhereTheyMeanNothing)
{
    using namespace tbdesc;
    auto line_of = [](const Object &o, const std::string &head) {
        for (const std::string &l : help_lines(o))
            if (l.rfind(head, 0) == 0) return l;
        return std::string();
    };
    EXPECT_EQ(line_of(looper, "\tbang/start"), "\tbang/start: start playing");
    EXPECT_EQ(line_of(reader, "\tbang/start"), "\tbang/start: begin playing");
    EXPECT_EQ(line_of(capture, "\tbang/start"), "\tbang/start: start recording");
    EXPECT_NE(line_of(looper, "\t@sclmode"), "");
    EXPECT_EQ(line_of(reader, "\t@sclmode"), "");   // the reader sends no positions
}
