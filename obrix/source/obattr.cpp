// Attribute access: creation arguments ("@name values..."), setting and
// reading by message, listings of attribute and method names
// [main-thread], object locked.
#include "obbase.h"

namespace {

// Turns atom lists into calls of an object's attribute accessors and back again. Creation
// arguments are cut into groups at marker symbols; a group whose setter is found is stored in
// attrdata and passed to SetAttrib, which converts the atoms to the type in argtp and calls the
// setter. Reading runs the other way: GetAttrib calls the getter and packs its value into a list,
// which DumpAttrib sends out. The listing methods gather names from the item tables in order of
// item index.
const char attr_marker = '@';

// Just the first character counts, so a value symbol that begins with the marker also starts a new
// group.
bool IsMarker(const atom &a)
{
    if (!obrix_single::IsSymbol(a)) return false;
    const char *t = obrix_single::GetString(a);
    return t && t[0] == attr_marker;
}

typedef TablePtrMap<int, const symbol *, 32> NameOrder;

// An accessor of a value of type T called on self with v: a setter reads
// v, a getter writes it.  Always true, so that a setter's call can end the
// test of its argument.
template <class T>
bool Access(obrix_methfun f, obrix_base_single *self, T &v)
{
    obrix_fncast<bool (*)(obrix_base_single *, T &)>(f)(self, v);
    return true;
}

// A setter of type T called with v.
template <class T>
bool SetWith(obrix_methfun f, obrix_base_single *self, T v)
{
    return Access(f, self, v);
}

// What a getter of type T gives, from v.
template <class T>
T Got(obrix_methfun f, obrix_base_single *self, T v)
{
    Access(f, self, v);
    return v;
}

// The list made the one atom set(v).
template <class T>
void PutOne(obrix_single::AtomList &l, T v, void (*set)(atom &, T))
{
    l(1, nullptr);
    set(l[0], v);
}

// Orders the attribute names of the inlet-0 set of a table by the index of
// their first item (the setter's when there is one).
void CollectAttribs(const obrix_base_single::ItemCont *c, NameOrder &names)
{
    if (!c || !c->Contained(0)) return;
    for (obrix_base_single::ItemSet::iterator it(c->GetInlet(0)); it; ++it)
        names.insert(static_cast<const obrix_base_single::AttrItem *>(it.data())
                         ->index,
                     it.key());
}

// The list must already be large enough. The result is the next free position, so calls can be
// chained.
int FillNames(obrix_single::AtomList &l, int ix, const NameOrder &names)
{
    for (NameOrder::iterator it(names); it; ++it)
        obrix_single::SetSymbol(l[ix++], it.data());
    return ix;
}

}  // namespace

// Gives the number of atoms before the first marker, or argc when there is none: "1 2 @gain 0.5"
// gives 2.
int obrix_base_single::CheckAttrib(int argc, const atom *argv)
{
    int i = 0;
    while (i < argc && !IsMarker(argv[i])) ++i;
    return i;
}

bool obrix_base_single::InitAttrib(int argc, const atom *argv)
{
    int j = 0;
    while (j < argc) {
        // the group runs up to the next marker
        int i = j + 1;
        while (i < argc && !IsMarker(argv[i])) ++i;

        if (IsMarker(argv[j])) {
            const symbol *name = MakeSymbol(GetString(argv[j]) + 1);
            AttrItem *setter = FindAttrib(name, false, true);
            if (setter && attrtbl) {
                AtomList value;
                value(i - j - 1, argv + j + 1);
                SetAttrib(name, setter, value);
            }
        }
        j = i;
    }
    return true;
}

obrix_base_single::AttrItem *obrix_base_single::FindAttrib(const symbol *tag,
                                                           bool get,
                                                           bool report) const
{
    const ItemCont *tables[2] = {attrtbl, ClAttrs(thisClassId())};
    for (const ItemCont *t : tables) {
        if (!t) continue;
        for (Item *it = t->FindList(tag, 0); it; it = it->next) {
            AttrItem *a = static_cast<AttrItem *>(it);
            if (get ? a->IsGet() : a->IsSet()) return a;
        }
    }
    if (report)
        error("%s - %s: attribute not found", thisName(),
              tag ? tag->s_name : "");
    return nullptr;
}

