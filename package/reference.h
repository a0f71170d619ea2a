// The reference pages (docs/NAME.maxref.xml): arguments, what the inlets
// take, messages, attributes with their values, and see-also.  Build
// machine only; one thread.
#pragma once

#include "describe/glue.h"

#include <string>

namespace tbpkg {

// The whole page of `o`.
std::string reference(const tbdesc::Object &o);

}  // namespace tbpkg
