/*
 * obbuffer.h - obrix_single::buffer, the handle on a host sample buffer
 * bound by name: binding, the cached shape and data, the dirty mark.
 *
 * A handle with an owner reaches the buffer~ through the host's buffer
 * reference (buffer_ref_new), which follows the name; the samples are read
 * and written only inside a claim (buffer_locksamples ...
 * buffer_unlocksamples), during which the host neither frees nor replaces
 * them.  The signal routine claims through the reference alone
 * (ClaimSamples) and never looks at what the name is bound to.  Nothing
 * reads the buffer~ record itself: a handle without an owner has no
 * reference and so never holds a buffer~.
 *
 * Everything [main-thread] but ClaimSamples, ClaimObject, Release and
 * Object.
 */
#ifndef OBRIX_SOURCE_OBBUFFER_H
#define OBRIX_SOURCE_OBBUFFER_H

#include "obatom.h"

class obrix_single::buffer {
public:
    class Element {
    public:
        Element() {}
        Element(float v) : val(v) {}
        operator float() const { return val; }
        operator float &() { return val; }

    private:
        float val;
    };

    explicit buffer(const symbol *s = nullptr, bool justname = false);
    ~buffer();

    // The object the host's reference belongs to, before the first name;
    // it receives the reference's "notify" [main-thread].
    void SetOwner(object *o) { owner = o; }
    // The host's reference, made with the first name (null without an
    // owner).
    t_buffer_ref *Ref() const { return ref; }
    // Passes a notification of the owner's "notify" on to the reference.
    t_max_err Notify(const symbol *s, const symbol *msg, void *sender,
                     void *data);

    // Binds and checks [main-thread] or [audio-thread]: 1 changed, 0 unchanged,
    // -1 no name / nothing bound, -2 bound object is no buffer~.
    int Set(const symbol *s = nullptr, bool justname = false);
    // Refreshes the cache from the bound object; true when it changed.
    bool Update();
    bool Valid() const;
    bool Ok() const { return sym != nullptr && data != nullptr; }
    Element *Data() { return data; }
    const Element *Data() const { return data; }
    int Channels() const { return chans; }
    int Frames() const { return frames; }
    const symbol *Symbol() const { return sym; }
    const char *Name() const { return sym ? sym->s_name : ""; }
    // A buffer~ claimed for one signal vector: its samples and shape.
    struct Claim {
        void *held;   // what Release gives back; null when nothing is held
        float *data;
        int frames, chans;
    };
    // [any-thread], meant for [audio-thread]: claims the buffer~ the
    // reference refers to for one vector, so that the host does not free or
    // replace its samples meanwhile; false (nothing held, c cleared) when
    // there is no valid buffer~.  Every successful claim is given back with
    // Release.
    static bool ClaimSamples(t_buffer_ref *ref, Claim &c);
    // The same for the buffer~ object a reference gave before (Object()),
    // without asking the reference again: false (nothing held, c left
    // alone) when o is null or holds no valid samples now.
    static bool ClaimObject(t_buffer_obj *o, Claim &c) {
        float *d = o ? buffer_locksamples(o) : nullptr;
        if (!d) return false;
        c.held = o;
        c.data = d;
        c.frames = int(buffer_getframecount(o));
        c.chans = int(buffer_getchannelcount(o));
        return true;
    }
    static void Release(Claim &c) {
        if (!c.held) return;
        buffer_unlocksamples(static_cast<t_buffer_obj *>(c.held));
        c.held = nullptr;
    }
    // The buffer~ object the reference refers to now (null when none is
    // valid), for ClaimObject (any thread).
    t_buffer_obj *Object() const {
        return ref ? buffer_ref_getobject(ref) : nullptr;
    }
    void Dirty(bool refresh = false);
    // Any thread: tells the buffer~ the reference refers to now that its
    // samples changed, inside a claim; nothing when none is valid.
    static void DirtyRef(t_buffer_ref *ref);
    // True when what the reference holds is what is cached here: a valid
    // buffer~ with the samples, channels and frames cached (its content may
    // have changed, its shape not), or nothing valid and nothing cached.
    // One claim, no allocation.
    bool Unchanged() const;
    void SetRefrIntv(float) {}

private:
    // Empties the cache: no data, no frames, no channels.
    void Forget();
    const symbol *sym;
    Element *data;
    int chans;
    int frames;
    object *owner = nullptr;
    t_buffer_ref *ref = nullptr;
    // Names the reference (made with the first one).
    void Refer();
    // The shape and data of what the reference refers to, read inside a
    // claim; false when nothing valid is there.
    bool Read(Element *&d, int &nc, int &nf) const;
};

#endif
