// The handle on host sample buffers and the sample-vector operations.
#include "obrix.h"

#include <atomic>
#include <cstring>

namespace {

// The class name of host buffers, interned on the main thread when the
// first handle is made, so that lookups on the audio thread only compare
// pointers.
std::atomic<const symbol *> sym_buftilde{nullptr};

bool IsBufferClass(const object *o)
{
    if (!o || !o->o_class || !o->o_class->c_sym) return false;
    const symbol *cs = o->o_class->c_sym;
    const symbol *bt = sym_buftilde.load(std::memory_order_relaxed);
    if (bt) return cs == bt;
    return cs->s_name && std::strcmp(cs->s_name, "buffer~") == 0;
}

const char *ClassName(const object *o)
{
    if (o && o->o_class && o->o_class->c_sym && o->o_class->c_sym->s_name)
        return o->o_class->c_sym->s_name;
    return "";
}

}  // namespace

obrix_single::buffer::buffer(const symbol *s, bool justname)
    : sym(nullptr), data(nullptr), chns(0), frames(0)
{
    if (!sym_buftilde.load(std::memory_order_relaxed))
        sym_buftilde.store(gensym("buffer~"), std::memory_order_relaxed);
    if (s) Set(s, justname);
}

t_buffer *obrix_single::buffer::Bound() const
{
    if (!sym) return nullptr;
    object *o = sym->s_thing;
    return IsBufferClass(o) ? reinterpret_cast<t_buffer *>(o) : nullptr;
}

int obrix_single::buffer::Set(const symbol *s, bool justname)
{
    const bool had = data != nullptr;
    int result = 0;
    if (s && s != sym) {
        result = 1;
        data = nullptr;
        frames = 0;
        chns = 0;
    }
    // An empty name clears the cache but keeps the name bound before.
    if (s && s->s_name && *s->s_name) sym = s;
    if (!sym) return had ? -1 : result;
    if (justname) return result;

    object *o = sym->s_thing;
    if (!o) {
        // Nothing bound: whatever the cache pointed to is gone.
        data = nullptr;
        frames = 0;
        chns = 0;
        return -1;
    }
    if (!IsBufferClass(o)) {
        post("buffer: object '%s' not valid (type %s)", sym->s_name,
             ClassName(o));
        // The name now belongs to another object, so the buffer the cache
        // pointed to no longer exists.
        data = nullptr;
        frames = 0;
        chns = 0;
        return had ? -2 : result;
    }
    t_buffer *b = reinterpret_cast<t_buffer *>(o);
    Element *bd = reinterpret_cast<Element *>(b->b_samples);
    if (bd != data) {
        data = bd;
        result = 1;
    }
    if (b->b_nchans != chns) {
        chns = b->b_nchans;
        result = 1;
    }
    if (b->b_frames != frames) {
        frames = b->b_frames;
        result = 1;
    }
    return result;
}

bool obrix_single::buffer::Update()
{
    t_buffer *b = Bound();
    if (!b) {
        data = nullptr;
        frames = 0;
        chns = 0;
        return true;
    }
    Element *bd = reinterpret_cast<Element *>(b->b_samples);
    if (bd == data && b->b_nchans == chns && b->b_frames == frames)
        return false;
    data = bd;
    chns = b->b_nchans;
    frames = b->b_frames;
    return true;
}

bool obrix_single::buffer::Valid() const
{
    const t_buffer *b = Bound();
    return b && b->b_valid != 0;
}

void obrix_single::buffer::Dirty(bool)
{
    // Only a buffer~ is told; another object bound to the name would not
    // understand the message.
    t_buffer *b = Bound();
    if (!b) return;
    const symbol *d = sym_dirty ? sym_dirty : gensym("dirty");
    object_method_typed(b, const_cast<symbol *>(d), 0, nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// Sample-vector operations: blocks of eight, then the rest one by one.  The
// in-place forms avoid reloading through possibly aliased pointers.

void obrix_single::ZeroSamples(t_sample *dst, int n)
{
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        dst[i] = 0;
        dst[i + 1] = 0;
        dst[i + 2] = 0;
        dst[i + 3] = 0;
        dst[i + 4] = 0;
        dst[i + 5] = 0;
        dst[i + 6] = 0;
        dst[i + 7] = 0;
    }
    for (; i < n; ++i) dst[i] = 0;
}

void obrix_single::SetSamples(t_sample *dst, int n, t_sample v)
{
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        dst[i] = v;
        dst[i + 1] = v;
        dst[i + 2] = v;
        dst[i + 3] = v;
        dst[i + 4] = v;
        dst[i + 5] = v;
        dst[i + 6] = v;
        dst[i + 7] = v;
    }
    for (; i < n; ++i) dst[i] = v;
}

