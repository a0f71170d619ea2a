#include "package_files.h"

#include "text.h"

#include "messages.h"

#include <sstream>
#include <string>

#ifndef TONBANK_PACKAGE_WEB_PAGE
#define TONBANK_PACKAGE_WEB_PAGE ""
#endif

using namespace tbdesc;

namespace tbpkg {

namespace {

// The web page, when the build names one: the project has none of its
// own, and a placeholder would send users nowhere.
std::string website_line()
{
    const std::string w = TONBANK_PACKAGE_WEB_PAGE;
    return w.empty() ? std::string()
                     : "\t\"website\" : " + json_str(w) + ",\n";
}

}  // namespace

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
      << website_line()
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
