// Classes, records, inlets, outlets and message delivery as the library
// relies on them.
#include "hosttest.h"

#include <cstring>

using namespace hosttest;

namespace {

// A probe object: three outlets, proxies at inlets 1 and 3 (storing into
// `field`), an int inlet 2 and a float inlet 4.  Every method logs what it
// got, the inlet the host reports and the proxy field.
struct Probe {
    // Has to stay the first member, because the tests cast the t_object * they get from the host
    // straight to Probe *.
    t_object ob;
    // Both proxies are given this one address, so it holds the number of the proxied inlet last
    // used, or 0 after a message at the left inlet.
    int32_t field;
    // Indexed by position from the left, although probe_new fills it from the right.
    void *out[3];
    // in[k] is the inlet numbered k + 1. The left inlet belongs to the object itself and has no
    // slot here.
    void *in[4];
    unsigned char payload[64];
};

// Set by the first probe() call and kept for the whole process, since hostsim::reset() is followed
// by further use of the same class.
t_class *probe_class = nullptr;
std::vector<std::string> plog;
// Latches to false when a creation finds a nonzero byte, so a test sets it to true before the
// creations it wants to judge.
bool fields_zero = true;
// Runs on across tests, so a test compares it with a value it took beforehand.
int frees = 0;

// Gives the tail of a log line, for example " in3 f3": the inlet the host reports, then the number
// the proxy stored. The two come by separate routes and should agree for proxied inlets.
std::string where(Probe *x)
{
    return " in" + std::to_string(proxy_getinlet(&x->ob)) + " f" +
           std::to_string(x->field);
}

void *probe_new(t_symbol *name, short argc, t_atom *)
{
    Probe *x = static_cast<Probe *>(newobject(probe_class));
    const unsigned char *p = reinterpret_cast<unsigned char *>(x) + sizeof(t_object);
    // This has to run before any member is assigned. It goes byte by byte up to sizeof(Probe), so
    // padding is checked as well as the named fields.
    for (size_t k = 0; k < sizeof(Probe) - sizeof(t_object); ++k)
        if (p[k]) fields_zero = false;
    // Creation writes the first log line, which is why tests that do not clear plog look for their
    // message at index 1.
    plog.push_back(std::string("new ") + name->s_name + " " + std::to_string(argc));
    x->out[2] = outlet_new(x, "float");   // created first: rightmost
    x->out[1] = outlet_new(x, nullptr);
    x->out[0] = outlet_new(x, "signal");  // created last: leftmost
    // Inlets are made from 4 down to 1, because a later inlet lands to the left of earlier ones.
    // That makes position and number agree.
    x->in[3] = floatin(x, 4);
    x->in[2] = proxy_new(x, 3, &x->field);
    x->in[1] = intin(x, 2);
    x->in[0] = proxy_new(x, 1, &x->field);
    return x;
}

void probe_free(Probe *x)
{
    ++frees;
    // If the host hands this memory out again without clearing it, the scan in probe_new meets
    // 0xab bytes and fields_zero turns false.
    std::memset(x->payload, 0xab, sizeof x->payload);   // dirty reused memory
    // A test may free one inlet early and null its slot; the check keeps that inlet from being
    // freed twice.
    for (void *in : x->in)
        if (in) freeobject(static_cast<t_object *>(in));
}

void probe_bang(Probe *x) { plog.push_back("bang" + where(x)); }
void probe_int(Probe *x, t_atom_long v) { plog.push_back("int " + std::to_string(v) + where(x)); }
void probe_float(Probe *x, double v) { plog.push_back("float " + std::to_string(v) + where(x)); }
void probe_in2(Probe *x, t_atom_long v) { plog.push_back("in2 " + std::to_string(v) + where(x)); }
void probe_ft4(Probe *x, double v) { plog.push_back("ft4 " + std::to_string(v) + where(x)); }
// Serves both "list" and "anything", so the selector in the log tells which message came. Atoms
// are counted, not printed: two numbers at inlet 3 give "list 2 in3 f3".
void probe_gimme(Probe *x, t_symbol *s, short argc, t_atom *)
{
    plog.push_back(std::string(s->s_name) + " " + std::to_string(argc) + where(x));
}
// For an index other than 0 the text is left as the host passed it, which lets a test see that the
// host starts with an empty string.
void probe_assist(Probe *, void *, long kind, long index, char *text)
{
    if (index == 0) std::strcpy(text, kind == ASSIST_INLET ? "left in" : "left out");
}
// Logs no atom count, unlike probe_gimme. "loadbang in0 f0" therefore means the host's own call,
// and "loadbang 0 in0 f0" a message that fell through to "anything".
void probe_loadbang(Probe *x) { plog.push_back("loadbang" + where(x)); }

t_object *probe(const std::vector<t_atom> &args = {})
{
    register_once(probe_class, "probe", probe_new,
                  reinterpret_cast<t_freemethod>(&probe_free), sizeof(Probe), [] {
                      addbang(m(&probe_bang));
                      addint(m(&probe_int));
                      addfloat(m(&probe_float));
                      // The number here pairs the method with the inlet made by intin(x, 2), just
                      // as 4 below pairs with floatin(x, 4).
                      addinx(m(&probe_in2), 2);
                      addftx(m(&probe_ft4), 4);
                      addmess(m(&probe_gimme), "list", A_GIMME, 0);
                      addmess(m(&probe_gimme), "anything", A_GIMME, 0);
                      addmess(m(&probe_assist), "assist", A_CANT, 0);
                      addmess(m(&probe_loadbang), "loadbang", A_CANT, 0);
                  });
    return hostsim::new_object("probe", args);
}

// A signal object that makes its inlets in the order a careless object
// might: two number inlets left to right, then its signal inlets, then a
// proxy.
struct Placed {
    t_pxobject ob;
    int32_t field;
    // Held in order of creation, not of position; placed_free needs no more than the pointers.
    void *in[3];
};

t_class *placed_class = nullptr;

// Traced by inlet number, the row grows from 0 to 0 1, then 0 2 1. The three signal inlets make it
// 0 1 2 2 1, and the proxy numbered 7 makes it 0 7 1 2 2 1.
void *placed_new(t_symbol *, short, t_atom *)
{
    Placed *x = static_cast<Placed *>(newobject(placed_class));
    x->in[0] = intin(x, 1);
    x->in[1] = intin(x, 2);
    z_dsp_setup(&x->ob, 3);
    x->in[2] = proxy_new(x, 7, &x->field);
    return x;
}

void placed_free(Placed *x)
{
    for (void *in : x->in) freeobject(static_cast<t_object *>(in));
}

t_object *placed()
{
    register_once(placed_class, "placed", placed_new,
                  reinterpret_cast<t_freemethod>(&placed_free), sizeof(Placed), [] {});
    return hostsim::new_object("placed", {});
}

class Messages : public HostTest {
protected:
    void SetUp() override
    {
        // The override hides the base version, so the host's reset has to be called by hand.
        HostTest::SetUp();
        plog.clear();
    }
};

TEST_F(Messages, RecordFieldsAfterHeaderAreZeroedEveryTime)
{
    fields_zero = true;
    // Each round frees the record, and probe_free dirties it, before the next creation can be
    // given the same memory.
    for (int k = 0; k < 20; ++k) hostsim::free_object(probe());
    EXPECT_TRUE(fields_zero);
}

TEST_F(Messages, CreationRoutineGetsTypedNameAndArguments)
{
    t_object *x = probe({i(1), s("two")});
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(plog.at(0), "new probe 2");
    EXPECT_EQ(hostsim::objects(), std::vector<t_object *>{x});
    EXPECT_EQ(hostsim::new_object("no-such-class", {}), nullptr);
}

// Inlets stand as the host places them: each one made goes right of the
// object's own, so the first made is the farthest right; z_dsp_setup puts
// its signal inlets there when it is called.
TEST_F(Messages, EachNewInletStandsRightOfTheObjectsOwn)
{
    t_object *x = placed();
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(hostsim::inlet_count(x), 6);
    // The numbers 1 and 2 occur twice, once for a signal inlet and once for a number inlet, so the
    // position and the signal flag are needed to tell them apart.
    const int numbers[] = {0, 7, 1, 2, 2, 1};
    const bool signal[] = {true, false, true, true, false, false};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(hostsim::inlet_number(x, k), numbers[k]) << k;
        EXPECT_EQ(hostsim::inlet_is_signal(x, k), signal[k]) << k;
    }
    EXPECT_EQ(hostsim::inlet_number(x, 6), -1);
    // the probe makes its inlets right to left: each stands at its number
    t_object *p = probe();
    for (int k = 0; k < 5; ++k) EXPECT_EQ(hostsim::inlet_number(p, k), k);
}

