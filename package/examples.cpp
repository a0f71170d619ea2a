/*
 * Builds three complete patcher files as JSON text. Each function fills a local Patcher, gets box
 * ids back as strings, and joins boxes with connect, by id plus outlet and inlet number. The two
 * examples also keep a map from short keys to ids, so that the rows given to steps can name their
 * target; a key is filled in before the steps call that uses it. The text returned is written to
 * disk by generate.cpp, whose file names the overview repeats.
 */
#include "examples.h"

#include "patch_parts.h"
#include "patcher.h"

#include "messages.h"

#include <map>
#include <string>

using namespace tbdesc;

namespace tbpkg {

// The recorder and the looper both name the buffer~ tonbank-loop, so the audio needs no cord
// between them. What travels by cord is the range: its start from the recorder's range start
// outlet, its end from the position the recorder reports when asked.
std::string record_and_loop()
{
    Patcher p;
    p.size(720, 520);
    p.comment("Record and loop: record a phrase from the input, then loop "
              "exactly what was recorded, with a crossfade at the seam.",
              10, 10, 640);
    std::map<std::string, std::string> box;
    box["dac"] = audio_on(p, 10, 60);
    p.object("buffer~ tonbank-loop 10000 1", 10, 100, 1, {"float", "bang"});
    const std::string in = p.object("adc~ 1", 10, 135, 1, {"signal"});
    // With append 0 a start begins at the range start, so a new take begins the phrase afresh
    // instead of going on where the last one stopped.
    const std::string rc =
        our_box(p, capture, "1 tonbank-loop @append 0", 10, 250);
    p.connect(in, 0, rc, 0);
    box["rec"] = rc;
    // The comma in "stop, getpos" sends two messages in order: recording has stopped before the
    // position is asked for, so the answer is the final one.
    steps(p, box,
          {{"start", "rec", 0,
            "2. Record: start, then play or sing a phrase (up to 10 s)."},
           {"stop, getpos", "rec", 0,
            "3. Stop: where recording stopped becomes the loop's end."}},
          90, 135);
    // The recorder reports its position on its attribute outlet: route it
    // into the looper's range end.  At the end of the buffer recording
    // stops by itself and asks for its position the same way.
    const std::string rt = p.object("route pos", 10, 290, 2, {"", ""});
    p.connect(rc, attribute_outlet(capture, 1), rt, 0);
    const std::string ask = p.message("getpos", 200, 290);
    // A cycle through the recorder: the end bang triggers the message box, getpos goes back into
    // the recorder, and the answer takes the same path through route as after the stop row.
    p.connect(rc, capture_out::end_bang(1), ask, 0);
    p.connect(ask, 0, rc, 0);
    p.comment("The recording position, when asked, is the loop's end; the "
              "recorded range's start is its start.", 270, 290, 420);
    const std::string sp = p.object("sig~ 1", 10, 330, 1, {"signal"});
    const std::string lp = our_box(
        p, looper, "1 tonbank-loop @xfade 3 @xzone 50", 10, 420);
    p.connect(sp, 0, lp, looper_in::speed(1));
    p.connect(rt, 0, lp, looper_in::range_end(1));
    p.connect(rc, capture_out::range_start(1), lp, looper_in::range_start(1));
    box["loop"] = lp;
    steps(p, box,
          {{"start", "loop", 0,
            "4. Loop what was recorded: xfade 3 puts a 50 ms crossfade "
            "inside the recorded range, the phrase's end fading into its "
            "start; this gives a crossfade zone."},
           {"stop", "loop", 0, "Stop the loop; record again from step 2."}},
          90, 330);
    listen(p, lp, box["dac"], 10, 460);
    return p.json();
}

// Scrubs through the host's drum loop with a reader driven by line~.
std::string scrub()
{
    Patcher p;
    p.size(720, 420);
    p.comment("Scrub: tbreader~ plays the file at the positions a line~ "
              "ramp gives; slow ramps scrub, fast ones play.", 10, 10, 640);
    std::map<std::string, std::string> box;
    box["dac"] = audio_on(p, 10, 60);
    const std::string bf = p.object(std::string("buffer~ tonbank-scrub ") +
                                        demo_file,
                                    10, 100, 1, {"float", "bang"});
    const std::string go = p.message("reset, start", 10, 130);
    p.comment("When the file is loaded the reader reads all of it and "
              "starts.", 120, 130, 420);
    // Outlet 1 of buffer~ bangs when the file has been read. Only then can reset take in the whole
    // file, which is why it also comes before start in the message.
    p.connect(bf, 1, go, 0);
    const std::string ln = p.object("line~", 10, 370, 2, {"signal", "bang"});
    // In units 1 a ramp from 0 to 1 covers the file whatever its length.
    const std::string rd =
        our_box(p, reader, "1 tonbank-scrub @units 1", 10, 410);
    p.connect(go, 0, rd, 0);
    p.connect(ln, 0, rd, 0);
    box["line"] = ln;
    box["obj"] = rd;
    double end = 0;
    const auto ids = steps(
        p, box,
        {{"0, 1 2000", "line", 0,
          "2. Play the whole file in two seconds (positions in fractions "
          "of the file, units 1)."},
         {"1, 0 4000", "line", 0, "Backwards at half speed."},
         {"0.4, 0.6 3000", "line", 0, "Scrub slowly through the middle."},
         {"0.5", "line", 0, "Hold one place."},
         {"stop", "obj", 0, "Stop the reader; start plays again."},
         {"start", "obj", 0,
          "Start, and play the whole file once more, at half speed."}},
        10, 170, &end);
    // start also sends a ramp over the file: a held place plays nothing
    // beside start, on the last row (its comment takes one line)
    const std::string again = p.message("0, 1 4000", 70, end - 30);
    // ids.back() is the start row only because that row is listed last, and end - 30 is its y. A
    // row added after it would receive this ramp instead.
    p.connect(ids.back(), 0, again, 0);
    p.connect(again, 0, ln, 0);
    listen(p, rd, box["dac"], 10, 445);
    return p.json();
}

// The package's overview (homepatcher): what the package holds, with
// links to the three help patchers and the examples.
std::string overview()
{
    Patcher p;
    p.size(640, 400);
    p.comment("tonbank - sampler objects for buffer~, version " TONBANK_VERSION,
              10, 10, 600);
    const std::string pc = p.object("pcontrol", 10, 360, 1, {""});
    double y = 50;
    for (const Object *o : all) {
        const std::string m = p.message(std::string("help ") + o->name, 10, y);
        p.comment(std::string(o->name) + ": " + o->digest, 170, y, 440);
        p.connect(m, 0, pc, 0);
        y += 35;
    }
    // These names must match the files that generate.cpp writes into the examples folder, or the
    // load messages find nothing.
    for (const char *ex : {"tonbank-record-and-loop.maxpat",
                           "tonbank-scrub.maxpat"}) {
        const std::string m = p.message(std::string("load ") + ex, 10, y);
        p.comment("Open the example.", 300, y, 300);
        p.connect(m, 0, pc, 0);
        y += 35;
    }
    return p.json();
}

}  // namespace tbpkg
