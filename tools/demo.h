// The bundled demo script, embedded at build time from tools/demo.tb.
#ifndef TONBANK_TOOLS_DEMO_H
#define TONBANK_TOOLS_DEMO_H

namespace tbrun {
extern const char demo_script[];
}

#endif
