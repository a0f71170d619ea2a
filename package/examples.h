// The package's examples (examples/*.maxpat) and its overview
// (extras/tonbank.maxpat, the patcher it opens with).  Build machine only;
// one thread.
#pragma once

#include <string>

namespace tbpkg {

// Each returns the whole patcher file.
std::string record_and_loop();
std::string scrub();
std::string overview();

}  // namespace tbpkg
