// The method and attribute registry: items filed per inlet and tag, index
// numbering, the typed-argument limit and the accessor items of attributes.
#include "obmeth.h"
#include "obrix.h"
#include "tbtest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Fills two item tables, meths and attrs, through AddMethod and AddAttrib and reads them back by
// tag and inlet. An attribute is filed in attrs and also produces messages in meths, whose attr
// pointers lead back to the attribute items, so several tests look at both tables. The
// static_asserts before the fixture check at compile time which type code each kind of member
// yields. The handlers are only registered; no test here calls one.
typedef obrix_base_single B;

bool h0(obrix_base_single *) { return true; }
bool hf(obrix_base_single *, float &) { return true; }
bool hi(obrix_base_single *, int &) { return true; }

// The handlers obclass.h makes from members carry the code of their
// registration type at compile time, so a description can be checked where
// it meets them: each member kind gives its code, and an accessor pair of
// two types does not build (not shown: it is a compile error).
struct coded : obrix_base_single {
    void m_go() {}
    void m_level(float) {}
    // A count together with an atom pointer is the form for a variable argument list and yields
    // arg_list, not a code for the int.
    void m_words(int, const atom *) {}
    void mg_pos(float &) const {}
    void m_pos(float) {}
    void mg_list(AtomList &) const {}
    void ms_list(const AtomList &) {}
    // Data members can stand in for accessor methods: the same member pointer serves as getter and
    // as setter below.
    int count = 0;
    bool flag = false;
    enum mode : int { one, two } md = one;
};
static_assert(obrix_code_of(obrix_method<&coded::m_go>) == B::arg_end, "");
static_assert(obrix_code_of(obrix_method<&coded::m_level>) == B::arg_float, "");
static_assert(obrix_code_of(obrix_method<&coded::m_words>) == B::arg_list, "");
static_assert(obrix_attr_code(obrix_getter<&coded::mg_pos>,
                              obrix_setter<&coded::m_pos>) == B::arg_float, "");
// With one side null the code comes from the side that is present.
static_assert(obrix_attr_code(obrix_getter<&coded::count>, nullptr) ==
                  B::arg_int, "");
static_assert(obrix_attr_code(nullptr, obrix_setter<&coded::flag>) ==
                  B::arg_bool, "");
static_assert(obrix_attr_code(obrix_getter<&coded::md>,
                              obrix_setter<&coded::md>) == B::arg_int,
              "an enumeration is registered as an int");
// The getter fills an AtomList & and the setter takes a const AtomList &; both must reduce to the
// same code to form a pair.
static_assert(obrix_attr_code(obrix_getter<&coded::mg_list>,
                              obrix_setter<&coded::ms_list>) == B::arg_atomlist,
              "");

class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset comes first, so that nothing Setup does in the host is wiped again.
        hostsim::reset();
        obrix_single::Setup();
    }
    const symbol *S(const std::string &n) { return obrix_single::MakeSymbol(n.c_str()); }
    // The cast is unchecked: use M for items found in meths and A for items found in attrs. A null
    // item stays null, so a failed lookup can still be tested after the cast.
    static const B::MethItem *M(const B::Item *it) {
        return static_cast<const B::MethItem *>(it);
    }
    static const B::AttrItem *A(const B::Item *it) {
        return static_cast<const B::AttrItem *>(it);
    }
    // The framework builds a new fixture object for each test, so both tables start empty and
    // indexes start at 0.
    B::ItemCont meths, attrs;
};

TEST_F(Registry, MoreThanFiveTypedCodesAreReportedAndCutToFive)
{
    // Six codes, one more than the limit, with arg_end closing the list. The method is not
    // refused: it is filed with the first five.
    B::AddMethod(&meths, 0, S("six"), obrix_fncast<B::methfun>(&h0), B::arg_float,
                 B::arg_float, B::arg_float, B::arg_float, B::arg_float,
                 B::arg_float, B::arg_end);
    EXPECT_EQ(tbtest::console_texts(),
              std::vector<std::string>{
                  "error: obrix - method six: only 5 arguments are "
                  "type-checkable: use variable argument list for more"});
    const B::MethItem *m = M(meths.FindList(S("six"), 0));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->argc, 5);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(m->args[k], B::arg_float);

    // Exactly five is still allowed, so the console keeps the single message from the call above.
    B::AddMethod(&meths, 0, S("five"), obrix_fncast<B::methfun>(&h0), B::arg_int,
                 B::arg_int, B::arg_int, B::arg_int, B::arg_int, B::arg_end);
    EXPECT_EQ(tbtest::console_texts().size(), 1u);
}

