// The handle on host sample buffers (see obbuffer.h).
#include "obbuffer.h"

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
