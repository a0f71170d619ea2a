// Library entry, class registry, object creation and destruction.
#include "rt_lib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// Follows the module from library set-up through the class registry to the creation and
// destruction of objects, calling the static functions of O directly or asking hostsim to create
// and free objects. What happened is read from state shared by the whole process: the rt::log()
// record, the hostsim console, and the static creating_* and curlib variables. For that reason the
// case loops that compare console text clear the console before each case. The NamesList tests
// need none of this and call the name parser without a fixture.
typedef obrix_obj_single O;

const symbol *S(const char *t)
{
    return obrix_single::MakeSymbol(t);
}

// Matches whole strings, so a console line with extra text before or after the expected one does
// not count.
bool contains(const std::vector<std::string> &v, const std::string &s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

class ClassRegistry : public rt::RtTest {};

TEST_F(ClassRegistry, EachNameMapsToItsClassAndAllShareTheLibraryHostClass)
{
    obrix_class *probe = O::FindName(S("rt_probe~"));
    obrix_class *layout = O::FindName(S("rt_layout~"));
    obrix_class *thrower = O::FindName(S("rt_thrower"));
    ASSERT_TRUE(probe && layout && thrower);
    EXPECT_NE(probe, layout);
    ASSERT_NE(O::getClass(probe), nullptr);
    EXPECT_EQ(O::getClass(probe), O::getClass(layout));
    EXPECT_EQ(O::getClass(probe), O::getClass(thrower));
    EXPECT_EQ(probe->library, thrower->library);
    EXPECT_TRUE(probe->library->isdsp);   // some class of it processes signals

    // All three flags must hold here; the check on rt_thrower joins them with || inside
    // EXPECT_FALSE, so a single flag set there fails the test.
    EXPECT_TRUE(O::IsDSP(probe) && O::HasAttributes(probe) && O::HasDSPIn(probe));
    EXPECT_TRUE(O::IsLib(probe));
    EXPECT_FALSE(O::IsDSP(thrower) || O::HasAttributes(thrower) ||
                 O::HasDSPIn(thrower));
    // A class can hold -1 instead of a count. rt_typed holds 3, the number of its declared types,
    // although two of them have defaults and may be left out.
    EXPECT_EQ(probe->argcount, -1);
    EXPECT_EQ(O::FindName(S("rt_typed"))->argcount, 3);
}

TEST_F(ClassRegistry, TheThreeSamplerNamesMapToTheirOwnRecordsOfOneHostClass)
{
    obrix_class *c = O::FindName(S("tbcapture~"));
    obrix_class *r = O::FindName(S("tbreader~"));
    obrix_class *l = O::FindName(S("tblooper~"));
    ASSERT_TRUE(c && r && l);
    // All three pairs are compared, since c != r and r != l alone would still allow c and l to be
    // the same record.
    EXPECT_TRUE(c != r && r != l && c != l);
    ASSERT_NE(O::getClass(c), nullptr);
    EXPECT_EQ(O::getClass(c), O::getClass(r));
    EXPECT_EQ(O::getClass(c), O::getClass(l));
    // Two libraries live side by side in one process here, and each must keep a host class of its
    // own.
    EXPECT_NE(O::getClass(c), O::getClass(O::FindName(S("rt_probe~"))));
    for (obrix_class *k : {c, r, l}) {
        EXPECT_TRUE(O::IsDSP(k) && O::HasAttributes(k) && O::HasDSPIn(k));
        EXPECT_EQ(k->argcount, -1);
        EXPECT_STREQ(k->library->name->s_name, "tonbank");
    }
}

TEST_F(ClassRegistry, FindNameKeepsTheFirstRecord)
{
    obrix_class *probe = O::FindName(S("rt_probe~"));
    obrix_class *layout = O::FindName(S("rt_layout~"));
    // The second argument is a record to file under the name if the name is still free. Here the
    // name is taken, so layout is ignored and probe comes back; the next line checks that the
    // entry was not replaced either.
    EXPECT_EQ(O::FindName(S("rt_probe~"), layout), probe);
    EXPECT_EQ(O::FindName(S("rt_probe~")), probe);
    EXPECT_EQ(O::FindName(S("rt_nothing_here")), nullptr);
    // A free name takes the offered record, so layout can now be found under two names.
    EXPECT_EQ(O::FindName(S("rt_second_name"), layout), layout);
    EXPECT_EQ(O::FindName(S("rt_second_name")), layout);
}

TEST_F(ClassRegistry, EveryNameOfANamesListIsRegisteredAndCreates)
{
    obrix_class *one = O::FindName(S("rt_one~"));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(O::FindName(S("rt_two~")), one);
    EXPECT_EQ(O::FindName(S("rthelp/")), nullptr);   // the help reference
    t_object *x = hostsim::new_object("rt_two~", {tbtest::s("ok")});
    ASSERT_NE(x, nullptr);
    // The object reports the name it was created by, while its class id is the record shared by
    // both names. Code that needs to tell aliases apart has to use the name.
    EXPECT_STREQ(rt::obj(x)->thisName(), "rt_two~");
    EXPECT_EQ(rt::obj(x)->thisClassId(), one);
}

TEST_F(ClassRegistry, SetUpExceptionsAreReportedAndTheClassStaysRegistered)
{
    // These messages come from the set-up of the classes at load time, so they are read from
    // rt::load_console() and not from the current console.
    const std::vector<std::string> &c = rt::load_console();
    EXPECT_TRUE(contains(c, "error: rtbadstd: setup broke"));
    EXPECT_TRUE(contains(c, "error: rtbadstr: setup string"));
    EXPECT_TRUE(contains(c, "error: rtbadany - Unknown exception while initializing class"));
    // With the three texts found above, a size of 3 proves that nothing else was reported.
    EXPECT_EQ(c.size(), 3u);
    for (const char *n : {"rt_badstd", "rt_badstr", "rt_badany"})
        EXPECT_NE(O::FindName(S(n)), nullptr) << n;
    EXPECT_NE(hostsim::new_object("rt_badstd", {}), nullptr);
}

void lib_throws_std() { throw std::runtime_error("lib broke"); }
void lib_throws_str()
{
    // Only the pointer is thrown, so the array is static to outlive the call. Its elements are not
    // const, which makes the thrown type char *; a string literal would throw const char *, and a
    // handler for char * does not catch that.
    static char text[] = "lib string";
    throw text;
}
// A double is neither a std::exception nor a string, so it ends in the report for unknown
// exceptions.
void lib_throws_any() { throw 1.5; }

TEST_F(ClassRegistry, LibrarySetUpExceptionsAreReportedWithoutAHostClass)
{
    struct Case { const char *name; void (*fn)(); const char *text; } cases[] = {
        {"rt_badlib1", lib_throws_std, "error: rt_badlib1 - lib broke"},
        {"rt_badlib2", lib_throws_str, "error: rt_badlib2 - lib string"},
        {"rt_badlib3", lib_throws_any,
         "error: rt_badlib3 - Unknown exception at library setup"}};
    for (const Case &c : cases) {
        hostsim::clear_console();
        O::lib_init(c.name, c.fn);
        EXPECT_EQ(tbtest::console_texts(), std::vector<std::string>{c.text});
        // After a failed set-up curlib still points to the library record, with its name filled in
        // but no host class.
        ASSERT_NE(O::curlib, nullptr);
        EXPECT_EQ(O::curlib->hostclass, nullptr);
        EXPECT_STREQ(O::curlib->name->s_name, c.name);
    }
    // The last failed library would otherwise remain the current one for whatever runs next in
    // this process.
    O::curlib = nullptr;
}

TEST(NamesList, ExtractTakesWordsBeforeTheCommaAndTheReferenceAfterIt)
{
    // Index 0 and up counts words before the comma, and -1 asks for the text after it. So "a, b c"
    // has no word 1, because b lies behind the comma. The reference loses its leading blanks but
    // keeps inner ones: "ref dir/" is one result.
    struct Case { const char *names; int ix; const char *want; } cases[] = {
        {"a b c", 0, "a"},
        {"a b c", 2, "c"},
        {"a b c", 3, nullptr},
        {"  one\ttwo  ", 1, "two"},
        {"a b, ref", -1, "ref"},
        {"a b,   ref dir/", -1, "ref dir/"},
        {"a b", -1, nullptr},
        {"a, b c", 1, nullptr},
        {"", 0, nullptr},
        {",ref", 0, nullptr},
    };
    for (const Case &c : cases) {
        const char *got = O::extract(c.names, c.ix);
        if (!c.want)
            EXPECT_EQ(got, nullptr) << c.names << " " << c.ix;
        else
            EXPECT_STREQ(got, c.want) << c.names << " " << c.ix;
    }
}

TEST(NamesList, AWordLongerThanTheBufferIsCut)
{
    const std::string word(3000, 'w');
    const std::string names = "x " + word + " y";
    const char *got = O::extract(names.c_str(), 1);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::string(got), std::string(1023, 'w'));
    // Cutting shortens the result but not the scan: the remaining 1977 letters are skipped with
    // their word. If they counted as a word of their own, index 2 would yield more w's instead of
    // y.
    EXPECT_STREQ(O::extract(names.c_str(), 2), "y");
}

