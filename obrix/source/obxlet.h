/*
 * obxlet.h - the inlets and outlets of one object: their counts, the host
 * outlets, the proxy inlets and the assistance texts.  An object declares
 * them while it is constructed (Declare*: the declarations collect in a
 * scratch list of this file, one object at a time) and makes them at Init
 * (Make*); this record owns what was made and releases it.  The type
 * codes are obrix_single's io_* (obatom.h).
 *
 * Declared, made and released [main-thread] (global region held); read
 * by the host entries and the output with the object's lock held.
 */
#ifndef OBRIX_SOURCE_OBXLET_H
#define OBRIX_SOURCE_OBXLET_H

#include "obatom.h"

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

    // Declares mult inlets / outlets of type tp with the assistance text
    // desc; false (none declared) when they would not all fit.
    bool DeclareInlets(int tp, int mult, const char *desc);
    bool DeclareOutlets(int tp, int mult, const char *desc);
    // Makes the declared inlets / outlets on the host record h of the
    // object named name; attr: an attribute outlet goes after its own.
    // False (reported for inlets) when a declaration cannot be made.
    bool MakeInlets(obrix_hdr *h, const char *name);
    bool MakeOutlets(obrix_hdr *h, bool attr);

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
