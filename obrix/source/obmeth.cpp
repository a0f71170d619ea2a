// The method and attribute registry: items, per-inlet tables, registration
// [main-thread] (while a class is set up).
#include "obmeth.h"

#include <string>

// ---------------------------------------------------------------------------
// items

obrix_item::~obrix_item()
{
    // an item owns the rest of its chain
    delete next;
}

obrix_methitem::obrix_methitem(obrix_attritem *a)
    : obrix_item(a), index(0), argc(0), args(nullptr), fun(nullptr),
      mutable_args(false)
{
}

// Frees the code array only. The item that attr points to is filed in the attribute table, which
// deletes it.
obrix_methitem::~obrix_methitem()
{
    delete[] args;
}

// Takes ownership of a, which must be null or come from new[], and must not be the array already
// held, since that one is freed first.
void obrix_methitem::SetArgs(obrix_methfun f, int cnt, int *a)
{
    fun = f;
    delete[] args;
    argc = cnt;
    args = a;
}

obrix_attritem::obrix_attritem(const symbol *t, int tp, obrix_methfun f,
                               int fl)
    : obrix_item(nullptr), index(0), flags(fl), argtp(tp), fun(f), tag(t)
{
}

// ---------------------------------------------------------------------------
// tables

void obrix_itemset::clear()
{
    // The table holds just the head of each chain; deleting a head deletes the items linked behind
    // it.
    for (iterator it(*this); it; ++it) delete it.data();
    TablePtrMap::clear();
}

obrix_itemcont::obrix_itemcont()
    : members(0), capacity(0), size(0), sets(nullptr)
{
}

obrix_itemcont::~obrix_itemcont()
{
    for (int i = 0; i < size; ++i) delete sets[i];
    delete[] sets;
}

// count is a number of tables, with the one for inlet -1 included. Tables never shrink or move,
// only the pointer array is replaced: a first call with count 2 allocates 12 slots and fills two.
void obrix_itemcont::Resize(int count)
{
    if (capacity < count) {
        const int cap = count + 10;
        obrix_itemset **grown = new obrix_itemset *[cap];
        for (int i = 0; i < size; ++i) grown[i] = sets[i];
        delete[] sets;
        sets = grown;
        capacity = cap;
    }
    while (size < count) sets[size++] = new obrix_itemset;
}

void obrix_itemcont::Add(obrix_item *item, const symbol *tag, int inlet)
{
    // Inlet i lives in sets[i + 1], so it needs i + 2 tables: inlet -1 needs one, inlet 0 needs
    // two.
    if (!Contained(inlet)) Resize(inlet + 2);
    obrix_itemset &set = GetInlet(inlet);
    obrix_item *lst = set.find(tag);
    if (lst) {
        // chains keep registration order
        while (lst->next) lst = lst->next;
        lst->next = item;
    } else
        set.insert(tag, item);
    // Counts items, not tags, so a second item under the same tag counts too.
    ++members;
}

obrix_item *obrix_itemcont::FindList(const symbol *tag, int inlet) const
{
    // Contained checks the upper end only; without the Min test an inlet below -1 would index
    // before the array.
    if (inlet < Min() || !Contained(inlet)) return nullptr;
    return GetInlet(inlet).find(tag);
}

// ---------------------------------------------------------------------------
// registration

namespace {

enum { max_typed_args = 5 };

}  // namespace

namespace obrix_registry {

void AddMethod(obrix_itemcont *ma, int inlet, const symbol *tag,
               obrix_methfun fun, int argc, const int *codes,
               bool mutable_args)
{
    if (argc > max_typed_args) {
        obrix_root_single::error(
            "obrix - method %s: only %i arguments are type-checkable: use "
            "variable argument list for more",
            tag ? tag->s_name : "?", int(max_typed_args));
        argc = max_typed_args;
    }
    // The codes are copied because the item frees its array; without codes it stays null.
    int *args = nullptr;
    if (argc) {
        args = new int[argc];
        for (int i = 0; i < argc; ++i) args[i] = codes[i];
    }
    auto *mi = new obrix_methitem;
    // Read before Add raises the count, so the first item gets index 0.
    mi->index = ma->Members();
    mi->SetArgs(fun, argc, args);
    mi->mutable_args = mutable_args;
    ma->Add(mi, tag, inlet);
}

void AddAttrib(obrix_itemcont *aa, obrix_itemcont *ma, const symbol *attr,
               int tp, obrix_methfun gfun, obrix_methfun sfun)
{
    if (sfun) {
        // "NAME values..." at the first inlet sets the attribute
        obrix_attritem *a =
            new obrix_attritem(attr, tp, sfun, obrix_attritem::attr_set);
        a->index = aa->Members();
        aa->Add(a, attr, 0);

        obrix_methitem *mi = new obrix_methitem(a);
        int *args = new int[1];
        args[0] = tp;
        mi->SetArgs(sfun, 1, args);
        ma->Add(mi, attr, 0);
    }
    // When both accessors exist, this item is chained behind the setter under the same tag in aa,
    // and the flags tell them apart.
    if (gfun) {
        // "getNAME" at the first inlet reports it; the name may be of any
        // length
        obrix_attritem *a =
            new obrix_attritem(attr, tp, gfun, obrix_attritem::attr_get);
        a->index = aa->Members();
        aa->Add(a, attr, 0);

        const std::string gtag = std::string("get") + attr->s_name;
        obrix_methitem *mi = new obrix_methitem(a);
        // No codes here means the message carries no arguments; gfun still takes a value, whose
        // type is in the attribute item's argtp.
        mi->SetArgs(gfun, 0, nullptr);
        ma->Add(mi, obrix_single::MakeSymbol(gtag.c_str()), 0);
    }
}

}  // namespace obrix_registry
