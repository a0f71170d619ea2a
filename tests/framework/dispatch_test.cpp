// Message dispatch on a class registered through the real registry: typed
// argument matching, the reinterpretations in their order, the catch-all
// methods, the last resort and the exception reports.
#include "fwtest.h"

#include <stdexcept>
#include <string>

namespace {

using fwtest::calls;
using fwtest::describe;
typedef obrix_base_single B;

// Appends to the list behind calls(), which the tests compare as a whole, so both the number and
// the order of handler calls count.
void log(const std::string &s) { calls().push_back(s); }

// Inlet 0: typed methods; inlet 1: a float method only; inlet 2: a list
// method only; inlet 3: a symbol method only; inlet 4: a catch-all method.
class disptest : public obrix_base_single {
    OBRIX_CLASS(disptest, obrix_base_single)

    disptest(int, const atom *) { AddInlet(io_anything, 5); }

    // The result answers the dispatcher: true takes the message, false leaves it to further
    // methods, as with m_pick_declines. The text comes from std::to_string, which prints a float
    // with six decimals, so 5 is expected as "float 5.000000".
    static bool m_int(B *, int &v) { log("int " + std::to_string(v)); return true; }
    static bool m_float(B *, float &v) { log("float " + std::to_string(v)); return true; }
    static bool m_list(B *, int argc, const atom *argv) {
        log("list [" + describe(argc, argv) + "]");
        return true;
    }
    static bool m_mutlist(B *, int argc, atom *argv) {
        log("mutlist [" + describe(argc, argv) + "]");
        return true;
    }
    static bool m_sym(B *, const symbol *&s) { log(std::string("symbol ") + s->s_name); return true; }
    static bool m_any(B *, const symbol *s, int argc, const atom *argv) {
        log(std::string("any ") + s->s_name + " [" + describe(argc, argv) + "]");
        return true;
    }
    static bool m_pair(B *, float &a, float &b) {
        log("pair " + std::to_string(a) + " " + std::to_string(b));
        return true;
    }
    static bool m_mix(B *, int &a, const symbol *&b, float &c, int &d, float &e) {
        log("mix " + std::to_string(a) + " " + b->s_name + " " + std::to_string(c) +
            " " + std::to_string(d) + " " + std::to_string(e));
        return true;
    }
    static bool m_pick_declines(B *, int &v) { log("pick here " + std::to_string(v)); return false; }
    static bool m_pick_anywhere(B *, int &v) { log("pick anywhere " + std::to_string(v)); return true; }
    static bool m_everywhere(B *) { log("everywhere"); return true; }
    // This and the next two methods throw a std::exception, a C string and an int, one for each
    // form of exception report. They log nothing, so calls() stays empty when they run.
    static bool m_boom(B *) { throw std::runtime_error("kaput"); }
    static bool m_cstr(B *) { throw "plain text"; }
    static bool m_other(B *) { throw 42; }
    // Logs first and then declines a single argument: "odd 1" gives argc 1 and the result false,
    // while any other count would be accepted.
    static bool m_oddlist(B *, int argc, const atom *) { log("oddlist"); return argc != 1; }

