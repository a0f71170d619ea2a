/*
 * audio.cpp - the substitute host's audio library MaxAudio: signal objects,
 * the signal chain, the audio thread, sample rate and vector size.
 *
 * As in the real host, an object's output vectors may be the memory of its
 * input vectors (set_vector_sharing: straight, out k = in k; crossed,
 * out k = in k+1 and the last out = in 0; or separate), unless the object
 * set Z_NO_INPLACE; and outputs are not cleared before a perform routine
 * runs: it writes every output, or, disabled, leaves them to the host, which
 * clears them afterwards.
 *
 * Deliberate differences from the real host:
 * - run_vector is synchronous: by default the vector runs on the calling
 *   thread, marked as the audio thread for its duration; with
 *   set_audio_thread(AudioThreadMode::own) it runs on a thread of its own
 *   that the caller waits for (the real host runs the audio thread on its
 *   own clock; audio_start/audio_stop do that too);
 * - the chain is compiled only by dsp_start; connections made while it runs
 *   feed inlets from the next vector on, but the order and the counts sent
 *   with "dsp64" change only at the next dsp_start, and objects created while
 *   it runs take part from the next dsp_start;
 * - a signal feedback loop is not refused: the objects of the loop run in
 *   creation order and read what the others made in the previous vector.
 */
#include "audio.h"
#include "multichannel.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <queue>
#include <unordered_map>

using namespace hostsim::internal;
using namespace hostsim::audio;

namespace hostsim {
namespace audio {

bool SigConns::add(const SigConn &k)
{
    for (List::iterator it : ends[k.a])
        if (it->a == k.a && it->outlet == k.outlet && it->b == k.b &&
            it->inlet == k.inlet)
            return false;
    List::iterator it = list.insert(list.end(), k);
    ends[k.a].push_back(it);
    if (k.b != k.a) ends[k.b].push_back(it);
    return true;
}

void SigConns::unlink(t_object *x, List::iterator it)
{
    auto e = ends.find(x);
    if (e == ends.end()) return;
    auto &v = e->second;
    v.erase(std::find(v.begin(), v.end(), it));
    if (v.empty()) ends.erase(e);
}

bool SigConns::remove(const SigConn &k)
{
    auto e = ends.find(k.a);
    if (e == ends.end()) return false;
    for (List::iterator it : e->second)
        if (it->a == k.a && it->outlet == k.outlet && it->b == k.b &&
            it->inlet == k.inlet) {
            unlink(k.a, it);
            if (k.b != k.a) unlink(k.b, it);
            list.erase(it);
            return true;
        }
    return false;
}

std::vector<SigConn> SigConns::remove_all(t_object *x)
{
    std::vector<SigConn> gone;
    auto e = ends.find(x);
    if (e == ends.end()) return gone;
    std::vector<List::iterator> mine;
    mine.swap(e->second);
    ends.erase(e);
    for (List::iterator it : mine) {
        t_object *other = it->a == x ? it->b : it->a;
        if (other != x) unlink(other, it);
        gone.push_back(*it);
        list.erase(it);
    }
    return gone;
}

/* Settings from the environment, for running whole suites and scripts under
 * another pattern or thread mode: TONBANK_VECTORS=separate|straight|crossed,
 * TONBANK_AUDIO_THREAD=caller|own. */
hostsim::VectorSharing sharing_from_env()
{
    const char *e = std::getenv("TONBANK_VECTORS");
    if (e && std::strcmp(e, "separate") == 0) return hostsim::VectorSharing::separate;
    if (e && std::strcmp(e, "crossed") == 0) return hostsim::VectorSharing::crossed;
    return hostsim::VectorSharing::straight;
}

/* Which input vector, if any, each output of os shares its memory with.
 * An input whose one source other inputs read too is left unshared, as a
 * host that reuses a signal's memory only once nothing else reads it
 * leaves it: the input is then the source's vector itself (plan).
 * readers: how many input vectors of the chain each source vector feeds. */
void share_vectors(ObjSig *os, hostsim::VectorSharing how,
                   const std::unordered_map<const double *, int> &readers)
{
    const size_t nin = size_t(os->nin), nout = size_t(os->nout);
    os->in_shared.assign(nin, false);
    const auto *px = reinterpret_cast<const t_pxobject *>(os->x);
    if (how == hostsim::VectorSharing::separate || (px->z_misc & Z_NO_INPLACE))
        return;
    const auto fanned = [&](size_t m) {
        const auto &v = os->sources[m];
        if (v.size() != 1) return false;
        const auto r = readers.find(v[0]);
        return r != readers.end() && r->second > 1;
    };
    const size_t n = std::max(nin, nout);
    for (size_t k = 0; k < nout; ++k) {
        size_t m = how == hostsim::VectorSharing::straight ? k : (k + 1) % n;
        if (m >= nin || os->in_shared[m] || fanned(m)) continue;
        os->outs[k] = os->ins[m];
        os->in_shared[m] = true;
    }
}

void stop_chain()
{
    Audio &a = A();
    hostsim::audio_stop();
    delete a.running;
    a.running = nullptr;
}

}  // namespace audio
}  // namespace hostsim

