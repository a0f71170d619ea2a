// The descriptions of tbcapture~, tbreader~ and tblooper~ (see describe.h).
// Registration order, assistance and help texts are those the objects have
// always shown; the reference texts say the same for the package's pages.
#ifndef TONBANK_OBJECTS_DESCRIBE_OBJECTS_H
#define TONBANK_OBJECTS_DESCRIBE_OBJECTS_H

#include "describe.h"
#include "../dsp/interp.h"
#include "tonbank_version.h"

namespace tbdesc {

// ---- modes (value, printout name, help word) -------------------------------

inline constexpr ModeValue unit_values[] = {
    {0, "frames", "frames"}, {1, "buffer size", "buffer size"},
    {2, "ms", "ms"}, {3, "s", "s"}};
inline constexpr ModeValue scale_values[] = {
    {0, "units", "units"}, {1, "units in loop", "units in loop"},
    {2, "buffer", "buffer"}, {3, "loop", "loop"}};
// The code is the interpolator's (dsp/interp.h) that the players select.
inline constexpr ModeValue interp_values[] = {
    {0, "off", "off", tbdsp::interp_none::code},
    {1, "4-point", "4-point", tbdsp::interp_cubic::code},
    {2, "linear", "linear", tbdsp::interp_linear::code}};
inline constexpr ModeValue looper_loop_values[] = {
    {0, "once", "off"}, {1, "looping", "forward"},
    {2, "bidir", "bidirectional"}};
inline constexpr ModeValue reader_loop_values[] = {
    {0, "clamp", "clamped"}, {1, "wrap", "wrapped"}, {2, "clamp", "clamped"}};
inline constexpr ModeValue xfade_values[] = {
    {0, "keep loop", "keep loop"}, {1, "keep loop length", "keep loop length"},
    {2, "keep fade", "keep fade"}, {3, "inside loop", "inside loop"}};
inline constexpr ModeValue xshape_values[] = {
    {0, "linear", "linear"}, {1, "quarter sine", "quarter sine"},
    {2, "half sine", "half sine"}};
inline constexpr ModeValue mix_values[] = {
    {0, "none", "none"}, {1, "mixed", "mixed"}, {2, "added", "added"}};

inline constexpr Mode unit_mode{unit_values, count(unit_values)};
inline constexpr Mode scale_mode{scale_values, count(scale_values)};
inline constexpr Mode interp_mode{interp_values, count(interp_values)};
inline constexpr Mode looper_loop_mode{looper_loop_values,
                                       count(looper_loop_values)};
inline constexpr Mode reader_loop_mode{reader_loop_values,
                                       count(reader_loop_values)};
inline constexpr Mode xfade_mode{xfade_values, count(xfade_values)};
inline constexpr Mode xshape_mode{xshape_values, count(xshape_values)};
inline constexpr Mode mix_mode{mix_values, count(mix_values)};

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
     "the play or recording position to the buffer's start). After a "
     "longer file is read into the buffer~ the range keeps its old end "
     "until reset (or all) is sent."},
    {k_attribute, "buffer", 0, t_atoms, true, "",
     "Name of the buffer~",
     "The buffer~ the object reads or writes, by name; the same as the set "
     "message."},
    {k_attribute, "units", 0, t_int, true, "",
     "Units of positions",
     "Units of every position sent to or from the object (default 2, "
     "milliseconds); 1.0 in buffer size units is the whole buffer.",
     &unit_mode},
    {k_attribute, "sclmode", 0, t_int, true, "",
     "Scaling of output positions",
     "How positions going out are expressed (default 0): in units, in units "
     "from the range start, as a fraction of the buffer or of the range. "
     "Positions coming in are always in plain units.",
     &scale_mode},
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
     "How samples between frames are read (default 1, 4-point).",
     &interp_mode},
    {k_attribute, "chans", 0, t_int, true, "",
     "Channels played (multichannel form)",
     "The number of buffer channels the mc. form plays on its multichannel "
     "outlet, 1 to 1024 (default: the channel argument); 0 plays as many as "
     "the buffer~ has when the signal chain is built. A change takes effect "
     "when the chain is next built (dsp on). The plain form plays one "
     "channel per audio outlet, made at creation, and refuses a change."},
};

inline constexpr Entry reader_entries[] = {
    {k_attribute, "loop", 0, t_int, true, "",
     "Behaviour outside the buffer",
     "What a position outside the buffer reads (default 0): clamped, the "
     "first or last frame; wrapped around the buffer.",
     &reader_loop_mode},
};

