// Inlets and outlets: declarations, their host inlets and outlets, the
// record that owns them (obxlet.h).
//
// Declarations are collected in two static arrays while an object is
// constructed (one object at a time, under the host's global region) and
// turned into host inlets and outlets by InitInlets/InitOutlets.
#include "obbase.h"
#include "obxlet.h"

#include <cstring>

// One declared inlet or outlet: its type code and its assistance text.
class obrix_base_single::xlet {
public:
    xlet() : tp(0), desc(nullptr) {}
    ~xlet() { delete[] desc; }
    void Desc(const char *c);
    int tp;
    char *desc;
};

obrix_base_single::xlet obrix_base_single::inlist[256];
obrix_base_single::xlet obrix_base_single::outlist[256];

namespace {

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
bool Declare(obrix_base_single::xlet *list, unsigned char &cnt, int tp,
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

}  // namespace

void obrix_base_single::xlet::Desc(const char *c)
{
    char *d = CopyText(c);
    delete[] desc;
    desc = d;
}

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

// Outlet n, or null when there is none.
void *obrix_base_single::OutletAt(int n) const
{
    return xlets.Outlet(n, obrix_obj_single::HasAttributes());
}

// ---- declarations ---------------------------------------------------------

void obrix_base_single::AddInlet(int tp, int mult, const char *desc)
{
    if (!Declare(inlist, xlets.incnt, tp, mult, desc))
        post("%s - too many inlets", thisName());
}

void obrix_base_single::AddOutlet(int tp, int mult, const char *desc)
{
    if (!Declare(outlist, xlets.outcnt, tp, mult, desc))
        post("%s - too many outlets", thisName());
}

// ---- creation -------------------------------------------------------------

bool obrix_base_single::InitInlets()
{
    bool ok = true;

    if (xlets.incnt) {
        xlets.indesc = new char *[xlets.incnt];
        for (int i = 0; i < xlets.incnt; ++i) {
            xlets.indesc[i] = inlist[i].desc;
            inlist[i].desc = nullptr;
        }
    }
    if (xlets.incnt >= 2) {
        xlets.inlets = new object *[xlets.incnt - 1];
        for (int i = 0; i < xlets.incnt - 1; ++i) xlets.inlets[i] = nullptr;
    }

    xlets.insigs = 0;
    while (xlets.insigs < xlets.incnt && inlist[xlets.insigs].tp == io_signal)
        ++xlets.insigs;

    obrix_hdr *h = thisHdr();
    for (int i = xlets.incnt - 1; i >= xlets.insigs; --i) {
        const int tp = inlist[i].tp;
        if (i == 0) {
            if (tp != io_anything) {
                error("%s: Leftmost inlet must be of type signal or anything",
                      thisName());
                ok = false;
            }
            continue;
        }
        switch (tp) {
        case io_float:
        case io_int:
            // the host's own number inlets reach the entries of inlets 1 to
            // 9 (obentry.cpp); further inlets are proxies
            if (i <= 9) {
                xlets.inlets[i - 1] = nullptr;
                if (tp == io_float)
                    floatin(h, (short)i);
                else
                    intin(h, (short)i);
                break;
            }
            xlets.inlets[i - 1] = (object *)proxy_new(h, i, &h->proxyinlet);
            break;
        case io_symbol:
        case io_list:
        case io_anything:
            xlets.inlets[i - 1] = (object *)proxy_new(h, i, &h->proxyinlet);
            break;
        case io_signal:
            xlets.inlets[i - 1] = nullptr;
            error("%s: All signal inlets must be left-aligned", thisName());
            ok = false;
            break;
        default:
            xlets.inlets[i - 1] = nullptr;
            error("%s: Wrong type for inlet #%i: %i", thisName(), i, tp);
            ok = false;
            break;
        }
    }
    for (int i = 1; i < xlets.insigs; ++i) xlets.inlets[i - 1] = nullptr;
    return ok;
}

bool obrix_base_single::InitOutlets()
{
    bool ok = true;
    obrix_hdr *h = thisHdr();
    const bool attr = obrix_obj_single::HasAttributes();

    // Created first, so it ends up rightmost.
    void *attrout = attr ? outlet_new(h, nullptr) : nullptr;

    if (xlets.outcnt) {
        xlets.outdesc = new char *[xlets.outcnt];
        for (int i = 0; i < xlets.outcnt; ++i) {
            xlets.outdesc[i] = outlist[i].desc;
            outlist[i].desc = nullptr;
        }
    }
    const int slots = xlets.outcnt + (attr ? 1 : 0);
    if (slots) {
        xlets.outlets = new void *[slots];
        for (int i = 0; i < slots; ++i) xlets.outlets[i] = nullptr;
    }

    xlets.outsigs = 0;
    for (int i = xlets.outcnt - 1; i >= 0; --i) {
        const char *type;
        switch (outlist[i].tp) {
        case io_float: type = "float"; break;
        case io_int: type = "int"; break;
        case io_symbol: type = "symbol"; break;
        case io_list: type = "list"; break;
        case io_anything: type = nullptr; break;
        case io_signal: type = "signal"; ++xlets.outsigs; break;
        default: ok = false; continue;
        }
        xlets.outlets[i] = outlet_new(h, type);
    }
    if (attr) xlets.outlets[xlets.outcnt] = attrout;
    return ok;
}