class Lifecycle : public rt::RtTest {};

TEST_F(Lifecycle, AttributeArgumentsAreSplitOffAndAppliedAfterTheXlets)
{
    // Six atoms, split at the first one that starts with @: the constructor sees 1 and 2, and the
    // other four (@min 10 @loop 1) are kept for the attributes.
    std::vector<t_atom> args = tbtest::atoms("1 2 @min 10 @loop 1");
    t_object *x = hostsim::new_object("rt_probe~", args);
    ASSERT_NE(x, nullptr);
    const rt::Log &l = rt::log();
    ASSERT_EQ(l.ctor_argc, 2);
    EXPECT_EQ(l.ctor_argv[0].a_w.w_long, 1);
    EXPECT_EQ(l.ctor_argv[1].a_w.w_long, 2);
    EXPECT_EQ(l.init_aargc, 4);
    EXPECT_EQ(l.init_aarg0, "@min");
    // The setters run between init and finalize, so init cannot rely on attribute values from the
    // arguments, while finalize already sees min 10 and loop 1.
    EXPECT_EQ(l.events, (std::vector<std::string>{
                            "init", "set min", "set loop",
                            "finalize min=10.000000 loop=1"}));
    // These statics carry the arguments and the header during one creation; left set, they would
    // point at data of a creation that is over.
    EXPECT_EQ(O::creating_attr_argc, 0);
    EXPECT_EQ(O::creating_attr_argv, nullptr);
    EXPECT_EQ(O::creating_hdr, nullptr);
    EXPECT_TRUE(hostsim::console().empty());
}