namespace {

int signal_outlets(ObjectInfo *info)
{
    int n = 0;
    for (const Outlet *o : info->outlets) n += o->signal ? 1 : 0;
    return n;
}

/* Which inlets of os are made before its first perform routine: those
 * with connections, and those whose memory an output shares (the feed is
 * copied in); the others hand the feed to the routine itself, as an
 * unconnected inlet of the real host reads a vector that the object does
 * not own. */
void plan(Chain *c, ObjSig *os)
{
    os->gathered.clear();
    for (int m = 0; m < os->nin; ++m) {
        const size_t k = size_t(m);
        const auto &src = os->sources[k];
        if (src.empty() && !os->in_shared[k]) {
            os->inptr[k] = os->feeds[k];
        } else if (src.size() == 1 && !os->in_shared[k] &&
                   !os->feed_used[k].load(std::memory_order_relaxed)) {
            // nothing to add and nothing writes it: the source as it is
            os->inptr[k] = const_cast<double *>(src[0]);
        } else {
            os->inptr[k] = os->ins[k];
            os->gathered.push_back(m);
        }
    }
    for (size_t n = 0; n < os->perf_at.size(); ++n)
        c->perfs[os->perf_at[n]].gather =
            n == 0 && !os->gathered.empty() ? os : nullptr;
}

/* f(inlet's object, input vector, source vector) for each channel that
 * connection k carries in chain c: every channel of its outlet up to the
 * inlet's width (an inlet without Z_MC_INLETS takes the first channel
 * only); false when k does not run in c. */
template <class F>
bool route(Chain *c, const SigConn &k, F f)
{
    auto ia = c->index.find(k.a), ib = c->index.find(k.b);
    if (ia == c->index.end() || ib == c->index.end()) return false;
    ObjSig *from = ia->second;
    ObjSig *dst = ib->second;
    int so = hostsim::signal_outlet_index(k.a, k.outlet);
    if (so < 0 || size_t(so) >= from->out_first.size() || k.inlet < 0 ||
        size_t(k.inlet) >= dst->in_first.size())
        return false;
    const size_t o = size_t(so), m = size_t(k.inlet);
    const int n = std::min(from->out_chans[o], dst->in_chans[m]);
    for (int ch = 0; ch < n; ++ch)
        f(dst, size_t(dst->in_first[m] + ch),
          static_cast<const double *>(from->outs[size_t(from->out_first[o] + ch)]));
    return true;
}

/* Where each input vector of each chained object takes its input from:
 * sources in the order the connections were made. */
void rebuild_routes(Chain *c)
{
    if (!c) return;
    for (auto &os : c->objs)
        for (auto &v : os->sources) v.clear();
    for (const SigConn &k : A().conns)
        route(c, k, [](ObjSig *dst, size_t m, const double *src) {
            dst->sources[m].push_back(src);
        });
    for (auto &os : c->objs) plan(c, os.get());
}

/* A connection made or removed in the running chain: only its inlet
 * changes (a connection made goes last, as in rebuild_routes).  The
 * channel counts stay as "dsp64" was told them: a wider cord made now
 * feeds only the channels the inlet has. */
void add_route(Chain *c, const SigConn &k)
{
    ObjSig *to = nullptr;
    if (!c || !route(c, k, [&to](ObjSig *dst, size_t m, const double *src) {
            dst->sources[m].push_back(src);
            to = dst;
        }))
        return;
    if (to) plan(c, to);
}

void remove_route(Chain *c, const SigConn &k)
{
    ObjSig *to = nullptr;
    if (!c || !route(c, k, [&to](ObjSig *dst, size_t m, const double *src) {
            auto &v = dst->sources[m];
            v.erase(std::remove(v.begin(), v.end(), src), v.end());
            to = dst;
        }))
        return;
    if (to) plan(c, to);
}

bool takes_part(t_object *x)
{
    ObjectInfo *info = record_info(x);
    return info && info->dsp_setup && !info->dsp_freed && info->ci &&
           info->ci->dsp && info->ci->find(gensym("dsp64"));
}

/* Sources before the objects they feed, otherwise creation order. */
std::vector<t_object *> chain_order()
{
    std::vector<t_object *> objs;
    for (t_object *x : hostsim::objects())
        if (takes_part(x)) objs.push_back(x);
    std::unordered_map<t_object *, size_t> pos;
    for (size_t i = 0; i < objs.size(); ++i) pos[objs[i]] = i;
    const SigConns &conns = A().conns;
    std::vector<int> pending(objs.size(), 0);
    for (const SigConn &k : conns)
        if (k.a != k.b && pos.count(k.a) && pos.count(k.b))
            ++pending[pos[k.b]];
    /* the first in creation order of those whose sources are all placed,
     * from a heap of their indices */
    std::priority_queue<size_t, std::vector<size_t>, std::greater<size_t>> ready;
    for (size_t i = 0; i < objs.size(); ++i)
        if (pending[i] == 0) ready.push(i);
    std::vector<t_object *> order;
    std::vector<bool> placed(objs.size(), false);
    size_t oldest = 0;
    while (order.size() < objs.size()) {
        size_t pick;
        if (!ready.empty()) {
            pick = ready.top();
            ready.pop();
            if (placed[pick]) continue;
        } else {
            /* a feedback loop: take the oldest of what is left */
            while (placed[oldest]) ++oldest;
            pick = oldest;
        }
        placed[pick] = true;
        t_object *x = objs[pick];
        order.push_back(x);
        conns.each_of(x, [&](const SigConn &k) {
            if (k.a != x || k.b == x) return;
            auto p = pos.find(k.b);
            if (p != pos.end() && pending[p->second] > 0 &&
                --pending[p->second] == 0 && !placed[p->second])
                ready.push(p->second);
        });
    }
    return order;
}

void perform_nothing(t_object *, t_object *, double **, long, double **, long,
                     long, long, void *)
{
}
t_pxobject no_object{};

/* x's perform routines leave the chain: their entries do nothing from now
 * on, and once they are as many as the live ones the entries are compacted,
 * so that any number of objects leave in time in proportion. */
void drop_from_chain(Chain *c, t_object *x)
{
    if (!c) return;
    auto it = c->index.find(x);
    if (it == c->index.end()) return;
    ObjSig *os = it->second;
    for (size_t n : os->perf_at)
        c->perfs[n] = Perf{perform_nothing, &no_object.z_ob, nullptr, nullptr,
                           0, 0, 0, nullptr, nullptr, nullptr};
    c->dead += os->perf_at.size();
    os->perf_at.clear();
    if (c->dead < 64 || c->dead * 2 < c->perfs.size()) return;
    c->perfs.erase(std::remove_if(c->perfs.begin(), c->perfs.end(),
                                  [](const Perf &p) { return !p.os; }),
                   c->perfs.end());
    c->dead = 0;
    for (auto &o : c->objs) o->perf_at.clear();
    for (size_t n = 0; n < c->perfs.size(); ++n)
        c->perfs[n].os->perf_at.push_back(n);
}

void hook_reset()
{
    Audio &a = A();
    stop_chain();
    a.driven.attached.store(false, std::memory_order_seq_cst);
    a.conns.clear();
    a.sr = 44100.0;
    set_samplerate(a.sr);
    a.vs = 64;
    a.sharing = sharing_from_env();
    a.mode = thread_from_env();
    a.watch_all = true;
    a.watched.clear();
}

void hook_disconnect(t_object *x)
{
    Audio &a = A();
    for (const SigConn &k : a.conns.remove_all(x)) remove_route(a.running, k);
}

/* After the free routine: the object leaves the chain for good (its vectors
 * stay, silent, until the chain is rebuilt). */
void hook_gone(t_object *x)
{
    Audio &a = A();
    a.watched.erase(a.watched.lower_bound({x, -1}),
                    a.watched.upper_bound({x, INT_MAX}));
    for (Chain *c : {a.running, a.building}) {
        if (!c) continue;
        drop_from_chain(c, x);
        auto it = c->index.find(x);
        if (it != c->index.end()) {
            ObjSig *os = it->second;
            for (double *v : os->outs)
                std::memset(v, 0, size_t(c->vs) * sizeof(double));
            os->x = nullptr;
            c->index.erase(it);
        }
    }
}

/* object_method(chain, getnuminputchannels | getnumoutputchannels, x, n)
 * while the chain is being built (from "dsp64"). */
bool hook_chain_channels(t_object *chain, bool input, t_object *x, long index,
                         long *count)
{
    Chain *c = A().building;
    if (!c || chain != &c->hdr) return false;
    auto it = c->index.find(x);
    if (it == c->index.end()) return false;
    const std::vector<int> &v = input ? it->second->in_chans : it->second->out_chans;
    if (index < 0 || size_t(index) >= v.size()) return false;
    *count = v[size_t(index)];
    return true;
}

const AudioHooks hooks = {&hook_reset, &hook_disconnect, &hook_gone,
                          &hook_chain_channels, &hook_on_audio};
const bool hooks_set = (set_audio_hooks(&hooks), true);

ObjSig *chained(t_object *x)
{
    Chain *c = A().running;
    if (!c) return nullptr;
    auto it = c->index.find(x);
    return it == c->index.end() ? nullptr : it->second;
}

/* The channels of each signal outlet of x (outlet index as the object
 * made them, 0 leftmost): 1 for "signal", what "multichanneloutputs"
 * answers for "multichannelsignal" (1 without the method), kept within 1
 * to MC_MAX_CHANS. */
std::vector<int> output_channels(t_object *x)
{
    ObjectInfo *info = record_info(x);
    std::vector<int> v;
    const MethodEntry *e = info->ci->find(gensym("multichanneloutputs"));
    for (int k = 0; k < hostsim::outlet_count(x); ++k) {
        const Outlet *o = info->outlet_at(k);
        if (!o->signal) continue;
        long n = 1;
        if (o->mc && e) n = method_as<t_mcoutputsmethod>(e->fn)(x, long(k));
        v.push_back(n < 1 ? 1 : n > MC_MAX_CHANS ? MC_MAX_CHANS : int(n));
    }
    return v;
}

/* The channels of each signal inlet of x: 1, or with Z_MC_INLETS the
 * widest cord's (a cord from an object not yet placed, in a feedback
 * loop, counts 1), with the outlet counts found so far. */
std::vector<int> input_channels(
    t_object *x, const std::unordered_map<t_object *, std::vector<int>> &outs)
{
    ObjectInfo *info = record_info(x);
    std::vector<int> v(size_t(info->nsig_in), 1);
    if (!(reinterpret_cast<const t_pxobject *>(x)->z_misc & Z_MC_INLETS)) return v;
    A().conns.each_of(x, [&](const SigConn &k) {
        if (k.b != x || k.inlet < 0 || k.inlet >= info->nsig_in) return;
        auto it = outs.find(k.a);
        const int so = hostsim::signal_outlet_index(k.a, k.outlet);
        if (it == outs.end() || so < 0 || size_t(so) >= it->second.size()) return;
        int &n = v[size_t(k.inlet)];
        n = std::max(n, it->second[size_t(so)]);
    });
    return v;
}

}  // namespace