inline constexpr Entry looper_entries[] = {
    {k_method, "all", 0, t_none, false, "",
     "Select the whole buffer",
     "Sets the range to the whole buffer, as it is now: send it after a "
     "file was read into the buffer~."},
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
     "Plays the range once and stops, loops it (default 1) or plays it back "
     "and forth.",
     &looper_loop_mode},
    {k_attribute, "xfade", 0, t_int, true, "",
     "Crossfade mode",
     "Where the crossfade zone lies at the loop seam (default 0): keep loop "
     "puts the seams on the range ends and needs room in the buffer outside "
     "the range; keep loop length shifts the zone into the buffer; keep "
     "fade keeps the zone's length and may shorten the loop; inside loop "
     "puts the zones inside the range, which always has room. Other values "
     "give 0.",
     &xfade_mode},
    {k_attribute, "xzone", 0, t_float, true, "",
     "Crossfade zone length",
     "Length of the crossfade zone at the loop seam, in the current units; "
     "0 (default) plays without a crossfade. The zone is limited by the "
     "room the fade mode finds: with xfade 0 or 1 and the range covering "
     "the whole buffer there is no room outside the range, so the zone is "
     "0 and the loop plays without a crossfade; set a range inside the "
     "buffer or xfade 2 or 3. print shows the zone in effect."},
    {k_attribute, "xshape", 0, t_int, true, "",
     "Crossfade shape",
     "Shape of the crossfade (default 0, linear).",
     &xshape_mode},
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
     "The recording position in the current units, kept inside the range. "
     "After stop, getpos reports where recording stopped."},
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
     "Makes the buffer~ redraw at once. The buffer~ is also redrawn while "
     "recording goes on and at every stop, so this is rarely needed; a "
     "number argument is accepted for older patches and changes nothing."},
    {k_attribute, "loop", 0, t_bool, true, "",
     "Loop recording",
     "1 wraps to the range start at the range end and goes on recording, 0 "
     "(default) stops there."},
    {k_attribute, "mixmode", 0, t_int, true, "",
     "Mix mode",
     "How the input enters the buffer (default 0): it replaces what is "
     "there, cross-mixes with it by the control signal, or is added to it; "
     "other values record nothing.  The buffer never receives a sample "
     "that is not a number or infinite: such an input counts as 0, and a "
     "recorded sample that would not be finite (an overflowing sum, a mix "
     "under such a control value) is stored as 0.",
     &mix_mode},
    {k_attribute, "sigmode", 0, t_bool, true, "",
     "Signal-gated recording",
     "1 lets the control signal gate recording sample by sample (start is "
     "still needed): 0 or more records, below 0 pauses (or, with append 0, "
     "goes back to the range start); 0 (default) records from start to "
     "stop."},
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

// ---- inlets and outlets, by name ------------------------------------------

inline constexpr Xlet capture_inlets[] = {
    {"audio", p_signal, r_first, "Messages/audio channel %i",
     "Messages/Audio signal (one inlet per channel)",
     "The signal recorded into channel 1 of the buffer~ (each further "
     "channel has an inlet of its own, in order).",
     "Messages/audio channels (multichannel)"},
    {"audio_rest", p_signal, r_rest, "Audio channel %i", "", ""},
    {"control", p_signal, r_one, "On/Off/Fade/Mix signal (0..1)",
     "Control signal",
     "The control signal: with sigmode 1 it gates recording sample by "
     "sample (0 or more records; below 0 pauses with append 1, or goes back "
     "to the range start with append 0); with mixmode 1 it weighs the "
     "input (g) against what the buffer holds (1 - g)."},
    {"range_start", p_float, r_one, "Starting point of recording",
     "Min point",
     "A number (int or float) in the inlet after the control signal sets "
     "the start of the range recorded into, in the current units, as min "
     "does."},
    {"range_end", p_float, r_one, "Ending point of recording", "Max point",
     "A number (int or float) in the rightmost inlet sets the end of the "
     "range recorded into, in the current units, as max does."},
};
inline constexpr Xlet capture_outlets[] = {
    {"position", p_signal, r_one, "Current position of recording",
     "Position signal", ""},
    {"range_start", p_float, r_one, "Starting point (rounded to frame)",
     "Min point", ""},
    {"range_end", p_float, r_one, "Ending point (rounded to frame)",
     "Max point", ""},
    {"end_bang", p_bang, r_one, "Bang on loop end/rollover",
     "Bang at range end", ""},
};

