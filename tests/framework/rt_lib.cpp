/*
 * Small object classes that write down what the runtime does to them, together with the code that
 * registers them and resets their records between tests. RtTest::SetUp calls load, which hands
 * rt_main to lib_init once per process; rt_main names each class to the registry with its setup,
 * init and free entry points. Several classes report into the single Log behind log(), while
 * hammer and ticker keep their counts in the object so that instances do not mix. Message handlers
 * mostly leave state in the object, and CbSignal acts on it at a later vector; hammer passes that
 * state through its hand-off instead.
 */
#include "rt_lib.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace rt {

Log &log()
{
    static Log l;
    return l;
}

void clear_log()
{
    // Assigning a fresh Log brings back the member defaults, some of which are chosen to differ
    // from the expected result: fin_initing and message_indsp start true and ctor_argc starts at
    // -1, so a callback that never ran can be told from one that saw false or 0. It also sets live
    // to 0, so a thrower object created earlier and destroyed later would take the count to -1.
    log() = Log();
}

namespace {

const symbol *S(const char *t)
{
    return obrix_single::MakeSymbol(t);
}

}  // namespace

// ---- probe ----------------------------------------------------------------

probe::probe(int argc, const atom *argv)
{
    log().ctor_initing = Initing();
    log().ctor_argc = argc;
    // The atoms are copied, so a test can read them after the creation call has returned. The log
    // must not keep argv itself.
    log().ctor_argv.assign(argv, argv + argc);
    // The order of these calls fixes the indices used elsewhere: "fl" is outlet 1 for
    // ToOutFloat(1, ...) and "any" is outlet 2 for ToOutAnything(2, ...).
    AddInSignal("in");
    AddInFloat("f1");
    AddOutSignal("out");
    AddOutFloat("fl");
    AddOutlet(io_anything, 1, "any");
}

bool probe::Init()
{
    log().init_initing = Initing();
    log().init_aargc = creating_attr_argc;
    // A first attribute argument that is not a symbol is logged as "", the same as having none;
    // init_aargc tells the two apart.
    log().init_aarg0 = creating_attr_argv && creating_attr_argc &&
                               IsSymbol(creating_attr_argv[0])
                           ? GetString(creating_attr_argv[0])
                           : "";
    log().events.push_back("init");
    return obrix_dsp_single::Init();
}

bool probe::Finalize()
{
    log().fin_initing = Initing();
    // The values are put into the event text, so the log shows both whether the setters ran before
    // Finalize and what they left. With the defaults the entry reads "finalize min=0.000000
    // loop=0".
    log().events.push_back("finalize min=" + std::to_string(min) +
                           " loop=" + std::to_string(loop));
    return true;
}

void probe::CbSignal()
{
    Log &l = log();
    ++l.signals;
    l.signal_indsp = InDSP();
    l.sr = Samplerate();
    l.bs = Blocksize();
    if (sigfloat) {
        // The flag is cleared before sending, so one message gives one output. Two "sigfloat"
        // messages before the next vector send only the second value, since sigval holds just one.
        sigfloat = false;
        ToOutFloat(1, sigval);
    }
    if (signine) {
        signine = false;
        atom a[9];
        for (int i = 0; i < 9; ++i) SetInt(a[i], i + 1);
        ToOutAnything(2, S("nine"), 9, a);
    }
    obrix_dsp_single::CbSignal();
}

namespace {

// Static functions with the signatures AddMethod and AddAttrib take. Deriving from probe lets them
// use names such as InDSP() unqualified; the object itself arrives as c and is cast to probe.
struct probe_cb : probe {
    static bool now(obrix_base_single *c, float &f)
    {
        log().message_indsp = InDSP();
        static_cast<probe *>(c)->ToOutFloat(1, f);
        return true;
    }
    static bool sigfloat_(obrix_base_single *c, float &f)
    {
        static_cast<probe *>(c)->sigval = f;
        static_cast<probe *>(c)->sigfloat = true;
        return true;
    }
    static bool signine_(obrix_base_single *c)
    {
        static_cast<probe *>(c)->signine = true;
        return true;
    }
    static bool gmin(obrix_base_single *c, float &v)
    {
        v = static_cast<probe *>(c)->min;
        return true;
    }
    static bool smin(obrix_base_single *c, float &v)
    {
        static_cast<probe *>(c)->min = v;
        // The setters log an event so that their place relative to "init" and "finalize" can be
        // checked.
        log().events.push_back("set min");
        return true;
    }
    static bool gloop(obrix_base_single *c, int &v)
    {
        v = static_cast<probe *>(c)->loop;
        return true;
    }
    static bool sloop(obrix_base_single *c, int &v)
    {
        static_cast<probe *>(c)->loop = v;
        log().events.push_back("set loop");
        return true;
    }
};

}  // namespace

