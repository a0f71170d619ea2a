// tonbank: the sampler base of tbcapture~, tbreader~ and tblooper~.
//
// Binds the object to a host buffer by name and keeps re-checking it, keeps
// a range of frames [rngmin, rngmax), converts positions between frames and
// the user's units, scales output positions, and applies every change
// through the update mask and one refresh step.
//
// Threads: message handlers, updates (Refresh, DoUpdate) and ChkBuffer run
// on the main thread with the object locked.  What the messages set is one
// plain record per object, its Settings (each level adds its part), written
// by the handlers and by nothing else.  What the signal routine needs is
// the plan (SigBase and the derived classes' records): derived from the
// settings and the buffer's shape by Derive alone, and published whole as
// the host entry leaves the object (CbCommit, obplan.h); the signal routine
// copies the newest at the top of a vector (SigBegin).  What the signal
// routine owns (its transport: play or recording position, direction, play
// state) is changed only by commands (obtransport.h), sent with the record
// and applied at the top of its next vector, all of them, as if one by one;
// getters read what it published last with the commands it has not applied
// yet.  The audio thread never locks, waits, allocates, frees or posts.
#ifndef TONBANK_OBJECTS_TONBANK_H
#define TONBANK_OBJECTS_TONBANK_H

#include "obrix.h"

#include "describe/describe.h"
#include "describe/objects.h"
#include "describe/glue.h"

#include <cstdint>
#include <cstring>
#include <vector>

class tonbank : public obrix_dsp_single {
public:
    typedef double t_sample;

    // The modes are stored without a range check: a 32-bit integer holds
    // any value a message gives.  The values the behaviour depends on are
    // found in the mode tables by their help words (describe/objects.h),
    // which stay the one place that numbers them.
    typedef int32_t tb_unit;
    typedef int32_t tb_sclmd;
    static constexpr tb_unit unit_frames = tbdesc::value_of(tbdesc::unit_mode, "frames");
    static constexpr tb_unit unit_buffer = tbdesc::value_of(tbdesc::unit_mode, "buffer size");
    static constexpr tb_unit unit_ms = tbdesc::value_of(tbdesc::unit_mode, "ms");
    static constexpr tb_unit unit_s = tbdesc::value_of(tbdesc::unit_mode, "s");
    static constexpr tb_sclmd scale_units = tbdesc::value_of(tbdesc::scale_mode, "units");
    static constexpr tb_sclmd scale_units_in_loop =
        tbdesc::value_of(tbdesc::scale_mode, "units in loop");
    static constexpr tb_sclmd scale_buffer = tbdesc::value_of(tbdesc::scale_mode, "buffer");
    static constexpr tb_sclmd scale_loop = tbdesc::value_of(tbdesc::scale_mode, "loop");
    static_assert(unit_frames >= 0 && unit_buffer >= 0 && unit_ms >= 0 &&
                      unit_s >= 0 && scale_units >= 0 &&
                      scale_units_in_loop >= 0 && scale_buffer >= 0 &&
                      scale_loop >= 0,
                  "every mode word the base relies on is in its table");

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

    // What the messages set, the base's part (plain 32-bit values, no
    // padding: compared and copied as bytes with the plan).  The modes are
    // stored as given; the range is kept within the buffer by the updates.
    struct Settings {
        tb_unit unitmode;
        tb_sclmd sclmode;
        int32_t rngmin, rngmax;   // frames, end exclusive
    };

    // What every signal routine reads, a plan derived by the message side
    // (plain values, compared and copied as bytes): the buffer it was made
    // for and the sample rate (the binding), and what Derive makes of the
    // settings for them.  The most derived class's plan also holds the
    // settings it was derived from (its member set), so that the signal
    // routine can derive it again for a new buffer shape.
    struct SigBase {
        t_buffer_ref *bufref;   // the host's reference (lives as the object)
        // The buffer~ object the reference gave when the record was made,
        // claimed directly until a notice or a new name brings another
        // record (null: claimed through the reference).
        t_buffer_obj *bufobj;
        const void *bufdata;    // the buffer as the record was made for
        int bufframes, bufchans;
        int rngmin, rngmax;     // frames, end exclusive; within the buffer
        int scloffs;            // the output scale
        float sclfact;
        float units_per_frame;  // units per frame
        float sr;               // the sample rate of the units
    };