TEST_F(Lifecycle, InitingIsTrueWhileConstructingAndInitialising)
{
    t_object *x = hostsim::new_object("rt_probe~", {});
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(rt::log().ctor_initing);
    EXPECT_TRUE(rt::log().init_initing);
    // The flag is already down when finalize runs, not only after creation returns.
    EXPECT_FALSE(rt::log().fin_initing);
    EXPECT_FALSE(O::Initing());
    obrix_obj_single *o = rt::obj<obrix_obj_single>(x);
    // The host's object pointer and the header pointer are the same address, which is what allows
    // the cast between them.
    EXPECT_EQ(o->thisHdr(), reinterpret_cast<obrix_hdr *>(x));
    EXPECT_STREQ(o->thisName(), "rt_probe~");
    EXPECT_TRUE(o->NeedDSP());
}

TEST_F(Lifecycle, FailedCreationsReportAndLeaveNoInstance)
{
    // A null text means that the creation has to fail without any message.
    struct Case { const char *mode; const char *text; } cases[] = {
        {"std", "error: rt_thrower - Exception while creating object: ctor broke"},
        {"str", "error: rt_thrower - Exception while creating object: ctor string"},
        {"int", "error: rt_thrower - Unknown exception while creating object"},
        {"initthrow", "error: rt_thrower - Exception while creating object: init broke"},
        {"initfalse", nullptr},
        {"finfalse", nullptr},
    };
    for (const Case &c : cases) {
        hostsim::clear_console();
        // Taken anew for each case, so a leak is charged to the mode that caused it.
        const long heap = hostsim::sysmem_live();
        EXPECT_EQ(hostsim::new_object("rt_thrower", {tbtest::s(c.mode)}), nullptr)
            << c.mode;
        EXPECT_EQ(rt::log().live, 0) << c.mode;
        EXPECT_EQ(hostsim::sysmem_live(), heap) << c.mode;
        if (c.text)
            EXPECT_EQ(tbtest::console_texts(), std::vector<std::string>{c.text});
        else
            EXPECT_TRUE(hostsim::console().empty()) << c.mode;
        // A throw leaves creation halfway, so the failure path must reset the same state as a
        // success; otherwise the next object would start with stale values.
        EXPECT_FALSE(O::Initing());
        EXPECT_EQ(O::creating_hdr, nullptr);
    }
    EXPECT_TRUE(hostsim::objects().empty());
    // The registry still creates the class afterwards.
    EXPECT_NE(hostsim::new_object("rt_thrower", {}), nullptr);
    EXPECT_EQ(rt::log().live, 1);
}

