// The framework's ordered table: replacement, placement of keys around full
// nodes, in-order iteration and clearing.
#include "obtable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Keys map to addresses in this array, so every key below 4096 has a distinct value that is not
// null, and a null result can only mean "absent". The integers themselves are never read.
int values[4096];
int *V(int k) { return &values[k]; }

// A table that counts the child nodes its root creates.
template <int N>
class CountingTable : public TablePtrMap<int, int *, N> {
public:
    int rootchildren = 0;

protected:
    // Counts first, then leaves the making of the node to the base version. The call must be
    // qualified, or it would enter this override again without end.
    TableAnyMap *_newmap(TableAnyMap *p) override {
        ++rootchildren;
        return TablePtrMap<int, int *, N>::_newmap(p);
    }
};

// Walks the table in iteration order and checks each value against its key on the way, so callers
// need to compare only the keys. This holds only for tables that store V(k) under k.
template <class T>
std::vector<int> Keys(const T &t)
{
    std::vector<int> k;
    for (typename T::iterator it(t); it; ++it) {
        EXPECT_EQ(it.data(), V(it.key()));
        k.push_back(it.key());
    }
    return k;
}

TEST(Table, EmptyTableFindsNothingAndIteratesNothing)
{
    TablePtrMap<int, int *, 8> t;
    EXPECT_EQ(t.find(3), nullptr);
    EXPECT_EQ(t.size(), 0);
    typedef TablePtrMap<int, int *, 8>::iterator iter;
    EXPECT_FALSE(iter(t));
}

TEST(Table, InsertingAPresentKeyReplacesAndYieldsTheOldValue)
{
    TablePtrMap<int, int *, 8> t;
    EXPECT_EQ(t.insert(5, V(1)), nullptr);
    EXPECT_EQ(t.insert(5, V(2)), V(1));
    EXPECT_EQ(t.size(), 1);
    EXPECT_EQ(t.find(5), V(2));
}

TEST(Table, NinthKeyOutsideAFullRootGoesToANewChild)
{
    CountingTable<8> up;
    // Keys 1 to 8 fill the root; 9 lies above its range and needs the child. The descending run
    // below mirrors this, with 1 falling below a root of 2 to 9.
    for (int k = 1; k <= 9; ++k) up.insert(k, V(k));
    EXPECT_EQ(up.rootchildren, 1);
    EXPECT_EQ(Keys(up), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));

    CountingTable<8> down;
    for (int k = 9; k >= 1; --k) down.insert(k, V(k));
    EXPECT_EQ(down.rootchildren, 1);
    EXPECT_EQ(down.find(1), V(1));
    EXPECT_EQ(Keys(down), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(Table, KeyInsideAFullRootPushesTheLargestKeyRight)
{
    CountingTable<8> t;
    // Eight keys, 0 to 70, fill the root exactly, so no child exists yet.
    for (int k = 0; k < 8; ++k) t.insert(k * 10, V(k * 10));
    EXPECT_EQ(t.rootchildren, 0);
    t.insert(35, V(35));
    EXPECT_EQ(t.rootchildren, 1);   // the right child now holds 70
    EXPECT_EQ(t.find(70), V(70));
    EXPECT_EQ(t.find(35), V(35));
    // After 35 went in, the root holds 0, 10, 20, 30, 35, 40, 50 and 60, so it is full again and
    // 60 is its largest key.
    t.insert(5, V(5));              // pushes 60 into the same right child
    EXPECT_EQ(t.rootchildren, 1);
    EXPECT_EQ(t.size(), 10);
    EXPECT_EQ(Keys(t), (std::vector<int>{0, 5, 10, 20, 30, 35, 40, 50, 60, 70}));
}

TEST(Table, ManyKeysInAnyOrderAreFoundAndWalkedInAscendingOrder)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::vector<int> keys;
        for (int k = 0; k < 3000; ++k) keys.push_back(k);
        std::shuffle(keys.begin(), keys.end(), std::mt19937(seed));

        TablePtrMap<int, int *, 8> t;
        for (int k : keys) EXPECT_EQ(t.insert(k, V(k)), nullptr);
        EXPECT_EQ(t.size(), 3000);
        // ASSERT stops at the first lost key instead of reporting up to 3000 of them.
        for (int k : keys) ASSERT_EQ(t.find(k), V(k)) << k;
        EXPECT_EQ(t.find(3000), nullptr);
        EXPECT_EQ(t.find(-1), nullptr);

        std::vector<int> sorted = keys;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(Keys(t), sorted);
    }
}

TEST(Table, PointerKeysCompareByAddress)
{
    static const char names[8][2] = {};
    TablePtrMap<const char *, int *, 2> t;
    // Descending insertion into nodes of two keys spreads the eight over several nodes, yet the
    // walk must follow the ascending addresses of the array's rows.
    for (int k = 7; k >= 0; --k) t.insert(names[k], V(k));
    int expect = 0;
    for (TablePtrMap<const char *, int *, 2>::iterator it(t); it; ++it, ++expect)
        EXPECT_EQ(it.key(), names[expect]);
    EXPECT_EQ(expect, 8);
    EXPECT_EQ(t.find(names[3]), V(3));
}

TEST(Table, ClearEmptiesTheTableWhichCanBeFilledAgain)
{
    CountingTable<8> t;
    // A hundred keys exceed one node of eight, so clearing has to deal with children too.
    for (int k = 0; k < 100; ++k) t.insert(k, V(k));
    t.clear();
    EXPECT_EQ(t.size(), 0);
    EXPECT_EQ(t.find(5), nullptr);
    EXPECT_FALSE(CountingTable<8>::iterator(t));
    for (int k = 20; k > 0; --k) t.insert(k, V(k));
    EXPECT_EQ(t.size(), 20);
    EXPECT_EQ(Keys(t).front(), 1);
    EXPECT_EQ(Keys(t).back(), 20);
}

}  // namespace