void probe::setup(obrix_class *c)
{
    AddMethod(c, 0, S("now"), &probe_cb::now);
    AddMethod(c, 0, S("sigfloat"), &probe_cb::sigfloat_);
    AddMethod(c, 0, "signine", &probe_cb::signine_);
    AddAttrib(c, S("min"), &probe_cb::gmin, &probe_cb::smin);
    AddAttrib(c, S("loop"), &probe_cb::gloop, &probe_cb::sloop);
}

namespace {

// ---- layout: inlets and outlets from the creation arguments ---------------
//
// Each symbol declares one xlet: the first letter is the type (s signal,
// f float, i int, y symbol, l list, a anything, x an unassigned code), the
// second i (inlet) or o (outlet).  A following int repeats the declaration.
// A trailing '-' declares no description; a trailing '*' a description of
// 700 characters; otherwise the description is the word itself.
class layout : public obrix_dsp_single {
    OBRIX_CLASS(layout, obrix_dsp_single)
public:
    // Walks the arguments once. For "si 2 fo-" it declares two signal inlets described as "si",
    // then one float outlet without a description. Words shorter than two characters and ints that
    // follow no accepted word are skipped.
    layout(int argc, const atom *argv)
    {
        for (int i = 0; i < argc; ++i) {
            if (!IsSymbol(argv[i])) continue;
            std::string w = GetString(argv[i]);
            if (w.size() < 2) continue;
            int mult = 1;
            // The increment consumes the count, so the loop goes on with the argument after it.
            if (i + 1 < argc && IsInt(argv[i + 1])) mult = GetInt(argv[++i]);
            int tp;
            switch (w[0]) {
            case 's': tp = io_signal; break;
            case 'f': tp = io_float; break;
            case 'i': tp = io_int; break;
            case 'y': tp = io_symbol; break;
            case 'l': tp = io_list; break;
            case 'a': tp = io_anything; break;
            default: tp = 99; break;
            }
            std::string desc = w;
            const char *d = desc.c_str();
            if (w.back() == '-') d = nullptr;
            if (w.back() == '*') {
                desc = std::string(700, 'd');
                // The pointer has to be taken again because assigning to desc may free the buffer
                // d pointed to. It is valid only until the end of this iteration.
                d = desc.c_str();
            }
            // Any second character other than 'i' makes an outlet, so "s-" is a signal outlet with
            // no description.
            if (w[1] == 'i')
                AddInlet(tp, mult, d);
            else
                AddOutlet(tp, mult, d);
        }
        log().events.push_back("incnt=" + std::to_string(xlets.incnt) +
                               " outcnt=" + std::to_string(xlets.outcnt));
    }

    // Accepts every message and logs it as one line: a "float" of 2.5 at inlet 1 becomes "1 float
    // f2.500000". The f and i prefixes keep 2.0 and 2 apart; atoms of other types leave no trace.
    bool CbMethodHandler(int inlet, const symbol *s, int argc,
                         const atom *argv) override
    {
        std::string t = std::to_string(inlet) + " " + s->s_name;
        for (int i = 0; i < argc; ++i) {
            if (IsFloat(argv[i]))
                t += " f" + std::to_string(GetFloat(argv[i]));
            else if (IsInt(argv[i]))
                t += " i" + std::to_string(GetInt(argv[i]));
            else if (IsSymbol(argv[i]))
                t += std::string(" ") + GetString(argv[i]);
        }
        log().calls.push_back(t);
        return true;
    }