    // ---- the derivation of a plan (pure, allocating nothing: [any-thread]) --
    // The shape of the buffer a plan is derived for; bound: usable.
    struct BufShape {
        int frames, chans;
        bool bound;
    };
    // The range [mn, mx) kept within a buffer of `frames` frames.
    static void ClampRange(int &mn, int &mx, int frames);
    // Units per frame for a unit mode, a buffer of `frames` frames (0: none
    // usable) and a sample rate; false (f unchanged) for an unknown mode.
    static bool UnitsFor(int32_t mode, int frames, float sr, float &f);
    // The output scale for a scale mode, the units, the range and the
    // buffer's frames (0: none usable); unchanged for an unknown mode.
    static void ScaleFor(int32_t mode, float units_per_frame, int mn, int mx, int frames,
                         int &offs, float &fact);
    // What follows in p from the settings s and the buffer's shape: the
    // range within the buffer (when usable; s, the plan's own copy, is
    // kept within it too), the units and the scale.  The derived classes'
    // Derive does its own part after its base's.
    static void Derive(Settings &s, const BufShape &b, SigBase &p);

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
    // Units per frame as the message side's plan has them [main-thread].
    float Upf() const { return msig_->units_per_frame; }

    // messages and attributes [main-thread]
    void m_set(int argc, const atom *argv);
    void m_refresh() { Update(upd_buffer, true); }
    void m_reset();
    void m_all();
    void m_units(tb_unit mode);
    void mg_units(tb_unit &v) const { v = set_->unitmode; }
    void m_sclmode(tb_sclmd mode);
    void mg_sclmode(tb_sclmd &v) const { v = set_->sclmode; }
    void mg_scale(float &v) const { v = Upf(); }
    void m_min(float mn);
    void m_max(float mx);
    void mg_min(float &v) const { v = Upf() * set_->rngmin; }
    void mg_max(float &v) const { v = Upf() * set_->rngmax; }
    void mg_buffer(AtomList &l) const;
    void ms_buffer(const AtomList &l) { m_set(l.Count(), l.Atoms()); }

    // position conversion with the scale of the message side's plan
    float scale(float smp) const { return PlanScale(*msig_, smp); }
    void arrscale(int n, const t_sample *src, t_sample *dst) const {
        PlanArrScale(*msig_, n, src, dst);
    }
    void arrscale(int n, const t_sample *src, t_sample *dst, t_sample add,
                  t_sample mul) const {
        ScaleSamples(dst, src, mul, add, n);
    }
    void arrmul(int n, const t_sample *src, t_sample *dst) const;
    void arrmul(int n, const t_sample *src, t_sample *dst,
                t_sample fac) const {
        MulSamples(dst, src, fac, n);
    }

    // [audio-thread] At the top of a vector: takes the newest record and
    // applies the commands sent with it, then claims the buffer~ for the
    // vector (view).  False (nothing claimed) when the object must be
    // silent.  SigEnd releases the claim and publishes the signal
    // routine's state; it is called after every SigBegin.
    // (Inline: the routine's fixed cost per vector.)
    bool SigBegin() {
        bool fresh;
        const void *p = handoff.Take(&tr, fresh);
        if (!p) return false;   // not yet made (the object is being built)
        if (fresh) std::memcpy(static_cast<void *>(sig_), p, sigsize_);
        const SigBase &s = *sig_;
        // The object the record names, claimed directly.  (The shape is
        // compared from the claim's own values, which the compiler keeps in
        // registers, rather than from the view just stored.)
        buffer::Claim c;
        if (!buffer::ClaimObject(s.bufobj, c)) return SigClaimRef();
        view = c;
        if (c.data != s.bufdata || c.frames != s.bufframes ||
            c.chans != s.bufchans)
            SigChanged();
        return true;
    }
    void SigEnd() {
        buffer::Release(view);
        handoff.Done(&tr);
    }
    // Output positions from frames with the scale of the plan p (any
    // thread).
    static float PlanScale(const SigBase &p, float smp) {
        return p.sclfact * (smp - p.scloffs);
    }
    static void PlanArrScale(const SigBase &p, int n, const t_sample *src,
                             t_sample *dst);

