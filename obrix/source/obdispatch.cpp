// Message dispatch: lookup of the registered method for a message, its
// reinterpretations, attribute messages, the last resort and the exception
// reports [main-thread] (the host entry points, obentry.cpp, hold the
// object's lock for the whole dispatch).  The method found is called
// through its handler's exact type by obcall.h.
#include "obbase.h"
#include "obcall.h"

#include <exception>

// ---------------------------------------------------------------------------
// dispatch

bool obrix_base_single::CbMethodHandler(int inlet, const symbol *s, int argc,
                                        const atom *argv)
{
    bool ret = false;
    try {
        ret = FindMeth(inlet, s, argc, argv);
        if (!ret) {
            if (argc == 1) {
                if (s == sym_list) {
                    // a one-element list as its element
                    if (IsFloat(argv[0]))
                        ret = FindMeth(inlet, sym_float, 1, argv);
                    else if (IsInt(argv[0]))
                        ret = FindMeth(inlet, sym_int, 1, argv);
                    else if (IsSymbol(argv[0]))
                        ret = FindMeth(inlet, sym_symbol, 1, argv);
                } else if (s == sym_float) {
                    // a float as an int, then as a list (an atom that is
                    // no number is not read as one)
                    if (CanbeInt(argv[0])) {
                        atom at;
                        SetInt(at, GetAInt(argv[0]));
                        ret = FindMeth(inlet, sym_int, 1, &at);
                    }
                    if (!ret) ret = FindMeth(inlet, sym_list, 1, argv);
                } else if (s == sym_int) {
                    // an int as a float, then as a list
                    if (CanbeFloat(argv[0])) {
                        atom at;
                        SetFloat(at, GetAFloat(argv[0]));
                        ret = FindMeth(inlet, sym_float, 1, &at);
                    }
                    if (!ret) ret = FindMeth(inlet, sym_list, 1, argv);
                } else if (s == sym_symbol) {
                    ret = FindMeth(inlet, sym_list, 1, argv);
                }
            } else if (argc == 0) {
                if (s == sym_bang)
                    ret = FindMeth(inlet, sym_list, 0, nullptr);
                else {
                    // a bare selector as a list of that one symbol
                    atom at;
                    SetSymbol(at, s);
                    ret = FindMeth(inlet, sym_list, 1, &at);
                }
            }
        }
        if (!ret) {
            ret = FindMethAny(inlet, s, argc, argv);
            if (!ret) ret = CbMethodResort(inlet, s, argc, argv);
        }
    } catch (const std::exception &x) {
        error("%s - %s: %s", thisName(), s ? s->s_name : "", x.what());
        ret = false;
    } catch (const char *txt) {
        error("%s - %s: %s", thisName(), s ? s->s_name : "", txt ? txt : "");
        ret = false;
    } catch (...) {
        error("%s - %s : Unknown exception while processing method",
              thisName(), s ? s->s_name : "");
        ret = false;
    }
    return ret;
}

bool obrix_base_single::CbMethodResort(int inlet, const symbol *s, int argc,
                                       const atom *argv)
{
    return m_method_(inlet, s, argc, argv);
}

bool obrix_base_single::m_method_(int inlet, const symbol *s, int argc,
                                  const atom *)
{
    post("%s: message unhandled - inlet:%i args:%i symbol:%s", thisName(),
         inlet, argc, s ? s->s_name : "");
    return false;
}

bool obrix_base_single::FindMeth(int inlet, const symbol *s, int argc,
                                 const atom *argv)
{
    const ItemCont *ma = ClMeths(thisClassId());
    Item *lst = ma->FindList(s, inlet);
    if (lst && TryMethTag(lst, s, argc, argv)) return true;
    lst = ma->FindList(s, -1);
    return lst && TryMethTag(lst, s, argc, argv);
}

bool obrix_base_single::FindMethAny(int inlet, const symbol *s, int argc,
                                    const atom *argv)
{
    const ItemCont *ma = ClMeths(thisClassId());
    Item *lst = ma->FindList(sym_anything, inlet);
    if (lst && TryMethAny(lst, s, argc, argv)) return true;
    lst = ma->FindList(sym_anything, -1);
    return lst && TryMethAny(lst, s, argc, argv);
}

bool obrix_base_single::TryMethTag(Item *lst, const symbol *tag, int argc,
                                   const atom *argv)
{
    for (Item *it = lst; it; it = it->next) {
        if (it->IsAttr()) {
            // an attribute accessor takes the message, whatever it holds
            AttrItem *a = it->attr;
            return a->IsGet() ? DumpAttrib(tag, a)
                              : SetAttrib(tag, a, argc, argv);
        }
        bool ret = false;
        if (obrix_registry::Offer(static_cast<const MethItem *>(it), this, tag,
                                  argc, argv, ret))
            return ret;
    }
    return false;
}

bool obrix_base_single::TryMethAny(Item *lst, const symbol *s, int argc,
                                   const atom *argv)
{
    for (Item *it = lst; it; it = it->next) {
        if (it->IsAttr()) continue;
        if (obrix_registry::OfferAnything(static_cast<const MethItem *>(it),
                                          this, s, argc, argv))
            return true;
    }
    return false;
}
