// The help patchers (help/NAME.maxhelp): tabs that show an object at
// work, and a tab with its messages and attributes.  Build machine only;
// one thread.
#pragma once

#include <string>

namespace tbpkg {

// Each returns the whole patcher file.
std::string capture_patcher();
std::string reader_patcher();
std::string looper_patcher();

}  // namespace tbpkg