bool obrix_base_single::SetAttrib(const symbol *tag, AttrItem *a, int argc,
                                  const atom *argv)
{
    bool fits = false;
    switch (a->argtp) {
    case arg_float:
        fits = argc == 1 && CanbeFloat(argv[0]) &&
               SetWith<float>(a->fun, this, GetAFloat(argv[0]));
        break;
    case arg_int:
        fits = argc == 1 && CanbeInt(argv[0]) &&
               SetWith<int>(a->fun, this, GetAInt(argv[0]));
        break;
    case arg_bool:
        fits = argc == 1 && CanbeBool(argv[0]) &&
               SetWith<bool>(a->fun, this, GetABool(argv[0]));
        break;
    case arg_symbol:
        if (argc == 1 && IsSymbol(argv[0])) {
            atom at;
            GetParamSym(at, GetSymbol(argv[0]), thisCanvas());
            const symbol *v = GetSymbol(at);
            fits = Access(a->fun, this, v);
        }
        break;
    case arg_atomlist: {
        // released on the way out, also when the setter throws
        AtomListStatic<16> l;
        l(argc, nullptr);
        for (int i = 0; i < argc; ++i) {
            if (IsSymbol(argv[i]))
                GetParamSym(l[i], GetSymbol(argv[i]), thisCanvas());
            else
                l[i] = argv[i];
        }
        AtomList *lp = &l;
        fits = Access(a->fun, this, lp);
        break;
    }
    default:
        error("obrix: Internal error in obrix/source/obattr.cpp (SetAttrib) - "
              "please report");
        return true;
    }
    if (!fits)
        post("%s - wrong arguments for attribute %s", thisName(),
             tag ? tag->s_name : "");
    return true;
}

bool obrix_base_single::SetAttrib(const symbol *tag, AttrItem *a,
                                  const AtomList &l)
{
    return SetAttrib(tag, a, l.Count(), l.Atoms());
}

bool obrix_base_single::GetAttrib(const symbol *, AttrItem *a,
                                  AtomList &l) const
{
    // accessors take the object itself; reading does not change it
    obrix_base_single *self = const_cast<obrix_base_single *>(this);
    switch (a->argtp) {
    case arg_float: PutOne(l, Got<float>(a->fun, self, 0), SetFloat); break;
    case arg_int: PutOne(l, Got<int>(a->fun, self, 0), SetInt); break;
    case arg_bool: PutOne(l, Got<bool>(a->fun, self, false), SetBool); break;
    case arg_symbol: {
        const symbol *v = Got<const symbol *>(a->fun, self, sym__);
        l(1, nullptr);
        SetSymbol(l[0], v ? v : sym__);
        break;
    }
    case arg_atomlist: {
        AtomList *lp = &l;
        Access(a->fun, self, lp);
        break;
    }
    default:
        error("obrix: Internal error in obrix/source/obattr.cpp (GetAttrib) - "
              "please report");
        return false;
    }
    return true;
}

bool obrix_base_single::DumpAttrib(const symbol *tag, AttrItem *a) const
{
    AtomListStatic<16> l;
    const bool ok = GetAttrib(tag, a, l);
    if (ok) ToOutAnything(GetOutAttr(), a->tag, l.Count(), l.Atoms());
    return ok;
}

void obrix_base_single::ListAttrib(AtomList &a) const
{
    // Two maps keep class names ahead of object names whatever their indices; a name present in
    // both tables is listed twice.
    NameOrder cl, ob;
    CollectAttribs(ClAttrs(thisClassId()), cl);
    CollectAttribs(attrtbl, ob);

    a(cl.size() + ob.size(), nullptr);
    // With 3 class and 2 object names, the inner call fills 0 to 2 and returns 3, where the outer
    // one continues.
    FillNames(a, FillNames(a, 0, cl), ob);
}

bool obrix_base_single::ListAttrib() const
{
    if (!HasAttributes()) return false;
    AtomListStatic<32> l;
    ListAttrib(l);
    ToOutAnything(GetOutAttr(), sym_attributes, l.Count(), l.Atoms());
    return true;
}

void obrix_base_single::ListMethods(AtomList &a, int inlet) const
{
    NameOrder names;
    const ItemCont *c = ClMeths(thisClassId());
    // any inlet number may come from a message: only existing sets count
    if (inlet >= c->Min() && c->Contained(inlet)) {
        for (ItemSet::iterator it(c->GetInlet(inlet)); it; ++it) {
            for (const Item *m = it.data(); m; m = m->next) {
                if (!m->IsAttr()) {
                    names.insert(static_cast<const MethItem *>(m)->index,
                                 it.key());
                    break;
                }
            }
        }
    }
    a(names.size(), nullptr);
    FillNames(a, 0, names);
}

bool obrix_base_single::cb_ListAttrib(obrix_base_single *c)
{
    // The lock lives until return, so the output is also sent while it is held.
    Locker lock(c);
    return c->ListAttrib();
}

bool obrix_base_single::cb_ListMethods(obrix_base_single *c, int argc,
                                       const atom *argv)
{
    Locker lock(c);
    if (c->HasAttributes() &&
        (argc == 0 || (argc == 1 && CanbeInt(argv[0])))) {
        // Without an argument inlet 0 is listed; an inlet that has no set yields an empty list,
        // which is still sent.
        const int inlet = argc ? GetAInt(argv[0]) : 0;
        AtomListStatic<32> l;
        c->ListMethods(l, inlet);
        c->ToOutAnything(c->GetOutAttr(), sym_methods, l.Count(), l.Atoms());
        return true;
    }
    return false;
}