TEST_F(Messages, EachNewOutletStandsLeftOfEarlierOnes)
{
    t_object *x = probe();
    Probe *p = reinterpret_cast<Probe *>(x);
    ASSERT_EQ(hostsim::outlet_count(x), 3);
    // Messages go out right, left, middle, so the record must keep the order of sending while
    // naming outlets by position.
    outlet_bang(p->out[2]);
    outlet_float(p->out[0], 0.5);
    t_atom a[2] = {i(1), s("x")};
    outlet_anything(p->out[1], gensym("pair"), 2, a);
    const auto &rec = hostsim::outlets();
    ASSERT_EQ(rec.size(), 3u);
    EXPECT_EQ(rec[0].outlet, 2);
    EXPECT_EQ(rec[0].selector, "bang");
    EXPECT_EQ(rec[1].outlet, 0);
    EXPECT_EQ(rec[1].selector, "float");
    EXPECT_EQ(rec[1].atoms.at(0).a_w.w_float, 0.5);
    EXPECT_EQ(rec[2].outlet, 1);
    EXPECT_EQ(rec[2].selector, "pair");
    EXPECT_EQ(rec[2].atoms.size(), 2u);
    EXPECT_EQ(rec[2].source, x);
    EXPECT_TRUE(hostsim::outlet_is_signal(x, 0));
    EXPECT_FALSE(hostsim::outlet_is_signal(x, 2));
    EXPECT_EQ(hostsim::signal_outlet_index(x, 0), 0);
    // The middle outlet was made without a type, so it has no place among the signal outlets.
    EXPECT_EQ(hostsim::signal_outlet_index(x, 1), -1);
}

