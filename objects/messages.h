// The messages and attributes of tbcapture~, tbreader~ and tblooper~, one
// entry each in registration order: its name, the member it calls (the
// handler is made from it), the texts of its reference page, the values it
// takes and its help line (describe/glue.h); and the whole description of
// each object, with the order of its help lines.  The library registers
// the objects from these entries, "help" posts the text made of them, and
// the package generator writes the help patchers and reference pages from
// them.  A new message is its entry here and its member in the class.
//
// Registration order, assistance and help texts are those the objects have
// always shown; the reference texts say the same for the package's pages.
#ifndef TONBANK_OBJECTS_MESSAGES_H
#define TONBANK_OBJECTS_MESSAGES_H

#include "describe/glue.h"
#include "describe/objects.h"
#include "tbcapture.h"
#include "tblooper.h"
#include "tbreader.h"

namespace tbdesc {

// The entries, by the class that registers them; a friend of the classes,
// so that an entry may name a protected member.
struct Entries {
    // Registered by the framework for every class with attributes.
    static constexpr Entry framework[] = {
        {"getattributes", framework_method(t_none), "",
         "List the attributes",
         "Sends the names of all attributes out of the attribute outlet, after "
         "the selector attributes."},
        {"getmethods", framework_method(t_list), "inlet",
         "List the messages of an inlet",
         "Sends the messages understood at the inlet given (0 without an "
         "argument) out of the attribute outlet, after the selector methods."},
    };

    // The sampler base, common to all three objects.
    static constexpr Entry base[] = {
        {"help", post_help(), "",
         "Post the help text",
         "Posts the arguments, inlets, outlets and messages of the object to "
         "the Max window.",
         nullptr, {"shows this help"}},
        {"set", method<&tonbank::m_set>(), "buffer-name",
         "Set the buffer",
         "Binds the object to the buffer~ of that name. Without a name it "
         "checks the current buffer again. A name that no buffer~ carries is "
         "reported, and the object stays silent until such a buffer~ exists.",
         nullptr, {"set/@buffer", "[name]", "set buffer or reinit"}},
        {"print", method<&tonbank::m_print>(), "",
         "Post the current settings",
         "Posts the buffer, its length and channels, the units and the modes "
         "to the Max window.",
         nullptr, {"print current settings"}},
        {"refresh", method<&tonbank::m_refresh>(), "",
         "Check the buffer and refresh the outlets",
         "Checks the buffer again and recomputes everything that depends on "
         "it, sending the range out again.",
         nullptr, {"checks buffer and refreshes outlets"}},
        {"reset", method<&tonbank::m_reset>(), "",
         "Check the buffer and reset the range",
         "Checks the buffer again and sets the range to the whole buffer (and "
         "the play or recording position to the buffer's start). After a "
         "longer file is read into the buffer~ the range keeps its old end "
         "until reset (or all) is sent.",
         nullptr, {"reset min/max playing points and playing offset"}},
        {"buffer", attribute<&tonbank::mg_buffer, &tonbank::ms_buffer>(), "",
         "Name of the buffer~",
         "The buffer~ the object reads or writes, by name; the same as the set "
         "message."},
        {"units", attribute<&tonbank::mg_units, &tonbank::m_units>(), "",
         "Units of positions",
         "Units of every position sent to or from the object (default 2, "
         "milliseconds); 1.0 in buffer size units is the whole buffer.",
         &unit_mode, {"set units to "}},
        {"sclmode", attribute<&tonbank::mg_sclmode, &tonbank::m_sclmode>(), "",
         "Scaling of output positions",
         "How positions going out are expressed (default 0): in units, in units "
         "from the range start, as a fraction of the buffer or of the range. "
         "Positions coming in are always in plain units.",
         &scale_mode, {"set range of position output to "}},
        {"scale", attribute<&tonbank::mg_scale>(), "",
         "Units per frame (read-only)",
         "The number of units in one frame for the current units, sample rate "
         "and buffer."},
    };