    static void __setup__(obrix_class *c) { obrix_dsp_single::__setup__(c); }

protected:
    friend struct tbdesc::Entries;

    // The creation arguments and ports of a description (describe/glue.h;
    // main thread).  A refused channel count gives -1 and makes Init fail.
    int ReadArguments(const tbdesc::Shape &o, int argc, const atom *argv) {
        const int n = tbdesc::read_arguments(*this, smpbuf, o, argc, argv, mcform);
        if (n < 0) argsbad = true;
        return n;
    }
    // Also fixes portch, the channel count the ports are laid out for.
    void DeclarePorts(const tbdesc::Shape &o, int channels) {
        portch = mcform ? 1 : channels;
        tbdesc::declare_ports(*this, o, channels, mcform);
    }

    // Created under the multichannel name (mc.tbreader~ ...): one
    // multichannel port carries the channels (main thread, fixed at
    // creation).
    const bool mcform;
    // The channel count the ports are numbered for (tbdesc's port indices):
    // the channels of the plain form, 1 for the multichannel form.
    int portch = 1;

    // ---- hand-off ----
    // The records of the most derived class, set by its constructor: its
    // settings, the message side's plan and the signal routine's copy.
    // The plans start zeroed; the unit factor follows the settings at once.
    void SigRecords(Settings *set, SigBase *msg, SigBase *sig, size_t size);
    // The same for records of the derived class's own types, zeroed here
    // first (plain data: the settings and the two plans).
    template <class S, class P>
    void SigRecords(S &set, P &msg, P &sig)
    {
        std::memset(static_cast<void *>(&set), 0, sizeof set);
        std::memset(static_cast<void *>(&msg), 0, sizeof msg);
        std::memset(static_cast<void *>(&sig), 0, sizeof sig);
        SigRecords(&set, &msg, &sig, sizeof msg);
    }
    // [main-thread] The message side's plan derived from the settings for
    // the buffer as the message side sees it (Bind, then DeriveMain).
    void Replan() {
        Bind();
        DeriveMain(MainShape());
    }
    // [main-thread] The binding of the message side's plan: the buffer as
    // the message side sees it and the sample rate.
    void Bind();
    // [main-thread] Derive of the most derived class: the message side's
    // plan from the settings for the shape b.
    virtual void DeriveMain(const BufShape &b) = 0;
    // [audio-thread] Derive of the most derived class: the plan p from its
    // own copy of the settings for the shape b, allocating nothing.
    virtual void DeriveSig(SigBase &p, const BufShape &b) const = 0;
    // [main-thread] the shape of the buffer as the message side sees it.
    BufShape MainShape() const {
        return BufShape{smpbuf.Frames(), smpbuf.Channels(), smpbuf.Ok()};
    }
    // [audio-thread] the buffer changed under the record and the record was
    // derived again for the buffer as it is: keeps what the signal routine
    // owns within it, allocating nothing.  Each level its base's first.
    virtual void SigAdapt() {}
    // [main-thread] a command for the signal routine's transport (tr); it
    // takes effect with the settings as the host entry leaves the object.
    void Send(int32_t op, double a = 0, double b = 0) {
        handoff.Send(obrix_cmd{op, a, b});
    }
    // [main-thread] the transport as the signal routine published it, with
    // every command sent since applied.
    obrix_transport View() const { return handoff.View(); }

    // The buffer~ claimed for this vector and the transport [audio-thread].
    buffer::Claim view;
    obrix_transport tr;
    obrix_handoff handoff;
    Settings *set_ = nullptr;   // the most derived class's settings
    SigBase *msig_ = nullptr, *sig_ = nullptr;
    size_t sigsize_ = 0;

    buffer smpbuf;
    unsigned int updmask;

private:
    bool argsbad;   // creation arguments refused

    // Set by DoUpdate when its re-check of the binding found a changed
    // buffer in an update without all of upd_buffer; Refresh then runs the
    // buffer update [main-thread].
    bool bufnews;

    // [audio-thread]
    void SigChanged();   // SigBegin found the buffer changed under the record
    bool SigClaimRef();  // SigBegin's claim through the reference
    const void *askdata = nullptr;   // the buffer shape last reported
    int askframes = -1, askchans = -1;
};

#endif
