// Inlets and outlets: declarations, their host inlets and outlets, the
// record that owns them (obxlet.h).
//
// Declarations are collected in two static arrays while an object is
// constructed (one object at a time, under the host's global region) and
// turned into host inlets and outlets by MakeInlets/MakeOutlets.
#include "obxlet.h"

#include <cstring>

namespace {

typedef obrix_single C;   // the io_* codes

// One declared inlet or outlet: its type code and its assistance text.
class xlet {
public:
    xlet() : tp(0), desc(nullptr) {}
    ~xlet() { delete[] desc; }
    void Desc(const char *c);
    int tp;
    char *desc;
};

char *CopyText(const char *c)
{
    if (!c) return nullptr;
    size_t n = strlen(c);
    char *d = new char[n + 1];
    memcpy(d, c, n + 1);
    return d;
}

const int kMaxXlets = 255;

// Appends mult declarations of type tp to list, which holds cnt of them;
// none when they would not all fit.
bool Declare(xlet *list, unsigned char &cnt, int tp,
             int mult, const char *desc)
{
    if (mult < 0) mult = 0;
    if (cnt + mult > kMaxXlets) return false;
    for (int i = 0; i < mult; ++i) {
        list[cnt].tp = tp;
        list[cnt].Desc(desc);
        ++cnt;
    }
    return true;
}

void xlet::Desc(const char *c)
{
    char *d = CopyText(c);
    delete[] desc;
    desc = d;
}

// The declarations of the object being constructed.
xlet inlist[256], outlist[256];

}  // namespace

// ---- the record -----------------------------------------------------------

void *obrix_xlets::Outlet(int n, bool attr) const
{
    const int slots = outcnt + (attr ? 1 : 0);
    if (!outlets || n < 0 || n >= slots) return nullptr;
    return outlets[n];
}

const char *obrix_xlets::AssistText(long msg, long arg, bool attr) const
{
    if (msg == ASSIST_INLET) {
        if (arg >= 0 && arg < incnt && indesc) return indesc[arg];
    } else if (msg == ASSIST_OUTLET) {
        if (arg >= 0 && arg < outcnt && outdesc) return outdesc[arg];
        if (arg == outcnt && attr) return "Attributes";
    }
    return nullptr;
}

void obrix_xlets::Release()
{
    delete[] outlets;
    outlets = nullptr;

    if (inlets) {
        for (int i = 1; i < incnt; ++i)
            if (inlets[i - 1]) freeobject(inlets[i - 1]);
        delete[] inlets;
        inlets = nullptr;
    }

    if (indesc) {
        for (int i = 0; i < incnt; ++i) delete[] indesc[i];
        delete[] indesc;
        indesc = nullptr;
    }
    if (outdesc) {
        for (int i = 0; i < outcnt; ++i) delete[] outdesc[i];
        delete[] outdesc;
        outdesc = nullptr;
    }
}

// ---- declarations ---------------------------------------------------------

bool obrix_xlets::DeclareInlets(int tp, int mult, const char *desc)
{
    return Declare(inlist, incnt, tp, mult, desc);
}

bool obrix_xlets::DeclareOutlets(int tp, int mult, const char *desc)
{
    return Declare(outlist, outcnt, tp, mult, desc);
}

// ---- creation -------------------------------------------------------------

bool obrix_xlets::MakeInlets(obrix_hdr *h, const char *name)
{
    bool ok = true;

    if (incnt) {
        indesc = new char *[incnt];
        for (int i = 0; i < incnt; ++i) {
            indesc[i] = inlist[i].desc;
            inlist[i].desc = nullptr;
        }
    }
    if (incnt >= 2) {
        inlets = new object *[incnt - 1];
        for (int i = 0; i < incnt - 1; ++i) inlets[i] = nullptr;
    }

    insigs = 0;
    while (insigs < incnt && inlist[insigs].tp == C::io_signal)
        ++insigs;

    for (int i = incnt - 1; i >= insigs; --i) {
        const int tp = inlist[i].tp;
        if (i == 0) {
            if (tp != C::io_anything) {
                C::error("%s: Leftmost inlet must be of type signal or anything",
                      name);
                ok = false;
            }
            continue;
        }
        switch (tp) {
        case C::io_float:
        case C::io_int:
            // the host's own number inlets reach the entries of inlets 1 to
            // 9 (obentry.cpp); further inlets are proxies
            if (i <= 9) {
                inlets[i - 1] = nullptr;
                if (tp == C::io_float)
                    floatin(h, (short)i);
                else
                    intin(h, (short)i);
                break;
            }
            inlets[i - 1] = (object *)proxy_new(h, i, &h->proxyinlet);
            break;
        case C::io_symbol:
        case C::io_list:
        case C::io_anything:
            inlets[i - 1] = (object *)proxy_new(h, i, &h->proxyinlet);
            break;
        case C::io_signal:
            inlets[i - 1] = nullptr;
            C::error("%s: All signal inlets must be left-aligned", name);
            ok = false;
            break;
        default:
            inlets[i - 1] = nullptr;
            C::error("%s: Wrong type for inlet #%i: %i", name, i, tp);
            ok = false;
            break;
        }
    }
    for (int i = 1; i < insigs; ++i) inlets[i - 1] = nullptr;
    return ok;
}

bool obrix_xlets::MakeOutlets(obrix_hdr *h, bool attr)
{
    bool ok = true;

    // Created first, so it ends up rightmost.
    void *attrout = attr ? outlet_new(h, nullptr) : nullptr;

    if (outcnt) {
        outdesc = new char *[outcnt];
        for (int i = 0; i < outcnt; ++i) {
            outdesc[i] = outlist[i].desc;
            outlist[i].desc = nullptr;
        }
    }
    const int slots = outcnt + (attr ? 1 : 0);
    if (slots) {
        outlets = new void *[slots];
        for (int i = 0; i < slots; ++i) outlets[i] = nullptr;
    }

    outsigs = 0;
    for (int i = outcnt - 1; i >= 0; --i) {
        const char *type;
        switch (outlist[i].tp) {
        case C::io_float: type = "float"; break;
        case C::io_int: type = "int"; break;
        case C::io_symbol: type = "symbol"; break;
        case C::io_list: type = "list"; break;
        case C::io_anything: type = nullptr; break;
        case C::io_signal: type = "signal"; ++outsigs; break;
        case C::io_mcsignal: type = "multichannelsignal"; ++outsigs; break;
        default: ok = false; continue;
        }
        outlets[i] = outlet_new(h, type);
    }
    if (attr) outlets[outcnt] = attrout;
    return ok;
}