TEST_F(Messages, ProxyStoresItsInletNumberBeforeEachMessage)
{
    t_object *x = probe();
    EXPECT_EQ(hostsim::inlet_count(x), 5);
    hostsim::send(x, 3, gensym("bang"), {});
    // Sent after a message at inlet 3 on purpose: the field must go back to 0 rather than keep the
    // 3.
    hostsim::send(x, 0, gensym("bang"), {});
    hostsim::send(x, 1, gensym("float"), {f(2.5)});
    hostsim::send(x, 3, gensym("list"), {i(1), i(2)});
    // The probe has no "foo" method, so this one arrives through "anything" with its selector
    // intact.
    hostsim::send(x, 1, gensym("foo"), {s("a")});
    EXPECT_EQ(plog, (std::vector<std::string>{
                        "new probe 0", "bang in3 f3", "bang in0 f0",
                        "float 2.500000 in1 f1", "list 2 in3 f3", "foo 1 in1 f1"}));
}

TEST_F(Messages, TypedInletsConvertNumbersForTheirMethod)
{
    t_object *x = probe();
    // Conversion drops the fraction toward zero: -3.7 becomes -3, where rounding down would give
    // -4. The field stays 0 because inlets 2 and 4 were not given its address.
    hostsim::send(x, 2, gensym("float"), {f(-3.7)});
    hostsim::send(x, 4, gensym("int"), {i(5)});
    EXPECT_EQ(plog.at(1), "in2 -3 in2 f0");
    EXPECT_EQ(plog.at(2), "ft4 5.000000 in4 f0");
}

TEST_F(Messages, MessageBoxWordsPickTheSelector)
{
    // A lone number becomes "int" or "float", and several atoms led by a number become "list". A
    // leading symbol is itself the selector, so "set buf 3" is logged with 2 atoms, not 3.
    struct Case {
        std::vector<t_atom> atoms;
        std::string logged;
    } cases[] = {
        {{i(7)}, "int 7 in0 f0"},
        {{f(0.25)}, "float 0.250000 in0 f0"},
        {{i(1), f(2)}, "list 2 in0 f0"},
        {{s("bang")}, "bang in0 f0"},
        {{s("set"), s("buf"), i(3)}, "set 2 in0 f0"},
    };
    t_object *x = probe();
    for (const Case &c : cases) {
        plog.clear();
        hostsim::send_box(x, 0, c.atoms);
        EXPECT_EQ(plog, std::vector<std::string>{c.logged});
    }
}

