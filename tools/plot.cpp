#include "plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tbrun {

namespace {

// Layout of the picture, in SVG user units (pixels).
const int plot_left = 60;
const int plot_width = 900;   // also the most pixel columns drawn
const int plot_right = 20;
const int title_height = 44;  // title and note
const int label_height = 42;  // three rows of mark labels
const int lane_height = 150;
const int lane_gap = 10;
const int axis_height = 34;

std::string num(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

std::string escape(const std::string &s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            // XML 1.0 allows no other control characters than tab, line
            // feed and carriage return.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
                out += ' ';
            else
                out += c;
        }
    }
    return out;
}

// A duration in seconds in a short readable form.
std::string seconds(double s)
{
    char text[40];
    if (s != 0 && std::fabs(s) < 1)
        std::snprintf(text, sizeof text, "%.1f ms", s * 1000);
    else
        std::snprintf(text, sizeof text, "%.3f s", s);
    return text;
}

const char *mark_colour(PlotMark::Kind k)
{
    switch (k) {
    case PlotMark::range: return "#1b7f3b";
    case PlotMark::seam: return "#c62828";
    case PlotMark::position: return "#1565c0";
    case PlotMark::zone: return "#ef6c00";
    }
    return "#000000";
}

}  // namespace

std::string render_plot_svg(const PlotRequest &r)
{
    const int channels = std::max(r.channels, 0);
    const int64_t count = r.samples && channels > 0 ? std::max<int64_t>(r.count, 0) : 0;
    const int columns = static_cast<int>(std::min<int64_t>(count, plot_width));
    const int lanes = std::max(channels, 1);
    const int plot_top = title_height + label_height;
    const int plot_height = lanes * lane_height + (lanes - 1) * lane_gap;
    const int width = plot_left + plot_width + plot_right;
    const int height = plot_top + plot_height + axis_height;

    // Minimum and maximum of each channel in each pixel column.
    std::vector<float> lo(static_cast<size_t>(columns) * channels, 0.0f);
    std::vector<float> hi(lo.size(), 0.0f);
    std::vector<char> seen(lo.size(), 0);
    int64_t nonfinite = 0;
    float peak = 1.0f;
    for (int col = 0; col < columns; ++col) {
        int64_t f0 = r.from + count * col / columns;
        int64_t f1 = r.from + count * (col + 1) / columns;
        for (int64_t f = f0; f < f1; ++f) {
            for (int c = 0; c < channels; ++c) {
                float v = r.samples[f * channels + c];
                if (!std::isfinite(v)) {
                    ++nonfinite;
                    continue;
                }
                size_t i = static_cast<size_t>(c) * columns + col;
                if (!seen[i]) {
                    lo[i] = hi[i] = v;
                    seen[i] = 1;
                } else {
                    lo[i] = std::min(lo[i], v);
                    hi[i] = std::max(hi[i], v);
                }
                peak = std::max(peak, std::fabs(v));
            }
        }
    }

    std::string svg;
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
           std::to_string(width) + "\" height=\"" + std::to_string(height) +
           "\" viewBox=\"0 0 " + std::to_string(width) + " " +
           std::to_string(height) + "\" font-family=\"sans-serif\">\n";
    svg += "<rect x=\"0\" y=\"0\" width=\"" + std::to_string(width) +
           "\" height=\"" + std::to_string(height) + "\" fill=\"#ffffff\"/>\n";
    svg += "<text x=\"" + std::to_string(plot_left) +
           "\" y=\"18\" font-size=\"15\" font-weight=\"bold\">" +
           escape(r.title) + "</text>\n";
    std::string note = r.note;
    if (nonfinite > 0) {
        if (!note.empty()) note += "; ";
        note += std::to_string(nonfinite) + " non-finite samples not drawn";
    }
    if (count == 0) {
        if (!note.empty()) note += "; ";
        note += "nothing to draw";
    }
    if (!note.empty())
        svg += "<text x=\"" + std::to_string(plot_left) +
               "\" y=\"36\" font-size=\"12\" fill=\"#444444\">" + escape(note) +
               "</text>\n";

    auto x_of = [&](double frame) {
        return plot_left + (frame - static_cast<double>(r.from)) * plot_width /
                               static_cast<double>(count);
    };

    // Zones first, under the waveform.
    for (const PlotMark &m : r.marks) {
        if (m.kind != PlotMark::zone || count == 0) continue;
        double x0 = std::max(x_of(m.frame), double(plot_left));
        double x1 = std::min(x_of(m.end), double(plot_left + plot_width));
        if (!(x1 > x0)) continue;
        svg += "<rect x=\"" + num(x0) + "\" y=\"" + std::to_string(plot_top) +
               "\" width=\"" + num(x1 - x0) + "\" height=\"" +
               std::to_string(plot_height) + "\" fill=\"" +
               mark_colour(m.kind) + "\" fill-opacity=\"0.18\"/>\n";
    }

    char scale_text[40];
    std::snprintf(scale_text, sizeof scale_text, "%g", peak);
    for (int c = 0; c < lanes; ++c) {
        const double top = plot_top + c * (lane_height + lane_gap);
        const double mid = top + lane_height / 2.0;
        const double half = lane_height / 2.0 - 4;
        svg += "<rect x=\"" + std::to_string(plot_left) + "\" y=\"" + num(top) +
               "\" width=\"" + std::to_string(plot_width) + "\" height=\"" +
               std::to_string(lane_height) +
               "\" fill=\"none\" stroke=\"#bbbbbb\"/>\n";
        svg += "<line x1=\"" + std::to_string(plot_left) + "\" y1=\"" +
               num(mid) + "\" x2=\"" + std::to_string(plot_left + plot_width) +
               "\" y2=\"" + num(mid) + "\" stroke=\"#dddddd\"/>\n";
        svg += "<text x=\"" + std::to_string(plot_left - 6) + "\" y=\"" +
               num(mid + 4) + "\" font-size=\"11\" text-anchor=\"end\">ch " +
               std::to_string(c + 1) + "</text>\n";
        svg += "<text x=\"" + std::to_string(plot_left - 6) + "\" y=\"" +
               num(top + 11) + "\" font-size=\"10\" text-anchor=\"end\">+" +
               scale_text + "</text>\n";
        svg += "<text x=\"" + std::to_string(plot_left - 6) + "\" y=\"" +
               num(top + lane_height - 3) +
               "\" font-size=\"10\" text-anchor=\"end\">-" + scale_text +
               "</text>\n";
        if (c >= channels || columns == 0) continue;
        // The band between the maxima (left to right) and the minima (back),
        // outlined so that columns where both agree still show as a line.
        std::string upper, lower;
        for (int col = 0; col < columns; ++col) {
            size_t i = static_cast<size_t>(c) * columns + col;
            double x = plot_left + (col + 0.5) * plot_width / columns;
            upper += num(x) + "," + num(mid - hi[i] / peak * half) + " ";
        }
        for (int col = columns - 1; col >= 0; --col) {
            size_t i = static_cast<size_t>(c) * columns + col;
            double x = plot_left + (col + 0.5) * plot_width / columns;
            lower += num(x) + "," + num(mid - lo[i] / peak * half) + " ";
        }
        lower.pop_back();
        svg += "<polygon points=\"" + upper + lower +
               "\" fill=\"#3a6ea5\" stroke=\"#3a6ea5\" stroke-width=\"1\" "
               "stroke-linejoin=\"round\"/>\n";
    }

    // Lines and their labels, in three rows so that close marks stay legible.
    int row = 0;
    for (const PlotMark &m : r.marks) {
        if (count == 0) break;
        double frames[2] = {m.frame, m.end};
        int n = m.kind == PlotMark::zone ? 0 : 1;
        for (int k = 0; k < n; ++k) {
            double x = x_of(frames[k]);
            if (!(x >= plot_left - 0.5 && x <= plot_left + plot_width + 0.5))
                continue;
            const char *dash = m.kind == PlotMark::seam       ? " stroke-dasharray=\"6,3\""
                               : m.kind == PlotMark::position ? " stroke-dasharray=\"2,2\""
                                                              : "";
            svg += "<line x1=\"" + num(x) + "\" y1=\"" +
                   std::to_string(plot_top - 4) + "\" x2=\"" + num(x) +
                   "\" y2=\"" + std::to_string(plot_top + plot_height) +
                   "\" stroke=\"" + mark_colour(m.kind) +
                   "\" stroke-width=\"1.5\"" + dash + "/>\n";
            double y = title_height + 12 + 13 * (row % 3);
            const char *anchor = x < plot_left + 60                ? "start"
                                 : x > plot_left + plot_width - 60 ? "end"
                                                                   : "middle";
            svg += "<text x=\"" + num(x) + "\" y=\"" + num(y) +
                   "\" font-size=\"11\" text-anchor=\"" + anchor +
                   "\" fill=\"" + mark_colour(m.kind) + "\">" +
                   escape(m.label) + "</text>\n";
            ++row;
        }
    }
    // Zone labels at the bottom of the zone.
    for (const PlotMark &m : r.marks) {
        if (m.kind != PlotMark::zone || count == 0 || m.label.empty()) continue;
        double x0 = std::max(x_of(m.frame), double(plot_left));
        double x1 = std::min(x_of(m.end), double(plot_left + plot_width));
        if (!(x1 > x0)) continue;
        svg += "<text x=\"" + num((x0 + x1) / 2) + "\" y=\"" +
               std::to_string(plot_top + plot_height - 6) +
               "\" font-size=\"11\" text-anchor=\"middle\" fill=\"" +
               mark_colour(m.kind) + "\">" + escape(m.label) + "</text>\n";
    }

    // Time axis: the first and the last frame shown.
    const double sr = r.samplerate > 0 ? r.samplerate : 44100;
    const int axis_y = plot_top + plot_height + 16;
    svg += "<text x=\"" + std::to_string(plot_left) + "\" y=\"" +
           std::to_string(axis_y) + "\" font-size=\"11\">frame " +
           std::to_string(r.from) + " (" + seconds(r.from / sr) + ")</text>\n";
    svg += "<text x=\"" + std::to_string(plot_left + plot_width) + "\" y=\"" +
           std::to_string(axis_y) +
           "\" font-size=\"11\" text-anchor=\"end\">frame " +
           std::to_string(r.from + count) + " (" +
           seconds((r.from + count) / sr) + ")</text>\n";
    char rate[64];
    std::snprintf(rate, sizeof rate, "%g", sr);
    svg += "<text x=\"" + std::to_string(plot_left + plot_width / 2) +
           "\" y=\"" + std::to_string(axis_y) +
           "\" font-size=\"11\" text-anchor=\"middle\" fill=\"#666666\">" +
           std::to_string(count) + " frames shown, " +
           std::to_string(columns) + " columns, " + rate + " Hz</text>\n";
    svg += "</svg>\n";
    return svg;
}

