// The descriptions of tbcapture~, tbreader~ and tblooper~ (see describe.h).
// Registration order, assistance and help texts are those the objects have
// always shown; the reference texts say the same for the package's pages.
#ifndef TONBANK_OBJECTS_DESCRIBE_OBJECTS_H
#define TONBANK_OBJECTS_DESCRIBE_OBJECTS_H

#include "describe.h"
#include "tonbank_version.h"

namespace tbdesc {

// ---- sections, in registration order --------------------------------------

// Registered by the framework for every class with attributes.
inline constexpr Entry framework_entries[] = {
    {k_method, "getattributes", 0, t_none, false, "",
     "List the attributes",
     "Sends the names of all attributes out of the attribute outlet, after "
     "the selector attributes."},
    {k_method, "getmethods", 0, t_list, false, "inlet",
     "List the messages of an inlet",
     "Sends the messages understood at the inlet given (0 without an "
     "argument) out of the attribute outlet, after the selector methods."},
};

// The sampler base, common to all three objects.
inline constexpr Entry base_entries[] = {
    {k_method, "help", 0, t_none, false, "",
     "Post the help text",
     "Posts the arguments, inlets, outlets and messages of the object to "
     "the Max window."},
    {k_method, "set", 0, t_list, false, "buffer-name",
     "Set the buffer",
     "Binds the object to the buffer~ of that name. Without a name it "
     "checks the current buffer again. A name that no buffer~ carries is "
     "reported, and the object stays silent until such a buffer~ exists."},
    {k_method, "print", 0, t_none, false, "",
     "Post the current settings",
     "Posts the buffer, its length and channels, the units and the modes "
     "to the Max window."},
    {k_method, "refresh", 0, t_none, false, "",
     "Check the buffer and refresh the outlets",
     "Checks the buffer again and recomputes everything that depends on "
     "it, sending the range out again."},
    {k_method, "reset", 0, t_none, false, "",
     "Check the buffer and reset the range",
     "Checks the buffer again and sets the range to the whole buffer (and "
     "the play or recording position to the buffer's start)."},
    {k_attribute, "buffer", 0, t_atoms, true, "",
     "Name of the buffer~",
     "The buffer~ the object reads or writes, by name; the same as the set "
     "message."},
    {k_attribute, "units", 0, t_int, true, "",
     "Units of positions",
     "Units of every position sent to or from the object: 0 frames, 1 "
     "fractions of the buffer (1.0 is the whole buffer), 2 milliseconds "
     "(default), 3 seconds."},
    {k_attribute, "sclmode", 0, t_int, true, "",
     "Scaling of output positions",
     "How positions going out are expressed: 0 units (default), 1 units "
     "from the range start, 2 fraction of the buffer, 3 fraction of the "
     "range."},
    {k_attribute, "scale", 0, t_float, false, "",
     "Units per frame (read-only)",
     "The number of units in one frame for the current units, sample rate "
     "and buffer."},
};

// The two players.
inline constexpr Entry voice_entries[] = {
    {k_method, "bang", 0, t_none, false, "",
     "Start playing", "The same as start."},
    {k_method, "start", 0, t_none, false, "",
     "Start playing",
     "Starts playing the buffer from the current position."},
    {k_method, "stop", 0, t_none, false, "",
     "Stop playing",
     "Stops playing; the outlets fall silent and the position is kept."},
    {k_attribute, "interp", 0, t_int, true, "",
     "Interpolation",
     "How samples between frames are read: 0 none, 1 4-point (default), 2 "
     "linear."},
};

inline constexpr Entry reader_entries[] = {
    {k_attribute, "loop", 0, t_int, true, "",
     "Behaviour outside the range",
     "0 clamps positions outside the range to its ends (default), 1 wraps "
     "them around the range, 2 clamps."},
};

inline constexpr Entry looper_entries[] = {
    {k_method, "all", 0, t_none, false, "",
     "Select the whole buffer",
     "Sets the range to the whole buffer."},
    {k_method, "float", 1, t_float, false, "start",
     "Range start (second inlet)",
     "A number in the second inlet sets the start of the range, in the "
     "current units, as min does."},
    {k_method, "float", 2, t_float, false, "end",
     "Range end (third inlet)",
     "A number in the third inlet sets the end of the range, in the current "
     "units, as max does."},
    {k_attribute, "min", 0, t_float, true, "",
     "Range start",
     "Start of the range played, in the current units, rounded to a frame "
     "and kept inside the buffer."},
    {k_attribute, "max", 0, t_float, true, "",
     "Range end",
     "End of the range played (exclusive), in the current units, rounded "
     "to a frame and kept inside the buffer."},
    {k_attribute, "pos", 0, t_float, true, "",
     "Play position",
     "The play position in the current units; a position outside the range "
     "is clamped to it."},
    {k_method, "posmod", 0, t_float, false, "position",
     "Set the play position, wrapped into the range",
     "Sets the play position in the current units, wrapped into the range "
     "(modulo its length)."},
    {k_attribute, "loop", 0, t_int, true, "",
     "Loop mode",
     "0 plays the range once and stops, 1 loops it (default), 2 plays it "
     "back and forth."},
    {k_attribute, "xfade", 0, t_int, true, "",
     "Crossfade mode",
     "Where the crossfade zone lies at the loop seam: 0 keep the loop, 1 "
     "keep the loop length, 2 keep the fade, 3 inside the loop."},
    {k_attribute, "xzone", 0, t_float, true, "",
     "Crossfade zone length",
     "Length of the crossfade zone at the loop seam, in the current units; "
     "0 (default) plays without a crossfade."},
    {k_attribute, "xshape", 0, t_int, true, "",
     "Crossfade shape",
     "Shape of the crossfade: 0 linear (default), 1 quarter sine, 2 half "
     "sine."},
};

inline constexpr Entry capture_entries[] = {
    {k_method, "bang", 0, t_none, false, "",
     "Start recording", "The same as start."},
    {k_method, "start", 0, t_none, false, "",
     "Start recording",
     "Starts recording at the current position (or at the range start with "
     "append off)."},
    {k_method, "stop", 0, t_none, false, "",
     "Stop recording",
     "Stops recording; the buffer~ is redrawn."},
    {k_attribute, "pos", 0, t_float, true, "",
     "Recording position",
     "The recording position in the current units, kept inside the range."},
    {k_attribute, "min", 0, t_float, true, "",
     "Range start",
     "Start of the range recorded into, in the current units, rounded to a "
     "frame and kept inside the buffer."},
    {k_attribute, "max", 0, t_float, true, "",
     "Range end",
     "End of the range recorded into (exclusive), in the current units, "
     "rounded to a frame and kept inside the buffer."},
    {k_method, "all", 0, t_none, false, "",
     "Select the whole buffer",
     "Sets the range to the whole buffer."},
    {k_method, "draw", 0, t_list, false, "interval",
     "Redraw the buffer",
     "Without an argument the buffer~ is redrawn at once; with a number it "
     "is redrawn every so many milliseconds while recording."},
    {k_attribute, "loop", 0, t_bool, true, "",
     "Loop recording",
     "1 wraps to the range start at the range end and goes on recording, 0 "
     "(default) stops there."},
    {k_attribute, "mixmode", 0, t_int, true, "",
     "Mix mode",
     "How the input enters the buffer: 0 replaces (default), 1 cross-mixes "
     "with what is there by the control signal, 2 adds to it."},
    {k_attribute, "sigmode", 0, t_bool, true, "",
     "Signal-gated recording",
     "1 lets the control signal gate recording sample by sample (start is "
     "still needed), 0 (default) records from start to stop."},
    {k_attribute, "append", 0, t_bool, true, "",
     "Append on start",
     "1 (default) starts recording where it stopped, 0 starts at the range "
     "start (and moves the position there at once)."},
};

inline constexpr Section framework{framework_entries, count(framework_entries)};
inline constexpr Section base{base_entries, count(base_entries)};
inline constexpr Section voice{voice_entries, count(voice_entries)};
inline constexpr Section reader_own{reader_entries, count(reader_entries)};
inline constexpr Section looper_own{looper_entries, count(looper_entries)};
inline constexpr Section capture_own{capture_entries, count(capture_entries)};

// ---- creation arguments -----------------------------------------------------

inline constexpr Argument player_arguments[] = {
    {"channels", "int", "Number of audio outlets",
     "The number of buffer channels played, one audio outlet each (default "
     "1)."},
    {"buffer-name", "symbol", "Name of the buffer~",
     "The buffer~ to play; it may be created later."},
};
inline constexpr Argument capture_arguments[] = {
    {"channels", "int", "Number of audio inlets",
     "The number of channels recorded, one audio inlet each (default 1)."},
    {"buffer-name", "symbol", "Name of the buffer~",
     "The buffer~ to record into; it may be created later."},
};

// ---- inlets and outlets -------------------------------------------------

inline constexpr Xlet capture_inlets[] = {
    {p_signal, r_first, "Messages/audio channel %i"},
    {p_signal, r_rest, "Audio channel %i"},
    {p_signal, r_one, "On/Off/Fade/Mix signal (0..1)"},
    {p_float, r_one, "Starting point of recording"},
    {p_float, r_one, "Ending point of recording"},
};
inline constexpr Xlet capture_outlets[] = {
    {p_signal, r_one, "Current position of recording"},
    {p_float, r_one, "Starting point (rounded to frame)"},
    {p_float, r_one, "Ending point (rounded to frame)"},
    {p_bang, r_one, "Bang on loop end/rollover"},
};

inline constexpr Xlet reader_inlets[] = {
    {p_signal, r_one, "Messages and Signal of playing position"},
};
inline constexpr Xlet reader_outlets[] = {
    {p_signal, r_each, "Audio signal channel %i"},
};

inline constexpr Xlet looper_inlets[] = {
    {p_signal, r_one, "Signal of playing speed"},
    {p_float, r_one, "Starting point"},
    {p_float, r_one, "Ending point"},
};
inline constexpr Xlet looper_outlets[] = {
    {p_signal, r_each, "Audio signal channel %i"},
    {p_signal, r_one, "Position currently played"},
    {p_float, r_one, "Starting point (rounded to frame)"},
    {p_float, r_one, "Ending point (rounded to frame)"},
    {p_bang, r_one, "Bang on loop end/rollover"},
};

// ---- help texts ("%s" is the object's name) ------------------------------

#define TBDESC_HELP_HEAD                                                     \
    "%s - part of tonbank objects, version " TONBANK_VERSION,               \
        "Arguments: %s [channels=1] [buffer]"

inline constexpr const char *capture_help[] = {
    TBDESC_HELP_HEAD,
    "Inlets: 1:Messages/Audio signal, 2:Trigger signal, 3:Min point, 4: Max "
    "point",
    "Outlets: 1:Position signal, 2:Min point, 3:Max point",
    "Methods:",
    "\thelp: shows this help",
    "\tset [name]: set buffer or reinit",
    "\tenable 0/1: turn dsp calculation off/on",
    "\treset: reset min/max recording points and recording offset",
    "\tprint: print current settings",
    "\t@sigmode 0/1: specify message or signal triggered recording",
    "\t@append 0/1: reset recording position or append to current position",
    "\t@loop 0/1: switches looping off/on",
    "\t@mixmode 0/1/2: specify how audio signal should be mixed in "
    "(none,mixed,added)",
    "\tmin {unit}: set minimum recording point",
    "\tmax {unit}: set maximum recording point",
    "\tall: select entire buffer length",
    "\tpos {unit}: set recording position (obeying the current scale mode)",
    "\tbang/start: start recording",
    "\tstop: stop recording",
    "\trefresh: checks buffer and refreshes outlets",
    "\t@units 0/1/2/3: set units to frames/buffer size/ms/s",
    "\t@sclmode 0/1/2/3: set range of position to units/units in "
    "loop/buffer/loop",
    "\tdraw [{float}]: redraw buffer immediately (arg omitted) or periodic "
    "(in ms)",
    "",
};

inline constexpr const char *reader_help[] = {
    TBDESC_HELP_HEAD,
    "Inlets: 1:Messages/Position signal",
    "Outlets: 1:Audio signal",
    "Methods:",
    "\thelp: shows this help",
    "\tset name: set buffer",
    "\tenable 0/1: turn dsp calculation off/on",
    "\tprint: print current settings",
    "\tbang/start: begin playing",
    "\tstop: stop playing",
    "\treset: checks buffer",
    "\trefresh: checks buffer and refreshes outlets",
    "\t@units 0/1/2/3: set units to samples/buffer size/ms/s",
    "\t@interp 0/1/2: set interpolation to off/4-point/linear",
    "\t@loop 0/1/2: sets looping (interpolation) to off/forward/bidirectional",
    "",
};

inline constexpr const char *looper_help[] = {
    TBDESC_HELP_HEAD,
    "Inlets: 1:Messages/Speed signal, 2:Min position, 3:Max position",
    "Outlets: 1:Audio signal, 2:Position signal, 3:Min position (rounded), "
    "4:Max position (rounded)",
    "Methods:",
    "\thelp: shows this help",
    "\tset [name] / @buffer [name]: set buffer or reinit",
    "\tenable 0/1: turn dsp calculation off/on",
    "\treset: reset min/max playing points and playing offset",
    "\tprint: print current settings",
    "\t@loop 0/1/2: sets looping to off/forward/bidirectional",
    "\t@interp 0/1/2: set interpolation to off/4-point/linear",
    "\t@min {unit}: set minimum playing point",
    "\t@max {unit}: set maximum playing point",
    "\tall: select entire buffer length",
    "\tpos {unit}: set playing position (obeying the current scale mode)",
    "\tposmod {unit}: set playing position (modulo into min/max range)",
    "\tbang/start: start playing",
    "\tstop: stop playing",
    "\trefresh: checks buffer and refreshes outlets",
    "\t@units 0/1/2/3: set units to frames/buffer size/ms/s",
    "\t@sclmode 0/1/2/3: set range of position to units/units in "
    "loop/buffer/loop",
    "\t@xzone {unit}: length of loop crossfade zone",
    "\t@xfade 0/1/2/3: fade mode (keep loop/keep loop length/keep fade/inside "
    "loop)",
    "\t@xshape 0/1/2: shape of crossfade (linear/quarter sine/half sine)",
    "",
};

#undef TBDESC_HELP_HEAD

// ---- help patcher contents (message, comment) ----------------------------

inline constexpr const char *capture_demo[] = {
    "start", "start recording at the current position",
    "stop", "stop recording (the buffer~ is redrawn)",
    "all", "record into the whole buffer",
    "min 500, max 1500", "record into 500 .. 1500 ms only",
    "pos 0", "move the recording position",
    "loop 1", "go on recording from the range start at its end",
    "append 0", "every start begins at the range start",
    "sigmode 1", "the control signal gates recording (after start)",
    "mixmode 2", "add to what the buffer holds (0 replace, 1 cross-mix)",
    "units 0", "positions in frames (1 buffer, 2 ms, 3 s)",
    "draw 100", "redraw the buffer~ every 100 ms while recording",
    "print", "post the settings to the Max window",
};

inline constexpr const char *reader_demo[] = {
    "start", "start playing",
    "stop", "stop playing",
    "interp 2", "linear interpolation (0 none, 1 4-point)",
    "loop 1", "positions wrap around the range",
    "units 0", "positions in frames (1 buffer, 2 ms, 3 s)",
    "set tbreader-demo", "choose the buffer~ by name",
    "print", "post the settings to the Max window",
};

inline constexpr const char *looper_demo[] = {
    "start", "start playing",
    "stop", "stop playing",
    "loop 2", "back and forth (0 once, 1 loop)",
    "min 250, max 750", "play 250 .. 750 ms of the buffer",
    "all", "play the whole buffer",
    "pos 0", "jump to a position",
    "posmod 1200", "jump to a position, wrapped into the range",
    "xzone 20", "crossfade 20 ms at the loop seam",
    "xfade 3", "crossfade inside the loop (0 .. 3)",
    "xshape 1", "quarter sine crossfade (0 linear, 2 half sine)",
    "interp 2", "linear interpolation (0 none, 1 4-point)",
    "print", "post the settings to the Max window",
};

// ---- the objects ------------------------------------------------------------

inline constexpr Section capture_sections[] = {framework, base, capture_own};
inline constexpr Section reader_sections[] = {framework, base, voice,
                                              reader_own};
inline constexpr Section looper_sections[] = {framework, base, voice,
                                              looper_own};

inline constexpr const char *capture_seealso[] = {"tbreader~", "tblooper~",
                                                  "buffer~", "record~"};
inline constexpr const char *reader_seealso[] = {"tblooper~", "tbcapture~",
                                                 "buffer~", "index~"};
inline constexpr const char *looper_seealso[] = {"tbreader~", "tbcapture~",
                                                 "buffer~", "groove~"};

inline constexpr Object capture{
    "tbcapture~", "tbcapture", "audio inlets", 1,
    capture_arguments, count(capture_arguments),
    capture_inlets, count(capture_inlets),
    capture_outlets, count(capture_outlets),
    capture_sections, count(capture_sections),
    capture_help, count(capture_help),
    "Record signals into a buffer~",
    "Records one or more signals into a buffer~ inside a range, replacing, "
    "cross-mixing with or adding to what it holds, started and stopped by "
    "messages or gated sample by sample by a control signal, wrapping or "
    "stopping at the range end.",
    capture_seealso, count(capture_seealso),
    "1 tbcapture-demo",
    capture_demo, count(capture_demo) / 2,
};

inline constexpr Object reader{
    "tbreader~", "tbreader", "audio outlets", 1,
    player_arguments, count(player_arguments),
    reader_inlets, count(reader_inlets),
    reader_outlets, count(reader_outlets),
    reader_sections, count(reader_sections),
    reader_help, count(reader_help),
    "Play a buffer~ at positions given by a signal",
    "Plays the channels of a buffer~ at the positions its signal inlet "
    "gives sample by sample, in the current units, with no, linear or "
    "4-point interpolation.",
    reader_seealso, count(reader_seealso),
    "1 tbreader-demo",
    reader_demo, count(reader_demo) / 2,
};

inline constexpr Object looper{
    "tblooper~", "tblooper", "audio outlets", 1,
    player_arguments, count(player_arguments),
    looper_inlets, count(looper_inlets),
    looper_outlets, count(looper_outlets),
    looper_sections, count(looper_sections),
    looper_help, count(looper_help),
    "Loop a buffer~ at a speed given by a signal",
    "Plays a buffer~ at the speed its signal inlet gives sample by sample, "
    "inside a range, once, looping or back and forth, with an optional "
    "crossfade at the loop seam; outputs the play position, the range and "
    "a bang at every loop end.",
    looper_seealso, count(looper_seealso),
    "1 tblooper-demo",
    looper_demo, count(looper_demo) / 2,
};

inline constexpr const Object *all[] = {&capture, &reader, &looper};

static_assert(max_channels(capture) == 254, "one inlet per channel and the "
              "control signal inlet");
static_assert(max_channels(reader) == 255, "one outlet per channel");
static_assert(max_channels(looper) == 251, "one outlet per channel and four "
              "more");

}  // namespace tbdesc

#endif
