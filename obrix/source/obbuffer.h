/*
 * obbuffer.h - obrix_single::buffer, the handle on a host sample buffer
 * bound by name: binding, the cached shape and data, the dirty mark.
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
    ~buffer() {}

    // Binds and checks (main or audio thread): 1 changed, 0 unchanged,
    // -1 no name / nothing bound, -2 bound object is no buffer~.
    int Set(const symbol *s = nullptr, bool justname = false);
    // Refreshes the cache from the bound object; true when it changed.
    bool Update();
    bool Valid() const;
    bool Ok() const { return sym != nullptr && data != nullptr; }
    Element *Data() { return data; }
    const Element *Data() const { return data; }
    int Channels() const { return chns; }
    int Frames() const { return frames; }
    const symbol *Symbol() const { return sym; }
    const char *Name() const { return sym ? sym->s_name : ""; }
    int32_t Lock() { return 0; }
    void Unlock(int32_t) {}
    void Dirty(bool refresh = false);
    void SetRefrIntv(float) {}

private:
    // The buffer~ bound to the name, or null.
    t_buffer *Bound() const;
    const symbol *sym;
    Element *data;
    int chns;
    int frames;
};

#endif
