/*
 * obmeth.h - the method and attribute registry: the per-inlet tables that
 * file items under their message tag, registration into them, and the
 * codes of the handler types.  The object
 * classes reach these types under the names obrix_base_single gives them
 * (Item, MethItem, ItemCont ...).
 *
 * The class tables are filled once on the main thread while a class is set
 * up and are only read afterwards (dispatch and attribute access
 * [main-thread], object locked).
 *
 * Handler signatures.  A method item stores its handler as the untyped
 * `methfun`; it is always called through the exact type its type codes
 * name, never through another function type:
 *   no codes                  bool(*)(obrix_base_single*)
 *   codes 1, 2, 4 (up to 5)   bool(*)(obrix_base_single*, float&|int&|
 *                                     const symbol*&, ...) in code order
 *   the single code 6         methfun_CV (methfun_V when registered as one)
 *   the single code 7         methfun_A
 * An attribute accessor has the type of its value code: 1 methfun_f,
 * 2 methfun_i, 3 methfun_b, 4 obrix_methfun_S, 8 methfun_L.
 */
#ifndef OBRIX_SOURCE_OBMETH_H
#define OBRIX_SOURCE_OBMETH_H

#include "obatom.h"
#include "obtable.h"

#include <type_traits>

class obrix_base_single;

// The handler types (see above); obrix_base_single names them methfun,
// methfun_0 ...  obrix_methfun is also the untyped storage of every handler.
typedef bool (*obrix_methfun)(obrix_base_single *);
typedef bool (*obrix_methfun_f)(obrix_base_single *, float &);
typedef bool (*obrix_methfun_i)(obrix_base_single *, int &);
typedef bool (*obrix_methfun_b)(obrix_base_single *, bool &);
typedef bool (*obrix_methfun_V)(obrix_base_single *, int, atom *);
typedef bool (*obrix_methfun_CV)(obrix_base_single *, int, const atom *);
typedef bool (*obrix_methfun_A)(obrix_base_single *, const symbol *, int,
                                const atom *);
typedef bool (*obrix_methfun_L)(obrix_base_single *,
                                obrix_single::AtomList *&);

class obrix_attritem;

// One registered item: a method, or an attribute accessor with its
// method; an item owns the rest of its chain.
class obrix_item {
public:
    obrix_item(obrix_attritem *a = nullptr) : attr(a), next(nullptr) {}
    virtual ~obrix_item();
    bool IsAttr() const { return attr != nullptr; }
    obrix_attritem *attr;
    obrix_item *next;
};

class obrix_methitem : public obrix_item {
public:
    obrix_methitem(obrix_attritem *a = nullptr);
    ~obrix_methitem() override;
    void SetArgs(obrix_methfun f, int argc, int *args);
    int index;
    int argc;
    int *args;
    obrix_methfun fun;
    // The handler of a list method is a methfun_V (non-const atoms),
    // not a methfun_CV: it is called through that exact type.
    bool mutable_args;
};

class obrix_attritem : public obrix_item {
public:
    obrix_attritem(const symbol *tag, int argtp, obrix_methfun fun, int flags);
    enum { attr_unknown = 0, attr_get = 1, attr_set = 2 };
    bool IsGet() const { return (flags & 3) == attr_get; }
    bool IsSet() const { return (flags & 3) == attr_set; }
    int index;
    int flags;
    int argtp;
    obrix_methfun fun;
    const symbol *tag;
};

// Tag -> first item of the chain filed under that tag on one inlet.
class obrix_itemset : public TablePtrMap<const symbol *, obrix_item *, 8> {
public:
    obrix_itemset() {}
    ~obrix_itemset() override { obrix_itemset::clear(); }
    // Destroys every chain, then empties the table.
    void clear() override;
};

// The per-inlet tables of one class (or object): inlet -1 (any inlet)
// first, then inlets 0, 1, ...
class obrix_itemcont {
public:
    obrix_itemcont();
    ~obrix_itemcont();
    int Min() const { return -1; }
    int Max() const { return size - 2; }
    // (any int: no overflow for the largest inlet number)
    bool Contained(int i) const { return i < size - 1; }
    int Members() const { return members; }
    obrix_itemset &GetInlet(int i = -1) { return *sets[i + 1]; }
    const obrix_itemset &GetInlet(int i = -1) const { return *sets[i + 1]; }
    void Add(obrix_item *item, const symbol *tag, int inlet = 0);
    obrix_item *FindList(const symbol *tag, int inlet = 0) const;

protected:
    void Resize(int count);
    int members;
    int capacity;
    int size;
    obrix_itemset **sets;
};

// Accessor type of a symbol attribute (value code 4).
typedef bool (*obrix_methfun_S)(obrix_base_single *, const symbol *&);

// The code each handler type stands for (see above): the argument code of
// a method (arg_end for none), the value code of an attribute accessor;
// obrix_code<F>::value, -1 for a type of none.
template <class F, int Code>
struct obrix_coded {};
template <class F, class... Coded>
struct obrix_code_in {
    enum { value = -1 };
};
template <class F, class G, int Code, class... Rest>
struct obrix_code_in<F, obrix_coded<G, Code>, Rest...> {
    enum {
        value = std::is_same<F, G>::value ? Code
                                          : int(obrix_code_in<F, Rest...>::value)
    };
};
template <class F>
using obrix_code = obrix_code_in<
    F, obrix_coded<obrix_methfun, obrix_single::arg_end>,
    obrix_coded<obrix_methfun_f, obrix_single::arg_float>,
    obrix_coded<obrix_methfun_i, obrix_single::arg_int>,
    obrix_coded<obrix_methfun_b, obrix_single::arg_bool>,
    obrix_coded<obrix_methfun_S, obrix_single::arg_symbol>,
    obrix_coded<obrix_methfun_CV, obrix_single::arg_list>,
    obrix_coded<obrix_methfun_V, obrix_single::arg_list>,
    obrix_coded<obrix_methfun_A, obrix_single::arg_anything>,
    obrix_coded<obrix_methfun_L, obrix_single::arg_atomlist>>;

// Registration [main-thread] (while a class is set up).
namespace obrix_registry {

// Files a method under tag at inlet (-1: any inlet) of ma, with argc
// argument codes (more than five are reported and cut to five);
// mutable_args: a list handler that takes non-const atoms.
void AddMethod(obrix_itemcont *ma, int inlet, const symbol *tag,
               obrix_methfun fun, int argc, const int *codes,
               bool mutable_args = false);
// Files an attribute's setter ("NAME values...") and getter ("getNAME")
// in aa and their methods in ma; either may be null.
void AddAttrib(obrix_itemcont *aa, obrix_itemcont *ma, const symbol *attr,
               int tp, obrix_methfun gfun, obrix_methfun sfun);

}  // namespace obrix_registry

#endif
