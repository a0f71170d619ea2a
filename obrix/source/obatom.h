/*
 * obatom.h - obrix_single: atoms and owned atom lists, the framework's
 * symbol constants and type codes, and the names under which the layers
 * above reach the buffer handle (obbuffer.h), the sample-vector operations
 * (obsample.h) and the in-signal flag (obthread.h).
 *
 * Atoms and lists [any-thread]; Setup and MakeSymbol use the host's
 * symbol table [main-thread].
 */
#ifndef OBRIX_SOURCE_OBATOM_H
#define OBRIX_SOURCE_OBATOM_H

#include "obroot.h"
#include "obsample.h"
#include "obthread.h"

#include <atomic>

class obrix_single : public obrix_root_single, public obrix_samples {
public:
    // ---- atoms [any-thread] ----
    static bool IsFloat(const atom &a) { return a.a_type == A_FLOAT; }
    static bool IsInt(const atom &a) { return a.a_type == A_LONG; }
    static bool IsSymbol(const atom &a) { return a.a_type == A_SYM; }
    static bool CanbeFloat(const atom &a) { return IsFloat(a) || IsInt(a); }
    static bool CanbeInt(const atom &a) { return IsFloat(a) || IsInt(a); }
    static bool CanbeBool(const atom &a) { return IsFloat(a) || IsInt(a); }
    static float GetFloat(const atom &a);
    static int GetInt(const atom &a);
    static const symbol *GetSymbol(const atom &a);
    static const char *GetString(const atom &a);
    static const char *GetString(const symbol *s);
    static float GetAFloat(const atom &a, float def = 0);
    static int GetAInt(const atom &a, int def = 0);
    static bool GetABool(const atom &a);
    static void SetFloat(atom &a, float f);
    static void SetInt(atom &a, int i);
    static void SetBool(atom &a, bool b);
    static void SetSymbol(atom &a, const symbol *s);
    // Overlap-safe copy of count atoms.
    static void CopyAtoms(int count, atom *dst, const atom *src);
    static const symbol *MakeSymbol(const char *text);
    // Float to int truncated toward zero, saturating; NaN gives 0.
    static int FloatToInt(double f);

    // ---- owned atom lists (defined below) ----
    class AtomList;
    class AtomListStaticBase;
    template <int PRE>
    class AtomListStatic;

    // ---- symbol constants, made once by Setup() ----
    static const symbol *sym__, *sym_int, *sym_float, *sym_symbol, *sym_bang,
        *sym_list, *sym_anything, *sym_signal, *sym_buffer, *sym_size,
        *sym_dirty, *sym_attributes, *sym_methods;
    static void Setup();

    // ---- argument and port type codes ----
    // of handler arguments and attribute values (obmeth.h)
    enum {
        arg_end = 0, arg_float = 1, arg_int = 2, arg_bool = 3,
        arg_symbol = 4, arg_list = 6, arg_anything = 7, arg_atomlist = 8
    };
    // of inlets and outlets (obxlet.h)
    enum {
        io_float = 1, io_int = 2, io_symbol = 3, io_list = 4,
        io_anything = 5, io_signal = 8,
        io_mcsignal = 9   // outlets only: a multichannel signal outlet
    };

    // ---- signal state (obthread.h) ----
    // True while a perform routine runs an object's signal handler on the
    // calling thread: each audio thread answers for itself, and a message
    // thread is never taken for one [any-thread].
    static bool InDSP() OBRIX_NONBLOCKING { return obrix_thread::InSignal(); }

    // ---- host sample buffers (obbuffer.h) ----
    class buffer;

    // ---- sample-vector operations and t_sample: inherited from
    // obrix_samples (obsample.h) [any-thread] ----
};

// ---------------------------------------------------------------------------
// Owned atom lists: the array always holds exactly Count() atoms.

class obrix_single::AtomList : public obrix_root_single {
public:
    AtomList() : count(0), atoms(nullptr) {}
    virtual ~AtomList();
    int Count() const { return count; }
    atom *Atoms() { return atoms; }
    const atom *Atoms() const { return atoms; }
    atom &operator[](int i) { return atoms[i]; }
    const atom &operator[](int i) const { return atoms[i]; }
    AtomList &Set(int argc, const atom *argv, int offs = 0,
                  bool resize = false);
    AtomList &operator()(int argc, const atom *argv) {
        return Set(argc, argv, 0, true);
    }
    virtual void Alloc(int sz, int keepix = -1, int keeplen = -1,
                       int keepto = 0);
    virtual void Free();

protected:
    int count;
    atom *atoms;

private:
    AtomList(const AtomList &) = delete;
    AtomList &operator=(const AtomList &) = delete;
};

// Inline storage up to its capacity, heap above.
class obrix_single::AtomListStaticBase : public obrix_single::AtomList {
protected:
    AtomListStaticBase(int pc, atom *dt)
        : inline_count(pc), inline_atoms(dt) {}
    ~AtomListStaticBase() override;
    void Alloc(int sz, int keepix = -1, int keeplen = -1,
               int keepto = 0) override;
    void Free() override;
    int inline_count;      // inline capacity
    atom *inline_atoms;    // inline storage
};

template <int PRE>
class obrix_single::AtomListStatic : public obrix_single::AtomListStaticBase {
public:
    AtomListStatic() : AtomListStaticBase(PRE, pre) {}
    AtomListStatic(int argc, const atom *argv)
        : AtomListStaticBase(PRE, pre) {
        try {
            operator()(argc, argv);
        } catch (...) {
            Free();
            throw;
        }
    }

protected:
    atom pre[PRE];
};

#endif