    // Fills the method table that the tests probe. Where a method goes through obrix_fncast its
    // parameter types are lost, so the argument types listed before arg_end must match its
    // signature in number and order. A change to m_mix, for example, has to be made in both
    // places.
    static void setup(obrix_class *c) {
        ItemCont *m = ClMeths(c);
        AddMethod(m, 0, sym_int, obrix_fncast<methfun>(&m_int), arg_int, arg_end);
        // No selector is named here; the type of the method alone makes it the float method of
        // inlet 1.
        AddMethod(c, 1, &m_float);
        AddMethod(c, 2, sym_list, &m_list);
        AddMethod(m, 3, sym_symbol, obrix_fncast<methfun>(&m_sym), arg_symbol, arg_end);
        AddMethod(m, 4, sym_anything, obrix_fncast<methfun>(&m_any), arg_anything, arg_end);
        AddMethod(m, 0, MakeSymbol("pair"), obrix_fncast<methfun>(&m_pair), arg_float,
                  arg_float, arg_end);
        AddMethod(m, 0, MakeSymbol("mix"), obrix_fncast<methfun>(&m_mix), arg_int,
                  arg_symbol, arg_float, arg_int, arg_float, arg_end);
        AddMethod(m, 0, MakeSymbol("one"), obrix_fncast<methfun>(&m_int), arg_int, arg_end);
        AddMethod(c, 0, MakeSymbol("mut"), &m_mutlist);
        // "pick" is registered twice, for inlet 0 and for -1, which stands for every inlet. The
        // inlet's own method declines, so both run for one message.
        AddMethod(m, 0, MakeSymbol("pick"), obrix_fncast<methfun>(&m_pick_declines),
                  arg_int, arg_end);
        AddMethod(m, -1, MakeSymbol("pick"), obrix_fncast<methfun>(&m_pick_anywhere),
                  arg_int, arg_end);
        AddMethod(c, -1, "everywhere", &m_everywhere);
        AddMethod(c, 0, "boom", &m_boom);
        AddMethod(c, 0, "cstr", &m_cstr);
        AddMethod(c, 0, "other", &m_other);
        AddMethod(c, 0, "odd", &m_oddlist);
    }
};

class Dispatch : public fwtest::FrameworkTest {
protected:
    void SetUp() override {
        // The base set-up comes first because it registers disptest and resets the host; an object
        // made before it would have no class to come from.
        FrameworkTest::SetUp();
        x = make("disptest");
        ASSERT_NE(x, nullptr);
    }
    t_object *x = nullptr;
};

TEST_F(Dispatch, MessagesReachTheirMethodsThroughTheReinterpretations)
{
    struct Case {
        int inlet;
        const char *sel;
        const char *args;
        const char *call;
    };
    // Inlet 0 has only an int method for plain numbers, so a float is cut towards zero (3.7 gives
    // 3, -3.7 gives -3) and 1e10 is held at the largest 32-bit int, 2147483647. A one-element list
    // counts as its element. At the list inlet a number becomes a list of one, a bang an empty
    // list, and a bare word such as foo a list holding that symbol.
    const Case cases[] = {
        {0, "float", "3.7", "int 3"},
        {0, "float", "-3.7", "int -3"},
        {0, "float", "1e10", "int 2147483647"},
        {0, "list", "8", "int 8"},
        {1, "int", "5", "float 5.000000"},
        {1, "list", "2.5", "float 2.500000"},
        {2, "float", "1.5", "list [f1.5]"},
        {2, "int", "4", "list [i4]"},
        {2, "bang", "", "list []"},
        {2, "foo", "", "list [sfoo]"},
        {2, "list", "1 2 x", "list [i1 i2 sx]"},
        {3, "list", "foo", "symbol foo"},
        {4, "zzz", "1 2 3", "any zzz [i1 i2 i3]"},
        {4, "bang", "", "any bang []"},
        {0, "pair", "1 2", "pair 1.000000 2.000000"},
        {0, "one", "2.9", "int 2"},
        {0, "mix", "7 foo 1.5 -2 3", "mix 7 foo 1.500000 -2 3.000000"},
        {0, "mut", "a 1", "mutlist [sa i1]"},
        {3, "everywhere", "", "everywhere"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.sel) + " " + c.args + " at inlet " +
                     std::to_string(c.inlet));
        // All cases share one object and one log, so entries left from the case before would break
        // the comparison with a single expected call.
        calls().clear();
        hostsim::clear_console();
        send(x, c.inlet, c.sel, c.args);
        EXPECT_EQ(calls(), std::vector<std::string>{c.call});
        EXPECT_EQ(tbtest::console_texts(), std::vector<std::string>{});
    }
}

