// The command table, the folding of commands into one delta, and the
// hand-off of plans and commands between a message side and a signal
// routine: a folded burst has the effect of its commands applied one by
// one, a plan and the commands sent with it arrive together, and however
// the signal routine's takes fall between publishes, every command is
// applied exactly once.
#include "obplan.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The commands one by one, as their table rows say.
void apply_one(obrix_transport &t, const obrix_cmd &c)
{
    switch (c.op) {
    case obrix_cmd::run: t.run = c.a != 0; break;
    case obrix_cmd::setpos: t.pos = c.a; break;
    case obrix_cmd::clamp: t.pos = obrix_clampinto(t.pos, c.a, c.b); break;
    case obrix_cmd::reset:
        t.pos = 0;
        t.dir = 1;
        break;
    case obrix_cmd::dir: t.dir = 1; break;
    default: break;
    }
}

bool same(const obrix_transport &x, const obrix_transport &y)
{
    return std::memcmp(&x.pos, &y.pos, sizeof x.pos) == 0 && x.dir == y.dir &&
           x.run == y.run;
}

std::string show(const obrix_transport &t)
{
    return "pos " + std::to_string(t.pos) + " dir " + std::to_string(t.dir) +
           (t.run ? " running" : " stopped");
}

obrix_cmd cmd(int32_t op, double a = 0, double b = 0) { return obrix_cmd{op, a, b}; }

// Commands that meet every case of the position maps: sets, clamps that
// overlap, nest, lie apart on either side, touch, are inverted or empty.
const std::vector<obrix_cmd> &alphabet()
{
    static const std::vector<obrix_cmd> a = {
        cmd(obrix_cmd::run, 1),      cmd(obrix_cmd::run, 0),
        cmd(obrix_cmd::setpos, 50),  cmd(obrix_cmd::setpos, 700),
        cmd(obrix_cmd::clamp, 500, 600), cmd(obrix_cmd::clamp, 100, 200),
        cmd(obrix_cmd::clamp, 150, 550), cmd(obrix_cmd::clamp, 200, 200),
        cmd(obrix_cmd::clamp, 0, 1000),  cmd(obrix_cmd::clamp, 600, 300),
        cmd(obrix_cmd::clamp, 250, 120), cmd(obrix_cmd::reset),
        cmd(obrix_cmd::dir),         cmd(99, 5),
    };
    return a;
}

const std::vector<obrix_transport> &starts()
{
    static const std::vector<obrix_transport> s = {
        {0, 1, false},   {120, -1, true}, {200, 1, false}, {333.5, -1, false},
        {599, 1, true},  {5000, -1, true}, {-7, 1, false}, {kNaN, -1, true},
    };
    return s;
}

}  // namespace

TEST(CommandTable, EachCommandHasOneRow)
{
    for (int32_t op : {obrix_cmd::run, obrix_cmd::setpos, obrix_cmd::clamp,
                       obrix_cmd::reset, obrix_cmd::dir}) {
        int rows = 0;
        for (const obrix_cmd_row &r : obrix_cmd_table) rows += r.op == op;
        EXPECT_EQ(rows, 1) << "command " << op;
    }
    EXPECT_EQ(obrix_cmd_find(99), nullptr);
}

// Every sequence of up to four commands of the alphabet, from every start:
// the folded delta gives the same transport, bit for bit, as the commands
// one by one.
TEST(CommandTable, AFoldedSequenceEqualsItsCommandsOneByOne)
{
    const std::vector<obrix_cmd> &a = alphabet();
    const size_t n = a.size();
    long cases = 0;
    for (int len = 1; len <= 4; ++len) {
        size_t total = 1;
        for (int i = 0; i < len; ++i) total *= n;
        for (size_t code = 0; code < total; ++code) {
            std::vector<obrix_cmd> seq;
            for (size_t c = code, i = 0; i < (size_t)len; ++i, c /= n)
                seq.push_back(a[c % n]);
            obrix_delta d;
            for (const obrix_cmd &c : seq) d.Then(c);
            for (const obrix_transport &s : starts()) {
                obrix_transport one = s, folded = s;
                for (const obrix_cmd &c : seq) apply_one(one, c);
                d.Apply(folded);
                ++cases;
                if (!same(one, folded)) {
                    std::string names;
                    for (const obrix_cmd &c : seq)
                        names += " [" + std::to_string(c.op) + " " +
                                 std::to_string(c.a) + " " +
                                 std::to_string(c.b) + "]";
                    FAIL() << "from " << show(s) << " by" << names << ": one by one "
                           << show(one) << ", folded " << show(folded);
                }
            }
        }
    }
    EXPECT_GT(cases, 0);
}

