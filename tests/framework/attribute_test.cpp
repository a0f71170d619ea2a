// Attribute access on a class registered through the real registry:
// creation arguments, set and get messages, the listings and their reports.
#include "fwtest.h"

#include <string>

namespace {

using fwtest::calls;
using fwtest::describe;
using tbtest::outlet_texts;
// Each test creates an attrtest object in the simulated host, drives it with messages and compares
// up to three records: the shared call log, the outlet texts and the console texts. The
// constructor and the ms_ setters write to the log, while the getters show only at the outlet. The
// fixture resets host and log before each test, and a test that wants setter calls alone clears
// the log after creating the object. The function at the end registers the class and has to run
// before an object can be made.
typedef obrix_base_single B;

void log(const std::string &s) { calls().push_back(s); }

const std::string longname(300, 'n');

// Three inlets and one outlet of its own; the attribute outlet is outlet 1.
class attrtest : public obrix_base_single {
    OBRIX_CLASS(attrtest, obrix_base_single)

    attrtest(int argc, const atom *argv) {
        // Logs what is left for the constructor: the atoms before the first @ marker, so "1 2 @min
        // 10" gives "new [i1 i2]".
        log("new [" + describe(argc, argv) + "]");
        AddInlet(io_anything, 3);
        AddOutlet(io_anything);
    }

    // std::to_string prints six decimals, which is why the tests expect "min 10.000000".
    void ms_min(float v) { log("min " + std::to_string(v)); min = v; }
    void ms_loop(int v) { log("loop " + std::to_string(v)); loop = v; }
    void ms_buffer(const AtomList &l) {
        log("buffer [" + describe(l.Count(), l.Atoms()) + "]");
        buf(l.Count(), l.Atoms());
    }
    // Fills the caller's list from buf; an empty buf passes a count of 0, which empties that list
    // as well.
    void mg_buffer(AtomList &l) const { l(buf.Count(), buf.Atoms()); }

    // Hand-written accessors take the base class pointer. The downcast holds because they are
    // registered on attrtest only.
    static bool g_label(B *c, const symbol *&s) {
        s = static_cast<attrtest *>(c)->label;
        return true;
    }
    static bool s_label(B *c, const symbol *&s) {
        static_cast<attrtest *>(c)->label = s;
        return true;
    }
    static bool m_plain(B *) { return true; }
    static bool m_second(B *, float &) { return true; }

    // The order of the AddAttrib calls is visible: getattributes lists the names in it, so moving
    // one changes an expected result below.
    static void setup(obrix_class *c) {
        AddMethod(c, 0, "plain", &m_plain);
        AddAttrib(c, MakeSymbol("min"), obrix_getter<&attrtest::min>,
                  obrix_setter<&attrtest::ms_min>);
        AddAttrib(c, MakeSymbol("loop"), obrix_getter<&attrtest::loop>,
                  obrix_setter<&attrtest::ms_loop>);
        AddAttrib(c, MakeSymbol("flag"), obrix_getter<&attrtest::flag>,
                  obrix_setter<&attrtest::flag>);
        // The cast to methfun drops the function's signature, so the value type has to be given as
        // arg_symbol; the template accessors around it need no type argument.
        AddAttrib(c, MakeSymbol("label"), arg_symbol, obrix_fncast<methfun>(&g_label),
                  obrix_fncast<methfun>(&s_label));
        AddAttrib(c, MakeSymbol("buffer"), obrix_getter<&attrtest::mg_buffer>,
                  obrix_setter<&attrtest::ms_buffer>);
        // A null setter makes scale read-only: "@scale 2" is reported as attribute not found,
        // while getscale still answers 3.
        AddAttrib(c, MakeSymbol("scale"), obrix_getter<&attrtest::scale>, nullptr);
        // Shares its accessors with loop, so setting the long name changes loop and logs "loop 9".
        AddAttrib(c, MakeSymbol(longname.c_str()), obrix_getter<&attrtest::loop>,
                  obrix_setter<&attrtest::ms_loop>);
        // an unassigned value type code
        AddAttrib(c, MakeSymbol("bad"), 5, obrix_fncast<methfun>(&m_plain),
                  obrix_fncast<methfun>(&m_plain));
        // The methods on inlets 1 and 2 let getmethods show that each inlet lists only its own.
        AddMethod(c, 1, MakeSymbol("second"), &m_second);
        AddMethod(c, 2, "third", &m_plain);
    }

