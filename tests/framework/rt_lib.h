// A test library of small classes that exercise the object runtime: the
// lifecycle, inlets and outlets, the signal hookup and the deferred queue.
// It is registered through the real registry (lib_init/obj_add) once per
// process, beside the tonbank library.
#ifndef TONBANK_TESTS_FRAMEWORK_RT_LIB_H
#define TONBANK_TESTS_FRAMEWORK_RT_LIB_H

#include "obrix.h"
#include "tbtest.h"

#include <string>
#include <vector>

namespace rt {

// Registers the library "rt_test_lib" (once).
void load();
// Console lines posted while it was registered.
std::vector<std::string> &load_console();

// Fixture: tonbank loaded, the test library loaded, host reset.
class RtTest : public tbtest::HostTest {
protected:
    void SetUp() override;
};

// The framework object behind a host record.
template <class T = obrix_base_single>
T *obj(t_object *x)
{
    return static_cast<T *>(reinterpret_cast<obrix_hdr *>(x)->instance);
}

// What the probe classes saw.
struct Log {
    // lifecycle
    bool ctor_initing = false, init_initing = false, fin_initing = true;
    int ctor_argc = -1;
    std::vector<t_atom> ctor_argv;
    int init_aargc = -1;
    std::string init_aarg0;   // first attribute argument, "" for none
    std::vector<std::string> events;
    int live = 0;   // thrower instances alive
    // dispatch seen by the layout class: "inlet selector value"
    std::vector<std::string> calls;
    // signal
    int signals = 0;
    bool signal_indsp = false;
    bool message_indsp = true;
    float sr = 0;
    int bs = 0;
};
Log &log();
void clear_log();

// Probe class (name "rt_probe~"): a signal class with attributes "min"
// (float) and "loop" (int), inlets [signal "in", float "f1"], outlets
// [signal "out", float "fl", anything "any"].  Messages:
//   now F      ToOutFloat(1, F) from the message handler
//   sigfloat F the next signal vector sends F with ToOutFloat(1, F)
//   signine    the next signal vector sends "nine 1 ... 9" on outlet 2
class probe : public obrix_dsp_single {
    OBRIX_CLASS(probe, obrix_dsp_single)
public:
    probe(int argc, const atom *argv);
    bool Init() override;
    bool Finalize() override;
    void CbSignal() override;
    void m_loadbang() override { log().events.push_back("loadbang"); }

    float min = 0;
    int loop = 0;
    float sigval = 0;
    bool sigfloat = false, signine = false;

    static void setup(obrix_class *c);
};

// Hammer class (name "rt_hammer~"): one signal inlet and outlet.  The
// message "fill N V" replaces its table by a new one of N copies of V;
// "gain G" sets a factor.  Both reach the signal handler through the
// object's hand-off (the old table retired there), which writes
// table[i % N] * gain to the outlet and counts vectors in which the table
// did not hold one value throughout (a torn update).
class hammer : public obrix_dsp_single {
    OBRIX_CLASS(hammer, obrix_dsp_single)
public:
    hammer(int argc, const atom *argv);
    ~hammer() override;
    void CbSignal() override;
    void CbCommit() override;

    struct Rec {
        const double *table;
        size_t size;
        double gain;
    };
    double *table = nullptr;   // main thread
    size_t size = 0;
    double gain = 1;
    long fills = 0;
    long torn = 0, vectors = 0;   // audio thread
    obrix_handoff handoff;

    static void setup(obrix_class *c);
};

// Ticker class (name "rt_ticker~"): one signal inlet and outlet, a float
// outlet.  Every signal vector sends the number of vectors so far out of
// the float outlet; "now F" sends F from the message handler.  With a
// burst set (the member, before the chain runs), each vector sends that
// many floats instead, numbered on from the last.  It keeps what it saw per
// object, so tickers may run on several threads at once.
class ticker : public obrix_dsp_single {
    OBRIX_CLASS(ticker, obrix_dsp_single)
public:
    ticker(int argc, const atom *argv);
    void CbSignal() override;

    long vectors = 0;             // audio side
    long indsp_in_signal = 0;     // vectors in which InDSP() held
    long indsp_in_message = 0;    // messages in which InDSP() held
    long burst = 0;               // floats per vector (0: one, the count)
    long sent = 0;                // floats a burst sent so far

    static void setup(obrix_class *c);
};

// Marks the calling thread as running a signal handler (InDSP) for the
// scope's lifetime, as the perform routine does.
class signal_scope_access : public obrix_dsp_single {
public:
    using obrix_dsp_single::SignalScope;
};
typedef signal_scope_access::SignalScope InSignalScope;

}  // namespace rt

#endif