// Deltas fold into deltas as their commands would: split a sequence
// anywhere, fold both halves, join them.
TEST(CommandTable, JoinedDeltasEqualOneFold)
{
    std::mt19937 rng(29);
    const std::vector<obrix_cmd> &a = alphabet();
    for (int trial = 0; trial < 20000; ++trial) {
        std::vector<obrix_cmd> seq(1 + rng() % 12);
        for (obrix_cmd &c : seq) c = a[rng() % a.size()];
        const size_t cut = rng() % (seq.size() + 1);
        obrix_delta whole, head, tail;
        for (size_t i = 0; i < seq.size(); ++i) {
            whole.Then(seq[i]);
            (i < cut ? head : tail).Then(seq[i]);
        }
        head.Then(tail);
        for (const obrix_transport &s : starts()) {
            obrix_transport x = s, y = s;
            whole.Apply(x);
            head.Apply(y);
            ASSERT_TRUE(same(x, y)) << "trial " << trial << " from " << show(s);
        }
    }
}

TEST(CommandTable, RangesThatDoNotOverlapEndAtTheLastRange)
{
    struct Case {
        std::vector<obrix_cmd> seq;
        double pos;
    } cases[] = {
        // min 500; max 600; min 100; max 200 from position 0
        {{cmd(obrix_cmd::clamp, 500, 1000), cmd(obrix_cmd::clamp, 500, 600),
          cmd(obrix_cmd::clamp, 100, 600), cmd(obrix_cmd::clamp, 100, 200)},
         200},
        // the other way round
        {{cmd(obrix_cmd::clamp, 0, 200), cmd(obrix_cmd::clamp, 100, 200),
          cmd(obrix_cmd::clamp, 100, 600), cmd(obrix_cmd::clamp, 500, 600)},
         500},
        // a position set, then a range beside it
        {{cmd(obrix_cmd::setpos, 900), cmd(obrix_cmd::clamp, 100, 200)}, 200},
    };
    for (const Case &c : cases) {
        obrix_delta d;
        for (const obrix_cmd &x : c.seq) d.Then(x);
        obrix_transport t;
        d.Apply(t);
        EXPECT_EQ(t.pos, c.pos);
    }
}

TEST(CommandTable, ManyStartsAndStopsEndingInStopStop)
{
    obrix_delta d;
    for (int i = 0; i < 101; ++i) d.Then(cmd(obrix_cmd::run, i % 2 == 0 ? 0 : 1));
    obrix_transport t;
    t.run = true;
    d.Apply(t);
    EXPECT_FALSE(t.run);
}

// ---------------------------------------------------------------------------
// The hand-off on one thread: every way the signal routine's takes can fall
// between publishes.

namespace {

struct Rec {
    int64_t n;   // commands sent before this record
};

struct Side {
    obrix_handoff h;
    obrix_transport audio;   // the signal routine's
    obrix_transport sent;    // every command one by one
    int64_t n = 0;

    Side() { h.Init(sizeof(Rec)); }
    void send(const obrix_cmd &c)
    {
        h.Send(c);
        apply_one(sent, c);
        ++n;
    }
    bool publish()
    {
        const Rec r{n};
        return h.Publish(&r);
    }
    // One vector; the record's number (or -1 before the first).
    int64_t vector()
    {
        bool fresh;
        const void *p = h.Take(&audio, fresh);
        int64_t got = -1;
        if (p) {
            Rec r;
            std::memcpy(&r, p, sizeof r);
            got = r.n;
        }
        h.Done(&audio);
        return got;
    }
};

}  // namespace

TEST(Handoff, NothingBeforeTheFirstPlan)
{
    Side s;
    EXPECT_EQ(s.vector(), -1);
    EXPECT_EQ(s.h.Latest(), nullptr);
}

TEST(Handoff, EveryPatternOfTakesAppliesEachCommandOnce)
{
    // For each pattern: a publish of a few commands, then, by the pattern's
    // bit, a vector or none.  The signal routine never moves by itself
    // here, so after the last vector it must be where the commands one by
    // one put it, and it must have the newest record.
    for (unsigned pattern = 0; pattern < 256; ++pattern) {
        Side s;
        std::mt19937 rng(pattern);
        const std::vector<obrix_cmd> &a = alphabet();
        for (int step = 0; step < 8; ++step) {
            const int k = 1 + int(rng() % 3);
            for (int i = 0; i < k; ++i) s.send(a[rng() % a.size()]);
            ASSERT_TRUE(s.publish());
            if (pattern & (1u << step)) s.vector();
            // the message side's view is what its commands made of it
            ASSERT_TRUE(same(s.h.View(), s.sent))
                << "pattern " << pattern << " step " << step;
        }
        ASSERT_EQ(s.vector(), s.n) << "pattern " << pattern;
        ASSERT_TRUE(same(s.audio, s.sent))
            << "pattern " << pattern << ": " << show(s.audio) << " not "
            << show(s.sent);
    }
}

