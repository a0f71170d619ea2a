#include "package_files.h"

#include "text.h"

#include "describe/objects.h"

#include <sstream>
#include <string>

#ifndef TONBANK_PACKAGE_WEBSITE
#define TONBANK_PACKAGE_WEBSITE ""
#endif

using namespace tbdesc;

namespace tbpkg {

std::string package_info()
{
    std::ostringstream s;
    s << "{\n"
      << "\t\"name\" : \"tonbank\",\n"
      << "\t\"displayname\" : \"tonbank\",\n"
      << "\t\"version\" : " << json_str(TONBANK_VERSION) << ",\n"
      << "\t\"author\" : \"tonbank developers\",\n"
      << "\t\"description\" : "
      << json_str("Sampler objects for buffer~: tbcapture~ records, "
                  "tbreader~ plays at signal positions, tblooper~ loops at "
                  "signal speed with crossfades.")
      << ",\n"
      << "\t\"tags\" : [ \"sampler\", \"buffer\", \"looper\", \"recorder\", "
         "\"audio\" ],\n"
      << "\t\"website\" : " << json_str(TONBANK_PACKAGE_WEBSITE) << ",\n"
      << "\t\"max_version_min\" : \"8.2\",\n"
      << "\t\"homepatcher\" : \"tonbank.maxpat\",\n"
      << "\t\"os\" : {\n\t\t\"windows\" : {\n"
      << "\t\t\t\"min_version\" : \"10.0\",\n"
      << "\t\t\t\"platform\" : [ \"x64\" ]\n\t\t}\n\t}\n}\n";
    return s.str();
}

std::string mappings()
{
    std::string s;
    // the multichannel form shares the module and the help patcher, at its
    // mc tab
    for (const Object *o : all) {
        s += std::string("max objectfile ") + o->name + " tonbank " +
             o->name + ";\n";
        s += std::string("max objectfile ") + o->mcname + " tonbank " +
             o->name + " mc;\n";
    }
    return s;
}

}  // namespace tbpkg
