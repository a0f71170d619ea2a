// tblooper: the looping player tblooper~.
//
// Plays the channels of a buffer at a speed given sample by sample by its
// first signal inlet, inside the range [rngmin, rngmax), once, looping or
// back and forth, with an optional crossfade zone at the loop seam.  Outputs
// the audio channels, the play position as a signal, the range ends as
// numbers and a bang whenever the position wraps, reflects or reaches an
// end.
//
// Each operation carries its thread: [main-thread] (object locked),
// [audio-thread] or [any-thread]; the hand-off between them is tonbank.h's.
// The zone vectors are allocated [main-thread] only and freed there once
// the signal routine has let go of them.
#ifndef TONBANK_OBJECTS_TBLOOPER_H
#define TONBANK_OBJECTS_TBLOOPER_H

#include "tbvoice.h"
#include "dsp/fade.h"
#include "dsp/zone.h"

class tblooper : public tbvoice {
    OBRIX_CLASS(tblooper, tbvoice)

public:
    // What the messages set for the looper, besides the players': the
    // crossfade zone's requested length, its placement mode and its shape.
    struct Settings : tbvoice::Settings {
        float zonereq;   // frames
        int32_t xfade;   // a mode of the table (others are stored as 0)
        int32_t xshape;  // a shape of the table (others are stored as 0)
    };

    // The looper's plan: the settings it was derived from, what the message
    // side gives it (the engine for the play state, the zone vectors, whether
    // the position outlet is read) and what Derive makes of the settings.
    struct LooperSig : VoiceSig {
        Settings set;
        int engine;        // the engine while playing (Engines)
        t_sample **zonesig;   // nouts vectors of zoneblk samples
        t_sample *zonepos, *zonegain;   // zoneblk samples
        int zoneblk;       // samples per zone vector, 0 = none allocated
        int posout;        // the position outlet is read
        const float *fadetab;   // of the shape
        float zonelen;     // effective zone length, frames
        int32_t zonemin, zonemax;   // zone range, frames
        tbdsp::zone_geometry geom;   // of [zonemin, zonemax] and zonelen
        // derived: the kernel of short vectors (Shorts), taking positions
        // and reading them sample by sample in one pass; short_off when
        // the plan's kernel has no such form
        int shortk;
    };
    // The one-channel kernels that short vectors run in one pass with the
    // positions: the family and whether it wraps.
    enum Shorts {
        short_off = 0,
        short_none_clamp,
        short_linear_clamp,
        short_linear_wrap,
        short_cubic_clamp,
        short_cubic_wrap
    };
    // Vectors shorter than this take the one-pass form.
    enum { short_vector = 8 };
    // The short form of a kernel: short_off unless k is a one-channel,
    // one-output member.
    static int ShortOf(tbdsp::kernel k);

    // Creation arguments: [channels] [buffer] (or the old order).  A
    // channel count outside 0 .. 251 (the audio outlets and four more must
    // fit the 255 outlets an object can have) fails the creation with a
    // report [main-thread].
    tblooper(int argc, const atom *argv);
    ~tblooper() override;

    // framework and base overrides
    bool CbDsp() override;      // [main-thread] at "dsp64"
    void SetOutputChannels(int n) override;
    void CbSignal() OBRIX_NONBLOCKING override;   // [audio-thread] once per vector
    void DoReset() override;
    void DoUpdate(unsigned int flags) override;
    void m_print() override;

    // ---- messages and attributes [main-thread] ----
    void m_pos(float value);      // position in units, clamped
    void m_posmod(float value);   // position in units, wrapped
    void mg_pos(float &v) const { v = (float)(Upf() * ObservedPos()); }
    void m_loop(tb_loop mode);
    void ms_xzone(float value);   // zone length in units
    void mg_xzone(float &v) const { v = Upf() * set.zonereq; }
    void ms_xfade(int mode);      // 0 keep loop .. 3 inside loop
    void mg_xfade(int &v) const { v = set.xfade; }
    void ms_xshape(int shape);    // 0 linear, 1 quarter sine, 2 half sine
    void mg_xshape(int &v) const { v = set.xshape; }

    // ---- position ----
    // [audio-thread] clamps frames into the record's [zonemin, zonemax] and
    // stores it; a NaN becomes zonemin.
    void setpos(double x) { tr.pos = clampinto(x, audio_plan.zonemin, audio_plan.zonemax); }
    // [main-thread] the position clamped, or wrapped, into the zone range of
    // the message side's plan, sent to the signal routine; a non-finite
    // value or an empty zone range gives zonemin when wrapping.
    void sendpos(double x);
    void sendposmod(double x);
    static double clampinto(double x, double lo, double hi) {
        return obrix_clampinto(x, lo, hi);   // NaN: the start
    }

