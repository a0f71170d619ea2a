/*
 * Builds the help patchers of the looper, the reader and the recorder as JSON text. Each tab is a
 * Patcher of its own: shared helpers add the header, the sound source, the object and the
 * loudspeaker, and steps adds rows of messages to click. A map per tab gives box ids short keys
 * such as obj or speed, which must be filled in before steps is called with rows that name them.
 * help_file then places the finished tabs in a root patcher, with a generated reference tab last.
 */
#include "help_patchers.h"

#include "patch_parts.h"
#include "patcher.h"

#include "describe/help.h"
#include "messages.h"

#include <map>
#include <string>
#include <vector>

using namespace tbdesc;

namespace tbpkg {

namespace {

// The other values of a mode than v, with their help words, as the mode
// table has them: "0 linear, 2 half sine".
std::string other_values(const Mode &m, int v)
{
    // An empty s marks the first entry, which gets no comma. For the values 0, 1, 2 and v = 1 the
    // loop adds entry 0, skips 1 and adds ", 2" with its word. A v that is not in the table leaves
    // the whole list.
    std::string s;
    for (int i = 0; i < m.count; ++i) {
        if (m.values[i].value == v) continue;
        s += (s.empty() ? "" : ", ") + std::to_string(m.values[i].value) +
             " " + m.values[i].help;
    }
    return s;
}

// The head of every tab, drawn by the host's own scripts: the title, and
// the digest and description read from the reference page.  What follows
// is placed below it.
void header(Patcher &p, const Object &o)
{
    // The two script boxes end at y = 135. The call to below comes after them because it moves
    // what is added later, so a tab must call header before it places its own boxes.
    p.jsui("helpname.js", o.name, 10, 10, 480, 50);
    p.jsui("helpdetails.js", o.name, 10, 65, 640, 70);
    p.below(70);
}

// The head of a tab that plays the help's sound: the header, the
// loudspeaker (dac), a buffer~ named buf loading the file, and the message
// its load bang sends, with a note beside it at note_x.  Returns the
// message box.
std::string sound_head(Patcher &p, const Object &o, const std::string &buf,
                       const std::string &load, const std::string &note,
                       double note_x, double note_w, std::string &dac)
{
    header(p, o);
    // The loudspeaker's id leaves through the dac parameter, since the return value is the message
    // box; callers hand it on to listen.
    dac = audio_on(p, 10, 90);
    const std::string bf = p.object("buffer~ " + buf + " " + demo_file, 10,
                                    130, 1, {"float", "bang"});
    const std::string msg = p.message(load, 10, 160);
    p.comment(note, note_x, 160, note_w);
    // Outlet 1 is the bang buffer~ sends when the file has been read. The load message depends on
    // the buffer's length, so sending it earlier would set a range from an empty buffer.
    p.connect(bf, 1, msg, 0);
    return msg;
}

// A looper box (args after the class name) at box_y, fed by the message
// load and a speed of sig~ 1 at speed_y.  Returns the looper; *speed is the
// sig~.
std::string fed_looper(Patcher &p, const std::string &load,
                       const std::string &args, bool mc, double speed_y,
                       double box_y, std::string *speed = nullptr)
{
    // The constant signal 1 is the normal playing speed. A number message sent to this sig~
    // changes the speed, which is why its id can be asked for.
    const std::string sp = p.object("sig~ 1", 10, speed_y, 1, {"signal"});
    const std::string lp = mc ? our_mc_box(p, looper, args, 10, box_y)
                              : our_box(p, looper, args, 10, box_y);
    p.connect(load, 0, lp, 0);
    p.connect(sp, 0, lp, looper_in::speed(1));
    // A caller with no row that targets the speed leaves the pointer null, as the recorder's mc
    // tab does.
    if (speed) *speed = sp;
    return lp;
}

// A reader that starts when the patcher opens, follows the recording
// position of rec and plays what was just recorded into buf, from row y.
void follower(Patcher &p, const std::string &rec, const std::string &buf,
              const std::string &dac, double y)
{
    // The boxes take the rows y, y + 30 and y + 65. From 310 the last one is at 375, clear of the
    // steps that begin at 420; a taller follower would need those moved too.
    const std::string lb = p.object("loadbang", 10, y, 1, {"bang"});
    const std::string st = p.message("start", 90, y);
    p.connect(lb, 0, st, 0);
    const std::string rd = our_box(p, reader, "1 " + buf, 10, y + 30);
    p.connect(st, 0, rd, 0);
    // The position outlet drives the reader directly, and the start message enters the same left
    // inlet. The samples themselves need no cord, because the reader opens buf by name.
    p.connect(rec, capture_out::position(1), rd, 0);
    listen(p, rd, dac, 10, y + 65);
}

// A tab with a looper playing the help's sound: buffer~, its load bang
// sending "all", the speed signal, the looper and the loudspeaker.
struct LooperTab {
    // The tab under construction and its ids, under the keys dac, speed and obj. The rows of
    // looper_patcher use speed and obj as targets.
    Patcher p;
    std::map<std::string, std::string> box;
};

// buf must differ from tab to tab: buffer~ names are shared throughout Max, so two tabs with one
// name would refer to the same sound.
LooperTab looper_tab(const Object &o, const std::string &buf, bool mc = false)
{
    LooperTab t;
    Patcher &p = t.p;
    const std::string all =
        sound_head(p, o, buf, "all",
                   "When the file is loaded, the buffer~ bangs and all sets "
                   "the range to the whole file.", 60, 420, t.box["dac"]);
    // The arguments start with the channel count: "2 tblooper-mc" for the mc tab, "1
    // tblooper-basic" for the basic one.
    const std::string lp = fed_looper(p, all, (mc ? "2 " : "1 ") + buf, mc,
                                      195, 230, &t.box["speed"]);
    listen(p, lp, t.box["dac"], 10, 265);
    t.box["obj"] = lp;
    return t;
}

// What every mc tab says about the multichannel form beside its box.
void mc_comment(Patcher &p, const Object &o, double x, double y)
{
    p.comment(std::string(o.mcname) + ": the same object with its channels on "
              "one multichannel cord (mc.wrapper~ would make a copy of " +
              o.name + " per channel instead). *~ here takes the first "
              "channel of the cord, as every object without mc. does.",
              x, y, 330);
}

// Turns the object's help text into one comment box per line that is not empty, and moves down by
// the height each line needs once it is wrapped.
void reference_tab(const Object &o, double y0, Patcher &p)
{
    header(p, o);
    p.comment("Right-click the object and choose Open Reference for every "
              "message, attribute and inlet. Names marked @ are attributes: "
              "they can also be given in the object box as @name value; the "
              "others are messages only.", 10, 80, 600);
    // Empty lines are skipped before y moves, so they leave no gap; the skip also means that l[0]
    // below is a real character. A leading tab becomes four spaces to keep the indent.
    double y = y0;
    for (const std::string &line : help_text(o, o.name)) {
        if (line.empty()) continue;
        std::string l = line;
        if (l[0] == '\t') l = "    " + l.substr(1);
        p.comment(l, 10, y, 640);
        // The width 640 has to be the one given to the comment box above. With another width the
        // line count would be wrong, and a long line would run into the next one.
        y += comment_height(comment_lines(l, 640)) + 2;
    }
}

// The help patcher of o: its tabs along the top at their x, then the
// reference tab "?" at ref_x.
struct Tab {
    // p is a reference, so the patcher must outlive the list of tabs. The callers pass named local
    // patchers that live until help_file has returned its text.
    const char *name;
    const Patcher &p;
    double x;
};

// The tabs must be complete when they get here: the root takes them in the order given, adds the
// reference tab and is turned into text at once.
std::string help_file(const Object &o, double height,
                      const std::vector<Tab> &tabs, double ref_x)
{
    Patcher root;
    root.size(720, height);
    Patcher ref;
    reference_tab(o, 140, ref);
    for (const Tab &t : tabs) root.tab(t.name, t.p, t.x, 10);
    root.tab("?", ref, ref_x, 10);
    return root.json();
}

}  // namespace

// All four tabs come from looper_tab and differ in their rows and a few extra boxes; the mc tab
// also uses the multichannel box.
std::string looper_patcher()
{
    const Object &o = looper;
    LooperTab basic = looper_tab(o, "tblooper-basic");
    basic.p.comment("print loopend: a bang at every loop end.", 240, 300, 300);
    const std::string pr = basic.p.object("print loopend", 240, 330, 1, {});
    basic.p.connect(basic.box["obj"], looper_out::loop_bang(1), pr, 0);
    // A row holds the message text, the key of the target box, the inlet and the comment. Rows
    // with the key speed go to the sig~, not to the looper, so a bare 0.5 there is a new signal
    // value.
    steps(basic.p, basic.box,
          {{"start", "obj", 0, "2. Start: the loop plays."},
           {"stop", "obj", 0, "3. Stop."},
           {"start", "obj", 0, "Start again where it stopped."},
           {"0.5", "speed", 0, "Speed 0.5: an octave lower."},
           {"-1", "speed", 0, "Speed -1: backwards."},
           {"1", "speed", 0, "Speed 1: the file's own rate."},
           {"loop 2", "obj", 0, "Back and forth."},
           {"loop 1", "obj", 0, "Loop (the default)."},
           {"print", "obj", 0, "Post the settings to the Max window."}},
          10, 370);

    LooperTab range = looper_tab(o, "tblooper-range");
    // steps stores here the y that follows its last row, so the number messages below stay clear
    // of the rows when one is added or removed.
    double y = 0;
    // The order of the rows matters: min 0.25, max 0.5 means the second quarter only after units 1
    // has been clicked, and the last row goes back to ms for the numbers below it.
    steps(range.p, range.box,
          {{"start", "obj", 0, "2. Start: the whole file loops."},
           {"min 250, max 750", "obj", 0,
            "3. Loop 250 .. 750 ms of the file."},
           {"all", "obj", 0, "The whole file again."},
           {"pos 0", "obj", 0, "Jump to the start of the range."},
           {"posmod 1200", "obj", 0,
            "Jump to 1200 ms, wrapped into the range."},
           {"units 1", "obj", 0,
            "Positions as fractions of the buffer (" +
                other_values(unit_mode, 1) + ")."},
           {"min 0.25, max 0.5", "obj", 0, "The second quarter."},
           {"units 2, all", "obj", 0, "Back to ms and the whole file."}},
          10, 330, &y);
    // numbers into the range inlets, after the steps
    const std::string lo = range.p.message("250", 10, y);
    const std::string hi = range.p.message("750", 60, y);
    range.p.comment("Numbers into the range inlets set the range (ms).", 180,
                    y, 420);
    // These two go to the range inlets, while the min and max rows above send named messages to
    // the left inlet.
    range.p.connect(lo, 0, range.box["obj"], looper_in::range_start(1));
    range.p.connect(hi, 0, range.box["obj"], looper_in::range_end(1));

    LooperTab xf = looper_tab(o, "tblooper-crossfade");
    // The rows build on one another. With xfade 0 over the whole buffer, no room is left around
    // the range ends for the zone. Setting min 200, max 700 leaves 200 ms before the start, enough
    // for a 50 ms zone there.
    steps(xf.p, xf.box,
          {{"start", "obj", 0, "2. Start: a hard jump at the seam."},
           {"xfade 3, xzone 50", "obj", 0,
            "3. Crossfade 50 ms inside the loop: gives a crossfade zone, "
            "whatever the range."},
           {"xshape 1", "obj", 0,
            "Quarter sine (" + other_values(xshape_mode, 1) + ")."},
           {"xfade 0", "obj", 0,
            "Keep loop: the zone lies around the range ends, and over the "
            "whole buffer there is no room for it: no crossfade zone."},
           {"xfade 0, xzone 50, min 200, max 700", "obj", 0,
            "Keep loop with a range inside the buffer: room around its "
            "ends, so it gives a crossfade zone."},
           {"xzone 0", "obj", 0, "No crossfade: no crossfade zone."},
           {"print", "obj", 0,
            "The settings, with the zone in effect."}},
          10, 330);

    LooperTab mc = looper_tab(o, "tblooper-mc", true);
    mc_comment(mc.p, o, 240, 195);
    // The chans rows show their effect only after audio is turned off and on again, so their texts
    // say so; a click alone seems to do nothing.
    steps(mc.p, mc.box,
          {{"start", "obj", 0,
            "2. Start: two channels of the buffer~ loop on one cord (a "
            "channel the buffer~ does not have is silent)."},
           {"chans 0", "obj", 0,
            "3. As many channels as the buffer~ has, from the next time "
            "audio is turned on."},
           {"chans 2", "obj", 0, "Two channels again (at the next audio on)."},
           {"print", "obj", 0, "Post the settings to the Max window."},
           {"stop", "obj", 0, "Stop."}},
          10, 310);

    // The numbers are the x positions of the tabs. They are 100 apart, but 130 after the longer
    // name crossfade, and the reference tab comes at 420; a new or renamed tab means setting them
    // again.
    return help_file(o, 640,
                     {{"basic", basic.p, 10},
                      {"range", range.p, 110},
                      {"crossfade", xf.p, 210},
                      {"mc", mc.p, 340}},
                     420);
}

std::string reader_patcher()
{
    const Object &o = reader;

    // a reader scanning the help's sound once every two seconds
    auto reader_tab = [&](const std::string &buf,
                          std::map<std::string, std::string> &box,
                          bool mc = false) {
        // The patcher is returned by value, while the ids go into the caller's map. Both are
        // needed: steps adds its rows to this patcher and looks up their targets in that map.
        Patcher p;
        const std::string rs =
            sound_head(p, o, buf, "reset",
                       "When the file is loaded, reset lets the reader read "
                       "all of it.", 70, 420, box["dac"]);
        p.comment("The position: a ramp over the whole buffer (units 1) "
                  "every two seconds.", 10, 195, 520);
        // phasor~ at 0.5 Hz climbs from 0 to 1 in two seconds, and in units 1 that is one pass
        // over the buffer. The *~ after it does nothing at 1; it is there so that the modes tab
        // can stretch the ramp.
        const std::string ph = p.object("phasor~ 0.5", 10, 220, 2, {"signal"});
        const std::string sc = p.object("*~ 1", 120, 220, 2, {"signal"});
        p.connect(ph, 0, sc, 0);
        const std::string rd =
            mc ? our_mc_box(p, o, "2 " + buf + " @units 1", 10, 255)
               : our_box(p, o, "1 " + buf + " @units 1", 10, 255);
        // The reset message and the position signal share the reader's left inlet.
        p.connect(rs, 0, rd, 0);
        p.connect(sc, 0, rd, 0);
        listen(p, rd, box["dac"], 10, 290);
        box["obj"] = rd;
        box["rate"] = ph;
        box["scale"] = sc;
        return p;
    };

    // One map per tab: with a shared one, the second tab would overwrite obj and rate, and rows
    // for the first would look up boxes of another patcher.
    std::map<std::string, std::string> b1, b2;
    Patcher basic = reader_tab("tbreader-basic", b1);
    // The rate rows change how long the ramp takes: 0.25 Hz needs four seconds for the same buffer
    // instead of two, hence half speed.
    steps(basic, b1,
          {{"start", "obj", 0, "2. Start: the reader plays along the ramp."},
           {"stop", "obj", 0, "3. Stop."},
           {"bang", "obj", 0, "bang starts too."},
           {"0.25", "rate", 0, "A slower ramp: half speed."},
           {"0.5", "rate", 0, "The file's own speed again."},
           {"print", "obj", 0, "Post the settings to the Max window."}},
          10, 340);

    Patcher modes = reader_tab("tbreader-modes", b2);
    // The scale rows use inlet 1, the factor of *~, because inlet 0 carries the ramp. With 1.5 a
    // ramp value of 0.8 becomes 1.2: loop 0 holds the last frame there, loop 1 wraps to 0.2.
    steps(modes, b2,
          {{"start", "obj", 0, "2. Start."},
           {"interp 0", "obj", 0,
            "3. No interpolation (" + other_values(interp_mode, 0) +
                "; 1 is the default)."},
           {"interp 2", "obj", 0, "Linear interpolation."},
           {"1.5", "scale", 1,
            "The ramp now runs to 1.5 buffers: past the end the last frame "
            "holds (loop 0)."},
           {"loop 1", "obj", 0, "Positions past the end wrap around."},
           {"loop 0", "obj", 0, "Clamp again."},
           {"1", "scale", 1, "The ramp over the buffer once more."},
           {"print", "obj", 0, "Post the settings to the Max window."}},
          10, 340);
    std::map<std::string, std::string> b3;
    Patcher mc = reader_tab("tbreader-mc", b3, true);
    mc_comment(mc, o, 240, 290);
    // These rows start at 370, not 340 as in the other two tabs, to leave room for the
    // multichannel comment at 290.
    steps(mc, b3,
          {{"start", "obj", 0,
            "2. Start: two channels of the buffer~ on one cord (a channel "
            "the buffer~ does not have is silent)."},
           {"chans 0", "obj", 0,
            "3. As many channels as the buffer~ has, from the next time "
            "audio is turned on."},
           {"print", "obj", 0, "Post the settings to the Max window."},
           {"stop", "obj", 0, "Stop."}},
          10, 370);
    return help_file(o, 600,
                     {{"basic", basic, 10}, {"modes", modes, 110},
                      {"mc", mc, 210}},
                     290);
}

// The basic and modes tabs record a tone into an empty buffer~, so they use header directly
// instead of sound_head, which loads a file. The mc tab needs a two-channel source and takes it
// from a looper.
std::string capture_patcher()
{
    const Object &o = capture;

    auto capture_tab = [&](const std::string &buf,
                           std::map<std::string, std::string> &box) {
        Patcher p;
        header(p, o);
        box["dac"] = audio_on(p, 10, 90);
        // The id is not kept: recorder and reader find the buffer~ by name, and nothing is
        // connected to the box.
        p.object("buffer~ " + buf + " 4000 1", 10, 130, 1, {"float", "bang"});
        p.comment("A 4-second buffer~ to record into, and a tone to record "
                  "(in sigmode 1 a control signal of 0 or more records).",
                  10, 160, 560);
        const std::string src = p.object("cycle~ 220", 10, 200, 2, {"signal"});
        // The control signal rests at 1, so choosing sigmode 1 does not by itself interrupt
        // recording; that takes the row that sends -1.
        const std::string ctl = p.object("sig~ 1", 120, 200, 1, {"signal"});
        const std::string rc = our_box(p, o, "1 " + buf, 10, 235);
        p.connect(src, 0, rc, 0);
        p.connect(ctl, 0, rc, capture_in::control(1));
        const std::string end = p.object("print recend", 300, 270, 1, {});
        p.connect(rc, capture_out::end_bang(1), end, 0);
        p.comment("A reader follows the recording position and plays what "
                  "was just recorded:", 10, 270, 280);
        follower(p, rc, buf, box["dac"], 310);
        box["obj"] = rc;
        box["control"] = ctl;
        return p;
    };

    std::map<std::string, std::string> b1, b2;
    Patcher basic = capture_tab("tbcapture-basic", b1);
    steps(basic, b1,
          {{"start", "obj", 0,
            "2. Start recording: you hear what is recorded."},
           {"stop", "obj", 0, "3. Stop (the buffer~ is redrawn)."},
           {"start", "obj", 0, "Go on where recording stopped (append 1)."},
           {"loop 1", "obj", 0,
            "At the end of the buffer go on from its start."},
           {"all", "obj", 0, "Record into the whole buffer."},
           {"min 500, max 1500", "obj", 0, "Record into 500 .. 1500 ms only."},
           {"print", "obj", 0, "Post the settings to the Max window."}},
          10, 420);

    Patcher modes = capture_tab("tbcapture-modes", b2);
    // The order of the rows matters here too: append 0 comes first so that a control below 0
    // returns to the range start instead of pausing, and sigmode 1 must be on before the control
    // rows have an effect. Going back to sigmode 0 ends the gating before the mix modes are tried.
    steps(modes, b2,
          {{"start", "obj", 0, "2. Start recording."},
           {"append 0", "obj", 0,
            "3. Every start begins at the range start."},
           {"sigmode 1", "obj", 0,
            "The control signal gates recording (after start)."},
           {"-1", "control", 0,
            "Control below 0: back to the range start (append 0; with "
            "append 1 recording pauses)."},
           {"1", "control", 0, "Control 0 or more: recording goes on."},
           {"sigmode 0, mixmode 2", "obj", 0,
            "Add to what the buffer holds (mixmode " +
                other_values(mix_mode, 2) + ")."},
           {"mixmode 0", "obj", 0, "Replace again."},
           {"pos 0", "obj", 0, "Move the recording position."},
           {"draw", "obj", 0, "Redraw the buffer~ now."},
           {"stop", "obj", 0, "Stop."}},
          10, 420);
    // A looper's two channels on one cord into a two-channel buffer~.
    Patcher mc;
    std::map<std::string, std::string> b3;
    {
        Patcher &p = mc;
        // Unlike in the looper's own tabs, the load message also starts the looper, so the cord
        // already carries sound when the user starts recording.
        const std::string all = sound_head(
            p, o, "tbcapture-mcsource", "all, start",
            "When the file is loaded, a looper plays two channels of it on "
            "one cord (a channel the file does not have is silent).",
            110, 460, b3["dac"]);
        const std::string lp =
            fed_looper(p, all, "2 tbcapture-mcsource", true, 190, 220);
        // The target has a name of its own, apart from tbcapture-mcsource, so recording does not
        // overwrite the sound the looper is playing.
        p.object("buffer~ tbcapture-mc 4000 2", 10, 255, 1, {"float", "bang"});
        const std::string rc = our_mc_box(p, o, "2 tbcapture-mc", 10, 290);
        // One cord carries both channels. The looper is not connected to the loudspeaker, so what
        // is heard comes from the follower.
        p.connect(lp, 0, rc, 0);
        p.comment(std::string(o.mcname) + " records as many channels as the "
                  "cord carries when audio is turned on into the buffer~'s "
                  "channels in order: here two into two. mc.wrapper~ would "
                  "make a copy of " + o.name + " per channel instead.",
                  240, 290, 330);
        // The follower is a plain reader with one channel, which is why the first step promises
        // only the first of the two recorded channels.
        follower(p, rc, "tbcapture-mc", b3["dac"], 330);
        b3["obj"] = rc;
    }
    steps(mc, b3,
          {{"start", "obj", 0,
            "2. Start recording both channels: you hear the first."},
           {"print", "obj", 0,
            "3. Post the settings: in channels = 2, the cord's."},
           {"stop", "obj", 0, "Stop (the buffer~ is redrawn)."}},
          10, 440);
    return help_file(o, 640,
                     {{"basic", basic, 10}, {"modes", modes, 110},
                      {"mc", mc, 210}},
                     290);
}

// Records a phrase from the input and loops exactly what was recorded: the

}  // namespace tbpkg
