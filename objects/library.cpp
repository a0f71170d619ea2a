#include "tonbank_library.h"

#include "obrix.h"
#include "tonbank_version.h"

void tonbank_main()
{
    obrix_root_single::post("-------------------------------");
    obrix_root_single::post("tonbank objects, version " TONBANK_VERSION);
    obrix_root_single::post("%s", "");
    obrix_root_single::post("  tbcapture~, tbreader~, tblooper~   ");
    obrix_root_single::post("-------------------------------");
    tbcapture_tilde_setup();
    tbreader_tilde_setup();
    tblooper_tilde_setup();
}

void tonbank_load()
{
    obrix_obj_single::lib_init("tonbank", tonbank_main);
}