    // The two players.
    static constexpr Entry voice[] = {
        {"bang", method<&tbvoice::m_start>(), "",
         "Start playing", "The same as start."},
        {"start", method<&tbvoice::m_start>(), "",
         "Start playing",
         "Starts playing the buffer from the current position.",
         nullptr, {"bang/start", "", "start playing"}},
        {"stop", method<&tbvoice::m_stop>(), "",
         "Stop playing",
         "Stops playing; the outlets fall silent and the position is kept.",
         nullptr, {"stop playing"}},
        {"interp", attribute<&tbvoice::mg_interp, &tbvoice::m_interp>(), "",
         "Interpolation",
         "How samples between frames are read (default 1, 4-point).",
         &interp_mode, {"set interpolation to "}},
        {"chans", attribute<&tbvoice::mg_chans, &tbvoice::m_chans>(), "",
         "Channels played (multichannel form)",
         "The number of buffer channels the mc. form plays on its "
         "multichannel outlet, 1 to 1024 (default: the channel argument); 0 "
         "plays as many as the buffer~ has when the signal chain is built. A "
         "change takes effect when the chain is next built (dsp on). The "
         "plain form plays one channel per audio outlet, made at creation, "
         "and refuses a change.",
         nullptr,
         {"{n}", "channels of the mc. form's outlet (0: the buffer's at dsp on)"}},
    };

    // The one entry the reader has beyond the player section. The value is read back through
    // tbvoice's getter, while the setter is tbreader's own, because a loop number means something
    // else here than in the looper: it picks what a position outside the buffer reads, so it needs
    // its own value table and text. There are no min, max or all entries, so the reader offers no
    // message for moving the ends of a range.
    static constexpr Entry reader[] = {
        {"loop", attribute<&tbvoice::mg_loop, &tbreader::m_loop>(), "",
         "Behaviour outside the buffer",
         "What a position outside the buffer reads (default 0): clamped, the "
         "first or last frame; wrapped around the buffer.",
         &reader_loop_mode, {"positions outside the buffer are "}},
    };

    // The two "float" entries share a name and are told apart by their last field, the inlet: 1
    // calls m_min and 2 calls m_max, the same members that set min and max. Their help braces are
    // empty, so they carry no help line and looper_help leaves them out. A fixed inlet number
    // works here, whereas the recorder's range inlets move with its channel count, so tbcapture
    // finds them in CbMethodResort instead. "pos" and "posmod" differ only in a position outside
    // the range: the first clamps it, the second wraps it.
    static constexpr Entry looper[] = {
        {"all", method<&tonbank::m_all>(), "",
         "Select the whole buffer",
         "Sets the range to the whole buffer, as it is now: send it after a "
         "file was read into the buffer~.",
         nullptr, {"select entire buffer length"}},
        {"float", method<&tonbank::m_min>(), "start",
         "Range start (second inlet)",
         "A number in the second inlet sets the start of the range, in the "
         "current units, as min does.",
         nullptr, {}, 1},
        {"float", method<&tonbank::m_max>(), "end",
         "Range end (third inlet)",
         "A number in the third inlet sets the end of the range, in the current "
         "units, as max does.",
         nullptr, {}, 2},
        {"min", attribute<&tonbank::mg_min, &tonbank::m_min>(), "",
         "Range start",
         "Start of the range played, in the current units, rounded to a frame "
         "and kept inside the buffer.",
         nullptr, {"{unit}", "set minimum playing point"}},
        {"max", attribute<&tonbank::mg_max, &tonbank::m_max>(), "",
         "Range end",
         "End of the range played (exclusive), in the current units, rounded "
         "to a frame and kept inside the buffer.",
         nullptr, {"{unit}", "set maximum playing point"}},
        {"pos", attribute<&tblooper::mg_pos, &tblooper::m_pos>(), "",
         "Play position",
         "The play position in the current units; a position outside the range "
         "is clamped to it.",
         nullptr, {"{unit}", "set playing position"}},
        {"posmod", method<&tblooper::m_posmod>(), "position",
         "Set the play position, wrapped into the range",
         "Sets the play position in the current units, wrapped into the range "
         "(modulo its length).",
         nullptr, {"{unit}", "set playing position (modulo into min/max range)"}},
        {"loop", attribute<&tbvoice::mg_loop, &tblooper::m_loop>(), "",
         "Loop mode",
         "Plays the range once and stops, loops it (default 1) or plays it back "
         "and forth.",
         &looper_loop_mode, {"sets looping to "}},
        {"xfade", attribute<&tblooper::mg_xfade, &tblooper::ms_xfade>(), "",
         "Crossfade mode",
         "Where the crossfade zone lies at the loop seam (default 0): keep loop "
         "puts the seams on the range ends and needs room in the buffer outside "
         "the range; keep loop length shifts the zone into the buffer; keep "
         "fade keeps the zone's length and may shorten the loop; inside loop "
         "puts the zones inside the range, which always has room. Other values "
         "give 0.",
         &xfade_mode, {"fade mode ("}},
        {"xzone", attribute<&tblooper::mg_xzone, &tblooper::ms_xzone>(), "",
         "Crossfade zone length",
         "Length of the crossfade zone at the loop seam, in the current units; "
         "0 (default) plays without a crossfade. The zone is limited by the "
         "room the fade mode finds: with xfade 0 or 1 and the range covering "
         "the whole buffer there is no room outside the range, so the zone is "
         "0 and the loop plays without a crossfade; set a range inside the "
         "buffer or xfade 2 or 3. print shows the zone in effect.",
         nullptr, {"{unit}",
          "length of loop crossfade zone (0 with @xfade 0/1 over the whole "
          "buffer)"}},
        {"xshape", attribute<&tblooper::mg_xshape, &tblooper::ms_xshape>(), "",
         "Crossfade shape",
         "Shape of the crossfade (default 0, linear).",
         &xshape_mode, {"shape of crossfade ("}},
    };

