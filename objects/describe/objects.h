// What the objects tbcapture~, tbreader~ and tblooper~ are made of, apart
// from their messages and attributes (messages.h): the modes, creation
// arguments, ports and shapes (see describe.h).
#ifndef TONBANK_OBJECTS_DESCRIBE_OBJECTS_H
#define TONBANK_OBJECTS_DESCRIBE_OBJECTS_H

#include "describe.h"
#include "../dsp/fade.h"
#include "../dsp/interp.h"
#include "../dsp/zone.h"
#include "tonbank_version.h"

namespace tbdesc {

// ---- modes (value, printout name, help word) -------------------------------

inline constexpr ModeValue unit_values[] = {
    {0, "frames", "frames"}, {1, "buffer size", "buffer size"},
    {2, "ms", "ms"}, {3, "s", "s"}};
// The rows are value, printout name and help word, with no fourth number, so this table ties no
// value to a dsp code. mode_list joins the rows with slashes, giving 0/1/2/3 and units/units in
// loop/buffer/loop.
inline constexpr ModeValue scale_values[] = {
    {0, "units", "units"}, {1, "units in loop", "units in loop"},
    {2, "buffer", "buffer"}, {3, "loop", "loop"}};
// The code is the interpolator's (dsp/interp.h) that the players select.
inline constexpr ModeValue interp_values[] = {
    {0, "off", "off", tbdsp::interp_none::code},
    {1, "4-point", "4-point", tbdsp::interp_cubic::code},
    {2, "linear", "linear", tbdsp::interp_linear::code}};
// Printout name and help word differ here: value 0 prints as once but reads off in the help line,
// which becomes off/forward/bidirectional. The rows stand in the order of the once, loop and
// back-and-forth rules of dsp/loop.h.
inline constexpr ModeValue looper_loop_values[] = {
    {0, "once", "off"}, {1, "looping", "forward"},
    {2, "bidir", "bidirectional"}};
// Value 2 repeats the names of value 0, so all three numbers of the looper's loop mode also have a
// row here, and the help line reads clamped/wrapped/clamped.
inline constexpr ModeValue reader_loop_values[] = {
    {0, "clamp", "clamped"}, {1, "wrap", "wrapped"}, {2, "clamp", "clamped"}};
// The code is the zone placement rule's (dsp/zone.h) that the looper uses.
inline constexpr ModeValue xfade_values[] = {
    {0, "keep loop", "keep loop", tbdsp::keep_loop},
    {1, "keep loop length", "keep loop length", tbdsp::keep_loop_length},
    {2, "keep fade", "keep fade", tbdsp::keep_fade},
    {3, "inside loop", "inside loop", tbdsp::inside_loop}};
// The code is the shape's (dsp/fade.h) whose table the looper selects.
inline constexpr ModeValue xshape_values[] = {
    {0, "linear", "linear", tbdsp::fade_linear::code},
    {1, "quarter sine", "quarter sine", tbdsp::fade_quarter_sine::code},
    {2, "half sine", "half sine", tbdsp::fade_half_sine::code}};
inline constexpr ModeValue mix_values[] = {
    {0, "none", "none"}, {1, "mixed", "mixed"}, {2, "added", "added"}};

// A Mode pairs a table with its row count, taken from the array itself, so a row added to the
// table also appears in the help lines. The tables have static storage, which lets these constants
// hold pointers to them.
inline constexpr Mode unit_mode{unit_values, count(unit_values)};
inline constexpr Mode scale_mode{scale_values, count(scale_values)};
// The value a user sets is not the family code: 0 gives code 1 (no interpolation), 1 gives code 4
// (cubic) and 2 gives code 2 (linear). Selecting an interpolator by the raw value would pick the
// wrong family.
inline constexpr Mode interp_mode{interp_values, count(interp_values)};
// The looper and the reader need separate modes because the same number means different things: 2
// is bidirectional here and clamped for the reader.
inline constexpr Mode looper_loop_mode{looper_loop_values,
                                       count(looper_loop_values)};
inline constexpr Mode reader_loop_mode{reader_loop_values,
                                       count(reader_loop_values)};
inline constexpr Mode xfade_mode{xfade_values, count(xfade_values)};
// Values and codes coincide here, 0 to 2, because fade.h asserts that shape k has code k. A code
// outside that list makes fade_tables::of return the linear table.
inline constexpr Mode xshape_mode{xshape_values, count(xshape_values)};
inline constexpr Mode mix_mode{mix_values, count(mix_values)};

// ---- creation arguments -----------------------------------------------------

inline constexpr Argument player_arguments[] = {
    {"channels", "int", "Number of audio outlets",
     "The number of buffer channels played, one audio outlet each (default "
     "1)."},
    {"buffer-name", "symbol", "Name of the buffer~",
     "The buffer~ to play; it may be created later."},
};
// Keep the order channels, then buffer name: help_text prints the same "[channels=1] [buffer]"
// line for every object. Only the direction differs from the player arguments, as channels count
// inlets here.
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
// No row repeats per channel, so the zero-based indices stay 0 to 3 at any channel count. The help
// text counts from 1 and adds the attribute outlet after these, as number 5.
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
// One outlet per channel. For the multichannel form ports_line sets the channel count to 1, so
// this row becomes a single port shown with its multichannel text. The empty string keeps that
// text in its own field.
inline constexpr Xlet reader_outlets[] = {
    {"audio", p_signal, r_each, "Audio signal channel %i",
     "Audio signal (one per channel)", "",
     "Audio signals, one channel each (multichannel)"},
};

// The help texts say "second inlet" and "third inlet", so moving or inserting a row means
// rewording them too.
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
// The audio row comes first and repeats per channel, so every later outlet shifts with the count:
// for n channels position is n, the range ends are n + 1 and n + 2, and the bang is n + 3.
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
// The first and rest audio rows together make n inlets, so control has zero-based index n: 1 for
// one channel, 2 for two. Ports are looked up by the name string, so renaming a table row means
// changing it here as well.
constexpr int control(int n) { return index_of(capture_inlets, "control", n); }
constexpr int range_start(int n) { return index_of(capture_inlets, "range_start", n); }
constexpr int range_end(int n) { return index_of(capture_inlets, "range_end", n); }
}  // namespace capture_in
namespace capture_out {
// The count changes nothing for these outlets; it is taken so that all port index functions are
// called alike.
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
// The first of the n audio outlets, index 0; the others follow it directly, up to position at
// index n.
constexpr int audio(int n) { return index_of(looper_outlets, "audio", n); }
constexpr int position(int n) { return index_of(looper_outlets, "position", n); }
constexpr int range_start(int n) { return index_of(looper_outlets, "range_start", n); }
constexpr int range_end(int n) { return index_of(looper_outlets, "range_end", n); }
constexpr int loop_bang(int n) { return index_of(looper_outlets, "loop_bang", n); }
}  // namespace looper_out

