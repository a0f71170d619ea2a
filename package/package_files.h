// The package's own files: package-info.json and the object mapping
// (init/tonbank-objectmappings.txt).  Build machine only; one thread.
#pragma once

#include <string>

namespace tbpkg {

std::string package_info();
std::string mappings();

}  // namespace tbpkg
