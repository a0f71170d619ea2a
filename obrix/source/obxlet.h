/*
 * obxlet.h - the inlets and outlets of one object: their counts, the host
 * outlets, the proxy inlets and the assistance texts.  obrix_base_single
 * declares them while it is constructed (AddInlet, AddOutlet) and makes
 * them at Init (InitInlets, InitOutlets; obxlet.cpp); this record owns
 * what was made and releases it.
 *
 * Threads: made and released on the main thread (global region held);
 * read by the host entries and the output with the object's lock held.
 */
#ifndef OBRIX_SOURCE_OBXLET_H
#define OBRIX_SOURCE_OBXLET_H

#include "obroot.h"

struct obrix_xlets {
    obrix_xlets()
        : incnt(0), outcnt(0), insigs(0), outsigs(0), indesc(nullptr),
          outdesc(nullptr), inlets(nullptr), outlets(nullptr) {}
    ~obrix_xlets() { Release(); }

    // Outlet n, or null when there is none (also for an index outside the
    // object's outlets, so a bad index sends nothing); attr: the object has
    // the attribute outlet after its own.
    void *Outlet(int n, bool attr) const;
    // The assistance text of inlet or outlet arg (ASSIST_INLET or
    // ASSIST_OUTLET), or null.
    const char *AssistText(long msg, long arg, bool attr) const;
    // Destroys the proxy inlets, releases the arrays and the texts.
    void Release();

    unsigned char incnt, outcnt, insigs, outsigs;
    char **indesc;      // incnt descriptions (owned), or null
    char **outdesc;     // outcnt descriptions (owned), or null
    object **inlets;    // incnt-1 proxies, null where no proxy
    void **outlets;     // outcnt (+1 attribute outlet) host outlets

private:
    obrix_xlets(const obrix_xlets &) = delete;
    obrix_xlets &operator=(const obrix_xlets &) = delete;
};

#endif