inline constexpr Xlet reader_inlets[] = {
    {"position", p_signal, r_one, "Messages and Signal of playing position",
     "Messages/Position signal",
     "The position played, sample by sample, in the current units "
     "(milliseconds by default)."},
};
inline constexpr Xlet reader_outlets[] = {
    {"audio", p_signal, r_each, "Audio signal channel %i",
     "Audio signal (one per channel)", "",
     "Audio signals, one channel each (multichannel)"},
};

inline constexpr Xlet looper_inlets[] = {
    {"speed", p_signal, r_one, "Signal of playing speed",
     "Messages/Speed signal",
     "The speed, sample by sample: 1 plays at the buffer's own rate, 0.5 "
     "an octave lower, -1 backwards."},
    {"range_start", p_float, r_one, "Starting point", "Min position",
     "A number (int or float) in the second inlet sets the start of the "
     "range, in the current units, as min does."},
    {"range_end", p_float, r_one, "Ending point", "Max position",
     "A number (int or float) in the third inlet sets the end of the range, "
     "in the current units, as max does."},
};
inline constexpr Xlet looper_outlets[] = {
    {"audio", p_signal, r_each, "Audio signal channel %i",
     "Audio signal (one per channel)", "",
     "Audio signals, one channel each (multichannel)"},
    {"position", p_signal, r_one, "Position currently played",
     "Position signal", ""},
    {"range_start", p_float, r_one, "Starting point (rounded to frame)",
     "Min position (rounded)", ""},
    {"range_end", p_float, r_one, "Ending point (rounded to frame)",
     "Max position (rounded)", ""},
    {"loop_bang", p_bang, r_one, "Bang on loop end/rollover",
     "Bang on loop end", ""},
};

// Port indices over the channel count, for the objects and the package.
namespace capture_in {
constexpr int control(int n) { return index_of(capture_inlets, "control", n); }
constexpr int range_start(int n) { return index_of(capture_inlets, "range_start", n); }
constexpr int range_end(int n) { return index_of(capture_inlets, "range_end", n); }
}  // namespace capture_in
namespace capture_out {
constexpr int position(int n) { return index_of(capture_outlets, "position", n); }
constexpr int range_start(int n) { return index_of(capture_outlets, "range_start", n); }
constexpr int range_end(int n) { return index_of(capture_outlets, "range_end", n); }
constexpr int end_bang(int n) { return index_of(capture_outlets, "end_bang", n); }
}  // namespace capture_out
namespace looper_in {
constexpr int speed(int n) { return index_of(looper_inlets, "speed", n); }
constexpr int range_start(int n) { return index_of(looper_inlets, "range_start", n); }
constexpr int range_end(int n) { return index_of(looper_inlets, "range_end", n); }
}  // namespace looper_in
namespace looper_out {
constexpr int audio(int n) { return index_of(looper_outlets, "audio", n); }
constexpr int position(int n) { return index_of(looper_outlets, "position", n); }
constexpr int range_start(int n) { return index_of(looper_outlets, "range_start", n); }
constexpr int range_end(int n) { return index_of(looper_outlets, "range_end", n); }
constexpr int loop_bang(int n) { return index_of(looper_outlets, "loop_bang", n); }
}  // namespace looper_out

static_assert(capture_in::control(2) == 2 && capture_in::range_end(2) == 4 &&
                  capture_out::end_bang(1) == 3,
              "every capture port named");
static_assert(looper_in::range_end(1) == 2 && looper_out::position(2) == 2 &&
                  looper_out::loop_bang(2) == 5,
              "every looper port named");

// ---- help lines (help.h formats them; "%s" is the object's name) ----------

inline constexpr HelpLine capture_help[] = {
    {"help", "", nullptr, "shows this help"},
    {"set/@buffer", "[name]", nullptr, "set buffer or reinit"},
    {"reset", "", nullptr,
     "reset min/max recording points and recording offset"},
    {"print", "", nullptr, "print current settings"},
    {"@sigmode", "0/1", nullptr,
     "specify message or signal triggered recording"},
    {"@append", "0/1", nullptr,
     "reset recording position or append to current position"},
    {"@loop", "0/1", nullptr, "switches looping off/on"},
    {"@mixmode", "", &mix_mode,
     "specify how audio signal should be mixed in ("},
    {"@min", "{unit}", nullptr, "set minimum recording point"},
    {"@max", "{unit}", nullptr, "set maximum recording point"},
    {"all", "", nullptr, "select entire buffer length"},
    {"@pos", "{unit}", nullptr, "set recording position"},
    {"bang/start", "", nullptr, "start recording"},
    {"stop", "", nullptr, "stop recording"},
    {"refresh", "", nullptr, "checks buffer and refreshes outlets"},
    {"@units", "", &unit_mode, "set units to "},
    {"@sclmode", "", &scale_mode, "set range of position output to "},
    {"draw", "", nullptr,
     "redraw buffer immediately (it is also redrawn while recording and at "
     "every stop)"},
};

