// Parts the help patchers and the examples share: boxes of our objects as
// the host shows them, the loudspeaker, listening and numbered steps.
// Build machine only; one thread.
#pragma once

#include "patcher.h"

#include "describe/glue.h"

#include <map>
#include <string>
#include <vector>

namespace tbpkg {

// Inlet count and outlet types of one of our objects with a channel count,
// as the host shows them: the attribute outlet comes last.
int inlet_count(const tbdesc::Object &o, int channels);
std::vector<std::string> outlet_types(const tbdesc::Object &o, int channels);
int attribute_outlet(const tbdesc::Object &o, int channels);

// A box of one of our objects with its arguments (channel count first).
std::string our_box(Patcher &p, const tbdesc::Object &o,
                    const std::string &args, double x, double y);
// A box of its multichannel form (mc.NAME): the ports of one channel, the
// channel outlet a multichannel one.
std::string our_mc_box(Patcher &p, const tbdesc::Object &o,
                       const std::string &args, double x, double y);

// The file the host ships for its own help patchers: every player's help
// loads it into a buffer~ of its own when the patcher opens.
extern const char *const demo_file;

// Outlet 0 of src, made quieter, into both inlets of the loudspeaker.
void listen(Patcher &p, const std::string &src, const std::string &dac,
            double x, double y, const char *gain = "0.5");

// A column of numbered steps: a message box with its comment on the same
// row, each row below the comment of the one before.  Returns the boxes in
// order; *end (when given) is where a row after the last would go.
struct Step {
    const char *text;     // message box
    const char *target;   // which box it goes to (key in the map)
    int inlet;
    std::string comment;
};

std::vector<std::string> steps(Patcher &p,
                               const std::map<std::string, std::string> &to,
                               const std::vector<Step> &list, double x,
                               double y, double *end = nullptr);

// The step that turns audio on, beside the loudspeaker.
std::string audio_on(Patcher &p, double x, double y);

}  // namespace tbpkg