// With two channels the inlets are audio 0 and 1, control 2, range start 3 and range end 4.
// Inserting or removing a row before a checked port stops the build here.
static_assert(capture_in::control(2) == 2 && capture_in::range_end(2) == 4 &&
                  capture_out::end_bang(1) == 3,
              "every capture port named");
// With two channels the outlets are audio 0 and 1, position 2, range ends 3 and 4, and the bang 5.
static_assert(looper_in::range_end(1) == 2 && looper_out::position(2) == 2 &&
                  looper_out::loop_bang(2) == 5,
              "every looper port named");

// ---- the objects' shapes ---------------------------------------------------

inline constexpr Shape capture_shape{
    "tbcapture~", "tbcapture", "audio inlets", 1,
    capture_arguments, count(capture_arguments),
    capture_inlets, count(capture_inlets),
    capture_outlets, count(capture_outlets),
    "mc.tbcapture~",
};
inline constexpr Shape reader_shape{
    "tbreader~", "tbreader", "audio outlets", 1,
    player_arguments, count(player_arguments),
    reader_inlets, count(reader_inlets),
    reader_outlets, count(reader_outlets),
    "mc.tbreader~",
};
// The argument table is shared with the reader, so an edit to it changes both objects.
inline constexpr Shape looper_shape{
    "tblooper~", "tblooper", "audio outlets", 1,
    player_arguments, count(player_arguments),
    looper_inlets, count(looper_inlets),
    looper_outlets, count(looper_outlets),
    "mc.tblooper~",
};

// 254 audio inlets and the control signal make 255. The two float inlets for the range are not
// part of that sum.
static_assert(max_channels(capture_shape) == 254, "one inlet per channel and "
              "the control signal inlet");
static_assert(max_channels(reader_shape) == 255, "one outlet per channel");
// Here the float and bang outlets do count: 251 audio outlets plus position, two range ends and
// the bang make 255. The attribute outlet is not included.
static_assert(max_channels(looper_shape) == 251, "one outlet per channel and "
              "four more");

}  // namespace tbdesc

#endif
