// Loading the library module the way the host does: open the shared
// library, find its exported entry `main` and call it.  Main thread.
#ifndef TONBANK_TOOLS_MODULE_H
#define TONBANK_TOOLS_MODULE_H

#include <string>

namespace tbrun {

// The library module built beside this executable.
std::string default_module_path();

// Opens the module and calls its `main`; false with a reason when the file
// cannot be loaded or exports no `main`.  The module stays loaded for the
// life of the process, as in the host.
bool load_module(const std::string &path, std::string &reason);

}  // namespace tbrun

#endif