TEST_F(Messages, OutletDeliversToConnectedInletBeforeReturning)
{
    t_object *a = probe(), *b = probe();
    Probe *pa = reinterpret_cast<Probe *>(a);
    std::vector<std::string> seen;
    hostsim::set_outlet_sink([&](const hostsim::OutletMessage &msg) {
        // Records how long plog was when the sink ran. The expected 0 shows that the sink hears
        // the message before the connected inlet does.
        seen.push_back("sink " + msg.selector + " " + std::to_string(plog.size()));
    });
    hostsim::connect(a, 2, b, 3);
    plog.clear();
    outlet_float(pa->out[2], 1.5);
    EXPECT_EQ(seen, std::vector<std::string>{"sink float 0"});
    // Nothing is run between the send and this check, so delivery must have finished inside
    // outlet_float.
    EXPECT_EQ(plog, std::vector<std::string>{"float 1.500000 in3 f3"});
    hostsim::disconnect(a, 2, b, 3);
    outlet_float(pa->out[2], 1.5);
    EXPECT_EQ(plog.size(), 1u);
}

TEST_F(Messages, FreedProxyInletIsGone)
{
    t_object *x = probe();
    Probe *p = reinterpret_cast<Probe *>(x);
    freeobject(static_cast<t_object *>(p->in[3]));   // float inlet 4
    // Without this, probe_free would free the inlet a second time when the fixture resets the
    // host.
    p->in[3] = nullptr;
    EXPECT_EQ(hostsim::inlet_count(x), 4);
    hostsim::send(x, 4, gensym("float"), {f(1)});
    // The one line left is "new probe 0"; the float sent to the missing inlet reached no method.
    EXPECT_EQ(plog.size(), 1u);
}

TEST_F(Messages, FreeObjectRunsFreeRoutineAndDisconnects)
{
    t_object *a = probe(), *b = probe();
    hostsim::connect(a, 1, b, 0);
    int before = frees;
    hostsim::free_object(b);
    EXPECT_EQ(frees, before + 1);
    EXPECT_EQ(hostsim::objects(), std::vector<t_object *>{a});
    outlet_bang(reinterpret_cast<Probe *>(a)->out[1]);   // nothing to deliver to
    // Sending is recorded even with no cord left, so one entry is expected here although no inlet
    // receives it.
    EXPECT_EQ(hostsim::outlets().size(), 1u);
}

TEST_F(Messages, ResetDestroysBoxesThroughFreeRoutine)
{
    probe();
    probe();
    int before = frees;
    hostsim::reset();
    EXPECT_EQ(frees, before + 2);
    EXPECT_TRUE(hostsim::objects().empty());
    EXPECT_TRUE(hostsim::console().empty());
}

TEST_F(Messages, AssistAndLoadbangReachHostMessages)
{
    t_object *x = probe();
    t_object *y = probe();
    EXPECT_EQ(hostsim::assist(x, false, 0), "left in");
    EXPECT_EQ(hostsim::assist(x, true, 0), "left out");
    EXPECT_EQ(hostsim::assist(x, true, 1), "");
    plog.clear();
    hostsim::loadbang();
    // One line for each of the two boxes, x and y.
    EXPECT_EQ(plog, (std::vector<std::string>{"loadbang in0 f0", "loadbang in0 f0"}));
    (void)y;
}

TEST_F(Messages, HostMessagesCannotBeSentFromABox)
{
    t_object *x = probe();
    hostsim::send(x, 0, gensym("loadbang"), {});
    EXPECT_EQ(plog.at(1), "loadbang 0 in0 f0");   // reached "anything"
}

TEST_F(Messages, ConsoleLinesAreVerbatimWithKind)
{
    std::vector<std::string> sunk;
    hostsim::set_console_sink([&](const hostsim::ConsoleLine &l) {
        sunk.push_back((l.error ? "E " : "P ") + l.text);
    });
    // The percent sign sits in an argument, not in the format, so it has to come through
    // unchanged.
    object_post(nullptr, "%s", "tblooper~ - 100% done");
    // The text starts with "error:" but the kind is taken from the call used, which the "E "
    // prefix checks.
    object_error(nullptr, "%s: %d", "error: x", 3);
    std::string longtext(2000, 'a');
    object_post(nullptr, "%s", longtext.c_str());
    ASSERT_EQ(hostsim::console().size(), 3u);
    EXPECT_EQ(sunk.at(0), "P tblooper~ - 100% done");
    EXPECT_EQ(sunk.at(1), "E error: x: 3");
    EXPECT_EQ(hostsim::console()[2].text, longtext);
    hostsim::clear_console();
    EXPECT_TRUE(hostsim::console().empty());
}

