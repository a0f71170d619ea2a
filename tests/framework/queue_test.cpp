// The deferred queue: output made in signal handlers is sent on the next
// clock tick, in order, whole, and before its object is destroyed; the
// fifo and the bundle pool underneath.
#include "obqueue.h"
#include "rt_lib.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

class DeferredQueue : public rt::RtTest {};

TEST_F(DeferredQueue, FloatsFromTheAudioThreadArriveInOrderOnTheNextTick)
{
    t_object *a = hostsim::new_object("rt_probe~", {});
    t_object *b = hostsim::new_object("rt_probe~", {});
    ASSERT_TRUE(a && b);
    // The message only stores the value and raises a flag in the probe. The float is sent by the
    // signal handler in the next vector.
    hostsim::send(a, 0, gensym("sigfloat"), {tbtest::f(1.5)});
    hostsim::send(b, 0, gensym("sigfloat"), {tbtest::f(-2)});
    hostsim::dsp_start();
    hostsim::run_vector();
    // The handler has run by now, but its output is still waiting in the queue for the clock.
    EXPECT_TRUE(hostsim::outlets().empty());
    EXPECT_GE(hostsim::run_clocks(), 1);
    const auto &out = hostsim::outlets();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].source, a);
    EXPECT_EQ(out[1].source, b);
    for (const auto &m : out) {
        // The probe adds its outlets in the order signal, float, anything, so the float outlet has
        // index 1.
        EXPECT_EQ(m.outlet, 1);
        EXPECT_EQ(m.selector, "float");
        ASSERT_EQ(m.atoms.size(), 1u);
        EXPECT_EQ(m.atoms[0].a_type, A_FLOAT);
    }
    EXPECT_EQ(out[0].atoms[0].a_w.w_float, 1.5);
    EXPECT_EQ(out[1].atoms[0].a_w.w_float, -2.0);
    EXPECT_TRUE(QVars::queue->Empty());
}

TEST_F(DeferredQueue, ToOutFloatSendsAtOnceOutsideTheSignalHandler)
{
    t_object *x = hostsim::new_object("rt_probe~", {});
    ASSERT_NE(x, nullptr);
    // "now" calls the same ToOutFloat from a message handler. No vector or clock runs in this
    // test, so the text below can only come from a direct send.
    hostsim::send(x, 0, gensym("now"), {tbtest::f(3)});
    EXPECT_EQ(tbtest::outlet_texts(x), std::vector<std::string>{"1 float 3"});
    EXPECT_TRUE(QVars::queue->Empty());
}

TEST_F(DeferredQueue, MoreOutputsInOneVectorThanThePoolHoldsAreAllDeliveredInOrder)
{
    t_object *x = hostsim::new_object("rt_ticker~", {});
    ASSERT_NE(x, nullptr);
    rt::ticker *t = rt::obj<rt::ticker>(x);
    const long spare = QVars::queue->Pooled();
    // 100 outputs more than there are spare bundles force the queue past its pool within a single
    // vector.
    t->burst = spare + 100;
    hostsim::dsp_start();
    // The drop counter is compared with its value before the vector, because the queue may have
    // counted drops earlier.
    const long dropped0 = QVars::queue->DroppedCount();
    hostsim::run_vector();
    EXPECT_EQ(QVars::queue->DroppedCount(), dropped0);
    hostsim::run_clocks();
    const auto texts = tbtest::outlet_texts(x);
    ASSERT_EQ(texts.size(), size_t(spare + 100));
    // The ticker numbers its outputs from 1, so a lost, repeated or swapped message shows up at
    // its index k.
    for (long k = 0; k < spare + 100; ++k)
        ASSERT_EQ(texts[size_t(k)], "1 float " + std::to_string(k + 1)) << k;
    EXPECT_TRUE(tbtest::console_texts().empty());
    // the tick made spares for twice that many: the next such vector
    // allocates none
    EXPECT_GE(QVars::queue->Pooled(), 2 * (spare + 100));
    const long pooled = QVars::queue->Pooled();
    hostsim::run_vector();
    // Each queued float takes one bundle from the pool, and the tick below gives all of them back.
    EXPECT_EQ(QVars::queue->Pooled(), pooled - (spare + 100));
    hostsim::run_clocks();
    EXPECT_EQ(QVars::queue->Pooled(), pooled);
}