TEST(Handoff, ABurstOfAnyLengthArrivesAtTheNextVector)
{
    Side s;
    s.send(cmd(obrix_cmd::run, 1));
    s.publish();
    s.vector();
    for (int i = 1; i <= 100000; ++i) {
        s.send(cmd(obrix_cmd::setpos, i));
        s.send(cmd(obrix_cmd::clamp, 0, 1e9));
        s.publish();
    }
    EXPECT_EQ(s.vector(), s.n);
    EXPECT_EQ(s.audio.pos, 100000);
    EXPECT_TRUE(s.audio.run);
}

TEST(Handoff, AnUnchangedRecordWithoutCommandsIsNotPublished)
{
    Side s;
    EXPECT_TRUE(s.publish());
    const uint64_t seq = s.h.Seq();
    EXPECT_FALSE(s.publish());
    EXPECT_EQ(s.h.Seq(), seq);
    s.send(cmd(obrix_cmd::dir));
    EXPECT_TRUE(s.publish());   // same record, a command with it
}

TEST(Handoff, TheViewFollowsWhatTheSignalRoutinePublished)
{
    Side s;
    s.send(cmd(obrix_cmd::setpos, 10));
    s.publish();
    s.vector();
    s.audio.pos = 42;   // the routine moved on, and publishes it
    s.vector();
    EXPECT_EQ(s.h.View().pos, 42);
    s.send(cmd(obrix_cmd::clamp, 0, 30));   // not yet published
    EXPECT_EQ(s.h.View().pos, 30);
    s.publish();
    EXPECT_EQ(s.h.View().pos, 30);
    s.vector();
    EXPECT_EQ(s.audio.pos, 30);
    EXPECT_EQ(s.h.View().pos, 30);
}

namespace {
int released = 0;
void count_release(void *) { ++released; }
}  // namespace

TEST(Handoff, RetiredMemoryIsFreedOnceANewerPlanWasUsed)
{
    released = 0;
    {
        Side s;
        s.publish();
        s.vector();
        int block;
        s.h.Retire(&block, &count_release);
        s.send(cmd(obrix_cmd::dir));
        s.publish();   // the plan that no longer points to it
        EXPECT_EQ(released, 0);
        s.vector();
        s.h.Collect();
        EXPECT_EQ(released, 1);
        s.h.Retire(&block, &count_release);
    }
    EXPECT_EQ(released, 2);   // what still waited goes with the hand-off
}

// ---------------------------------------------------------------------------
// Two threads: the message side publishes records numbered by the commands
// sent before them, each with the position set to that number; the signal
// routine checks at every vector that the position it has is the number of
// the record it took (a plan and its commands arrive together), that both
// only grow, and at the end that it holds the last of everything.

TEST(HandoffStress, PlansAndTheirCommandsArriveTogether)
{
#if defined(__SANITIZE_THREAD__)
    const int64_t kSends = 200000;
#else
    const int64_t kSends = 2000000;
#endif
    obrix_handoff h;
    h.Init(sizeof(Rec));
    std::atomic<bool> stop{false};
    std::atomic<long> torn{0}, backwards{0}, vectors{0};
    std::atomic<int64_t> last{-1};

    std::thread audio([&] {
        obrix_transport t;
        int64_t prev = -1;
        for (;;) {
            const bool ending = stop.load(std::memory_order_acquire);
            bool fresh;
            const void *p = h.Take(&t, fresh);
            if (p) {
                Rec r;
                std::memcpy(&r, p, sizeof r);
                if (t.pos != double(r.n)) ++torn;
                if (r.n < prev) ++backwards;
                prev = r.n;
            }
            h.Done(&t);
            vectors.fetch_add(1, std::memory_order_relaxed);
            if (ending) break;
        }
        last.store(prev);
        if (t.run != bool(kSends & 1)) ++torn;
    });

    for (int64_t i = 1; i <= kSends; ++i) {
        h.Send(obrix_cmd{obrix_cmd::run, double(i & 1), 0});
        h.Send(obrix_cmd{obrix_cmd::setpos, double(i), 0});
        h.Send(obrix_cmd{obrix_cmd::clamp, 0, double(i)});
        const Rec r{i};
        h.Publish(&r);
    }
    stop.store(true, std::memory_order_release);
    audio.join();

    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(backwards.load(), 0);
    EXPECT_EQ(last.load(), kSends);
    EXPECT_GT(vectors.load(), 0);
}