/* ===================================================================== */

extern "C" {

void z_add_signalmethod(void)
{
    if (ClassInfo *ci = current_class()) ci->dsp = true;
}

void z_dsp_setup(t_pxobject *x, long nsignals)
{
    ObjectInfo *info = record_info(x);
    if (!info) return;
    if (info->size < sizeof(t_pxobject)) {
        host_error("z_dsp_setup: record too small for a signal header");
        return;
    }
    int n = nsignals < 0 ? 0 : nsignals > 4096 ? 4096 : int(nsignals);
    x->z_in = n;
    x->z_proxy = nullptr;
    x->z_disabled = 0;
    x->z_count = 0;
    x->z_misc = 0;
    /* the signal inlets beyond the first, right of the leftmost */
    if (!info->dsp_setup)
        for (int k = n - 1; k >= 1; --k)
            info->places.insert(info->places.begin(), ObjectInfo::Place{nullptr, k});
    info->nsig_in = n;
    info->dsp_setup = true;
    info->dsp_freed = false;
    /* Messages to signal inlets 1.. go through the host's own proxies, which
     * store the inlet number in the record's inlet-number field: the one
     * given to proxy_new or, when the record made no proxy, the 32-bit field
     * right after the signal header. */
    if (!info->proxyfield && info->size >= sizeof(t_pxobject) + sizeof(int32_t))
        info->proxyfield = reinterpret_cast<int32_t *>(
            reinterpret_cast<char *>(x) + sizeof(t_pxobject));
}

/* Main thread.  Safe while the chain is being built (from a "dsp64"
 * handler) and between vectors. */
void z_dsp_free(t_pxobject *x)
{
    ObjectInfo *info = record_info(x);
    if (!info) return;
    info->dsp_freed = true;
    Audio &a = A();
    drop_from_chain(a.running, &x->z_ob);
    drop_from_chain(a.building, &x->z_ob);
}

void dsp_add64(t_object *chain, t_object *x, t_perfroutine64 f, long flags,
               void *userparam)
{
    Chain *c = A().building;
    if (!c || chain != &c->hdr || !f) return;
    auto it = c->index.find(x);
    if (it == c->index.end()) return;
    ObjectInfo *info = record_info(x);
    if (!info || info->dsp_freed) return;
    ObjSig *os = it->second;
    os->perf_at.push_back(c->perfs.size());
    c->perfs.push_back(Perf{f, x, os->nin ? os->inptr.data() : nullptr,
                            os->nout ? os->outs.data() : nullptr, long(os->nin),
                            long(os->nout), flags, userparam, nullptr, os});
}

float sys_getsr(void) { return float(A().sr); }
int sys_getblksize(void) { return A().vs; }

}  // extern "C"

