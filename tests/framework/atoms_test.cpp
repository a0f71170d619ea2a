// Atom reads and writes, the overlap-safe copy and the owned atom lists.
#include "obrix.h"
#include "tbtest.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

// Checks the static atom functions of obrix_single and its two list types against hand-picked
// values. The value tests build atoms with the tbtest helpers, or field by field, and compare what
// the readers return. The list tests load ranges into a list, then use counts, elements and the
// address of the atoms to tell reuse, reallocation and inline storage apart. Each test builds its
// own atoms, so their order does not matter.
typedef obrix_single O;
using tbtest::f;
using tbtest::i;
using tbtest::s;

// Fills the 64-bit field directly, because SetInt takes an int and could not store a value such as
// 2^32 + 5.
atom raw_long(int64_t v)
{
    atom a;
    a.a_type = A_LONG;
    a.a_w.w_long = v;
    return a;
}

// An atom list that shows where its atoms live.
template <class L>
bool IsInline(const L &l)
{
    // Atoms lying within the bytes of the list object are a member array; an address outside that
    // span means heap storage.
    const char *p = reinterpret_cast<const char *>(l.Atoms());
    const char *b = reinterpret_cast<const char *>(&l);
    return p >= b && p < b + sizeof(L);
}

TEST(AtomReads, NumbersConvertBetweenWidthsAsDeclared)
{
    struct Case {
        const char *what;
        atom a;
        int asint;
        float asfloat;
        bool asbool;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In each row asbool equals asint != 0, so 0.5 is false although it is not zero. A long is
    // narrowed before the float is read too: 2^31 gives float(INT_MIN), not +2^31.
    const Case cases[] = {
        {"float -2.7 truncates toward zero", f(-2.7), -2, -2.7f, true},
        {"float 2.9 truncates toward zero", f(2.9), 2, 2.9f, true},
        {"float 0.5 is false as bool", f(0.5), 0, 0.5f, false},
        {"int 7", i(7), 7, 7.0f, true},
        {"int keeps its low 32 bits", raw_long((int64_t(1) << 32) + 5), 5, 5.0f,
         true},
        {"int 0xffffffff reads as -1", raw_long(0xffffffffLL), -1, -1.0f, true},
        {"int 2^31 reads as INT_MIN", raw_long(int64_t(1) << 31), INT_MIN,
         float(INT_MIN), true},
        {"float above int range saturates", f(3e9), INT_MAX, 3e9f, true},
        {"float below int range saturates", f(-1e20), INT_MIN, -1e20f, true},
        {"float infinity saturates", f(HUGE_VAL), INT_MAX,
         std::numeric_limits<float>::infinity(), true},
        {"float NaN gives 0", f(nan), 0, nan, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // No row expects 99, so a numeric atom that wrongly falls back to the default shows up.
        EXPECT_EQ(O::GetAInt(c.a, 99), c.asint);
        // NaN compares unequal to itself, so EXPECT_EQ could not pass here.
        if (std::isnan(c.asfloat))
            EXPECT_TRUE(std::isnan(O::GetAFloat(c.a, 99)));
        else
            EXPECT_EQ(O::GetAFloat(c.a, 99), c.asfloat);
        EXPECT_EQ(O::GetABool(c.a), c.asbool);
        EXPECT_TRUE(O::CanbeInt(c.a) && O::CanbeFloat(c.a) && O::CanbeBool(c.a));
    }
}

TEST(AtomReads, SymbolAtomsYieldDefaultsForNumbers)
{
    const atom a = s("word");
    EXPECT_EQ(O::GetAInt(a, 42), 42);
    EXPECT_EQ(O::GetAFloat(a, 1.5f), 1.5f);
    EXPECT_FALSE(O::GetABool(a));
    EXPECT_FALSE(O::CanbeBool(a));
    EXPECT_STREQ(O::GetString(a), "word");
}

TEST(AtomWrites, SetIntSignExtendsAndSetFloatWidens)
{
    atom a;
    O::SetInt(a, -1);
    EXPECT_EQ(a.a_type, A_LONG);
    // Zero extension would leave 4294967295 here instead.
    EXPECT_EQ(a.a_w.w_long, -1);
    O::SetFloat(a, 0.1f);
    EXPECT_EQ(a.a_type, A_FLOAT);
    EXPECT_EQ(a.a_w.w_float, double(0.1f));
    O::SetBool(a, true);
    EXPECT_EQ(a.a_w.w_long, 1);
    O::SetSymbol(a, O::MakeSymbol("x"));
    EXPECT_EQ(a.a_type, A_SYM);
    // Symbols are compared by pointer, so making "x" twice must give the same one.
    EXPECT_EQ(O::GetSymbol(a), O::MakeSymbol("x"));
}

TEST(CopyAtoms, OverlappingRangesCopyTheSourceInBothDirections)
{
    // The source is buf[4..8]. Shift 1 writes buf[5..9], where a plain forward copy would
    // overwrite buf[5] before reading it; shift -1 is the mirror case for a backward copy. Shifts
    // of 3 reach buf[1] and buf[11], still inside the 12 atoms.
    for (int shift : {-3, -1, 1, 3}) {
        SCOPED_TRACE(shift);
        atom buf[12];
        for (int k = 0; k < 12; ++k) O::SetInt(buf[k], k);
        const int from = 4, n = 5;
        O::CopyAtoms(n, buf + from + shift, buf + from);
        for (int k = 0; k < n; ++k) EXPECT_EQ(O::GetInt(buf[from + shift + k]), from + k);
    }
}

TEST(AtomList, SameSizeReusesTheArrayOtherSizesReallocateExactly)
{
    const std::vector<atom> three = tbtest::atoms("1 2 3");
    const std::vector<atom> four = tbtest::atoms("1 2 3 4");

    O::AtomList l;
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(l.Atoms(), nullptr);
    l(3, three.data());
    const atom *first = l.Atoms();
    // Only the first three of the four atoms are loaded, so the count stays 3 and the pointer must
    // not change.
    l(3, four.data());
    EXPECT_EQ(l.Atoms(), first);
    EXPECT_EQ(O::GetInt(l[2]), 3);

    O::AtomList m;
    m(4, four.data());
    m(3, three.data());
    EXPECT_EQ(m.Count(), 3);
    EXPECT_EQ(O::GetInt(m[0]), 1);

    m(0, nullptr);
    EXPECT_EQ(m.Count(), 0);
    EXPECT_EQ(m.Atoms(), nullptr);
}

TEST(AtomList, OffsetSetAndNullArrayOnlyResize)
{
    const std::vector<atom> two = tbtest::atoms("8 9");
    O::AtomList l;
    // Offset 1 plus 2 atoms makes a count of 3; l[0] lies before the offset and gets no value from
    // the source, so it is not checked.
    l.Set(2, two.data(), 1, true);
    ASSERT_EQ(l.Count(), 3);
    EXPECT_EQ(O::GetInt(l[1]), 8);
    EXPECT_EQ(O::GetInt(l[2]), 9);

    l.Set(5, nullptr, 0, true);
    EXPECT_EQ(l.Count(), 5);

    // without a resize the list keeps its size and takes what fits
    O::AtomList small;
    small(2, two.data());
    const std::vector<atom> many = tbtest::atoms("1 2 3 4 5 6");
    // One slot is left after offset 1 in a list of two, so only the first of the six atoms goes in
    // and small[0] keeps its 8.
    small.Set(6, many.data(), 1, false);
    EXPECT_EQ(small.Count(), 2);
    EXPECT_EQ(O::GetInt(small[0]), 8);
    EXPECT_EQ(O::GetInt(small[1]), 1);
}

TEST(AtomListStatic, MovesBetweenInlineStorageAndHeap)
{
    std::vector<atom> v;
    // Each atom holds its own index, so a value read back tells which source position it came
    // from.
    for (int k = 0; k < 17; ++k) v.push_back(i(k));

    O::AtomListStatic<16> l;
    l(16, v.data());
    EXPECT_TRUE(IsInline(l));
    l(17, v.data());
    EXPECT_FALSE(IsInline(l));
    EXPECT_EQ(l.Count(), 17);
    EXPECT_EQ(O::GetInt(l[16]), 16);
    // Shrinking from 17 to 5 has to leave the heap again, loading v[10..14].
    l(5, v.data() + 10);
    EXPECT_TRUE(IsInline(l));
    EXPECT_EQ(l.Count(), 5);
    EXPECT_EQ(O::GetInt(l[0]), 10);
    EXPECT_EQ(O::GetInt(l[4]), 14);

    // an offset load inside the inline capacity keeps what the storage held
    l.Set(2, v.data(), 1, true);
    EXPECT_EQ(l.Count(), 3);
    EXPECT_EQ(O::GetInt(l[0]), 10);
    EXPECT_EQ(O::GetInt(l[1]), 0);

    O::AtomListStatic<16> c(3, v.data() + 1);
    EXPECT_TRUE(IsInline(c));
    EXPECT_EQ(O::GetInt(c[2]), 3);

    O::AtomListStatic<32> big;
    big(17, v.data());
    EXPECT_TRUE(IsInline(big));
}

}  // namespace
