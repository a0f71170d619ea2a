// tonbank: the sampler base of tbcapture~, tbreader~ and tblooper~.
//
// Binds the object to a host buffer by name and keeps re-checking it, keeps
// a range of frames [rngmin, rngmax), converts positions between frames and
// the user's units, scales output positions, and applies every change
// through the update mask and one refresh step.
//
// Threads: message handlers run on the main thread with the object locked;
// CbSignal and what it calls (ChkBuffer, Refresh, DoUpdate) run on the audio
// thread under the object's signal guard, so the two never overlap
// (obrix.h).
#ifndef TONBANK_OBJECTS_TONBANK_H
#define TONBANK_OBJECTS_TONBANK_H

#include "obrix.h"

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
    enum tb_intp : int32_t { xsi_none = 0, xsi_4p = 1, xsi_lin = 2 };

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

    tonbank();
    ~tonbank() override;

    // framework overrides
    bool Finalize() override;
    bool CbLoadbang() override;
    bool CbDsp() override;

    // added virtual operations, in this slot order
    virtual void DoReset();
    virtual void DoUpdate(unsigned int flags);
    virtual void m_help() = 0;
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

    // buffer lock token (no effect in this host)
    int32_t Lock() { return smpbuf.Lock(); }
    void Unlock(int32_t l) { smpbuf.Unlock(l); }

    static void setup(obrix_class *c);
    static void __setup__(obrix_class *c) {
        obrix_dsp_single::__setup__(c);
        tonbank::setup(c);
    }

protected:
    buffer smpbuf;
    tb_unit unitmode;
    tb_sclmd sclmode;
    int rngmin, rngmax;   // frames, end exclusive
    int scloffs;          // frame subtracted before scaling
    float sclfact;        // output factor
    float s2u;            // units per frame
    unsigned int updmask;

private:
    // Set by DoUpdate when its re-check of the binding found a changed
    // buffer in an update without all of upd_buffer; Refresh then runs the
    // buffer update (same thread as the update).
    bool bufnews;

    // registration trampolines
    OBRIX_CB_0(tonbank, m_help)
    OBRIX_CB_LIST(tonbank, m_set)
    OBRIX_CB_0(tonbank, m_print)
    OBRIX_CB_0(tonbank, m_refresh)
    OBRIX_CB_0(tonbank, m_reset)
    OBRIX_GET_LIST(tonbank, mg_buffer)
    OBRIX_SET_LIST(tonbank, ms_buffer)
    OBRIX_GETVAR(tonbank, unitmode, int)
    OBRIX_SET(tonbank, m_units, int, tb_unit)
    OBRIX_GETVAR(tonbank, sclmode, int)
    OBRIX_SET(tonbank, m_sclmode, int, tb_sclmd)
    OBRIX_GETVAR(tonbank, s2u, float)
};

#endif