    static void setup(obrix_class *) {}
};

// ---- thrower: creation failures chosen by the first argument --------------

class thrower : public obrix_base_single {
    OBRIX_CLASS(thrower, obrix_base_single)
public:
    thrower(int argc, const atom *argv)
    {
        mode = argc && IsSymbol(argv[0]) ? GetString(argv[0]) : "";
        if (mode == "std") throw std::runtime_error("ctor broke");
        if (mode == "str") {
            // A non-const array makes the thrown type char *, where a literal would give const
            // char *. It is static because the pointer must outlive this frame while the exception
            // travels.
            static char text[] = "ctor string";
            throw text;
        }
        if (mode == "int") throw 5;
        ++log().live;   // counted once constructed (the destructor then runs)
    }
    ~thrower() override { --log().live; }
    bool Init() override
    {
        if (mode == "initfalse") return false;
        if (mode == "initthrow") throw std::logic_error("init broke");
        return obrix_base_single::Init();
    }
    bool Finalize() override { return mode != "finfalse"; }
    void Exit() override
    {
        // Logged before the throw, so the event is present even when Exit fails.
        log().events.push_back("exit");
        if (mode == "exitthrow") throw std::runtime_error("exit broke");
        obrix_base_single::Exit();
    }
    static void setup(obrix_class *) {}
    std::string mode;
};

// ---- typed: a fixed list of creation-argument types -----------------------

class typed : public obrix_base_single {
    OBRIX_CLASS(typed, obrix_base_single)
public:
    // Logs the arguments as they arrive after the host has matched them to the type list given in
    // rt_main, which may differ from what was typed.
    typed(int argc, const atom *argv)
    {
        log().ctor_argc = argc;
        log().ctor_argv.assign(argv, argv + argc);
    }
    static void setup(obrix_class *) {}
};

// ---- classes whose set-up throws ------------------------------------------

class badstd : public obrix_base_single {
    OBRIX_CLASS(badstd, obrix_base_single)
public:
    badstd(int, const atom *) {}
    static void setup(obrix_class *) { throw std::runtime_error("setup broke"); }
};
class badstr : public obrix_base_single {
    OBRIX_CLASS(badstr, obrix_base_single)
public:
    badstr(int, const atom *) {}
    static void setup(obrix_class *)
    {
        static char text[] = "setup string";
        throw text;
    }
};
class badany : public obrix_base_single {
    OBRIX_CLASS(badany, obrix_base_single)
public:
    badany(int, const atom *) {}
    // An int carries no text, unlike the exceptions of the two classes above.
    static void setup(obrix_class *) { throw 42; }
};

// ---- plain: a signal class that keeps the default signal handler ----------

class plain : public obrix_dsp_single {
    OBRIX_CLASS(plain, obrix_dsp_single)
public:
    plain(int, const atom *)
    {
        AddInSignal();
        AddOutSignal();
        AddOutSignal();
    }
    static void setup(obrix_class *) {}
};

}  // namespace

// The table starts as one element of 0.0, so table is never null and size never 0, even before the
// first "fill".
hammer::hammer(int, const atom *) : table(new double[1]()), size(1)
{
    handoff.Init(sizeof(Rec));
    AddInSignal("in");
    AddOutSignal("out");
}

hammer::~hammer() { delete[] table; }

void hammer::CbCommit()
{
    // Table, size and gain travel in one record, so the signal handler cannot pair a new table
    // with the old size.
    const Rec r{table, size, gain};
    handoff.Publish(&r);
}

void hammer::CbSignal()
{
    ++vectors;
    const int n = VectorSize();
    double *out = OutSig()[0];
    bool fresh;
    const void *p = handoff.Take(nullptr, fresh);
    // Until a first record has been published there is nothing to read, and the vector is silent.
    // It still counts in vectors.
    if (!p) {
        ZeroSamples(out, n);
        return;
    }
    Rec r;
    std::memcpy(&r, p, sizeof r);
    // Compared exactly with each later element: fill writes one value throughout, so any
    // difference within the part this vector reads means a mixed table. A vector adds at most one
    // to torn.
    const double first = r.size ? r.table[0] : 0.0;
    bool whole = true;
    for (int i = 0; i < n; ++i) {
        const double v = r.size ? r.table[(size_t)i % r.size] : 0.0;
        if (v != first) whole = false;
        out[i] = v * r.gain;
    }
    if (!whole) ++torn;
    // Must come after the last read of r.table. The copy in r holds only the pointer, so the
    // elements have to stay alive until here.
    handoff.Done(nullptr);
}

namespace {

void delete_table(void *p) { delete[] static_cast<double *>(p); }

struct hammer_cb {
    static bool fill(obrix_base_single *c, int argc, const atom *argv)
    {
        hammer *h = static_cast<hammer *>(c);
        if (argc < 2) return false;
        const int n = obrix_single::GetAInt(argv[0]);
        const double v = obrix_single::GetAFloat(argv[1]);
        // A count of 0 or less becomes 1, so "fill 0 2" gives a single element of 2.
        const size_t sz = (size_t)(n > 0 ? n : 1);
        double *t = new double[sz];
        // Written element by element: a signal routine reading it meanwhile
        // would see a half-filled table.
        for (size_t k = 0; k < sz; ++k) t[k] = v;
        // The old table is retired instead of deleted because the last published record may still
        // point to it. This has to happen before h->table is overwritten, or the old pointer would
        // be lost.
        h->handoff.Retire(h->table, &delete_table);
        h->table = t;
        h->size = sz;
        ++h->fills;
        return true;
    }
    static bool gain(obrix_base_single *c, float &g)
    {
        // Changes only the object's field; the signal handler sees the new factor once CbCommit
        // has published it.
        static_cast<hammer *>(c)->gain = g;
        return true;
    }
};

}  // namespace