    // ---- zone computation ----
    // The zone range and length for a range, a requested length and a fade
    // mode in a buffer of `frames` frames; false (and nothing changed)
    // without a buffer with frames or with a zero unit factor.  Pure.
    static bool PlaceZone(float units_per_frame, int rngmin, int rngmax, float req,
                          int xfade, int frames, int32_t &zmin,
                          int32_t &zmax, float &zlen);
    // Derive (tonbank.h) of the looper's plan from the settings s: s copied
    // in, the players' part, then the fade table, the zone placed in the
    // buffer, the loop engine that goes with it and the zone's geometry.
    // s may be L's own copy.
    static void Derive(const Settings &s, const BufShape &b, LooperSig &L);
    // Whether the zone can be placed with the units and the buffer of a
    // plan (the placement keeps the zone range it had otherwise).
    static bool Placeable(const LooperSig &L, const BufShape &b) {
        return L.units_per_frame != 0 && b.frames > 0;
    }

    // ---- position engines ([audio-thread]; tblooper_engines.cpp) ----
    // One vector as the engines see it: the players' block, the vectors,
    // nouts + 1 pointers for stretches of the crossfading engine, and the
    // bang the engine raises (sent by the caller).
    struct LoopBlock : Block {
        int n;
        t_sample *const *in;
        t_sample *const *out;
        t_sample **scratch;
        bool bang;
    };
    // An engine: a function of the plan, the transport it moves and the
    // block alone.
    typedef void (*Engine)(const LooperSig &p, obrix_transport &t,
                           LoopBlock &b);
    // The engines by number, as the plan names them.
    enum { eng_off = 0, eng_once, eng_loop, eng_bidir, eng_crossfade };
    static Engine EngineOf(int e);
    static void engine_stopped(const LooperSig &p, obrix_transport &t, LoopBlock &b);
    static void engine_once(const LooperSig &p, obrix_transport &t, LoopBlock &b);
    static void engine_loop(const LooperSig &p, obrix_transport &t, LoopBlock &b);
    static void engine_bidir(const LooperSig &p, obrix_transport &t, LoopBlock &b);
    static void engine_crossfade(const LooperSig &p, obrix_transport &t, LoopBlock &b);
    // Runs engine e for one vector with the plan and the transport of the
    // signal routine, over the buffer it claimed last, and sends the bang
    // ([audio-thread]; tests and benchmarks call it directly after a vector
    // took the plan).
    void RunEngine(Engine e, int n, t_sample *const *in, t_sample *const *out);
    // The same, inline in the signal routine (tblooper_engines.cpp only).
    inline void Run(Engine e, int n, t_sample *const *in, t_sample *const *out);

    // The fade tables of every crossfade shape (dsp/fade.h), made at the
    // first call, which the class set-up makes; read-only afterwards.
    static const tbdsp::fade_tables &fades();

    static void setup(obrix_class *c);

    // The position and direction as the signal routine published them, or
    // as the commands not yet applied make them [main-thread].
    double ObservedPos() const { return View().pos; }
    float ObservedDir() const { return View().dir; }

protected:
    friend struct tbdesc::Entries;

    // (Re)allocates the zone vectors for the vector size of the last
    // "dsp64" when it differs from the one they have [main-thread]; the
    // vectors replaced are freed once the signal routine has let go.
    void PrepZone();
    void FreeZone();
    // the hand-off (tonbank.h, tbvoice.h)
    void DeriveMain(const BufShape &b) override { Derive(set, b, main_plan); }
    void DeriveSig(SigBase &p, const BufShape &b) const override {
        LooperSig &L = static_cast<LooperSig &>(p);
        Derive(L.set, b, L);
    }
    void SigAdapt() override;
    // [main-thread] The settings become next: the message side's plan is
    // derived from them at once, then the updates the flags name run (they
    // derive it again where they change the settings).
    void Settle(const Settings &next, unsigned int flags);

    Settings set;   // what the messages set [main-thread]
    // The message side's plan [main-thread] (the zone it places, the
    // engine and the zone vectors are read there) and the signal routine's
    // [audio-thread].
    LooperSig main_plan, audio_plan;

private:
    t_sample **zoneout;  // nouts + 1 output pointers for a stretch
    int vecblk;          // vector size of the last "dsp64"
};

#endif