TEST_F(DeferredQueue, AMessageLongerThanTheAtomBlocksIsDeliveredWhole)
{
    t_object *x = hostsim::new_object("rt_probe~", {});
    ASSERT_NE(x, nullptr);
    const obrix_base_single *o = rt::obj(x);
    std::vector<atom> a(100);
    for (int k = 0; k < 100; ++k) obrix_single::SetInt(a[size_t(k)], k);
    // The real second thread makes the call while this one waits in join(). The outlets are
    // therefore read only after the queueing has finished.
    std::thread audio([&] {
        // what a signal handler does: InDSP holds on this thread
        rt::InSignalScope scope;
        o->ToOutAnything(2, gensym("long"), 100, a.data());
    });
    audio.join();
    EXPECT_TRUE(hostsim::outlets().empty());
    EXPECT_GE(hostsim::run_clocks(), 1);   // the clock was set
    const auto texts = tbtest::outlet_texts(x);
    ASSERT_EQ(texts.size(), 1u);
    std::string want = "2 long";
    for (int k = 0; k < 100; ++k) want += " " + std::to_string(k);
    EXPECT_EQ(texts[0], want);
}

TEST_F(DeferredQueue, AMessageOfNineAtomsIsDeliveredWhole)
{
    t_object *x = hostsim::new_object("rt_probe~", {});
    ASSERT_NE(x, nullptr);
    // Raises the probe's second flag, and its signal handler then sends the numbers 1 to 9 through
    // outlet 2.
    hostsim::send(x, 0, gensym("signine"), {});
    hostsim::dsp_start();
    hostsim::run_vector();
    hostsim::run_clocks();
    EXPECT_EQ(tbtest::outlet_texts(x),
              std::vector<std::string>{"2 nine 1 2 3 4 5 6 7 8 9"});
}

TEST_F(DeferredQueue, DestroyingAnObjectDeliversItsQueuedOutputFirst)
{
    t_object *x = hostsim::new_object("rt_probe~", {});
    ASSERT_NE(x, nullptr);
    hostsim::send(x, 0, gensym("sigfloat"), {tbtest::f(5)});
    hostsim::dsp_start();
    hostsim::run_vector();
    EXPECT_TRUE(hostsim::outlets().empty());
    // The object is freed while its float is still queued and no clock has run. The destruction
    // itself has to send it, since afterwards there is no outlet to send from.
    hostsim::free_object(x);
    EXPECT_EQ(tbtest::outlet_texts(x), std::vector<std::string>{"1 float 5"});
    EXPECT_TRUE(QVars::queue->Empty());
    EXPECT_EQ(hostsim::run_clocks() >= 0, true);
    // Running the clock after the destruction adds no second copy of the message.
    EXPECT_EQ(hostsim::outlets().size(), 1u);
}

TEST_F(DeferredQueue, QueueingAfterWarmUpReusesBundlesAndNodes)
{
    t_object *x = hostsim::new_object("rt_probe~", {});
    ASSERT_NE(x, nullptr);
    hostsim::dsp_start();
    // One cycle queues a short message and one of nine atoms, so both kinds of output are warmed
    // up and then repeated.
    auto cycle = [&] {
        hostsim::send(x, 0, gensym("sigfloat"), {tbtest::f(1)});
        hostsim::send(x, 0, gensym("signine"), {});
        hostsim::run_vector();
        hostsim::run_clocks();
    };
    cycle();
    const size_t nodes = lockfree::fifo_nodes_made();
    for (int i = 0; i < 100; ++i) cycle();
    EXPECT_EQ(lockfree::fifo_nodes_made(), nodes);
    // The warm-up and 100 more cycles with two messages each give 202.
    EXPECT_EQ(hostsim::outlets().size(), 202u);
}

// The pool is sized at "dsp64" for every object in the chain: many objects
// queueing their most in the first vector take nothing from the allocator.
TEST_F(DeferredQueue, ThePoolHoldsRoomForEveryObjectInTheChainFromTheFirstVector)
{
    const long before = QVars::queue->Pooled();
    const int n = int(before / Queue::per_vector) + 100;   // more than it holds
    std::vector<t_object *> xs;
    for (int k = 0; k < n; ++k) {
        xs.push_back(hostsim::new_object("rt_ticker~", {}));
        ASSERT_NE(xs.back(), nullptr);
        rt::obj<rt::ticker>(xs.back())->burst = Queue::per_vector;
    }
    const long made = QVars::queue->MadeOnAudioCount();
    hostsim::dsp_start();
    EXPECT_GE(QVars::queue->Pooled(), long(n) * Queue::per_vector * Queue::vectors_ahead);
    hostsim::run_vector();
    hostsim::run_vector();
    EXPECT_EQ(QVars::queue->MadeOnAudioCount(), made);
    hostsim::run_clocks();
    EXPECT_EQ(hostsim::outlets().size(), size_t(n) * Queue::per_vector * 2);
    EXPECT_TRUE(tbtest::console_texts().empty());
}

