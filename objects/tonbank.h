// tonbank: the sampler base of tbcapture~, tbreader~ and tblooper~.
//
// Binds the object to a host buffer by name and keeps re-checking it, keeps
// a range of frames [rngmin, rngmax), converts positions between frames and
// the user's units, scales output positions, and applies every change
// through the update mask and one refresh step.
//
// Threads: message handlers, updates (Refresh, DoUpdate) and ChkBuffer run
// on the main thread with the object locked, against the object's settings.
// What the signal routine needs is a plain record (SigBase and the derived
// classes' records) that the message side fills and publishes whole as the
// host entry leaves the object (CbCommit, obplan.h); the signal routine
// copies the newest at the top of a vector (SigBegin).  What the signal
// routine owns (play or recording position, play state) is changed only by
// commands sent through a bounded single-producer single-consumer ring and
// applied at the top of its next vector, in the order sent; getters read
// what it published last, or what the commands not yet applied make of
// it.  The audio thread never locks, waits, allocates, frees or posts.
#ifndef TONBANK_OBJECTS_TONBANK_H
#define TONBANK_OBJECTS_TONBANK_H

#include "obrix.h"

#include "describe/describe.h"
#include "describe/glue.h"

#include <cstdint>
#include <vector>

class tonbank : public obrix_dsp_single {
public:
    typedef double t_sample;

    // The modes are stored without a range check: fixed 32-bit types hold
    // any value a message gives.
    enum tb_unit : int32_t {
        xsu_sample = 0, xsu_buffer = 1, xsu_ms = 2, xsu_s = 3
    };
    enum tb_sclmd : int32_t {
        xss_unitsinbuf = 0, xss_unitsinloop = 1, xss_buffer = 2, xss_loop = 3
    };

    enum {
        upd_units = 0x01,
        upd_play = 0x02,
        upd_pos = 0x08,
        upd_range = 0x10,
        upd_transport = 0x20,
        upd_xzone = 0x40,
        upd_buffer = 0x1b,
        upd_all = 0xffff
    };

    // What every signal routine reads, filled by the message side (plain
    // values, compared and copied as bytes).
    struct SigBase {
        t_buffer_ref *bufref;   // the host's reference (lives as the object)
        const void *bufdata;    // the buffer as the record was made for
        int bufframes, bufchans;
        int rngmin, rngmax;     // frames, end exclusive
        int scloffs;
        float sclfact, s2u;
        int unitmode, sclmode;
    };

    tonbank();
    ~tonbank() override;

    // framework overrides
    bool Init() override;   // fails when the creation arguments were refused
    bool Finalize() override;
    bool CbLoadbang() override;
    bool CbDsp() override;
    void CbCommit() override;
    void CbQueued(int what) override;
    t_max_err CbNotify(const symbol *s, const symbol *msg, void *sender,
                       void *data) override;

    // added virtual operations, in this slot order
    virtual void DoReset();
    virtual void DoUpdate(unsigned int flags);
    virtual void m_print() = 0;

    // update protocol
    void Update(unsigned int flags, bool refr = false) {
        updmask |= flags;
        if (refr) Refresh();
    }
    // Runs DoUpdate once with the pending flags (none while an object is
    // being constructed).  The mask is taken before DoUpdate runs, so flags
    // raised during the update are kept for the next refresh.
    void Refresh();
    // 0 no usable buffer, 1 changed and usable, -1 unchanged
    int ChkBuffer(bool refresh = false);
    void ResetRange();
    // Units per frame for the current unit mode and buffer; false (f
    // unchanged) for an unknown mode.
    bool UnitsPerFrame(float &f) const;

    // messages and attributes (main thread)
    void m_set(int argc, const atom *argv);
    void m_refresh() { Update(upd_buffer, true); }
    void m_reset();
    void m_all();
    void m_units(tb_unit mode);
    void m_sclmode(tb_sclmd mode);
    void m_min(float mn);
    void m_max(float mx);
    void mg_min(float &v) const { v = s2u * rngmin; }
    void mg_max(float &v) const { v = s2u * rngmax; }
    void mg_buffer(AtomList &l) const;
    void ms_buffer(const AtomList &l) { m_set(l.Count(), l.Atoms()); }

    // position conversion
    float scale(float smp) const { return sclfact * (smp - scloffs); }
    void arrscale(int n, const t_sample *src, t_sample *dst) const;
    void arrscale(int n, const t_sample *src, t_sample *dst, t_sample add,
                  t_sample mul) const {
        ScaleSamples(dst, src, mul, add, n);
    }
    void arrmul(int n, const t_sample *src, t_sample *dst) const;
    void arrmul(int n, const t_sample *src, t_sample *dst,
                t_sample fac) const {
        MulSamples(dst, src, fac, n);
    }

