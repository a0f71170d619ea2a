// Atoms, atom lists and the framework's symbol constants [any-thread],
// except Setup and MakeSymbol, which use the host's symbol table
// [main-thread].
#include "obatom.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

// The low 32 bits of a 64-bit integer as a signed int, without relying on
// an out-of-range conversion.
inline int Low32(t_atom_long v)
{
    const uint32_t u = static_cast<uint32_t>(static_cast<uint64_t>(v));
    return u < 0x80000000u ? static_cast<int>(u)
                           : -static_cast<int>(~u) - 1;
}

// Number of atoms that may be copied from index from of a list of have
// atoms to index to of a list of room atoms, asking for want of them.
inline int Fit(int want, int from, int have, int to, int room)
{
    if (from < 0 || to < 0) return 0;
    if (want > have - from) want = have - from;
    if (want > room - to) want = room - to;
    return want > 0 ? want : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// atoms

int obrix_single::FloatToInt(double f)
{
    if (std::isnan(f)) return 0;
    if (f >= 2147483648.0) return INT_MAX;
    if (f <= -2147483649.0) return INT_MIN;
    return static_cast<int>(f);   // truncation toward zero, now in range
}

float obrix_single::GetFloat(const atom &a)
{
    return static_cast<float>(a.a_w.w_float);
}

int obrix_single::GetInt(const atom &a)
{
    return Low32(a.a_w.w_long);
}

const symbol *obrix_single::GetSymbol(const atom &a)
{
    return a.a_w.w_sym;
}

const char *obrix_single::GetString(const atom &a)
{
    const symbol *s = GetSymbol(a);
    return s ? s->s_name : nullptr;
}

const char *obrix_single::GetString(const symbol *s)
{
    return s ? s->s_name : nullptr;
}

float obrix_single::GetAFloat(const atom &a, float def)
{
    if (IsFloat(a)) return GetFloat(a);
    if (IsInt(a)) return static_cast<float>(GetInt(a));
    return def;
}

int obrix_single::GetAInt(const atom &a, int def)
{
    if (IsInt(a)) return GetInt(a);
    if (IsFloat(a)) return FloatToInt(GetFloat(a));
    return def;
}

bool obrix_single::GetABool(const atom &a)
{
    return GetAInt(a, 0) != 0;
}

void obrix_single::SetFloat(atom &a, float f)
{
    a.a_type = A_FLOAT;
    a.a_w.w_float = static_cast<double>(f);
}

void obrix_single::SetInt(atom &a, int i)
{
    a.a_type = A_LONG;
    a.a_w.w_long = static_cast<t_atom_long>(i);
}

void obrix_single::SetBool(atom &a, bool b)
{
    SetInt(a, b ? 1 : 0);
}

void obrix_single::SetSymbol(atom &a, const symbol *s)
{
    a.a_type = A_SYM;
    a.a_w.w_sym = const_cast<symbol *>(s);
}

void obrix_single::CopyAtoms(int count, atom *dst, const atom *src)
{
    if (count <= 0 || dst == src) return;
    if (std::less<const atom *>()(dst, src)) {
        // forward: a lower destination never overwrites atoms still to copy
        std::memmove(dst, src, sizeof(atom) * static_cast<size_t>(count));
    } else {
        for (int i = count - 1; i >= 0; --i) dst[i] = src[i];
    }
}

const symbol *obrix_single::MakeSymbol(const char *text)
{
    return gensym(text);
}

// ---------------------------------------------------------------------------
// symbol constants

const symbol *obrix_single::sym__ = nullptr;
const symbol *obrix_single::sym_int = nullptr;
const symbol *obrix_single::sym_float = nullptr;
const symbol *obrix_single::sym_symbol = nullptr;
const symbol *obrix_single::sym_bang = nullptr;
const symbol *obrix_single::sym_list = nullptr;
const symbol *obrix_single::sym_anything = nullptr;
const symbol *obrix_single::sym_signal = nullptr;
const symbol *obrix_single::sym_buffer = nullptr;
const symbol *obrix_single::sym_size = nullptr;
const symbol *obrix_single::sym_dirty = nullptr;
const symbol *obrix_single::sym_attributes = nullptr;
const symbol *obrix_single::sym_methods = nullptr;

void obrix_single::Setup()
{
    if (sym__) return;
    sym__ = MakeSymbol("");
    sym_int = MakeSymbol("int");
    sym_float = MakeSymbol("float");
    sym_symbol = MakeSymbol("symbol");
    sym_bang = MakeSymbol("bang");
    sym_list = MakeSymbol("list");
    sym_anything = MakeSymbol("anything");
    sym_signal = MakeSymbol("signal");
    sym_buffer = MakeSymbol("buffer~");
    sym_size = MakeSymbol("size");
    sym_dirty = MakeSymbol("dirty");
    sym_attributes = MakeSymbol("attributes");
    sym_methods = MakeSymbol("methods");
}

// ---------------------------------------------------------------------------
// AtomList: the array always holds exactly count atoms

obrix_single::AtomList::~AtomList()
{
    AtomList::Free();
}

obrix_single::AtomList &obrix_single::AtomList::Set(int argc,
                                                    const atom *argv,
                                                    int offs, bool resize)
{
    if (resize) Alloc(argc + offs, -1, -1, 0);
    if (argv && argc > 0 && offs >= 0) {
        // without a resize the list keeps its size: copy what fits
        const int n = Fit(argc, 0, argc, offs, count);
        if (n) CopyAtoms(n, atoms + offs, argv);
    }
    return *this;
}

void obrix_single::AtomList::Alloc(int sz, int keepix, int keeplen,
                                   int keepto)
{
    if (sz < 0) sz = 0;
    if (atoms) {
        if (sz == count) {
            // same size: the array is reused
            if (keepix >= 0 && keepix != keepto) {
                const int n = Fit(keeplen < 0 ? count : keeplen, keepix,
                                  count, keepto, count);
                if (n) CopyAtoms(n, atoms + keepto, atoms + keepix);
            }
        } else {
            atom *l = sz ? new atom[sz]() : nullptr;
            if (sz && keepix >= 0) {
                const int n = Fit(keeplen < 0 ? (count < sz ? count : sz)
                                              : keeplen,
                                  keepix, count, keepto, sz);
                if (n) CopyAtoms(n, l + keepto, atoms + keepix);
            }
            Free();
            atoms = l;
            count = sz;
        }
    } else if (sz) {
        count = sz;
        atoms = new atom[sz]();
    }
}

void obrix_single::AtomList::Free()
{
    if (atoms) {
        delete[] atoms;
        atoms = nullptr;
    }
    count = 0;
}

// ---------------------------------------------------------------------------
// AtomListStaticBase: inline storage up to its capacity, heap above

obrix_single::AtomListStaticBase::~AtomListStaticBase()
{
    AtomListStaticBase::Free();
}

void obrix_single::AtomListStaticBase::Alloc(int sz, int keepix, int keeplen,
                                             int keepto)
{
    if (sz < 0) sz = 0;
    if (sz > inline_count) {
        // the heap array replacing inline storage frees nothing (Free below)
        AtomList::Alloc(sz, keepix, keeplen, keepto);
        return;
    }
    if (atoms && atoms != inline_atoms) {
        // back from the heap into the inline storage
        if (keepix >= 0) {
            const int n = Fit(keeplen < 0 ? (count < sz ? count : sz) : keeplen,
                              keepix, count, keepto, sz);
            if (n) CopyAtoms(n, inline_atoms + keepto, atoms + keepix);
        }
        AtomList::Free();
    }
    atoms = inline_atoms;
    count = sz;
}

void obrix_single::AtomListStaticBase::Free()
{
    if (atoms && atoms != inline_atoms)
        AtomList::Free();
    else {
        atoms = nullptr;
        count = 0;
    }
}
