// Placeholder until the class lands.
#include "tonbank_library.h"

void tbreader_tilde_setup() {}