TEST_F(Dispatch, UnmatchedMessagesEndInTheUnhandledReport)
{
    struct Case {
        int inlet;
        const char *sel;
        const char *args;
        const char *report;
    };
    // Each case misses by one detail: foo carries arguments, so it isn't turned into a list as the
    // bare word is; pair gets one argument too few, then a symbol in place of a float; mix has a
    // number where its second argument must be a symbol; and a bang offers the float method no
    // value.
    const Case cases[] = {
        {2, "foo", "1 2", "disptest: message unhandled - inlet:2 args:2 symbol:foo"},
        {0, "pair", "1", "disptest: message unhandled - inlet:0 args:1 symbol:pair"},
        {0, "pair", "1 x", "disptest: message unhandled - inlet:0 args:2 symbol:pair"},
        {0, "mix", "1 2 3 4 5", "disptest: message unhandled - inlet:0 args:5 symbol:mix"},
        {1, "bang", "", "disptest: message unhandled - inlet:1 args:0 symbol:bang"},
        {3, "symbol", "", "disptest: message unhandled - inlet:3 args:0 symbol:symbol"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.sel) + " " + c.args);
        calls().clear();
        hostsim::clear_console();
        send(x, c.inlet, c.sel, c.args);
        EXPECT_EQ(calls(), std::vector<std::string>{});
        EXPECT_EQ(tbtest::console_texts(), std::vector<std::string>{c.report});
    }
}

TEST_F(Dispatch, NumberSelectorWithANonNumberIsNotReadAsANumber)
{
    // the host never sends this, but a direct caller may
    B *o = B::thisObject(reinterpret_cast<obrix_hdr *>(x));
    // A symbol atom under a number selector: its value is a pointer, so a handler that trusted the
    // selector and not the atom's type would pass on a meaningless number.
    const atom word = tbtest::s("x");
    // inlet 0 has an int method, inlet 1 a float method
    const std::pair<const symbol *, int> cases[] = {{B::sym_float, 0},
                                                    {B::sym_int, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first->s_name);
        hostsim::clear_console();
        // Calls the handler directly, as send() would go through the host. The false result and
        // the report must agree that no method took the message.
        EXPECT_FALSE(o->CbMethodHandler(c.second, c.first, 1, &word));
        EXPECT_EQ(calls(), std::vector<std::string>{});
        EXPECT_EQ(tbtest::console_texts(),
                  std::vector<std::string>{
                      "disptest: message unhandled - inlet:" +
                      std::to_string(c.second) + " args:1 symbol:" + c.first->s_name});
    }
}

TEST_F(Dispatch, DecliningInletMethodLeavesTheMessageToMethodsForEveryInlet)
{
    send(x, 0, "pick", "6");
    // The order matters: the method of the inlet is asked first, and only its refusal brings in
    // the one registered for -1.
    EXPECT_EQ(calls(), (std::vector<std::string>{"pick here 6", "pick anywhere 6"}));
    EXPECT_TRUE(tbtest::console_texts().empty());
}

TEST_F(Dispatch, DecliningListMethodIsTriedAsTypedAndReportsTheIllegalType)
{
    send(x, 0, "odd", "1");
    // One entry only: after the refusal the message is tried again as a typed call, but that
    // attempt ends in the illegal type error before m_oddlist is entered a second time.
    EXPECT_EQ(calls(), std::vector<std::string>{"oddlist"});
    EXPECT_EQ(tbtest::console_texts(),
              (std::vector<std::string>{
                  "error: Argument type illegal",
                  "disptest: message unhandled - inlet:0 args:1 symbol:odd"}));
}

TEST_F(Dispatch, ExceptionsAreReportedOnceWithoutTheUnhandledReport)
{
    const std::pair<const char *, const char *> cases[] = {
        {"boom", "error: disptest - boom: kaput"},
        {"cstr", "error: disptest - cstr: plain text"},
        {"other", "error: disptest - other : Unknown exception while processing method"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        hostsim::clear_console();
        send(x, 0, c.first);
        // Comparing the whole console shows that the exception ends the dispatch; a search that
        // went on would add the unhandled line.
        EXPECT_EQ(tbtest::console_texts(), std::vector<std::string>{c.second});
    }
    // the object still works afterwards
    send(x, 0, "one", "1");
    // The log wasn't cleared since the set-up, so this single entry also shows that the throwing
    // methods left nothing in it.
    EXPECT_EQ(calls(), std::vector<std::string>{"int 1"});
}

}  // namespace

// Defined here because disptest lies in this file's unnamed namespace and can't be named
// elsewhere; test_lib_main calls it through the declaration in fwtest.h.
void fwtest::add_dispatch_classes()
{
    obrix_obj_single::obj_add(false, false, false, "disptest", "disptest",
                              disptest::__setup__, disptest::__init__,
                              disptest::__free__, A_GIMME, 0);
}
