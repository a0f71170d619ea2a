// `plot` and `pwd`: pictures of buffers with the range, crossfade zones and
// loop seams of an object marked, and where relative file names go.
#include "numfmt.h"
#include "plot.h"
#include "replacefile.h"
#include "session.h"
#include "session_words.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace tbrun {

namespace {

// Reads a whole number from 0 to hi, both included. Quoted words and fractions are refused, and so
// are integers that parse_integer cannot convert.
int64_t frame_word(const Word &w, const char *what, int64_t hi)
{
    int64_t v = 0;
    if (w.quoted || classify_number(w.text) != NumberKind::integer ||
        !parse_integer(w.text, v) || v < 0 || v > hi)
        fail(std::string(what) + " must be a whole number from 0 to " +
             std::to_string(hi) + ", not " + w.text);
    return v;
}

// Looks at the first atom alone. An empty answer, or one that starts with something other than a
// number, gives the fallback.
double atom_number(const std::vector<t_atom> &a, double fallback)
{
    if (a.empty()) return fallback;
    if (a[0].a_type == A_FLOAT) return a[0].a_w.w_float;
    if (a[0].a_type == A_LONG) return static_cast<double>(a[0].a_w.w_long);
    return fallback;
}

// A value in the picture's unit, with at most two decimals.
std::string unit_text(double v, const std::string &unit)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.2f", v);
    // Trailing zeros go first and then a bare point: "12.50" becomes "12.5" and "3.00" becomes
    // "3". In "100.00" the point stops the loop, so the zeros before it survive. A tiny negative
    // value ends as "-0" and is shown as "0".
    std::string t = text;
    while (!t.empty() && t.back() == '0') t.pop_back();
    if (!t.empty() && t.back() == '.') t.pop_back();
    if (t == "-0") t = "0";
    return t + " " + unit;
}

// The name of a unit of fpu frames at a sample rate.
std::string unit_name(double fpu, double sr)
{
    // The object keeps its scale in single precision.
    auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-6 * std::fabs(b); };
    // The first match wins. At 48000 Hz, 48 frames per unit is "ms" and 48000 is "s"; at 1000 Hz a
    // millisecond is one frame and is called "samples".
    if (near(fpu, 1)) return "samples";
    if (near(fpu, sr / 1000)) return "ms";
    if (near(fpu, sr)) return "s";
    char text[64];
    // Any other scale is described by its size, for example "units of 24 samples".
    std::snprintf(text, sizeof text, "units of %g samples", fpu);
    return text;
}

// Wording for the values of the xfade attribute. A value outside 0 to 3 is still described, as
// "unknown", and does not stop the plot.
const char *fade_mode_name(int m)
{
    switch (m) {
    case 0: return "keep loop";
    case 1: return "keep loop length";
    case 2: return "keep fade";
    case 3: return "inside loop";
    }
    return "unknown";
}

}  // namespace

// Sends "get" plus the name to the first inlet and collects what the object sends meanwhile. The
// first message whose selector is the name itself is the answer, so "getmin" is answered by "min
// 250". Without such a message the result is empty, which atom_number turns into its fallback.
std::vector<t_atom> Session::query_attribute(t_object *x,
                                             const std::string &name)
{
    std::vector<hostsim::OutletMessage> got;
    // capture_ points at a local vector and has to be cleared before returning or rethrowing, or
    // later output would be written to a vector that no longer exists.
    capture_ = &got;
    capture_from_ = x;
    try {
        hostsim::send(x, 0, gensym(("get" + name).c_str()), {});
    } catch (...) {
        capture_ = nullptr;
        capture_from_ = nullptr;
        throw;
    }
    capture_ = nullptr;
    capture_from_ = nullptr;
    for (const auto &m : got)
        if (m.selector == name) return m.atoms;
    return {};
}

