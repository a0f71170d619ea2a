// The method and attribute registry: items, per-inlet tables, registration
// (main thread, while a class is set up).
#include "obmeth.h"
#include "oblib.h"

#include <cstdarg>
#include <string>

// ---------------------------------------------------------------------------
// items

obrix_base_single::Item::~Item()
{
    // an item owns the rest of its chain
    delete nxt;
}

obrix_base_single::MethItem::MethItem(AttrItem *a)
    : Item(a), index(0), argc(0), args(nullptr), fun(nullptr), mutargs(false)
{
}

obrix_base_single::MethItem::~MethItem()
{
    delete[] args;
}

void obrix_base_single::MethItem::SetArgs(methfun f, int cnt, int *a)
{
    fun = f;
    delete[] args;
    argc = cnt;
    args = a;
}

obrix_base_single::AttrItem::AttrItem(const symbol *t, int tp, methfun f,
                                      int fl)
    : Item(nullptr), index(0), flags(fl), argtp(tp), fun(f), tag(t)
{
}

// ---------------------------------------------------------------------------
// tables

void obrix_base_single::ItemSet::clear()
{
    for (iterator it(*this); it; ++it) delete it.data();
    TablePtrMap::clear();
}

void obrix_base_single::AttrDataCont::clear()
{
    for (iterator it(*this); it; ++it) delete it.data();
    TablePtrMap::clear();
}

obrix_base_single::ItemCont::ItemCont()
    : members(0), memsize(0), size(0), cont(nullptr)
{
}

obrix_base_single::ItemCont::~ItemCont()
{
    for (int i = 0; i < size; ++i) delete cont[i];
    delete[] cont;
}

void obrix_base_single::ItemCont::Resize(int nsz)
{
    if (memsize < nsz) {
        const int nmem = nsz + 10;
        ItemSet **ncont = new ItemSet *[nmem];
        for (int i = 0; i < size; ++i) ncont[i] = cont[i];
        delete[] cont;
        cont = ncont;
        memsize = nmem;
    }
    while (size < nsz) cont[size++] = new ItemSet;
}

void obrix_base_single::ItemCont::Add(Item *item, const symbol *tag, int inlet)
{
    if (!Contained(inlet)) Resize(inlet + 2);
    ItemSet &set = GetInlet(inlet);
    Item *lst = set.find(tag);
    if (lst) {
        // chains keep registration order
        while (lst->nxt) lst = lst->nxt;
        lst->nxt = item;
    } else
        set.insert(tag, item);
    ++members;
}

obrix_base_single::Item *obrix_base_single::ItemCont::FindList(
    const symbol *tag, int inlet) const
{
    if (inlet < Min() || !Contained(inlet)) return nullptr;
    return GetInlet(inlet).find(tag);
}

obrix_base_single::ItemCont *obrix_base_single::ClMeths(obrix_class *c)
{
    return &c->methods;
}

obrix_base_single::ItemCont *obrix_base_single::ClAttrs(obrix_class *c)
{
    return &c->attributes;
}

// ---------------------------------------------------------------------------
// methods

namespace {

enum { max_typed_args = 5 };

obrix_base_single::MethItem *NewMethod(obrix_base_single::ItemCont *ma,
                                       const symbol *tag,
                                       obrix_base_single::methfun fun,
                                       int argc, const int *codes)
{
    if (argc > max_typed_args) {
        obrix_root_single::error(
            "obrix - method %s: only %i arguments are type-checkable: use "
            "variable argument list for more",
            tag ? tag->s_name : "?", int(max_typed_args));
        argc = max_typed_args;
    }
    int *args = nullptr;
    if (argc) {
        args = new int[argc];
        for (int i = 0; i < argc; ++i) args[i] = codes[i];
    }
    auto *mi = new obrix_base_single::MethItem;
    mi->index = ma->Members();
    mi->SetArgs(fun, argc, args);
    return mi;
}

}  // namespace

void obrix_base_single::AddMethod(ItemCont *ma, int inlet, const symbol *tag,
                                  methfun fun, int tp, ...)
{
    // the codes up to the terminating 0; all are counted so that the
    // limit can be reported, only the first ones are kept
    int codes[max_typed_args];
    int argc = 0;
    if (tp != arg_end) {
        codes[argc++] = tp;
        va_list ap;
        va_start(ap, tp);
        for (int c; (c = va_arg(ap, int)) != arg_end;) {
            if (argc < max_typed_args) codes[argc] = c;
            ++argc;
        }
        va_end(ap);
    }
    ma->Add(NewMethod(ma, tag, fun, argc, codes), tag, inlet);
}

void obrix_base_single::AddMethod(obrix_class *c, int inlet, methfun_0 m)
{
    AddMethod(ClMeths(c), inlet, sym_bang, m, arg_end);
}

