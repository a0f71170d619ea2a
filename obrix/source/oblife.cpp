// The life of obrix_base_single: construction, initialisation, teardown and
// the class set-up step [main-thread] (global region held).  The parts it is
// made of are filled by the files of their concerns (inlets and outlets
// obbase.cpp, attributes obattr.cpp) and released here, once.
#include "obbase.h"

obrix_base_single::obrix_base_single()
    : attrtbl(nullptr)
{
    if (obrix_obj_single::HasAttributes()) attrtbl = new ItemCont;
}

obrix_base_single::~obrix_base_single()
{
    // Exit has released all of this for a live object; an object whose
    // creation failed (Exit is not called then) releases it here.
    Teardown();
}

bool obrix_base_single::Init()
{
    bool ok = obrix_obj_single::Init();
    if (ok) {
        ok = InitInlets();
        if (ok) ok = InitOutlets();
    }
    if (!ok) return false;

    if (NeedDSP()) z_dsp_setup(&thisHdr()->header, (short)CntInSig());

    if (obrix_obj_single::HasAttributes() && creating_attr_argc &&
        creating_attr_argv)
        return InitAttrib(creating_attr_argc, creating_attr_argv);
    return ok;
}

void obrix_base_single::Exit()
{
    if (NeedDSP()) {
        z_dsp_free(&thisHdr()->header);
        // A signal routine of this object that is still running on the audio
        // thread ends before anything is torn down.
        Lock();
        Unlock();
    }

    QFlush(this);
    Teardown();

    obrix_obj_single::Exit();
}

void obrix_base_single::Teardown()
{
    delete attrtbl;
    attrtbl = nullptr;

    xlets.Release();
}

// ---- the framework's own set-up chain step --------------------------------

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