TEST_F(Registry, MethodOnInletTwoCreatesTheSetsForInletsMinusOneToTwo)
{
    EXPECT_FALSE(meths.Contained(-1));
    B::AddMethod(&meths, 2, S("x"), &h0, B::arg_end);
    // The sets have no gaps: one method on inlet 2 creates those for -1, 0, 1 and 2, and the ones
    // without a method stay empty.
    EXPECT_EQ(meths.Min(), -1);
    EXPECT_EQ(meths.Max(), 2);
    for (int in = -1; in <= 2; ++in) EXPECT_TRUE(meths.Contained(in)) << in;
    EXPECT_FALSE(meths.Contained(3));
    EXPECT_EQ(meths.GetInlet(1).size(), 0);
    EXPECT_EQ(meths.GetInlet(2).size(), 1);
    // lookups on inlets without a set find nothing
    EXPECT_EQ(meths.FindList(S("x"), 3), nullptr);
    EXPECT_EQ(meths.FindList(S("x"), 1000), nullptr);
    EXPECT_EQ(meths.FindList(S("x"), -7), nullptr);
}

TEST_F(Registry, SameTagTwiceChainsInRegistrationOrder)
{
    B::AddMethod(&meths, 0, S("t"), &h0, B::arg_end);
    B::AddMethod(&meths, 0, S("t"), obrix_fncast<B::methfun>(&hf), B::arg_float,
                 B::arg_end);
    // Same tag on another inlet: it counts as a member but must not join the chain of inlet 0,
    // which ends after two items.
    B::AddMethod(&meths, 1, S("t"), &h0, B::arg_end);
    const B::Item *it = meths.FindList(S("t"), 0);
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(M(it)->argc, 0);
    ASSERT_NE(it->next, nullptr);
    EXPECT_EQ(M(it->next)->argc, 1);
    EXPECT_EQ(it->next->next, nullptr);
    EXPECT_EQ(meths.Members(), 3);
}

TEST_F(Registry, AttributeAddsSetterThenGetterItemsAndTheirMessages)
{
    // The getter is passed before the setter, but the items are filed the other way round: setter
    // with index 0, then getter with index 1.
    B::AddAttrib(&attrs, &meths, S("min"), B::arg_float,
                 obrix_fncast<B::methfun>(&hf), obrix_fncast<B::methfun>(&hf));
    EXPECT_EQ(attrs.Members(), 2);
    EXPECT_EQ(meths.Members(), 2);

    const B::Item *a = attrs.FindList(S("min"), 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->next, nullptr);
    EXPECT_TRUE(A(a)->IsSet());
    EXPECT_EQ(A(a)->index, 0);
    EXPECT_TRUE(A(a->next)->IsGet());
    EXPECT_EQ(A(a->next)->index, 1);
    EXPECT_EQ(A(a)->argtp, B::arg_float);
    EXPECT_EQ(A(a)->tag, S("min"));

    // The setter message bears the attribute's own name and takes one value; the getter message
    // adds the prefix "get" and takes none.
    const B::Item *set = meths.FindList(S("min"), 0);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->attr, A(a));
    EXPECT_EQ(M(set)->argc, 1);
    EXPECT_EQ(M(set)->args[0], B::arg_float);
    const B::Item *get = meths.FindList(S("getmin"), 0);
    ASSERT_NE(get, nullptr);
    EXPECT_EQ(get->attr, A(a->next));
    EXPECT_EQ(M(get)->argc, 0);
}

TEST_F(Registry, ReadOnlyAttributeHasOnlyGetterItems)
{
    B::AddAttrib(&attrs, &meths, S("scale"), B::arg_int,
                 obrix_fncast<B::methfun>(&hi), nullptr);
    EXPECT_EQ(attrs.Members(), 1);
    EXPECT_TRUE(A(attrs.FindList(S("scale"), 0))->IsGet());
    // Without a setter there is no message "scale", so nothing in the table offers to change the
    // value.
    EXPECT_EQ(meths.FindList(S("scale"), 0), nullptr);
    EXPECT_NE(meths.FindList(S("getscale"), 0), nullptr);
}

TEST_F(Registry, IndexCountsEveryItemOfTheTableIncludingAccessors)
{
    B::AddMethod(&meths, 0, S("a"), &h0, B::arg_end);
    B::AddAttrib(&attrs, &meths, S("v"), B::arg_int, obrix_fncast<B::methfun>(&hi),
                 obrix_fncast<B::methfun>(&hi));
    B::AddMethod(&meths, -1, S("b"), &h0, B::arg_end);
    // "a" gets 0, the attribute adds the messages v and getv, and "b" therefore gets 3. The count
    // runs across inlets, as "b" sits on -1. Accessor items are counted but keep index 0
    // themselves.
    EXPECT_EQ(M(meths.FindList(S("a"), 0))->index, 0);
    EXPECT_EQ(M(meths.FindList(S("b"), -1))->index, 3);
    EXPECT_EQ(M(meths.FindList(S("v"), 0))->index, 0);   // accessor items
}

TEST_F(Registry, LongAttributeNameGetsItsGetMessage)
{
    // The message name is 303 characters long and must be found under its full length.
    const std::string name(300, 'q');
    B::AddAttrib(&attrs, &meths, S(name), B::arg_int, obrix_fncast<B::methfun>(&hi),
                 nullptr);
    EXPECT_NE(meths.FindList(S("get" + name), 0), nullptr);
}

}  // namespace
