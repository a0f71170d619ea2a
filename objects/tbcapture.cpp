// Placeholder until the class lands.
#include "tonbank_library.h"

void tbcapture_tilde_setup() {}