    float min = 0;
    int loop = 0;
    bool flag = false;
    int scale = 3;
    const symbol *label = sym__;
    AtomList buf;
};

class Attributes : public fwtest::FrameworkTest {};

TEST_F(Attributes, CheckAttribFindsTheFirstMarker)
{
    // The result is the index of the first @ symbol, or argc when there is none, as in "1 x". A
    // lone "@" counts as a marker.
    EXPECT_EQ(B::CheckAttrib(6, tbtest::atoms("1 2 @min 10 @loop 1").data()), 2);
    EXPECT_EQ(B::CheckAttrib(2, tbtest::atoms("1 x").data()), 2);
    EXPECT_EQ(B::CheckAttrib(1, tbtest::atoms("@").data()), 0);
}

TEST_F(Attributes, CreationArgumentsSetAttributesInOrderAfterTheObjectIsBuilt)
{
    t_object *x = make("attrtest", "1 2 @min 10 @loop 1");
    // The constructor has to be logged first, since the setters write members that it initializes.
    EXPECT_EQ(calls(), (std::vector<std::string>{"new [i1 i2]", "min 10.000000",
                                                 "loop 1"}));
    EXPECT_TRUE(tbtest::console_texts().empty());
    calls().clear();
    send(x, 0, "getmin");
    send(x, 0, "getloop");
    EXPECT_EQ(outlet_texts(x), (std::vector<std::string>{"1 min 10", "1 loop 1"}));
}

TEST_F(Attributes, BadCreationGroupsAreReportedAndSkipped)
{
    // Five groups: an empty @buffer is a valid empty list, @min lacks its value, scale has no
    // setter and nosuch does not exist. @loop 7 comes last to show that the failures before it do
    // not stop the processing.
    t_object *x = make("attrtest", "@buffer @min @scale 2 @nosuch 4 5 @loop 7");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(calls(), (std::vector<std::string>{"new []", "buffer []", "loop 7"}));
    EXPECT_EQ(tbtest::console_texts(),
              (std::vector<std::string>{
                  "attrtest - wrong arguments for attribute min",
                  "error: attrtest - scale: attribute not found",
                  "error: attrtest - nosuch: attribute not found"}));
}

TEST_F(Attributes, SetMessagesTakeExactlyOneValueOfAnAcceptedKind)
{
    t_object *x = make("attrtest");
    calls().clear();
    // Only the first and last of these reach a setter: "5 6" has one value too many, foo is no
    // number and 7 is no symbol. For loop, 2.9 is accepted and truncated to 2.
    send(x, 0, "min", "5");
    send(x, 0, "min", "5 6");
    send(x, 0, "min", "foo");
    send(x, 0, "label", "7");
    send(x, 0, "loop", "2.9");
    EXPECT_EQ(calls(), (std::vector<std::string>{"min 5.000000", "loop 2"}));
    EXPECT_EQ(tbtest::console_texts(),
              (std::vector<std::string>{
                  "attrtest - wrong arguments for attribute min",
                  "attrtest - wrong arguments for attribute min",
                  "attrtest - wrong arguments for attribute label"}));
    send(x, 0, "getmin");
    // The leading 1 is the outlet number; the value is still 5, so the rejected messages changed
    // nothing.
    EXPECT_EQ(outlet_texts(x), std::vector<std::string>{"1 min 5"});
}

TEST_F(Attributes, GettersReportTheValueInTheAttributesType)
{
    // A flag of 0.7 is stored as false, because a bool is read from a float through its truncated
    // integer value.
    t_object *x = make("attrtest", "@min 2.5 @flag 0.7 @label foo @loop 4");
    for (const char *get : {"getmin", "getflag", "getlabel", "getloop", "getscale"})
        send(x, 0, get);
    const std::vector<std::string> want = {"1 min 2.5", "1 flag 0", "1 label foo",
                                           "1 loop 4", "1 scale 3"};
    EXPECT_EQ(outlet_texts(x), want);
    const auto &out = hostsim::outlets();
    ASSERT_EQ(out.size(), 5u);
    // The texts cannot tell a long from a whole float, so the atom types are checked as well: flag
    // and loop leave as longs.
    EXPECT_EQ(out[0].atoms[0].a_type, A_FLOAT);
    EXPECT_EQ(out[1].atoms[0].a_type, A_LONG);
    EXPECT_EQ(out[3].atoms[0].a_type, A_LONG);

    hostsim::clear_outlets();
    send(x, 0, "flag", "3");
    send(x, 0, "getflag");
    EXPECT_EQ(outlet_texts(x), std::vector<std::string>{"1 flag 1"});
}

TEST_F(Attributes, ListAttributeTakesAnyNumberOfAtoms)
{
    t_object *x = make("attrtest");
    std::string many;
    for (int k = 0; k < 20; ++k) many += std::to_string(k) + " ";
    send(x, 0, "buffer", "a 1 2.5");
    send(x, 0, "getbuffer");
    send(x, 0, "buffer", many);
    send(x, 0, "getbuffer");
    // Without arguments the list is emptied, and the next get sends the selector with no atoms.
    send(x, 0, "buffer");
    send(x, 0, "getbuffer");
    const auto out = outlet_texts(x);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], "1 buffer a 1 2.5");
    // The loop above leaves a space after the last number, which the outlet text does not have.
    EXPECT_EQ(out[1], "1 buffer " + many.substr(0, many.size() - 1));
    EXPECT_EQ(out[2], "1 buffer");
}

