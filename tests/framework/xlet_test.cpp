// Inlets, outlets and assistance: what the declarations become in the host,
// which entry point a message takes, and the checks that make creation fail.
#include "rt_lib.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Xlets : public rt::RtTest {
protected:
    // Builds an object from a string of layout words, passed as creation arguments, and yields
    // null when creation fails. A number after a word repeats that declaration: "si fi 12" gives
    // one signal inlet and twelve float inlets.
    t_object *layout(const std::string &words)
    {
        return hostsim::new_object("rt_layout~", tbtest::atoms(words));
    }
    static void send_float(t_object *x, int inlet, double v)
    {
        hostsim::send(x, inlet, gensym("float"), {tbtest::f(v)});
    }
};

TEST_F(Xlets, FloatInletsAfterASignalInletAreHostFloatInlets)
{
    t_object *x = layout("si fi fi");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(hostsim::inlet_count(x), 3);
    EXPECT_EQ(hostsim::signal_inlet_count(x), 1);
    // The right inlet is addressed first; the log keeps the order of arrival, not of inlets.
    send_float(x, 2, 2.5);
    send_float(x, 1, -1);
    hostsim::send(x, 2, gensym("int"), {tbtest::i(7)});   // converted by the host
    EXPECT_EQ(rt::log().calls,
              (std::vector<std::string>{"2 float f2.500000", "1 float f-1.000000",
                                        "2 float f7.000000"}));
}

TEST_F(Xlets, InletsFromTenOnAreProxies)
{
    t_object *x = layout("si fi 12");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(hostsim::inlet_count(x), 13);
    // 9 and 10 lie on either side of the change to proxies and 12 is the last inlet. The log
    // entries have the same form for all three, so the object sees no difference.
    for (int in : {9, 10, 12}) send_float(x, in, in);
    EXPECT_EQ(rt::log().calls,
              (std::vector<std::string>{"9 float f9.000000", "10 float f10.000000",
                                        "12 float f12.000000"}));
}

TEST_F(Xlets, IntSymbolListAndAnythingInletsReachDispatch)
{
    t_object *x = layout("ai ii yi li ai");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(hostsim::inlet_count(x), 5);
    EXPECT_EQ(hostsim::signal_inlet_count(x), 0);
    hostsim::send(x, 1, gensym("int"), {tbtest::i(5)});
    hostsim::send(x, 2, gensym("symbol"), {tbtest::s("abc")});
    // The text becomes an int atom and a float atom, and both types must survive the trip: the log
    // shows i1 and f2.500000.
    hostsim::send(x, 3, gensym("list"), tbtest::atoms("1 2.5"));
    hostsim::send(x, 4, gensym("foo"), {tbtest::i(1)});
    hostsim::send(x, 0, gensym("bar"), {});
    EXPECT_EQ(rt::log().calls,
              (std::vector<std::string>{"1 int i5", "2 symbol abc",
                                        "3 list i1 f2.500000", "4 foo i1",
                                        "0 bar"}));
}

TEST_F(Xlets, BadInletAndOutletTypesMakeCreationFail)
{
    // Each case pairs a layout with the complete console output expected, in order. An empty list
    // means that creation fails without a message.
    struct Case { const char *layout; std::vector<std::string> texts; } cases[] = {
        {"fi", {"error: rt_layout~: Leftmost inlet must be of type signal or anything"}},
        {"si fi si", {"error: rt_layout~: All signal inlets must be left-aligned"}},
        {"si xi", {"error: rt_layout~: Wrong type for inlet #1: 99"}},
        // every inlet is examined, right to left
        {"ii si xi",
         {"error: rt_layout~: Wrong type for inlet #2: 99",
          "error: rt_layout~: All signal inlets must be left-aligned",
          "error: rt_layout~: Leftmost inlet must be of type signal or anything"}},
        {"si xo", {}},
    };
    for (const auto &c : cases) {
        // The console is compared as a whole, so lines from the previous case must be gone.
        hostsim::clear_console();
        EXPECT_EQ(layout(c.layout), nullptr) << c.layout;
        EXPECT_EQ(tbtest::console_texts(), c.texts) << c.layout;
    }
    // A failed creation must not leave a half-made object registered in the host.
    EXPECT_TRUE(hostsim::objects().empty());
}

TEST_F(Xlets, DeclaringBeyond255InletsOrOutletsDeclaresNoneOfThem)
{
    // A repeated declaration is accepted or refused as a whole: 250 + 6 exceeds 255, so the count
    // stays at 250 instead of stopping at 255, while 250 + 5 just fits. A null text means that
    // nothing may be posted.
    struct Case { const char *layout; const char *text; const char *counts; } cases[] = {
        {"ai 250 ai 6", "rt_layout~ - too many inlets", "incnt=250 outcnt=0"},
        {"ai 250 ai 5", nullptr, "incnt=255 outcnt=0"},
        {"ai ao 250 ao 6", "rt_layout~ - too many outlets", "incnt=1 outcnt=250"},
        {"ai ao 255", nullptr, "incnt=1 outcnt=255"},
    };
    for (const Case &c : cases) {
        hostsim::clear_console();
        rt::clear_log();
        t_object *x = layout(c.layout);
        // Going over the limit posts a message but does not make creation fail, unlike a wrong
        // type.
        ASSERT_NE(x, nullptr) << c.layout;
        EXPECT_EQ(rt::log().events, std::vector<std::string>{c.counts});
        if (c.text)
            EXPECT_EQ(tbtest::console_texts(), std::vector<std::string>{c.text});
        else
            EXPECT_TRUE(hostsim::console().empty()) << c.layout;
        hostsim::free_object(x);
    }
}