TEST_F(Messages, LockoutSetReturnsPreviousState)
{
    EXPECT_EQ(lockout_set(1), 0);
    // Also puts the lockout back to the state the test found.
    EXPECT_EQ(lockout_set(0), 1);
}

// A library names its objects before it sets up the one class they share.
t_class *shared_class = nullptr;
// Logs the name that was typed, the one thing that tells the two aliases apart, since both make
// the same class.
void *shared_new(t_symbol *name, short, t_atom *)
{
    plog.push_back(std::string("shared ") + name->s_name);
    return newobject(shared_class);
}
void *failing_new(t_symbol *, short, t_atom *)
{
    newobject(shared_class);   // made, then given up
    return nullptr;
}

TEST_F(Messages, AliasesBeforeSetupNameTheNextClass)
{
    // Classes outlive a reset, so the setup is skipped if the test runs again in the same process.
    if (!shared_class) {
        alias("lib-a~");
        alias("lib-b~");
        setup(&shared_class, shared_new, nullptr, sizeof(t_pxobject), nullptr,
              A_GIMME, 0);
    }
    // Of the names waiting at setup, the first becomes the class name; the others just create it.
    EXPECT_STREQ(hostsim::class_name(shared_class)->s_name, "lib-a~");
    ASSERT_NE(hostsim::new_object("lib-b~", {}), nullptr);
    EXPECT_EQ(plog.back(), "shared lib-b~");
    ASSERT_NE(hostsim::new_object("lib-a~", {}), nullptr);
    EXPECT_EQ(plog.back(), "shared lib-a~");
}

t_class *second_lib_class = nullptr;
TEST_F(Messages, ClassNamedAtSetupTakesNoLaterAliases)
{
    if (!second_lib_class) {
        alias("lib-first~");
        setup(&second_lib_class, shared_new, nullptr, sizeof(t_object), nullptr,
              A_GIMME, 0);
        // The second setup overwrites second_lib_class, so the first class is kept here to check
        // that it still has its own name.
        t_class *first = second_lib_class;
        alias("lib-second~");   // a second library naming its objects
        setup(&second_lib_class, shared_new, nullptr, sizeof(t_object), nullptr,
              A_GIMME, 0);
        EXPECT_STREQ(hostsim::class_name(first)->s_name, "lib-first~");
    }
    EXPECT_STREQ(hostsim::class_name(second_lib_class)->s_name, "lib-second~");
}

t_class *failing_class = nullptr;
TEST_F(Messages, FailedCreationLeavesNoObject)
{
    register_once(failing_class, "failing", failing_new, nullptr, sizeof(t_object),
                  [] {});
    EXPECT_EQ(hostsim::new_object("failing", {}), nullptr);
    // The object made inside failing_new must not stay listed once the routine has returned null.
    EXPECT_TRUE(hostsim::objects().empty());
}


TEST_F(Messages, MessageLongerThanTheHostPassesIsReportedNotCut)
{
    t_object *x = probe();
    // Methods take the count as a short. Squeezed into 16 bits, 40000 would arrive as -25536, so
    // the host has to refuse it.
    std::vector<t_atom> many(40000, i(1));
    plog.clear();
    hostsim::send(x, 0, gensym("list"), many);
    hostsim::send_any_thread(x, 0, gensym("list"), many);
    EXPECT_TRUE(plog.empty());
    EXPECT_EQ(hostsim::new_object("probe", many), nullptr);
    EXPECT_EQ(object_method_typed(x, gensym("list"), long(many.size()),
                                  many.data(), nullptr),
              -1);
    // One error for each of the four ways in: send, send_any_thread, new_object and
    // object_method_typed.
    ASSERT_EQ(hostsim::console().size(), 4u);
    for (const hostsim::ConsoleLine &l : hostsim::console()) {
        EXPECT_TRUE(l.error);
        EXPECT_NE(l.text.find("40000 atoms"), std::string::npos) << l.text;
    }
    many.resize(hostsim::max_atoms);   // the most that fits goes through whole
    hostsim::send(x, 0, gensym("list"), many);
    // plog was not cleared after the refused creation, so this also shows that probe_new did not
    // run for it.
    EXPECT_EQ(plog, std::vector<std::string>{"list 32767 in0 f0"});
}

}  // namespace