/* ===================================================================== */

namespace hostsim {

void set_audio_params(double samplerate, int vectorsize)
{
    Audio &a = A();
    if (samplerate > 0) a.sr = samplerate;
    set_samplerate(a.sr);
    if (vectorsize > 0) a.vs = vectorsize;
}

void connect_signal(t_object *a, int outlet, t_object *b, int inlet)
{
    internal::control_call();
    if (!record_info(a) || !record_info(b)) return;
    if (signal_outlet_index(a, outlet) < 0) return;
    if (inlet < 0 || inlet >= signal_inlet_count(b)) return;
    Audio &au = A();
    const SigConn k{a, outlet, b, inlet};
    if (au.conns.add(k)) add_route(au.running, k);
}

void disconnect_signal(t_object *a, int outlet, t_object *b, int inlet)
{
    internal::control_call();
    Audio &au = A();
    const SigConn k{a, outlet, b, inlet};
    if (au.conns.remove(k)) remove_route(au.running, k);
}

void dsp_start()
{
    internal::control_call();
    Audio &a = A();
    stop_chain();
    std::unique_ptr<Chain> c(new Chain);
    c->hdr = t_object{};
    c->sr = a.sr;
    c->vs = a.vs;
    c->ms = double(c->vs) * 1000.0 / c->sr;
    std::vector<t_object *> order = chain_order();
    const size_t vs = size_t(c->vs);
    /* Channel counts, sources before the objects they feed: each object's
     * outlets as it answers "multichanneloutputs", then its inlets from the
     * cords, told by "inputchanged", and its outlets asked again when it
     * says one changed.  All before any "dsp64". */
    std::unordered_map<t_object *, std::vector<int>> outcounts;
    const t_symbol *inputchanged = gensym("inputchanged");
    for (t_object *x : order) {
        ObjectInfo *info = record_info(x);
        std::vector<int> outs = output_channels(x);
        outcounts[x] = outs;
        std::vector<int> ins = input_channels(x, outcounts);
        if (const MethodEntry *e = info->ci->find(const_cast<t_symbol *>(inputchanged))) {
            bool changed = false;
            for (size_t m = 0; m < ins.size(); ++m)
                changed = method_as<t_inputchangedmethod>(e->fn)(x, long(m), long(ins[m])) != 0 ||
                          changed;
            /* the object may have gone meanwhile */
            if (!takes_part(x)) continue;
            if (changed) outcounts[x] = outs = output_channels(x);
        }
        std::unique_ptr<ObjSig> os(new ObjSig);
        os->x = x;
        os->in_chans = ins;
        os->out_chans = outs;
        for (int n : ins) {
            os->in_first.push_back(os->nin);
            os->nin += n;
        }
        for (int n : outs) {
            os->out_first.push_back(os->nout);
            os->nout += n;
        }
        size_t nvec = size_t(os->nin) * 2 + size_t(os->nout);
        os->mem.assign(nvec * vs, 0.0);
        double *p = os->mem.data();
        for (int i = 0; i < os->nin; ++i, p += vs) os->ins.push_back(p);
        for (int i = 0; i < os->nout; ++i, p += vs) os->outs.push_back(p);
        for (int i = 0; i < os->nin; ++i, p += vs) os->feeds.push_back(p);
        os->sources.resize(size_t(os->nin));
        os->in_shared.assign(size_t(os->nin), false);
        os->feed_used.reset(new std::atomic<bool>[size_t(os->nin)]());
        os->gathered.reserve(size_t(os->nin));
        os->inptr = os->ins;
        c->index[x] = os.get();
        c->objs.push_back(std::move(os));
    }
    rebuild_routes(c.get());
    a.building = c.get();
    for (t_object *x : order) {
        /* an earlier "dsp64" may have destroyed or unhooked x */
        if (!takes_part(x) || !c->index.count(x)) continue;
        ObjectInfo *info = record_info(x);
        int nout = signal_outlets(info);
        /* counts: one per signal inlet (connections to it), then one per
         * signal outlet (connections from it) */
        std::vector<short> counts(size_t(info->nsig_in + nout) + 1, 0);
        a.conns.each_of(x, [&](const SigConn &k) {
            if (k.b == x && k.inlet < info->nsig_in) ++counts[size_t(k.inlet)];
            if (k.a == x) {
                int so = signal_outlet_index(x, k.outlet);
                if (so >= 0 && so < nout)
                    ++counts[size_t(info->nsig_in + so)];
            }
        });
        /* a reader outside the chain counts as one more connection */
        for (int k = 0; k < outlet_count(x); ++k) {
            const int so = signal_outlet_index(x, k);
            if (so >= 0 && so < nout &&
                (a.watch_all || a.watched.count({x, -1}) || a.watched.count({x, k})))
                ++counts[size_t(info->nsig_in + so)];
        }
        const MethodEntry *e = info->ci->find(gensym("dsp64"));
        method_as<t_dsp64method>(e->fn)(x, &c->hdr, counts.data(),
                                               c->sr, long(c->vs), 0);
    }
    a.building = nullptr;
    /* the memory of each object's vectors, now that every object has said
     * (in z_misc) whether it takes shared ones */
    std::unordered_map<const double *, int> readers;
    for (auto &os : c->objs)
        for (const auto &v : os->sources)
            for (const double *src : v) ++readers[src];
    for (auto &os : c->objs)
        if (os->x && record_info(os->x)) share_vectors(os.get(), a.sharing, readers);
    rebuild_routes(c.get());
    a.running = c.release();
}

void dsp_stop()
{
    internal::control_call();
    stop_chain();
}

bool dsp_running() { return A().running != nullptr; }

double *signal_input(t_object *x, int inlet)
{
    ObjSig *os = chained(x);
    if (!os || inlet < 0 || size_t(inlet) >= os->in_first.size()) return nullptr;
    const size_t first = size_t(os->in_first[size_t(inlet)]);
    // the feed may hold samples from now on: added to the sources from the
    // next vector on, planned at its top on the audio thread, since a
    // vector may be under way (an outside driver, a free-running chain)
    bool fresh = false;
    for (int ch = 0; ch < os->in_chans[size_t(inlet)]; ++ch)
        if (!os->feed_used[first + size_t(ch)].exchange(true, std::memory_order_relaxed))
            fresh = true;
    if (fresh) {
        os->replan.store(true, std::memory_order_release);
        A().running->replan.store(true, std::memory_order_release);
    }
    return os->feeds[first];
}

const double *signal_output(t_object *x, int outlet, int channel)
{
    ObjSig *os = chained(x);
    if (!os) return nullptr;
    int so = signal_outlet_index(x, outlet);
    if (so < 0 || size_t(so) >= os->out_first.size() || channel < 0 ||
        channel >= os->out_chans[size_t(so)])
        return nullptr;
    return os->outs[size_t(os->out_first[size_t(so)] + channel)];
}

const double *signal_output(t_object *x, int outlet)
{
    return signal_output(x, outlet, 0);
}

int signal_output_channels(t_object *x, int outlet)
{
    ObjSig *os = chained(x);
    int so = os ? signal_outlet_index(x, outlet) : -1;
    if (so < 0 || size_t(so) >= os->out_chans.size()) return 0;
    return os->out_chans[size_t(so)];
}

int signal_input_channels(t_object *x, int inlet)
{
    ObjSig *os = chained(x);
    if (!os || inlet < 0 || size_t(inlet) >= os->in_chans.size()) return 0;
    return os->in_chans[size_t(inlet)];
}

void watch_all_outputs(bool every) { A().watch_all = every; }

void watch_output(t_object *x, int outlet)
{
    if (x) A().watched.insert({x, outlet < 0 ? -1 : outlet});
}

void set_vector_sharing(VectorSharing how) { A().sharing = how; }

VectorSharing vector_sharing() { return A().sharing; }

void set_disabled(t_object *x, bool disabled)
{
    ObjectInfo *info = record_info(x);
    if (!info || !info->dsp_setup) return;
    reinterpret_cast<t_pxobject *>(x)->z_disabled = disabled ? 1 : 0;
}

}  // namespace hostsim

namespace hostsim {
namespace audio {

void take_replans(Chain *c)
{
    if (!c->replan.exchange(false, std::memory_order_acquire)) return;
    for (auto &os : c->objs)
        if (os->replan.exchange(false, std::memory_order_acquire)) plan(c, os.get());
}

}  // namespace audio
}  // namespace hostsim