TEST_F(Xlets, OutletsKeepTheirOrderAndTypes)
{
    t_object *x = layout("si so fo so ao");
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(hostsim::outlet_count(x), 4);
    EXPECT_TRUE(hostsim::outlet_is_signal(x, 0));
    EXPECT_FALSE(hostsim::outlet_is_signal(x, 1));
    EXPECT_TRUE(hostsim::outlet_is_signal(x, 2));
    // Outlet 2 is the second signal outlet; the float outlet between them is not counted, so its
    // signal index is 1.
    EXPECT_EQ(hostsim::signal_outlet_index(x, 2), 1);
    EXPECT_EQ(rt::obj(x)->CntOutSig(), 2);
    EXPECT_EQ(rt::obj(x)->CntInSig(), 1);
    // The assistance text of each outlet is its own layout word, which shows that the order was
    // kept.
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(hostsim::assist(x, true, n), std::string(n == 1 ? "fo" : n == 3 ? "ao" : "so"));
}

TEST_F(Xlets, AClassWithAttributesHasTheAttributeOutletRightmost)
{
    t_object *x = hostsim::new_object("rt_probe~", {});
    ASSERT_NE(x, nullptr);
    // Three declared outlets and the one added for attributes, which therefore has index 3.
    EXPECT_EQ(hostsim::outlet_count(x), 4);
    EXPECT_EQ(rt::obj(x)->GetOutAttr(), 3);
    EXPECT_EQ(hostsim::assist(x, true, 0), "out");
    EXPECT_EQ(hostsim::assist(x, true, 2), "any");
    EXPECT_EQ(hostsim::assist(x, true, 3), "Attributes");
    // One past the last outlet gives an empty text, as does inlet 2 below, one past the last
    // inlet.
    EXPECT_EQ(hostsim::assist(x, true, 4), "");
    EXPECT_EQ(hostsim::assist(x, false, 0), "in");
    EXPECT_EQ(hostsim::assist(x, false, 1), "f1");
    EXPECT_EQ(hostsim::assist(x, false, 2), "");
    // getattributes goes out on that outlet
    hostsim::send(x, 0, gensym("getattributes"), {});
    EXPECT_EQ(tbtest::outlet_texts(x),
              std::vector<std::string>{"3 attributes min loop"});
}

TEST_F(Xlets, AssistanceIsWrittenOnlyWhereThereIsATextAndCutToTheHostBuffer)
{
    // The suffix "-" declares an xlet without a text, and "*" one whose text is longer than the
    // host's buffer.
    t_object *x = layout("ai- ai* ao-");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(hostsim::assist(x, false, 0), "");
    // One character less than the buffer size, which leaves room for the terminating zero.
    EXPECT_EQ(hostsim::assist(x, false, 1), std::string(ASSIST_MAX_STRING_LEN - 1, 'd'));
    EXPECT_EQ(hostsim::assist(x, true, 0), "");
    EXPECT_EQ(hostsim::assist(x, true, 1), "");   // no attribute outlet here
}

TEST_F(Xlets, LoadbangReachesTheObject)
{
    t_object *x = hostsim::new_object("rt_probe~", {});
    ASSERT_NE(x, nullptr);
    // The event list is compared whole below, so whatever was logged before the loadbang has to
    // go.
    rt::log().events.clear();
    hostsim::loadbang();
    EXPECT_EQ(rt::log().events, std::vector<std::string>{"loadbang"});
}

TEST_F(Xlets, OutputToAMissingOutletSendsNothing)
{
    t_object *x = layout("ai fo");
    ASSERT_NE(x, nullptr);
    const obrix_base_single *o = rt::obj(x);
    // Outlet 0 is the only one. The indices 1, -1 and 7 try just past the end, below zero and far
    // beyond.
    o->ToSysFloat(0, 1.5f);
    o->ToSysFloat(1, 2);
    o->ToSysFloat(-1, 3);
    o->ToSysBang(7);
    // A valid send after the bad ones shows that output still works. With a count of 0 the null
    // atom pointer is acceptable, and only the selector arrives.
    o->ToSysAnything(0, gensym("x"), 0, nullptr);
    EXPECT_EQ(tbtest::outlet_texts(x),
              (std::vector<std::string>{"0 float 1.5", "0 x"}));
}

}  // namespace