inline constexpr HelpLine reader_help[] = {
    {"help", "", nullptr, "shows this help"},
    {"set/@buffer", "[name]", nullptr, "set buffer or reinit"},
    {"print", "", nullptr, "print current settings"},
    {"bang/start", "", nullptr, "begin playing"},
    {"stop", "", nullptr, "stop playing"},
    {"reset", "", nullptr, "checks buffer and selects all of it"},
    {"refresh", "", nullptr, "checks buffer and refreshes outlets"},
    {"@units", "", &unit_mode, "set units to "},
    {"@interp", "", &interp_mode, "set interpolation to "},
    {"@loop", "", &reader_loop_mode, "positions outside the buffer are "},
    {"@chans", "{n}", nullptr,
     "channels of the mc. form's outlet (0: the buffer's at dsp on)"},
};

inline constexpr HelpLine looper_help[] = {
    {"help", "", nullptr, "shows this help"},
    {"set/@buffer", "[name]", nullptr, "set buffer or reinit"},
    {"reset", "", nullptr,
     "reset min/max playing points and playing offset"},
    {"print", "", nullptr, "print current settings"},
    {"@loop", "", &looper_loop_mode, "sets looping to "},
    {"@interp", "", &interp_mode, "set interpolation to "},
    {"@min", "{unit}", nullptr, "set minimum playing point"},
    {"@max", "{unit}", nullptr, "set maximum playing point"},
    {"all", "", nullptr, "select entire buffer length"},
    {"@pos", "{unit}", nullptr, "set playing position"},
    {"posmod", "{unit}", nullptr,
     "set playing position (modulo into min/max range)"},
    {"bang/start", "", nullptr, "start playing"},
    {"stop", "", nullptr, "stop playing"},
    {"refresh", "", nullptr, "checks buffer and refreshes outlets"},
    {"@units", "", &unit_mode, "set units to "},
    {"@sclmode", "", &scale_mode, "set range of position output to "},
    {"@xzone", "{unit}", nullptr,
     "length of loop crossfade zone (0 with @xfade 0/1 over the whole "
     "buffer)"},
    {"@xfade", "", &xfade_mode, "fade mode ("},
    {"@xshape", "", &xshape_mode, "shape of crossfade ("},
    {"@chans", "{n}", nullptr,
     "channels of the mc. form's outlet (0: the buffer's at dsp on)"},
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
    "mc.tbcapture~",
    "mc.tbcapture~ is the multichannel form: one audio inlet takes a "
    "multichannel cord and records its channels into the buffer~'s channels "
    "in order, as many as the cord carries when the signal chain is built "
    "(the channel argument is not needed). As with separate inlets, a cord of "
    "more channels than the buffer~ has records the first ones, and a buffer~ "
    "of more channels keeps its further channels as they are. The control "
    "signal inlet takes the first channel of a multichannel cord.",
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
    "mc.tbreader~",
    "mc.tbreader~ is the multichannel form: its one audio outlet carries "
    "every channel played on one multichannel cord, the channel argument's "
    "count (up to 1024) or, with @chans 0, as many as the buffer~ has when "
    "the signal chain is built. The position inlet takes the first channel "
    "of a multichannel cord.",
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
    "mc.tblooper~",
    "mc.tblooper~ is the multichannel form: its first outlet carries every "
    "channel played on one multichannel cord, the channel argument's count "
    "(up to 1024) or, with @chans 0, as many as the buffer~ has when the "
    "signal chain is built; the other outlets follow as for one channel. The "
    "speed inlet takes the first channel of a multichannel cord.",
};

inline constexpr const Object *all[] = {&capture, &reader, &looper};

static_assert(max_channels(capture) == 254, "one inlet per channel and the "
              "control signal inlet");
static_assert(max_channels(reader) == 255, "one outlet per channel");
static_assert(max_channels(looper) == 251, "one outlet per channel and four "
              "more");

}  // namespace tbdesc

#endif