bool place_loop_zone(int64_t rmin, int64_t rmax, float request, int fademode,
                     int64_t frames, ZonePlacement &out)
{
    if (frames <= 0) return false;
    const int64_t F = frames;
    auto round_half = [](float v) { return static_cast<int64_t>(v / 2.0f + 0.5f); };
    float z = request;
    int64_t zmin = rmin, zmax = rmax;
    switch (fademode) {
    case 3:
        if (z > static_cast<float>((rmax - rmin) / 2))
            z = static_cast<float>((rmax - rmin) / 2);
        break;
    case 2: {
        if (z > static_cast<float>(F / 2)) z = static_cast<float>(F / 2);
        int64_t h = round_half(z);
        zmin = rmin - h;
        zmax = rmax + h;
        int64_t w = static_cast<int64_t>(
            std::ceil((2.0f * z - static_cast<float>(zmax - zmin)) / 2.0f));
        if (w > 0) {
            zmin -= w;
            zmax += w;
        }
        if (zmin < 0) {
            zmax -= zmin;
            zmin = 0;
        }
        if (zmax > F) zmax = F;
        break;
    }
    case 1: {
        int64_t L = rmax - rmin;
        if (z > static_cast<float>(L)) z = static_cast<float>(L);
        if (z > static_cast<float>(F - L)) z = static_cast<float>(F - L);
        int64_t h = round_half(z);
        zmin = rmin - h;
        zmax = rmax + h;
        if (zmin < 0) {
            zmax -= zmin;
            zmin = 0;
        } else if (zmax > F) {
            zmin -= zmax - F;
            zmax = F;
        }
        // Rounding h up can make the extended range one frame longer than
        // the room left in the buffer; the looper keeps it inside.
        if (zmax > F) zmax = F;
        if (zmin < 0) zmin = 0;
        break;
    }
    case 0: {
        int64_t L = rmax - rmin;
        if (z > static_cast<float>(L)) z = static_cast<float>(L);
        int64_t h = round_half(z);
        zmin = rmin - h;
        zmax = rmax + h;
        int64_t w = std::max(zmax - F, -zmin);
        if (w > 0) {
            zmin += w;
            zmax -= w;
            z = z - static_cast<float>(2 * w);
        }
        break;
    }
    default:
        break;
    }
    out.zonemin = zmin;
    out.zonemax = zmax;
    out.zonelen = z;
    return true;
}

}  // namespace tbrun
