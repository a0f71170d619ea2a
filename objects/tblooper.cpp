// Placeholder until the class lands.
#include "tonbank_library.h"

void tblooper_tilde_setup() {}