void hammer::setup(obrix_class *c)
{
    AddMethod(c, 0, "fill", &hammer_cb::fill);
    AddMethod(c, 0, S("gain"), &hammer_cb::gain);
}

// ---- ticker ---------------------------------------------------------------

ticker::ticker(int, const atom *)
{
    AddInSignal("in");
    AddOutSignal("out");
    AddOutFloat("ticks");
}

void ticker::CbSignal()
{
    ++vectors;
    if (InDSP()) ++indsp_in_signal;
    // sent carries on across vectors: with a burst of 3 the first vector sends 1, 2, 3 and the
    // next 4, 5, 6, so a lost or reordered float shows up as a gap.
    if (burst > 0)
        for (long k = 0; k < burst; ++k) ToOutFloat(1, float(++sent));
    else
        ToOutFloat(1, float(vectors));
    obrix_dsp_single::CbSignal();
}

namespace {

struct ticker_cb {
    static bool now(obrix_base_single *c, float &f)
    {
        ticker *t = static_cast<ticker *>(c);
        if (ticker::InDSP()) ++t->indsp_in_message;
        t->ToOutFloat(1, f);
        return true;
    }
};

}  // namespace

void ticker::setup(obrix_class *c)
{
    AddMethod(c, 0, S("now"), &ticker_cb::now);
}

namespace {

void rt_main()
{
    typedef obrix_obj_single O;
    O::obj_add(true, false, true, "rtprobe", "rt_probe~",
               probe::__setup__, probe::__init__, probe::__free__, A_GIMME, 0);
    O::obj_add(true, false, false, "rtlayout", "rt_layout~",
               layout::__setup__, layout::__init__, layout::__free__, A_GIMME,
               0);
    O::obj_add(false, true, false, "rtthrower", "rt_thrower",
               thrower::__setup__, thrower::__init__, thrower::__free__,
               A_GIMME, 0);
    O::obj_add(false, true, false, "rttyped", "rt_typed",
               typed::__setup__, typed::__init__, typed::__free__, A_LONG,
               A_DEFFLOAT, A_DEFSYM, 0);
    O::obj_add(false, true, false, "rtbadstd", "rt_badstd",
               badstd::__setup__, badstd::__init__, badstd::__free__, A_GIMME,
               0);
    O::obj_add(false, true, false, "rtbadstr", "rt_badstr",
               badstr::__setup__, badstr::__init__, badstr::__free__, A_GIMME,
               0);
    O::obj_add(false, true, false, "rtbadany", "rt_badany",
               badany::__setup__, badany::__init__, badany::__free__, A_GIMME,
               0);
    // Registers thrower a second time, under a string that holds several names with uneven blanks,
    // a tab and a comma. It stands after the classes whose setup throws, so it is reached only if
    // those exceptions do not escape obj_add.
    O::obj_add(false, true, false, "rttwin", " rt_one~\trt_two~ , rthelp/",
               thrower::__setup__, thrower::__init__, thrower::__free__,
               A_GIMME, 0);
    O::obj_add(true, false, false, "rtplain", "rt_plain~",
               plain::__setup__, plain::__init__, plain::__free__, A_GIMME, 0);
    O::obj_add(true, false, false, "rthammer", "rt_hammer~",
               hammer::__setup__, hammer::__init__, hammer::__free__, A_GIMME,
               0);
    O::obj_add(true, false, false, "rtticker", "rt_ticker~",
               ticker::__setup__, ticker::__init__, ticker::__free__, A_GIMME,
               0);
}

}  // namespace

std::vector<std::string> &load_console()
{
    static std::vector<std::string> lines;
    return lines;
}

void load()
{
    static bool done = false;
    if (done) return;
    done = true;
    // Emptied first so that the copy taken below holds only the lines posted during this
    // registration.
    hostsim::clear_console();
    obrix_obj_single::lib_init("rt_test_lib", rt_main);
    load_console() = tbtest::console_texts();
}

void RtTest::SetUp()
{
    tbtest::HostTest::SetUp();
    // Loading comes before the reset and clear_log, so what registration leaves behind does not
    // reach the first test.
    load();
    hostsim::reset();
    clear_log();
}

}  // namespace rt