    // "min", "max" and "all" call the same tonbank members as the looper's entries and are
    // repeated for their recording texts. With append 0, m_start and m_append send position 0,
    // which the clamp in DoUpdate turns into the range start: for a range of frames 100 to 500, 0
    // becomes 100. In signal mode m_start leaves the position alone whatever append says. No
    // "float" entry is needed, since CbMethodResort passes numbers on the two range inlets to
    // m_min and m_max.
    static constexpr Entry capture[] = {
        {"bang", method<&tbcapture::m_start>(), "",
         "Start recording", "The same as start."},
        {"start", method<&tbcapture::m_start>(), "",
         "Start recording",
         "Starts recording at the current position (or at the range start with "
         "append off).",
         nullptr, {"bang/start", "", "start recording"}},
        {"stop", method<&tbcapture::m_stop>(), "",
         "Stop recording",
         "Stops recording; the buffer~ is redrawn.",
         nullptr, {"stop recording"}},
        {"pos", attribute<&tbcapture::mg_pos, &tbcapture::m_pos>(), "",
         "Recording position",
         "The recording position in the current units, kept inside the range. "
         "After stop, getpos reports where recording stopped.",
         nullptr, {"{unit}", "set recording position"}},
        {"min", attribute<&tonbank::mg_min, &tonbank::m_min>(), "",
         "Range start",
         "Start of the range recorded into, in the current units, rounded to a "
         "frame and kept inside the buffer.",
         nullptr, {"{unit}", "set minimum recording point"}},
        {"max", attribute<&tonbank::mg_max, &tonbank::m_max>(), "",
         "Range end",
         "End of the range recorded into (exclusive), in the current units, "
         "rounded to a frame and kept inside the buffer.",
         nullptr, {"{unit}", "set maximum recording point"}},
        {"all", method<&tonbank::m_all>(), "",
         "Select the whole buffer",
         "Sets the range to the whole buffer.",
         nullptr, {"select entire buffer length"}},
        {"draw", method<&tbcapture::m_draw>(), "interval",
         "Redraw the buffer",
         "Makes the buffer~ redraw at once. The buffer~ is also redrawn while "
         "recording goes on and at every stop, so this is rarely needed; a "
         "number argument is accepted for older patches and changes nothing.",
         nullptr, {"redraw buffer immediately (it is also redrawn while "
          "recording and at every stop)"}},
        {"loop", attribute<&tbcapture::mg_loop, &tbcapture::ms_loop>(), "",
         "Loop recording",
         "1 wraps to the range start at the range end and goes on recording, 0 "
         "(default) stops there.",
         nullptr, {"0/1", "switches looping off/on"}},
        {"mixmode", attribute<&tbcapture::mg_mixmode, &tbcapture::ms_mixmode>(), "",
         "Mix mode",
         "How the input enters the buffer (default 0): it replaces what is "
         "there, cross-mixes with it by the control signal, or is added to it; "
         "other values record nothing.  The buffer never receives a sample "
         "that is not a number or infinite: such an input counts as 0, and a "
         "recorded sample that would not be finite (an overflowing sum, a mix "
         "under such a control value) is stored as 0.",
         &mix_mode, {"specify how audio signal should be mixed in ("}},
        {"sigmode", attribute<&tbcapture::mg_sigmode, &tbcapture::ms_sigmode>(), "",
         "Signal-gated recording",
         "1 lets the control signal gate recording sample by sample (start is "
         "still needed): 0 or more records, below 0 pauses (or, with append 0, "
         "goes back to the range start); 0 (default) records from start to "
         "stop.",
         nullptr, {"0/1", "specify message or signal triggered recording"}},
        {"append", attribute<&tbcapture::mg_append, &tbcapture::m_append>(), "",
         "Append on start",
         "1 (default) starts recording where it stopped, 0 starts at the range "
         "start (and moves the position there at once).",
         nullptr, {"0/1",
          "reset recording position or append to current position"}},
    };
};

// Each section pairs an entry array with its length, taken by count from the array itself, so an
// entry added to the array is picked up without a number to change here. The array and its count
// must name the same member of Entries: a count from a longer array would lead a reader of the
// section past the end.
inline constexpr Section framework{Entries::framework, count(Entries::framework)};
// Part of all three objects, so a changed text or member here changes each of them. An object that
// needs another help line for one of these entries gives it in its own help list, as capture_help
// and reader_help do for "reset".
inline constexpr Section base{Entries::base, count(Entries::base)};
// Used by the reader and the looper only. "loop" is not in it although its getter belongs to
// tbvoice, because the two players have different setters and value names for it.
inline constexpr Section voice{Entries::voice, count(Entries::voice)};
// The suffix keeps the section apart from the Object named reader further down in this namespace;
// the same holds for the two sections that follow.
inline constexpr Section reader_own{Entries::reader, count(Entries::reader)};
// Holds the range messages as well as the crossfade ones, because the base section has no entries
// for min, max and all.
inline constexpr Section looper_own{Entries::looper, count(Entries::looper)};
// Brings its own bang, start and stop, since the recorder does not use the player section and
// these must call tbcapture's members.
inline constexpr Section capture_own{Entries::capture, count(Entries::capture)};


// ---- the objects ------------------------------------------------------------

inline constexpr Section capture_sections[] = {framework, base, capture_own};
// The order of the sections is the order of registration: the framework's 2 entries, the base's 9,
// the players' 5 and then the reader's own, 17 in all. Moving a section changes that order but not
// the help text, whose order comes from reader_help.
inline constexpr Section reader_sections[] = {framework, base, voice,
                                              reader_own};
// Differs from the reader's list in the last section alone, which brings the total to 27 entries.
// "loop" stands once in each player's list because it is kept in their own sections; an entry for
// it in the shared player section would give each object two.
inline constexpr Section looper_sections[] = {framework, base, voice,
                                              looper_own};

// The order of the help lines, and the objects' own texts for lines they
// share.
inline constexpr HelpItem capture_help[] = {
    {"help"}, {"set"},
    {"reset", "reset min/max recording points and recording offset"},
    {"print"}, {"sigmode"}, {"append"}, {"loop"}, {"mixmode"}, {"min"},
    {"max"}, {"all"}, {"pos"}, {"start"}, {"stop"}, {"refresh"}, {"units"},
    {"sclmode"}, {"draw"},
};
// An item with a name alone shows the help line of its entry, and a second string replaces that
// line for this object only. "reset" needs this because the base's line speaks of min/max points,
// for which the reader has no messages; "start" just words the shared line differently.
inline constexpr HelpItem reader_help[] = {
    {"help"}, {"set"}, {"print"}, {"start", "begin playing"}, {"stop"},
    {"reset", "checks buffer and selects all of it"}, {"refresh"},
    {"units"}, {"interp"}, {"loop"},
    {"sclmode", nullptr, false},   // the reader sends no positions
};
// No item here has a text of its own, so the lines come straight from the entries, and "reset"
// shows the base's wording about min/max playing points. The order is free of the registration
// order: xzone is listed before xfade although it is registered after it. "bang" and "buffer" have
// no items because the lines of "start" and "set" already name them, as "bang/start" and
// "set/@buffer".
inline constexpr HelpItem looper_help[] = {
    {"help"}, {"set"}, {"reset"}, {"print"}, {"loop"}, {"interp"}, {"min"},
    {"max"}, {"all"}, {"pos"}, {"posmod"}, {"start"}, {"stop"}, {"refresh"},
    {"units"}, {"sclmode"}, {"xzone"}, {"xfade"}, {"xshape"},
};

// The other two objects of the library come first, then the host's own objects for the same job;
// record~ is Max's plain recorder into a buffer~. An object does not list itself.
inline constexpr const char *capture_seealso[] = {"tbreader~", "tblooper~",
                                                  "buffer~", "record~"};
// index~ is the host's nearest relative: it too reads a buffer~ at positions given by a signal,
// though it counts them in samples, while this object takes them in the current units.
inline constexpr const char *reader_seealso[] = {"tblooper~", "tbcapture~",
                                                 "buffer~", "index~"};
// groove~ is the host's nearest relative: it too plays a buffer~ at a speed given by a signal and
// can loop.
inline constexpr const char *looper_seealso[] = {"tbreader~", "tbcapture~",
                                                 "buffer~", "groove~"};

// The fields are filled by position, so each array must be followed by its own count and the texts
// must keep their order: short line, description, then the multichannel note after the related
// objects. capture_shape is also what the constructor hands to ReadArguments and DeclarePorts, so
// the description and the real inlets and outlets rest on one shape. The multichannel note follows
// CbDsp, which takes the channel count from the first inlet's cord at each build of the chain. A
// cord of 4 channels into a buffer~ of 2 records the first 2.
inline constexpr Object capture{
    capture_shape,
    capture_sections, count(capture_sections),
    capture_help, count(capture_help),
    "Record signals into a buffer~",
    "Records one or more signals into a buffer~ inside a range, replacing, "
    "cross-mixing with or adding to what it holds, started and stopped by "
    "messages or gated sample by sample by a control signal, wrapping or "
    "stopping at the range end.",
    capture_seealso, count(capture_seealso),
    "mc.tbcapture~ is the multichannel form: one audio inlet takes a "
    "multichannel cord and records its channels into the buffer~'s channels "
    "in order, as many as the cord carries when the signal chain is built "
    "(the channel argument is not needed). As with separate inlets, a cord of "
    "more channels than the buffer~ has records the first ones, and a buffer~ "
    "of more channels keeps its further channels as they are. The control "
    "signal inlet takes the first channel of a multichannel cord.",
};

// The note on the multichannel form must agree with the "chans" entry of the player section, which
// gives the same limit of 1024 and the same meaning of 0. With @chans 0 the count is taken when
// the chain is built, so a buffer~ that gains channels later is played with the old count until
// the next build.
inline constexpr Object reader{
    reader_shape,
    reader_sections, count(reader_sections),
    reader_help, count(reader_help),
    "Play a buffer~ at positions given by a signal",
    "Plays the channels of a buffer~ at the positions its signal inlet "
    "gives sample by sample, in the current units, with no, linear or "
    "4-point interpolation.",
    reader_seealso, count(reader_seealso),
    "mc.tbreader~ is the multichannel form: its one audio outlet carries "
    "every channel played on one multichannel cord, the channel argument's "
    "count (up to 1024) or, with @chans 0, as many as the buffer~ has when "
    "the signal chain is built. The position inlet takes the first channel "
    "of a multichannel cord.",
};

// The texts name what the sections set: the range comes from min and max, playing once, looping or
// back and forth from loop, and the seam from xfade, xzone and xshape. When one of those entries
// changes its meaning, this description has to follow. In the multichannel form only the audio
// outlets are joined into one; position, range and bang stay separate outlets after it.
inline constexpr Object looper{
    looper_shape,
    looper_sections, count(looper_sections),
    looper_help, count(looper_help),
    "Loop a buffer~ at a speed given by a signal",
    "Plays a buffer~ at the speed its signal inlet gives sample by sample, "
    "inside a range, once, looping or back and forth, with an optional "
    "crossfade at the loop seam; outputs the play position, the range and "
    "a bang at every loop end.",
    looper_seealso, count(looper_seealso),
    "mc.tblooper~ is the multichannel form: its first outlet carries every "
    "channel played on one multichannel cord, the channel argument's count "
    "(up to 1024) or, with @chans 0, as many as the buffer~ has when the "
    "signal chain is built; the other outlets follow as for one channel. The "
    "speed inlet takes the first channel of a multichannel cord.",
};

// Holds pointers, so code that walks the list reaches the very objects declared above and not
// copies; as inline variables they have one address throughout the program. The assertion below
// names the objects one by one and does not walk this list, so a new object has to be added in
// both places to be checked.
inline constexpr const Object *all[] = {&capture, &reader, &looper};

// Help items find their entries by name, as strings, so the compiler alone would not notice a
// misspelt one. This check turns such a slip into a build error: if the "posmod" entry were
// renamed and looper_help kept the old name, the header would no longer compile. The same goes for
// an item listed twice, or one that names an entry without a help line, such as "scale".
static_assert(help_items_known(capture) && help_items_known(reader) &&
                  help_items_known(looper),
              "every help item names an entry with a help line, once");

}  // namespace tbdesc

#endif