void obrix_base_single::AddMethod(obrix_class *c, int inlet, methfun_f m)
{
    AddMethod(ClMeths(c), inlet, sym_float, obrix_fncast<methfun>(m),
              arg_float, arg_end);
}

void obrix_base_single::AddMethod(obrix_class *c, int inlet,
                                  const symbol *tag, methfun_0 m)
{
    AddMethod(ClMeths(c), inlet, tag, m, arg_end);
}

void obrix_base_single::AddMethod(obrix_class *c, int inlet,
                                  const symbol *tag, methfun_f m)
{
    AddMethod(ClMeths(c), inlet, tag, obrix_fncast<methfun>(m), arg_float,
              arg_end);
}

void obrix_base_single::AddMethod(obrix_class *c, int inlet,
                                  const symbol *tag, methfun_V m)
{
    ItemCont *ma = ClMeths(c);
    const int code = arg_list;
    MethItem *mi = NewMethod(ma, tag, obrix_fncast<methfun>(m), 1, &code);
    mi->mutargs = true;
    ma->Add(mi, tag, inlet);
}

void obrix_base_single::AddMethod(obrix_class *c, int inlet,
                                  const symbol *tag, methfun_CV m)
{
    AddMethod(ClMeths(c), inlet, tag, obrix_fncast<methfun>(m), arg_list,
              arg_end);
}

void obrix_base_single::AddMethod(obrix_class *c, int inlet, const char *tag,
                                  methfun_0 m)
{
    AddMethod(c, inlet, MakeSymbol(tag), m);
}

void obrix_base_single::AddMethod(obrix_class *c, int inlet, const char *tag,
                                  methfun_CV m)
{
    AddMethod(c, inlet, MakeSymbol(tag), m);
}

// ---------------------------------------------------------------------------
// attributes

void obrix_base_single::AddAttrib(ItemCont *aa, ItemCont *ma,
                                  const symbol *attr, int tp, methfun gfun,
                                  methfun sfun)
{
    if (sfun) {
        // "NAME values..." at the first inlet sets the attribute
        AttrItem *a = new AttrItem(attr, tp, sfun, AttrItem::attr_set);
        a->index = aa->Members();
        aa->Add(a, attr, 0);

        MethItem *mi = new MethItem(a);
        int *args = new int[1];
        args[0] = tp;
        mi->SetArgs(sfun, 1, args);
        ma->Add(mi, attr, 0);
    }
    if (gfun) {
        // "getNAME" at the first inlet reports it; the name may be of any
        // length
        AttrItem *a = new AttrItem(attr, tp, gfun, AttrItem::attr_get);
        a->index = aa->Members();
        aa->Add(a, attr, 0);

        const std::string gtag = std::string("get") + attr->s_name;
        MethItem *mi = new MethItem(a);
        mi->SetArgs(gfun, 0, nullptr);
        ma->Add(mi, MakeSymbol(gtag.c_str()), 0);
    }
}

void obrix_base_single::AddAttrib(obrix_class *c, const symbol *attr, int tp,
                                  methfun gfun, methfun sfun)
{
    AddAttrib(ClAttrs(c), ClMeths(c), attr, tp, gfun, sfun);
}

void obrix_base_single::AddAttrib(obrix_class *c, const symbol *attr,
                                  methfun_f g, methfun_f s)
{
    AddAttrib(c, attr, arg_float, obrix_fncast<methfun>(g),
              obrix_fncast<methfun>(s));
}

void obrix_base_single::AddAttrib(obrix_class *c, const symbol *attr,
                                  methfun_i g, methfun_i s)
{
    AddAttrib(c, attr, arg_int, obrix_fncast<methfun>(g),
              obrix_fncast<methfun>(s));
}

void obrix_base_single::AddAttrib(obrix_class *c, const symbol *attr,
                                  methfun_b g, methfun_b s)
{
    AddAttrib(c, attr, arg_bool, obrix_fncast<methfun>(g),
              obrix_fncast<methfun>(s));
}

void obrix_base_single::AddAttrib(obrix_class *c, const symbol *attr,
                                  methfun_L g, methfun_L s)
{
    AddAttrib(c, attr, arg_atomlist, obrix_fncast<methfun>(g),
              obrix_fncast<methfun>(s));
}

// ---------------------------------------------------------------------------
// the framework's own set-up chain step

// (The host messages are bound once for the whole library, by lib_init.)
void obrix_base_single::Setup(obrix_class *c)
{
    if (HasAttributes(c)) {
        AddMethod(c, 0, "getattributes", cb_ListAttrib);
        AddMethod(c, 0, "getmethods", cb_ListMethods);
    }
}

void obrix_base_single::__setup__(obrix_class *c)
{
    obrix_obj_single::__setup__(c);
    obrix_base_single::Setup(c);
}
