// `plot` and `pwd`: pictures of buffers with the range, crossfade zones and
// loop seams of an object marked, and where relative file names go.
#include "numfmt.h"
#include "plot.h"
#include "session.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace tbrun {

namespace {

[[noreturn]] void fail(const std::string &reason)
{
    throw ScriptError(reason);
}

int64_t frame_word(const Word &w, const char *what, int64_t hi)
{
    int64_t v = 0;
    if (w.quoted || classify_number(w.text) != NumberKind::integer ||
        !parse_integer(w.text, v) || v < 0 || v > hi)
        fail(std::string(what) + " must be a whole number from 0 to " +
             std::to_string(hi) + ", not " + w.text);
    return v;
}

double atom_number(const std::vector<t_atom> &a, double fallback)
{
    if (a.empty()) return fallback;
    if (a[0].a_type == A_FLOAT) return a[0].a_w.w_float;
    if (a[0].a_type == A_LONG) return static_cast<double>(a[0].a_w.w_long);
    return fallback;
}

std::string frames_text(double f)
{
    char text[40];
    if (std::floor(f) == f && std::fabs(f) < 1e15)
        std::snprintf(text, sizeof text, "%.0f", f);
    else
        std::snprintf(text, sizeof text, "%.1f", f);
    return text;
}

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

std::vector<t_atom> Session::query_attribute(t_object *x,
                                             const std::string &name)
{
    std::vector<hostsim::OutletMessage> got;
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

// plot NAME FILE [ID] [FROM COUNT]
void Session::c_plot(const std::vector<Word> &w)
{
    t_buffer *b = find_buffer(w[1]);
    const std::string &file = w[2].text;
    const Word *id = nullptr;
    const Word *window = nullptr;
    switch (w.size()) {
    case 3: break;
    case 4: id = &w[3]; break;
    case 5: window = &w[3]; break;
    case 6: id = &w[3]; window = &w[4]; break;
    default: fail("usage: plot NAME FILE [ID] [FROM COUNT]");
    }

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
        if (req.from + req.count > frames)
            fail("plot past the end of buffer~ " + w[1].text + " (" +
                 std::to_string(frames) + " frames)");
    }
    req.title = w[1].text + ": " + std::to_string(frames) + " frames, " +
                std::to_string(req.channels) + " channel" +
                (req.channels == 1 ? "" : "s");
    if (window)
        req.title += ", frames " + std::to_string(req.from) + " to " +
                     std::to_string(req.from + req.count);

    if (id) {
        Ref r = object_ref(*id);
        // Which attributes the object has tells what it is.
        std::vector<t_atom> names = query_attribute(r.object, "attributes");
        auto has = [&](const char *n) {
            for (const t_atom &a : names)
                if (a.a_type == A_SYM && a.a_w.w_sym &&
                    std::strcmp(a.a_w.w_sym->s_name, n) == 0)
                    return true;
            return false;
        };
        std::string note = r.id;
        std::vector<t_atom> bufname = has("buffer")
                                          ? query_attribute(r.object, "buffer")
                                          : std::vector<t_atom>();
        t_buffer *ob = nullptr;
        if (!bufname.empty() && bufname[0].a_type == A_SYM && bufname[0].a_w.w_sym) {
            std::string n = bufname[0].a_w.w_sym->s_name;
            ob = hostsim::buffer_find(n);
            if (n != w[1].text) note += " (on buffer " + n + ")";
        }
        double s2u = has("scale") ? atom_number(query_attribute(r.object, "scale"), 0) : 0;
        if (!has("min") || !has("max")) {
            note += ": plays at the positions of its signal; no range to mark";
        } else if (!ob || !(s2u > 0) || !std::isfinite(s2u)) {
            note += ": no usable buffer, nothing marked";
        } else {
            const int64_t of = ob->b_frames > 0 ? ob->b_frames : 0;
            // The range ends are whole frames expressed in units.
            auto to_frames = [&](double units) {
                double f = std::nearbyint(units / s2u);
                return static_cast<int64_t>(std::min<double>(std::max(f, 0.0), double(of)));
            };
            int64_t rmin = to_frames(atom_number(query_attribute(r.object, "min"), 0));
            int64_t rmax = to_frames(atom_number(query_attribute(r.object, "max"), 0));
            bool looper = has("xzone");
            int loop = has("loop") ? static_cast<int>(atom_number(query_attribute(r.object, "loop"), 0)) : 0;
            note += ": range " + std::to_string(rmin) + " to " + std::to_string(rmax);
            ZonePlacement zone;
            bool zoned = false;
            if (looper) {
                const char *mode = loop == 0 ? "once" : loop == 1 ? "looping" : loop == 2 ? "back and forth" : "unknown loop mode";
                note += std::string(", ") + mode;
                float request = static_cast<float>(
                    atom_number(query_attribute(r.object, "xzone"), 0) / s2u);
                int fade = static_cast<int>(atom_number(query_attribute(r.object, "xfade"), 0));
                if (loop == 1 && request > 0 &&
                    place_loop_zone(rmin, rmax, request, fade, of, zone) &&
                    zone.zonelen > 0 && zone.zonemax > zone.zonemin) {
                    zoned = true;
                    note += ", crossfade zone " + frames_text(zone.zonelen) +
                            " frames (" + fade_mode_name(fade) + ")";
                }
            }
            if (zoned) {
                double z = zone.zonelen;
                double lo = static_cast<double>(zone.zonemin);
                double hi = static_cast<double>(zone.zonemax);
                double a = lo + z / 2, bseam = hi - z / 2;
                req.marks.push_back({PlotMark::zone, lo, lo + z, "zone"});
                req.marks.push_back({PlotMark::zone, hi - z, hi, "zone"});
                req.marks.push_back({PlotMark::range, double(rmin), 0, "min"});
                req.marks.push_back({PlotMark::range, double(rmax), 0, "max"});
                req.marks.push_back({PlotMark::seam, a, 0, "seam " + frames_text(a)});
                req.marks.push_back({PlotMark::seam, bseam, 0, "seam " + frames_text(bseam)});
                note += ", seams at " + frames_text(a) + " and " + frames_text(bseam);
            } else if (looper && loop == 1) {
                req.marks.push_back({PlotMark::seam, double(rmin), 0, "min (seam)"});
                req.marks.push_back({PlotMark::seam, double(rmax), 0, "max (seam)"});
                note += ", seam at the range ends";
            } else {
                req.marks.push_back({PlotMark::range, double(rmin), 0, "min"});
                req.marks.push_back({PlotMark::range, double(rmax), 0, "max"});
            }
            if (has("pos")) {
                double pos = atom_number(query_attribute(r.object, "pos"), 0) / s2u;
                if (std::isfinite(pos))
                    req.marks.push_back({PlotMark::position, pos, 0,
                                         looper ? "play " + frames_text(std::nearbyint(pos))
                                                : "rec " + frames_text(std::nearbyint(pos))});
            }
        }
        req.note = note;
    }

    std::string svg = render_plot_svg(req);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) fail("cannot write picture file " + file + ": " + std::strerror(errno));
    out.write(svg.data(), static_cast<std::streamsize>(svg.size()));
    out.close();
    if (!out) fail("cannot write picture file " + file + ": write failed");
}

void Session::c_pwd(const std::vector<Word> &)
{
    std::error_code ec;
    std::filesystem::path p = std::filesystem::current_path(ec);
    if (ec) fail("cannot tell the current directory: " + ec.message());
    print_line(p.string());
}

}  // namespace tbrun