TEST_F(Attributes, LongAttributeNamesAreSetAndRead)
{
    t_object *x = make("attrtest", "@" + longname + " 9");
    send(x, 0, ("get" + longname).c_str());
    EXPECT_EQ(outlet_texts(x), std::vector<std::string>{"1 " + longname + " 9"});
}

TEST_F(Attributes, GetAttributesListsEveryNameOnceInRegistrationOrder)
{
    t_object *x = make("attrtest");
    send(x, 0, "getattributes");
    const auto &out = hostsim::outlets();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].outlet, 1);
    EXPECT_EQ(out[0].selector, "attributes");
    std::vector<std::string> names;
    // An atom that is not a symbol becomes "?", so a wrong type fails the comparison instead of
    // being read as a symbol pointer.
    for (const atom &a : out[0].atoms)
        names.push_back(a.a_type == A_SYM ? a.a_w.w_sym->s_name : "?");
    EXPECT_EQ(names, (std::vector<std::string>{"min", "loop", "flag", "label",
                                               "buffer", "scale", longname,
                                               "bad"}));
}

TEST_F(Attributes, GetMethodsListsTheInletsMethodTagsWithoutAccessors)
{
    t_object *x = make("attrtest");
    // The argument picks the inlet and defaults to 0; 2.7 is truncated to 2. Inlets 9 and -5 do
    // not exist and give an empty list with no console message.
    send(x, 0, "getmethods");
    send(x, 0, "getmethods", "1");
    send(x, 0, "getmethods", "2.7");
    send(x, 0, "getmethods", "9");
    send(x, 0, "getmethods", "-5");
    EXPECT_EQ(outlet_texts(x),
              (std::vector<std::string>{"1 methods getattributes getmethods plain",
                                        "1 methods second", "1 methods third",
                                        "1 methods", "1 methods"}));
    EXPECT_TRUE(tbtest::console_texts().empty());
}

TEST_F(Attributes, GetMethodsWithASymbolIsDeclinedAndEndsUnhandled)
{
    t_object *x = make("attrtest");
    // Both forms end unhandled, but only the symbol also brings the argument type error, hence
    // three console lines for two messages.
    send(x, 0, "getmethods", "foo");
    send(x, 0, "getmethods", "1 2");
    EXPECT_TRUE(outlet_texts(x).empty());
    EXPECT_EQ(tbtest::console_texts(),
              (std::vector<std::string>{
                  "error: Argument type illegal",
                  "attrtest: message unhandled - inlet:0 args:1 symbol:getmethods",
                  "attrtest: message unhandled - inlet:0 args:2 symbol:getmethods"}));
}

TEST_F(Attributes, UnknownValueTypeIsAnInternalError)
{
    t_object *x = make("attrtest");
    // Setting reports the internal error and counts as handled; getting reports it and then also
    // ends as an unhandled message.
    send(x, 0, "bad", "1");
    send(x, 0, "getbad");
    EXPECT_TRUE(outlet_texts(x).empty());
    EXPECT_EQ(tbtest::console_texts(),
              (std::vector<std::string>{
                  "error: obrix: Internal error in obrix/source/obattr.cpp "
                  "(SetAttrib) - please report",
                  "error: obrix: Internal error in obrix/source/obattr.cpp "
                  "(GetAttrib) - please report",
                  "attrtest: message unhandled - inlet:0 args:0 symbol:getbad"}));
}

}  // namespace

// Defined outside the unnamed namespace because fwtest.h declares it for other source files;
// attrtest itself stays local to this one.
void fwtest::add_attribute_classes()
{
    // A_GIMME, closed by the 0, has the host pass the creation arguments unchecked as a count and
    // an atom array, which the @ groups need.
    obrix_obj_single::obj_add(false, false, true, "attrtest", "attrtest",
                              attrtest::__setup__, attrtest::__init__,
                              attrtest::__free__, A_GIMME, 0);
}