// A main thread that does not run: the audio thread takes what it needs,
// nothing is lost, the main thread says once how much it took, and gives it
// back once the recent ticks no longer need it.
TEST_F(DeferredQueue, WhileTheMainThreadDoesNotRunNothingIsLostAndTheMemoryGoesBack)
{
    t_object *x = hostsim::new_object("rt_ticker~", {});
    ASSERT_NE(x, nullptr);
    rt::ticker *t = rt::obj<rt::ticker>(x);
    t->burst = 64;
    hostsim::dsp_start();
    const long spare = QVars::queue->Pooled();
    const long made = QVars::queue->MadeOnAudioCount();
    const long vectors = spare / 64 + 50;
    for (long v = 0; v < vectors; ++v) hostsim::run_vector();   // no clock runs
    const long took = vectors * 64 - spare;
    EXPECT_EQ(QVars::queue->MadeOnAudioCount() - made, took);
    hostsim::run_clocks();
    const auto texts = tbtest::outlet_texts(x);
    ASSERT_EQ(texts.size(), size_t(vectors * 64));
    for (long k = 0; k < vectors * 64; k += 997)
        ASSERT_EQ(texts[size_t(k)], "1 float " + std::to_string(k + 1)) << k;
    EXPECT_EQ(texts.back(), "1 float " + std::to_string(vectors * 64));
    // then an ordinary pattern of output: one report, when the taking has
    // stopped, and the memory back once that backlog is no longer recent
    t->burst = 1;
    const long peak = QVars::queue->Pooled();
    for (int k = 0; k < 2 * Queue::epoch_ticks + 2; ++k) {
        hostsim::run_vector();
        hostsim::run_clocks();
    }
    const std::string said = "obrix - " + std::to_string(took) +
                             " deferred outputs took memory on the audio thread: "
                             "the main thread did not run for a long time";
    EXPECT_EQ(tbtest::console_texts(), std::vector<std::string>{said});
    EXPECT_EQ(QVars::queue->MadeOnAudioCount() - made, took);
    EXPECT_LT(QVars::queue->Pooled(), peak);
    EXPECT_LE(QVars::queue->Pooled(), 2 * QVars::queue->Want());
}

// The fifo links the caller's own elements, so an element type derives from FifoCell. The number
// is payload of the test.
struct Cell : lockfree::FifoCell {
    int v = 0;
};

TEST(LockfreeFifo, KeepsOrderAndYieldsNoneWhenEmpty)
{
    lockfree::intrusive_fifo<Cell> f;
    EXPECT_TRUE(f.empty());
    EXPECT_EQ(f.dequeue(), nullptr);
    Cell c[3];
    for (int i = 0; i < 3; ++i) {
        c[i].v = i;
        f.enqueue(&c[i]);
    }
    EXPECT_FALSE(f.empty());
    for (int i = 0; i < 3; ++i) {
        Cell *got = f.dequeue();
        // Comparing addresses shows that the fifo hands back the very cells that were put in, not
        // copies.
        ASSERT_EQ(got, &c[i]);
        ASSERT_NE(got->node, nullptr);   // each cell always owns a node
    }
    EXPECT_EQ(f.dequeue(), nullptr);
    EXPECT_TRUE(f.empty());
    // the cells hold distinct nodes after the exchange
    EXPECT_NE(c[0].node, c[1].node);
    EXPECT_NE(c[1].node, c[2].node);
    EXPECT_NE(c[0].node, c[2].node);
}

// Counts its constructions, which tells an element reused from the pool from one newly made.
struct Spare : obrix_root_single, lockfree::FifoCell {
    static int made;
    Spare() { ++made; }
};
int Spare::made = 0;

TEST(LockfreeFifo, ThePoolServesBurstsWithTheSparesItWasGiven)
{
    lockfree::PooledFifo<Spare> p;
    p.Reserve(40);
    EXPECT_EQ(Spare::made, 40);
    std::vector<Spare *> taken;
    for (int round = 0; round < 10; ++round) {
        // Rounds alternate between 40 elements, which empty the pool, and 7, which leave 33.
        // New(false) may only take from the pool, so a spare lost in one round would be missing in
        // the next full one.
        for (int k = 0; k < (round % 2 ? 7 : 40); ++k)
            taken.push_back(p.New(false));
        EXPECT_EQ(p.Pooled(), 40 - (int)taken.size());
        for (Spare *s : taken) p.Free(s);
        taken.clear();
    }
    EXPECT_EQ(Spare::made, 40);
    EXPECT_EQ(p.Pooled(), 40);
    // Used up: nothing where making is not allowed (an audio thread), one
    // more where it is; either way every element comes back to the pool.
    for (int k = 0; k < 40; ++k) taken.push_back(p.New(false));
    EXPECT_EQ(p.New(false), nullptr);
    EXPECT_EQ(Spare::made, 40);
    taken.push_back(p.New(true));
    EXPECT_EQ(Spare::made, 41);
    // The element made on demand joins the pool like the others, which raises its size from 40 to
    // 41 for good.
    for (Spare *s : taken) p.Free(s);
    EXPECT_EQ(p.Pooled(), 41);
}

}  // namespace