TEST_F(Lifecycle, AnUnknownNameYieldsNullWithoutAReport)
{
    EXPECT_EQ(O::obj_new(S("rt_never_registered"), 0, nullptr), nullptr);
    EXPECT_TRUE(hostsim::console().empty());
}

TEST_F(Lifecycle, TypedCreationArgumentsAreTestedAndConverted)
{
    // declared: A_LONG, A_DEFFLOAT, A_DEFSYM
    struct Case { const char *args; const char *error; const char *want; } cases[] = {
        {"3", nullptr, "i3 f0 s"},
        {"3.9 2 foo", nullptr, "i3 f2 sfoo"},
        {"-3.9 0.5", nullptr, "i-3 f0.5 s"},
        {"", "error: rt_typed: Not enough creation arguments", nullptr},
        {"1 2 foo 4", "error: rt_typed: Too many creation arguments", nullptr},
        {"a", "error: rt_typed: Creation arguments do not match", nullptr},
        {"1 x", "error: rt_typed: Creation arguments do not match", nullptr},
        {"1 2 3", "error: rt_typed: Creation arguments do not match", nullptr},
    };
    for (const Case &c : cases) {
        hostsim::clear_console();
        // Puts ctor_argc back to -1, by which a refused case shows that no constructor ran; a
        // count left from an accepted case would hide that.
        rt::clear_log();
        t_object *x = hostsim::new_object("rt_typed", tbtest::atoms(c.args));
        if (c.error) {
            EXPECT_EQ(x, nullptr) << c.args;
            EXPECT_EQ(tbtest::console_texts(), std::vector<std::string>{c.error});
            EXPECT_EQ(rt::log().ctor_argc, -1) << "constructed for " << c.args;
            continue;
        }
        ASSERT_NE(x, nullptr) << c.args;
        std::string got;
        for (const t_atom &a : rt::log().ctor_argv) {
            char buf[64];
            // The letter records the type that arrived, so an unconverted 3.9 would show as f3.9
            // and fail against i3.
            if (a.a_type == A_LONG)
                snprintf(buf, sizeof buf, "i%lld", (long long)a.a_w.w_long);
            else if (a.a_type == A_FLOAT)
                snprintf(buf, sizeof buf, "f%g", a.a_w.w_float);
            else
                snprintf(buf, sizeof buf, "s%s", a.a_w.w_sym->s_name);
            got += (got.empty() ? "" : " ") + std::string(buf);
        }
        EXPECT_EQ(got, c.want) << c.args;
        EXPECT_TRUE(hostsim::console().empty());
    }
}

TEST_F(Lifecycle, DestructionRunsExitAndReleasesTheInstance)
{
    const long heap = hostsim::sysmem_live();
    t_object *x = hostsim::new_object("rt_thrower", {});
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(rt::log().live, 1);
    hostsim::free_object(x);
    EXPECT_EQ(rt::log().live, 0);
    // The whole event list is compared, so exit must run exactly once.
    EXPECT_EQ(rt::log().events, std::vector<std::string>{"exit"});
    EXPECT_EQ(hostsim::sysmem_live(), heap);
    EXPECT_TRUE(hostsim::console().empty());
}

TEST_F(Lifecycle, ARecordWithoutInstanceIsFreedWithoutHarm)
{
    // This record is on the stack, so obj_free may release the instance it points to, here null,
    // but never the record itself.
    obrix_hdr rec;
    memset(&rec, 0, sizeof rec);
    O::obj_free(&rec);
    O::obj_free(nullptr);
    EXPECT_TRUE(hostsim::console().empty());
}

}  // namespace
