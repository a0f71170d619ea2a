// tblooper: the looping player tblooper~.
//
// Plays the channels of a buffer at a speed given sample by sample by its
// first signal inlet, inside the range [rngmin, rngmax), once, looping or
// back and forth, with an optional crossfade zone at the loop seam.  Outputs
// the audio channels, the play position as a signal, the range ends as
// numbers and a bang whenever the position wraps, reflects or reaches an
// end.
//
// Threads: messages, attribute accessors and updates run on the main thread
// with the object locked; what the engines need (range, scale, engine,
// kernels, zone and fade data) reaches them in the record LooperSig,
// published whole (tonbank.h).  The engines own the transport (play
// position, direction, play state); messages change it by commands.  The zone
// vectors are allocated on the main thread only, and vectors replaced there
// are freed once the signal routine has let go of them.
#ifndef TONBANK_OBJECTS_TBLOOPER_H
#define TONBANK_OBJECTS_TBLOOPER_H

#include "tbvoice.h"
#include "dsp/fade.h"

class tblooper : public tbvoice {
    OBRIX_CLASS(tblooper, tbvoice)

public:
    // What the engines read besides VoiceSig.
    struct LooperSig : VoiceSig {
        int engine;        // the engine while playing (Engines)
        t_sample **zonesig;
        t_sample *zonepos, *zonegain;
        const float *fadetab;
        float zonereq, zonelen;
        int32_t zonemin, zonemax;
        int zoneblk;
        int xfade;
        int posout;
    };

    // Creation arguments: [channels] [buffer] (or the old order).  A
    // channel count outside 0 .. 251 (the audio outlets and four more must
    // fit the 255 outlets an object can have) fails the creation with a
    // report (main thread).
    tblooper(int argc, const atom *argv);
    ~tblooper() override;

    // framework and base overrides
    bool CbDsp() override;      // main thread, at "dsp64"
    void SetOutputChannels(int n) override;
    void CbSignal() override;   // audio thread, once per vector
    void DoReset() override;
    void DoUpdate(unsigned int flags) override;
    void m_print() override;

    // ---- messages and attributes (main thread) ----
    void m_pos(float value);      // position in units, clamped
    void m_posmod(float value);   // position in units, wrapped
    void mg_pos(float &v) const { v = (float)(s2u * ObservedPos()); }
    void m_loop(tb_loop mode);
    void ms_xzone(float value);   // zone length in units
    void mg_xzone(float &v) const { v = s2u * zonereq; }
    void ms_xfade(int mode);      // 0 keep loop .. 3 inside loop
    void ms_xshape(int shape);    // 0 linear, 1 quarter sine, 2 half sine

    // ---- position ----
    // Audio thread: clamps frames into the record's [zonemin, zonemax] and
    // stores it; a NaN becomes zonemin.
    void setpos(double x) { tr.pos = clampinto(x, lsig.zonemin, lsig.zonemax); }
    // Main thread: the position clamped, or wrapped, into the zone range of
    // the settings, sent to the signal routine; a non-finite value or an
    // empty zone range gives zonemin when wrapping.
    void sendpos(double x);
    void sendposmod(double x);
    static double clampinto(double x, double lo, double hi) {
        return obrix_clampinto(x, lo, hi);   // NaN: the start
    }

    // ---- zone computation (main thread) ----
    // Derives zonelen, zonemin and zonemax from the range, the buffer
    // length and the fade mode; false (and nothing changed) without a
    // buffer with frames or with a zero unit factor.
    bool do_xzone();

    // ---- position engines (audio thread) ----
    // The engine of the record (audio thread; tblooper_engines.cpp).
    void posfun(int n, t_sample *const *in, t_sample *const *out);
    // The engines by number, as the record names them.
    enum { eng_off = 0, eng_once, eng_loop, eng_bidir, eng_loopzn };
    void s_pos_off(int n, t_sample *const *in, t_sample *const *out);
    void s_pos_once(int n, t_sample *const *in, t_sample *const *out);
    void s_pos_loop(int n, t_sample *const *in, t_sample *const *out);
    void s_pos_bidir(int n, t_sample *const *in, t_sample *const *out);
    void s_pos_loopzn(int n, t_sample *const *in, t_sample *const *out);

    // The fade tables of every crossfade shape (dsp/fade.h), made at the
    // first call, which the class set-up makes; read-only afterwards.
    static const tbdsp::fade_tables &fades();

    static void setup(obrix_class *c);

    // The position and direction as the signal routine published them, or
    // as the commands not yet applied make them (main thread).
    double ObservedPos() const { return View().pos; }
    float ObservedDir() const { return View().dir; }

protected:
    friend struct tbdesc::Entries;

    // (Re)allocates the zone vectors for the vector size of the last
    // "dsp64" when it differs from the one they have (main thread); the
    // vectors replaced are freed once the signal routine has let go.
    void PrepZone();
    void FreeZone();
    // the hand-off (tonbank.h, tbvoice.h)
    void FillSig() override;
    void SigAdapt() override;
    // One stretch of at most zoneblk samples of the crossfading engine.
    void zonechunk(int n, const t_sample *spd, t_sample *const *out,
                   double &o, bool &bang);
    // The frame of the moving engines for a boundary rule of dsp/loop.h;
    // true when a boundary was met (audio thread).
    template <class Rule>
    bool moving(Rule &rule, int n, t_sample *const *in, t_sample *const *out);
    // The position outlet's values from frames, in place (audio thread).
    void scalepos(int n, t_sample *pos) const;

    float zonereq;       // requested zone length, frames
    float zonelen;       // effective zone length, frames
    int32_t zonemin;     // zone range, frames
    int32_t zonemax;
    int xfade;
    int xshape;
    t_sample **zonesig;  // nouts vectors of zoneblk samples
    t_sample *zonepos;   // zoneblk samples
    t_sample *zonegain;  // zoneblk samples
    const float *fadetab;
    int zoneblk;         // samples per zone vector, 0 = none allocated
    int engine;          // the engine while playing (eng_*)

private:
    LooperSig lmsg, lsig;   // the hand-off records (main, audio thread)

    t_sample **zoneout;  // nouts + 1 output pointers for a stretch
    int vecblk;          // vector size of the last "dsp64"
    // Whether anything reads the position outlet (the host counted a
    // connection at the last "dsp64"); when nothing does, the engines leave
    // it unwritten (main thread; the engines read the record's).
    bool posout = true;
};

#endif