// plot NAME FILE [ID] [FROM COUNT] [title TEXT] [channel N LABEL [LO HI]]
//      [mark range|seam|position AT LABEL] ...
void Session::c_plot(const std::vector<Word> &w)
{
    t_buffer *b = find_buffer(w[1]);
    const std::string &file = w[2].text;
    // A quoted word is not a keyword, so an optional argument that happens to spell one can still
    // be given in quotes.
    auto keyword = [](const Word &x) {
        return !x.quoted && (x.text == "title" || x.text == "channel" || x.text == "mark");
    };
    size_t positional = 3;
    while (positional < w.size() && !keyword(w[positional])) ++positional;
    const Word *id = nullptr;
    const Word *window = nullptr;
    // The count includes plot, NAME and FILE, so 3 means no optional words. One more is an ID, two
    // more are FROM and COUNT, and three more are all of them in that order.
    switch (positional) {
    case 3: break;
    case 4: id = &w[3]; break;
    case 5: window = &w[3]; break;
    case 6: id = &w[3]; window = &w[4]; break;
    default: fail_usage("plot");
    }

    // A negative frame count is treated as an empty buffer, which keeps the limits below at 0 or
    // above.
    const int64_t frames = b->b_frames > 0 ? b->b_frames : 0;
    PlotRequest req;
    req.samples = b->b_samples;
    req.frames = frames;
    req.channels = b->b_nchans > 0 ? static_cast<int>(b->b_nchans) : 0;
    req.from = 0;
    req.count = frames;
    req.samplerate = current_samplerate();
    if (window) {
        req.from = frame_word(window[0], "first frame", frames);
        req.count = frame_word(window[1], "frame count", frames);
        // Each number may be within the buffer while their sum is not: 800 and 300 fail for 1000
        // frames. Starting at the very end with a count of 0 is allowed.
        if (req.from + req.count > frames)
            fail("plot past the end of buffer~ " + w[1].text + " (" +
                 std::to_string(frames) + " frames)");
    }

    // The object's unit, when it has one, else milliseconds.
    Ref r;
    std::vector<t_atom> names;
    // Searches the attribute names the object reported. Without an ID the list stays empty and the
    // answer is false.
    auto has = [&](const char *n) {
        for (const t_atom &a : names)
            if (a.a_type == A_SYM && a.a_w.w_sym && std::strcmp(a.a_w.w_sym->s_name, n) == 0)
                return true;
        return false;
    };
    double s2u = 0;
    if (id) {
        r = object_ref(*id);
        // Which attributes the object has tells what it is.
        names = query_attribute(r.object, "attributes");
        // An attribute is queried only if the object listed it; 0 stands for no usable scale.
        s2u = has("scale") ? atom_number(query_attribute(r.object, "scale"), 0) : 0;
    }
    const double sr = req.samplerate;
    // The scale is units per frame, so its inverse is frames per unit. At 48000 Hz a millisecond
    // scale of about 0.0208333 gives about 48, the same as the fallback for objects without a
    // scale.
    const double fpu = s2u > 0 && std::isfinite(s2u) ? 1.0 / s2u : sr / 1000.0;
    req.frames_per_unit = fpu;
    req.unit = unit_name(fpu, sr);
    // Converts a frame position to text in the chosen unit: frame 12000 at 48 frames per unit
    // reads "250 ms".
    auto at = [&](double frame) { return unit_text(frame / fpu, req.unit); };

    std::string details = w[1].text + ": " + at(double(frames)) + " (" +
                          std::to_string(frames) + " frames), " +
                          std::to_string(req.channels) + " channel" +
                          (req.channels == 1 ? "" : "s");
    if (window)
        details += ", shown from " + at(double(req.from)) + " to " +
                   at(double(req.from + req.count));
    // This is the default title. If the script gives one of its own, these details move to the
    // note instead.
    req.title = details;
    std::string note;

    if (id) {
        note = r.id;
        std::vector<t_atom> bufname = has("buffer")
                                          ? query_attribute(r.object, "buffer")
                                          : std::vector<t_atom>();
        t_buffer *ob = nullptr;
        if (!bufname.empty() && bufname[0].a_type == A_SYM && bufname[0].a_w.w_sym) {
            std::string n = bufname[0].a_w.w_sym->s_name;
            // The object may use another buffer than the one plotted. Its range is then worked out
            // from its own buffer, and the note says which one that is.
            ob = hostsim::buffer_find(n);
            if (n != w[1].text) note += " (on buffer " + n + ")";
        }
        // An object without both range ends has nothing to mark, but the picture is still drawn
        // and the note explains why.
        if (!has("min") || !has("max")) {
            note += " plays at the positions of its signal: it has no range to mark";
        } else if (!ob || !(s2u > 0) || !std::isfinite(s2u)) {
            // Without a buffer or a positive, finite scale, units cannot be turned into frames, so
            // the divisions by s2u below are kept behind this test.
            note += " has no usable buffer: nothing is marked";
        } else {
            const int64_t of = ob->b_frames > 0 ? ob->b_frames : 0;
            // The range ends are whole frames expressed in units.
            auto to_frames = [&](double units) {
                // Rounding removes the error of the single precision scale: 250 / 0.0208333 is
                // about 12000.02 and becomes 12000. The result is clipped to the object's buffer
                // before the cast to an integer.
                double f = std::nearbyint(units / s2u);
                return static_cast<int64_t>(std::min<double>(std::max(f, 0.0), double(of)));
            };
            int64_t rmin = to_frames(atom_number(query_attribute(r.object, "min"), 0));
            int64_t rmax = to_frames(atom_number(query_attribute(r.object, "max"), 0));
            // The xzone attribute is what tells a player with loop modes from a recorder, and it
            // chooses the wording and marks below.
            bool looper = has("xzone");
            int loop = has("loop") ? static_cast<int>(atom_number(query_attribute(r.object, "loop"), 0)) : 0;
            ZonePlacement zone;
            bool zoned = false;
            if (looper) {
                const char *mode = loop == 0 ? "plays once" : loop == 1 ? "loops" : loop == 2 ? "loops back and forth" : "plays (unknown loop mode)";
                note += std::string(" ") + mode + " from " + at(double(rmin)) + " to " +
                        at(double(rmax));
                // The requested zone length is in units as well: 10 ms at 48000 Hz is about 480
                // frames.
                float request = static_cast<float>(
                    atom_number(query_attribute(r.object, "xzone"), 0) / s2u);
                int fade = static_cast<int>(atom_number(query_attribute(r.object, "xfade"), 0));
                // Zones are drawn for loop mode 1 alone, and only if a placement with a real
                // length was found. Otherwise the plain marks further down are used.
                if (loop == 1 && request > 0 &&
                    place_loop_zone(rmin, rmax, request, fade, of, zone) &&
                    zone.zonelen > 0 && zone.zonemax > zone.zonemin) {
                    zoned = true;
                    note += ", crossfade zones of " + at(zone.zonelen) + " (" +
                            fade_mode_name(fade) + ")";
                }
            } else {
                note += " records from " + at(double(rmin)) + " to " + at(double(rmax));
            }
            // Players that loop have their ends called loop ends; playing once and recording use
            // the word range.
            const char *start_name = looper && loop != 0 ? "loop start " : "range start ";
            const char *end_name = looper && loop != 0 ? "loop end " : "range end ";
            if (zoned) {
                double z = zone.zonelen;
                double lo = static_cast<double>(zone.zonemin);
                double hi = static_cast<double>(zone.zonemax);
                // The seams lie in the middle of the zones at either end. With a zone span of 1000
                // to 5000 and a length of 200, the zones are 1000 to 1200 and 4800 to 5000, and
                // the seams are at 1100 and 4900.
                double a = lo + z / 2, bseam = hi - z / 2;
                req.marks.push_back({PlotMark::zone, lo, lo + z, "crossfade zone"});
                req.marks.push_back({PlotMark::zone, hi - z, hi, "crossfade zone"});
                req.marks.push_back({PlotMark::range, double(rmin), 0, start_name + at(double(rmin))});
                req.marks.push_back({PlotMark::range, double(rmax), 0, end_name + at(double(rmax))});
                req.marks.push_back({PlotMark::seam, a, 0, "seam " + at(a)});
                req.marks.push_back({PlotMark::seam, bseam, 0, "seam " + at(bseam)});
                note += "; it jumps between the seams at " + at(a) + " and " + at(bseam);
            } else if (looper && loop == 1) {
                // Without a crossfade the jump happens at the loop ends themselves, so they are
                // marked as seams instead of range ends.
                req.marks.push_back({PlotMark::seam, double(rmin), 0, "loop start (seam) " + at(double(rmin))});
                req.marks.push_back({PlotMark::seam, double(rmax), 0, "loop end (seam) " + at(double(rmax))});
                note += "; it jumps at the loop ends";
            } else {
                req.marks.push_back({PlotMark::range, double(rmin), 0, start_name + at(double(rmin))});
                req.marks.push_back({PlotMark::range, double(rmax), 0, end_name + at(double(rmax))});
            }
            if (has("pos")) {
                // The position is converted to frames but not clipped to the buffer. The mark
                // keeps its fraction, while the label shows the nearest frame.
                double pos = atom_number(query_attribute(r.object, "pos"), 0) / s2u;
                if (std::isfinite(pos))
                    req.marks.push_back({PlotMark::position, pos, 0,
                                         (looper ? "play position " : "recording position ") +
                                             at(std::nearbyint(pos))});
            }
        }
    }

    // The keywords: a title, names and scales of channels, marks of one's own.
    for (size_t i = positional; i < w.size();) {
        // The loop has no step of its own, so each branch must move i past the words it used: 2
        // for a title, 3 or 5 for a channel and 4 for a mark. Anything else ends in the usage
        // message.
        const std::string &k = w[i].text;
        if (k == "title") {
            if (i + 1 >= w.size()) fail("usage: plot ... title TEXT");
            req.title = w[i + 1].text;
            note = note.empty() ? details : details + ". " + note;
            i += 2;
        } else if (k == "channel") {
            if (i + 2 >= w.size()) fail("usage: plot ... channel N LABEL [LO HI]");
            // The limit is at least 1 even for a buffer without channels. frame_word accepts 0, so
            // that is refused separately on the next line.
            int64_t n = frame_word(w[i + 1], "channel", std::max(req.channels, 1));
            if (n < 1) fail("channel must be a whole number from 1, not " + w[i + 1].text);
            // The list grows as far as the highest channel named, so naming channel 3 first leaves
            // lanes 1 and 2 with default settings. The reference below is taken after the resize,
            // which could otherwise leave it dangling.
            if (req.lanes.size() < static_cast<size_t>(n)) req.lanes.resize(static_cast<size_t>(n));
            PlotLane &lane = req.lanes[static_cast<size_t>(n - 1)];
            lane.label = w[i + 2].text;
            i += 3;
            double lo = 0, hi = 0;
            // LO and HI are optional and are taken when both words are numbers. A single number is
            // left for the next pass, which rejects it as an unknown keyword.
            if (i + 1 < w.size() && word_value(w[i], lo) && word_value(w[i + 1], hi)) {
                // The negated comparison also catches NaN, and equal ends are refused because a
                // scale needs some height.
                if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi))
                    fail("channel scale " + w[i].text + " " + w[i + 1].text +
                         " needs LO below HI");
                lane.fixed = true;
                lane.lo = lo;
                lane.hi = hi;
                i += 2;
            }
        } else if (k == "mark") {
            if (i + 3 >= w.size()) fail("usage: plot ... mark range|seam|position AT LABEL");
            const std::string &kind = w[i + 1].text;
            PlotMark m;
            if (kind == "range") m.kind = PlotMark::range;
            else if (kind == "seam") m.kind = PlotMark::seam;
            else if (kind == "position") m.kind = PlotMark::position;
            else fail("mark kind must be range, seam or position, not " + kind);
            // AT: frames of the buffer, or a time with ms or s.
            const std::string &t = w[i + 2].text;
            std::string numtext;
            // split_time_unit gives seconds per unit, so multiplying by the sample rate gives
            // frames per unit. For 250ms at 48000 Hz that is 48, and the mark lands on frame
            // 12000. Without a unit the product is 0 and the number is taken as frames.
            const double scale = split_time_unit(t, numtext) * sr;  // frames per unit
            Word nw;
            nw.text = numtext;
            double v = 0;
            if (w[i + 2].quoted || !word_value(nw, v) || !std::isfinite(v) || v < 0)
                fail("mark position must be N frames, Nms or Ns, not " + t);
            m.frame = scale > 0 ? v * scale : v;
            m.label = w[i + 3].text;
            req.marks.push_back(m);
            i += 4;
        } else {
            fail_usage("plot");
        }
    }
    req.note = note;

    // The picture is complete in memory before the file is touched, so a mistake in the arguments
    // leaves an existing picture as it was.
    std::string svg = render_plot_svg(req);
    std::string reason;
    if (!write_whole_file(file, svg, reason))
        fail("cannot write picture file " + file + ": " + reason);
}

void Session::c_pwd(const std::vector<Word> &)
{
    std::error_code ec;
    // The overload with an error code is used so that a failure ends as a script error with a
    // message, not as a filesystem exception.
    std::filesystem::path p = std::filesystem::current_path(ec);
    if (ec) fail("cannot tell the current directory: " + ec.message());
    print_line(p.string());
}

}  // namespace tbrun