void obrix_single::MulSamples(t_sample *dst, const t_sample *src,
                              t_sample mul, int n)
{
    int i = 0;
    if (dst == src) {
        for (; i + 8 <= n; i += 8) {
            dst[i] *= mul;
            dst[i + 1] *= mul;
            dst[i + 2] *= mul;
            dst[i + 3] *= mul;
            dst[i + 4] *= mul;
            dst[i + 5] *= mul;
            dst[i + 6] *= mul;
            dst[i + 7] *= mul;
        }
        for (; i < n; ++i) dst[i] *= mul;
    } else {
        for (; i + 8 <= n; i += 8) {
            dst[i] = src[i] * mul;
            dst[i + 1] = src[i + 1] * mul;
            dst[i + 2] = src[i + 2] * mul;
            dst[i + 3] = src[i + 3] * mul;
            dst[i + 4] = src[i + 4] * mul;
            dst[i + 5] = src[i + 5] * mul;
            dst[i + 6] = src[i + 6] * mul;
            dst[i + 7] = src[i + 7] * mul;
        }
        for (; i < n; ++i) dst[i] = src[i] * mul;
    }
}

void obrix_single::MulSamples(t_sample *dst, const t_sample *src,
                              const t_sample *mul, int n)
{
    int i = 0;
    if (dst == src) {
        for (; i + 8 <= n; i += 8) {
            dst[i] *= mul[i];
            dst[i + 1] *= mul[i + 1];
            dst[i + 2] *= mul[i + 2];
            dst[i + 3] *= mul[i + 3];
            dst[i + 4] *= mul[i + 4];
            dst[i + 5] *= mul[i + 5];
            dst[i + 6] *= mul[i + 6];
            dst[i + 7] *= mul[i + 7];
        }
        for (; i < n; ++i) dst[i] *= mul[i];
    } else {
        for (; i + 8 <= n; i += 8) {
            dst[i] = src[i] * mul[i];
            dst[i + 1] = src[i + 1] * mul[i + 1];
            dst[i + 2] = src[i + 2] * mul[i + 2];
            dst[i + 3] = src[i + 3] * mul[i + 3];
            dst[i + 4] = src[i + 4] * mul[i + 4];
            dst[i + 5] = src[i + 5] * mul[i + 5];
            dst[i + 6] = src[i + 6] * mul[i + 6];
            dst[i + 7] = src[i + 7] * mul[i + 7];
        }
        for (; i < n; ++i) dst[i] = src[i] * mul[i];
    }
}

void obrix_single::AddSamples(t_sample *dst, const t_sample *src,
                              const t_sample *add, int n)
{
    int i = 0;
    if (dst == src) {
        for (; i + 8 <= n; i += 8) {
            dst[i] += add[i];
            dst[i + 1] += add[i + 1];
            dst[i + 2] += add[i + 2];
            dst[i + 3] += add[i + 3];
            dst[i + 4] += add[i + 4];
            dst[i + 5] += add[i + 5];
            dst[i + 6] += add[i + 6];
            dst[i + 7] += add[i + 7];
        }
        for (; i < n; ++i) dst[i] += add[i];
    } else {
        for (; i + 8 <= n; i += 8) {
            dst[i] = src[i] + add[i];
            dst[i + 1] = src[i + 1] + add[i + 1];
            dst[i + 2] = src[i + 2] + add[i + 2];
            dst[i + 3] = src[i + 3] + add[i + 3];
            dst[i + 4] = src[i + 4] + add[i + 4];
            dst[i + 5] = src[i + 5] + add[i + 5];
            dst[i + 6] = src[i + 6] + add[i + 6];
            dst[i + 7] = src[i + 7] + add[i + 7];
        }
        for (; i < n; ++i) dst[i] = src[i] + add[i];
    }
}

void obrix_single::ScaleSamples(t_sample *dst, const t_sample *src,
                                t_sample mul, t_sample add, int n)
{
    // The product is rounded to double before the sum (no fused
    // multiply-add: the build sets -ffp-contract=off).
    int i = 0;
    if (dst == src) {
        for (; i + 8 <= n; i += 8) {
            dst[i] = dst[i] * mul + add;
            dst[i + 1] = dst[i + 1] * mul + add;
            dst[i + 2] = dst[i + 2] * mul + add;
            dst[i + 3] = dst[i + 3] * mul + add;
            dst[i + 4] = dst[i + 4] * mul + add;
            dst[i + 5] = dst[i + 5] * mul + add;
            dst[i + 6] = dst[i + 6] * mul + add;
            dst[i + 7] = dst[i + 7] * mul + add;
        }
        for (; i < n; ++i) dst[i] = dst[i] * mul + add;
    } else {
        for (; i + 8 <= n; i += 8) {
            dst[i] = src[i] * mul + add;
            dst[i + 1] = src[i + 1] * mul + add;
            dst[i + 2] = src[i + 2] * mul + add;
            dst[i + 3] = src[i + 3] * mul + add;
            dst[i + 4] = src[i + 4] * mul + add;
            dst[i + 5] = src[i + 5] * mul + add;
            dst[i + 6] = src[i + 6] * mul + add;
            dst[i + 7] = src[i + 7] * mul + add;
        }
        for (; i < n; ++i) dst[i] = src[i] * mul + add;
    }
}