    // Audio thread, at the top of a vector: takes the newest record and
    // applies the commands sent with it, then claims the buffer~ for the
    // vector (view).  False (nothing claimed) when the object must be
    // silent.  SigEnd releases the claim and publishes the signal
    // routine's state; it is called after every SigBegin.
    bool SigBegin();
    void SigEnd();
    // Audio thread: output positions from frames with the record's scale.
    float SigScale(float smp) const {
        return sig_->sclfact * (smp - sig_->scloffs);
    }
    void SigArrScale(int n, const t_sample *src, t_sample *dst) const;
    void SigArrMul(int n, const t_sample *src, t_sample *dst) const;

    static void __setup__(obrix_class *c) { obrix_dsp_single::__setup__(c); }

protected:
    friend struct tbdesc::Entries;

    // Main thread: folds a clamp to [a, b] into the last of the commands
    // waiting while no chain runs the object (w), when that one sets a
    // position (then clamped) or clamps too (then the two clamps joined);
    // true when folded, so that the clamp need not wait on its own.
    template <class Cmd, class T>
    static bool FoldClamp(std::vector<Cmd> &w, int op, T a, T b, int setpos,
                          int clamp)
    {
        if (w.empty() || op != clamp) return false;
        Cmd &last = w.back();
        if (last.op == setpos) {
            // a NaN position goes to the range start, as the clamp takes it
            last.a = last.a < a ? a : last.a > b ? b : last.a == last.a ? last.a : a;
            return true;
        }
        if (last.op != clamp || last.a > last.b || a > b) return false;
        if (last.b < a || last.a > b) {
            last.op = setpos;
            last.a = last.b < a ? a : b;
        } else {
            last.a = last.a > a ? last.a : a;
            last.b = last.b < b ? last.b : b;
        }
        return true;
    }

    // The creation arguments and ports of a description (describe/glue.h;
    // main thread).  A refused channel count gives -1 and makes Init fail.
    int ReadArguments(const tbdesc::Shape &o, int argc, const atom *argv) {
        const int n = tbdesc::read_arguments(*this, smpbuf, o, argc, argv);
        if (n < 0) argsbad = true;
        return n;
    }
    void DeclarePorts(const tbdesc::Shape &o, int channels) {
        tbdesc::declare_ports(*this, o, channels);
    }

    // ---- hand-off ----
    // The records of the most derived class: the message side's (filled by
    // FillSig) and the signal routine's copy (set by its constructor).
    void SigRecords(SigBase *msg, SigBase *sig, size_t size) {
        msig_ = msg;
        sig_ = sig;
        sigsize_ = size;
    }
    // Main thread: fills the record from the settings; each level its own
    // fields, its base's first.
    virtual void FillSig();
    // Audio thread: applies the commands sent for records up to seq.
    virtual void SigCommands(uint64_t seq) { (void)seq; }
    // Main thread: moves the commands sent into the ring as commands of
    // the record numbered seq; false when some must wait.
    virtual bool SigFlush(uint64_t seq, bool all) {
        (void)seq;
        (void)all;
        return true;
    }
    // Audio thread: the buffer changed under the record (view differs from
    // what it was made for): keeps the record's fields within the buffer as
    // it is, allocating nothing.  Each level its base's first.
    virtual void SigAdapt();
    // Audio thread, at the end of a vector: publishes what the signal
    // routine owns.
    virtual void SigPublish() {}
    // Main thread: asks for a commit later from a clock (commands that did
    // not fit the ring yet).
    void CommitLater();

    // The buffer~ claimed for this vector (audio thread).
    buffer::Claim view;
    obrix_handoff handoff;
    SigBase *msig_ = nullptr, *sig_ = nullptr;
    size_t sigsize_ = 0;

    buffer smpbuf;
    tb_unit unitmode;
    tb_sclmd sclmode;
    int rngmin, rngmax;   // frames, end exclusive
    int scloffs;          // frame subtracted before scaling
    float sclfact;        // output factor
    float s2u;            // units per frame
    unsigned int updmask;

private:
    bool argsbad;   // creation arguments refused

    // Set by DoUpdate when its re-check of the binding found a changed
    // buffer in an update without all of upd_buffer; Refresh then runs the
    // buffer update (main thread).
    bool bufnews;

    // audio thread
    const obrix_handoff::Plan *sigplan = nullptr;   // the record copied
    const void *askdata = nullptr;   // the buffer shape last reported
    int askframes = -1, askchans = -1;
    // main thread
    enum { max_waiting = 1024 };   // plans not yet passed, before they wait
    bool dspsetup = false;
    t_clock *commitclk = nullptr;
    int commitwait = 0;   // ms before the next retry
    static void CommitTick(void *x);
};

#endif
