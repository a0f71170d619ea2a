// Root services: console reports, sized and aligned blocks, the heap split,
// and the object's locks.
#include "rt_lib.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

namespace {

typedef obrix_root_single R;

class RootServices : public tbtest::HostTest {};

// An error is the host's to mark: the text carries no marking of ours.
// Posted outside any object, a line is about no object.
TEST_F(RootServices, ReportsReachTheConsoleVerbatim)
{
    R::post("%s", "50% off %d %s");
    R::error("%s: %i", "tb%n", 3);
    R::post("plain");
    ASSERT_EQ(hostsim::console().size(), 3u);
    EXPECT_FALSE(hostsim::console()[0].error);
    EXPECT_EQ(hostsim::console()[0].text, "50% off %d %s");
    EXPECT_TRUE(hostsim::console()[1].error);
    EXPECT_EQ(hostsim::console()[1].text, "tb%n: 3");
    EXPECT_EQ(hostsim::console()[2].text, "plain");
    for (const auto &l : hostsim::console()) {
        EXPECT_EQ(l.object, nullptr);
        EXPECT_EQ(l.source, "");
    }
}

TEST_F(RootServices, LongReportsAreCutToTheirBuffer)
{
    const std::string big(5000, 'x');
    R::post("%s", big.c_str());
    R::error("%s", big.c_str());
    ASSERT_EQ(hostsim::console().size(), 2u);
    EXPECT_EQ(hostsim::console()[0].text, std::string(1023, 'x'));
    EXPECT_EQ(hostsim::console()[1].text, std::string(1023, 'x'));
}

// The block's total (request + 8-byte header) decides the heap.
TEST_F(RootServices, SizedBlocksSplitBetweenTheHeapsAt32000Bytes)
{
    struct Case { size_t total; bool host; } cases[] = {
        {9, true}, {31999, true}, {32000, false}, {100000, false}};
    for (const Case &c : cases) {
        const long before = hostsim::sysmem_live();
        // The case gives the total, so the request is 8 bytes smaller: 31991 bytes still come from
        // the host's heap, 31992 do not.
        void *p = R::operator new(c.total - 8);
        EXPECT_EQ(hostsim::sysmem_live(), before + (c.host ? 1 : 0)) << c.total;
        // The header in front of the block holds the total, from which the release can tell the
        // heap. It is copied out bytewise to avoid reading it through a cast pointer.
        uint64_t stored;
        memcpy(&stored, static_cast<char *>(p) - 8, 8);
        EXPECT_EQ(stored, c.total);
        memset(p, 0xab, c.total - 8);
        R::operator delete(p);
        EXPECT_EQ(hostsim::sysmem_live(), before) << c.total;
    }
    void *a = R::operator new[](40);
    R::operator delete[](a);
    // Null is accepted by every form of release.
    R::operator delete(nullptr);
    R::operator delete[](nullptr);
    R::FreeAligned(nullptr);
}

TEST_F(RootServices, AlignedBlocksAreAlignedAndReleasedToTheirHeap)
{
    // total = size + 15 + 16
    struct Case { size_t size; bool host; } cases[] = {
        {1, true}, {8 * 64, true}, {31968, true}, {31969, false}, {1 << 20, false}};
    for (const Case &c : cases) {
        const long before = hostsim::sysmem_live();
        void *p = R::NewAligned(c.size, 128);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << c.size;
        EXPECT_EQ(hostsim::sysmem_live(), before + (c.host ? 1 : 0)) << c.size;
        // Writes the full requested size before the release, so a block that is too short or a
        // header inside it would be damaged here.
        memset(p, 0xcd, c.size);
        R::FreeAligned(p);
        EXPECT_EQ(hostsim::sysmem_live(), before) << c.size;
    }
}

class ObjectLocks : public rt::RtTest {};

TEST_F(ObjectLocks, TheHoldingThreadMayLockAgainAndOthersWait)
{
    t_object *x = hostsim::new_object("rt_probe~", {});
    ASSERT_NE(x, nullptr);
    obrix_obj_single *o = rt::obj<obrix_obj_single>(x);

    std::atomic<bool> entered(false);
    // Declared outside the block so that it can be joined after the outer lock is gone. Joining
    // while the lock is held would never return.
    std::thread other;
    {
        // One lock is taken through the host record and the next through the instance; both must
        // reach the same lock of the object.
        obrix_obj_single::Locker outer(reinterpret_cast<obrix_hdr *>(x));
        {
            obrix_obj_single::Locker inner(o);   // again, same thread
        }
        // Another message thread waits until the last Unlock.
        other = std::thread([&] {
            obrix_obj_single::Locker again(o);
            entered = true;
        });
        // Gives the other thread time to start and reach the lock. Had it got through, it would
        // have set the flag.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_FALSE(entered.load());
    }
    other.join();
    EXPECT_TRUE(entered.load());

    // The global region is re-entrant for its holder as well.
    obrix_obj_single::Locker g1((obrix_obj_single *)nullptr);
    obrix_obj_single::Locker g2((obrix_obj_single *)nullptr);
}

}  // namespace
