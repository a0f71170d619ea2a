#include "tonbank_library.h"

#include "messages.h"
#include "obrix.h"
#include "tonbank_version.h"

#include <cstring>
#include <string>

namespace {

// What typing the module's own file name creates: the host loads
// tonbank.mxe64 for the name "tonbank" and would otherwise report that
// nothing of that name exists.  The object only says how to use the module.
class tbmodule : public obrix_base_single {
    OBRIX_CLASS(tbmodule, obrix_base_single)

public:
    tbmodule(int, const atom *)
    {
        post("%s - this module holds tbcapture~, tbreader~ and tblooper~ "
             "and their multichannel forms mc.tbcapture~, mc.tbreader~ and "
             "mc.tblooper~: type one of these names into an object box "
             "(right-click it and choose Open Help to learn it)",
             thisName());
    }
    static void setup(obrix_class *) {}
};

void tbmodule_setup()
{
    obrix_obj_single::obj_add(false, false, false, "tonbank", "tonbank",
                              tbmodule::__setup__, tbmodule::__init__,
                              tbmodule::__free__, A_GIMME, 0);
}

// The set-up of a sampler class: its own (its bases' first), then its
// described entries.
template <class C, const tbdesc::Object &O>
void setup_described(obrix_class *c)
{
    C::__setup__(c);
    tbdesc::register_object<O>(c);
}

// Registered under its name and its multichannel form's (mc.NAME): one
// class, the name typed deciding the form.
template <class C, const tbdesc::Object &O>
void add_described()
{
    static const std::string names = std::string(O.name) + " " + O.mcname;
    obrix_obj_single::obj_add(true, false, true, O.ident, names.c_str(),
                              setup_described<C, O>, C::__init__, C::__free__,
                              A_GIMME, 0);
}

}  // namespace

void tonbank_helpname(t_object *x, char *name)
{
    // The help patcher is named after what the user typed (tblooper~ ...),
    // as the init file's mapping names it; the multichannel form
    // (mc.tblooper~) has the plain form's patcher, at its mc tab.  The
    // names are short; the host passes a buffer of at least 256 characters.
    obrix_hdr *h = reinterpret_cast<obrix_hdr *>(x);
    const char *typed = h && h->instance ? h->instance->thisName() : "";
    if (std::strncmp(typed, "mc.", 3) == 0) typed += 3;
    std::strncpy(name, typed, 255);
    name[255] = 0;
}

void tonbank_main()
{
    obrix_root_single::post("-------------------------------");
    obrix_root_single::post("tonbank objects, version " TONBANK_VERSION);
    obrix_root_single::post("%s", "");
    obrix_root_single::post("  tbcapture~, tbreader~, tblooper~   ");
    obrix_root_single::post("-------------------------------");
    add_described<tbcapture, tbdesc::capture>();
    add_described<tbreader, tbdesc::reader>();
    add_described<tblooper, tbdesc::looper>();
    tbmodule_setup();
}

void tonbank_load()
{
    obrix_obj_single::lib_init("tonbank", tonbank_main);
    // The classes share one host class, set up last by lib_init: the host
    // asks it for the help file by "helpname" (main thread, at load).
    if (obrix_obj_single::FindName(obrix_single::MakeSymbol("tblooper~")))
        addmess(obrix_fncast<method>(tonbank_helpname), "helpname",
                A_CANT, 0);
}
