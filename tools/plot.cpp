/*
 * Draws a stretch of interleaved samples as an SVG picture, one lane per channel, with marks, a
 * time axis and a legend. render_plot_svg() first reduces the samples to a minimum and maximum per
 * pixel column, then appends the elements from back to front, as SVG paints later elements over
 * earlier ones. The helpers above it supply escaped text, round tick steps, colours and estimated
 * label widths. place_loop_zone() stands apart: it asks the looper's own code where a crossfade
 * zone lies, so that pictures can show the same placement.
 */
#include "plot.h"

#include "dsp/zone.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tbrun {

namespace {

// Layout of the picture, in SVG user units (pixels).
const int plot_left = 92;
const int plot_width = 900;   // also the most pixel columns drawn
const int plot_right = 24;
// The picture is stacked from these heights: title and note, label rows, lanes, axis, legend. With
// one note line and one channel the lanes begin at 34 + 17 + 3 * 15 + 6 = 102, and the picture is
// 102 + 160 + 40 + 24 = 326 high.
const int title_height = 34;  // the title; each line of the note adds
const int note_line = 17;
const size_t note_chars = 125;  // about what fits across the picture
const int label_row = 15;     // one row of mark labels
const int label_rows = 3;
const int lane_height = 160;
const int lane_gap = 14;
const int axis_height = 40;   // ticks, their labels and the axis name
const int legend_height = 24;

// Coordinates get one decimal, a tenth of a pixel.
std::string num(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

std::string escape(const std::string &s)
{
    // Works byte by byte, so UTF-8 sequences pass unchanged. Line feeds and carriage returns
    // become blanks like other control characters; only the tab is kept.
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

// 10^e, from multiplications and divisions only: C libraries' pow differ in
// the last place, and the pictures are the same bytes on every platform.
double power_of_ten(int e)
{
    double p = 1;
    for (int i = 0; i < e; ++i) p *= 10;
    for (int i = 0; i > e; --i) p /= 10;
    return p;
}

// A value for a tick label: as few digits as the step needs.
std::string tick_text(double v, double step)
{
    // Adds decimals until the step is whole at that scale, at most six: a step of 0.25 gives 2.5
    // and then 25, so two decimals. The small tolerance absorbs binary rounding in steps such as
    // 0.1.
    int decimals = 0;
    while (decimals < 6 && std::fabs(step * power_of_ten(decimals) -
                                     std::nearbyint(step * power_of_ten(decimals))) > 1e-6)
        ++decimals;
    if (std::fabs(v) < step * 1e-9) v = 0;  // no "-0"
    char text[40];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// A round step (1, 2 or 5 times a power of ten) giving about n ticks.
double tick_step(double span, int n)
{
    // An empty, negative or non-finite span gets the step 1, so the step is positive in every case
    // and callers can divide by it.
    if (!(span > 0) || !std::isfinite(span)) return 1;
    const double raw = span / n;
    int e = 0;
    while (e < 300 && power_of_ten(e + 1) <= raw) ++e;
    while (e > -300 && power_of_ten(e) > raw) --e;
    const double p = power_of_ten(e);
    // Takes the first round step that is not below span / n, so there are about n ticks or fewer.
    // For a span of 1000 and n = 8, raw is 125 and p is 100, which gives a step of 200.
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= raw) return m * p;
    return 10 * p;
}

const char *mark_colour(PlotMark::Kind k)
{
    switch (k) {
    case PlotMark::range: return "#1b7f3b";
    case PlotMark::seam: return "#c62828";
    case PlotMark::position: return "#1565c0";
    case PlotMark::zone: return "#ef6c00";
    }
    // Reached only by a value outside the enumeration.
    return "#000000";
}

const char *mark_dash(PlotMark::Kind k)
{
    // The texts begin with a blank because they are appended directly after another attribute.
    // Kinds without a dash pattern give a solid line.
    switch (k) {
    case PlotMark::seam: return " stroke-dasharray=\"7,4\"";
    case PlotMark::position: return " stroke-dasharray=\"2,3\"";
    default: return "";
    }
}

// The samples of the frames shown that are not finite.
int64_t nonfinite_count(const PlotRequest &r, int64_t count)
{
    int64_t n = 0;
    const int64_t total = count * std::max(r.channels, 0);
    // Samples are interleaved, so frame r.from begins at r.from times the channel count. A null
    // pointer counts as no samples.
    const float *p = r.samples ? r.samples + r.from * std::max(r.channels, 0) : nullptr;
    for (int64_t i = 0; p && i < total; ++i)
        if (!std::isfinite(p[i])) ++n;
    return n;
}

// Lines of at most about width characters, broken at blanks.
std::vector<std::string> wrap(const std::string &text, size_t width)
{
    // Runs of blanks shrink to one. A word longer than width isn't cut but gets a line to itself.
    // Length is counted in bytes.
    std::vector<std::string> lines;
    std::string line, word;
    auto flush_word = [&]() {
        if (word.empty()) return;
        // The 1 is the blank that would join the word to the line.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        word.clear();
    };
    for (char c : text) {
        if (c == ' ')
            flush_word();
        else
            word += c;
    }
    flush_word();
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Rough width of a text at a font size, to keep labels apart.
double text_width(const std::string &s, int size)
{
    // Takes 0.56 of the font size per byte: ten characters at size 12 count as 67.2 pixels.
    return 0.56 * size * static_cast<double>(s.size());
}

}  // namespace

std::string render_plot_svg(const PlotRequest &r)
{
    const int channels = std::max(r.channels, 0);
    // Null samples, no channels or a negative count all become count 0. The code below tests count
    // before it divides by it. Otherwise the caller must supply frames r.from up to r.from +
    // r.count, as the range isn't checked against the buffer.
    const int64_t count = r.samples && channels > 0 ? std::max<int64_t>(r.count, 0) : 0;
    // There are never more columns than frames, so no column is left without one: 1800 frames give
    // 900 columns of two, and 10 frames give 10 wide columns.
    const int columns = static_cast<int>(std::min<int64_t>(count, plot_width));
    // At least one lane, so that a picture with nothing to draw still has a frame and a scale.
    const int lanes = std::max(channels, 1);
    std::string note = r.note;
    if (nonfinite_count(r, count) > 0) {
        if (!note.empty()) note += "; ";
        note += std::to_string(nonfinite_count(r, count)) + " non-finite samples not drawn";
    }
    if (count == 0) {
        if (!note.empty()) note += "; ";
        note += "nothing to draw";
    }
    const std::vector<std::string> note_lines = wrap(note, note_chars);
    const int head = title_height + note_line * static_cast<int>(note_lines.size());
    const int plot_top = head + label_rows * label_row + 6;
    const int plot_height = lanes * lane_height + (lanes - 1) * lane_gap;
    const int width = plot_left + plot_width + plot_right;
    const int height = plot_top + plot_height + axis_height + legend_height;
    // Channels beyond the lanes given get a default PlotLane.
    auto lane_of = [&](int c) {
        return c < static_cast<int>(r.lanes.size()) ? r.lanes[static_cast<size_t>(c)]
                                                    : PlotLane();
    };

    // Minimum and maximum of each channel in each pixel column.
    std::vector<float> lo(static_cast<size_t>(columns) * channels, 0.0f);
    // lo, hi and seen are laid out channel by channel, at index c * columns + col, unlike the
    // interleaved samples.
    std::vector<float> hi(lo.size(), 0.0f);
    // Tells a column that has no finite sample yet from one whose extremes really are 0. A column
    // that stays unseen is drawn at 0.
    std::vector<char> seen(lo.size(), 0);
    // Starting at 1 keeps the automatic scale at ±1 or wider: a channel peaking at 0.1 is drawn
    // small on ±1, and one peaking at 2.5 gets ±2.5.
    std::vector<float> peak(static_cast<size_t>(lanes), 1.0f);
    for (int col = 0; col < columns; ++col) {
        // Multiplying before dividing makes the end of one column the start of the next, so no
        // frame is skipped or counted twice. With 1000 frames in 900 columns, column 0 holds frame
        // 0 alone and column 8 holds frames 8 and 9.
        int64_t f0 = r.from + count * col / columns;
        int64_t f1 = r.from + count * (col + 1) / columns;
        for (int64_t f = f0; f < f1; ++f) {
            for (int c = 0; c < channels; ++c) {
                float v = r.samples[f * channels + c];
                if (!std::isfinite(v)) continue;
                size_t i = static_cast<size_t>(c) * columns + col;
                if (!seen[i]) {
                    lo[i] = hi[i] = v;
                    seen[i] = 1;
                } else {
                    lo[i] = std::min(lo[i], v);
                    hi[i] = std::max(hi[i], v);
                }
                peak[static_cast<size_t>(c)] = std::max(peak[static_cast<size_t>(c)], std::fabs(v));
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
           "\" y=\"21\" font-size=\"17\" font-weight=\"bold\">" +
           escape(r.title) + "</text>\n";
    for (size_t i = 0; i < note_lines.size(); ++i)
        svg += "<text x=\"" + std::to_string(plot_left) + "\" y=\"" +
               std::to_string(title_height + 7 + note_line * static_cast<int>(i)) +
               "\" font-size=\"13\" fill=\"#333333\">" + escape(note_lines[i]) +
               "</text>\n";

    // Maps frame r.from to the left edge at 92 and r.from + count to the right edge at 992. It
    // divides by count, so it may be called only when count is above 0.
    auto x_of = [&](double frame) {
        return plot_left + (frame - static_cast<double>(r.from)) * plot_width /
                               static_cast<double>(count);
    };

    // Zones first, under the waveform.
    for (const PlotMark &m : r.marks) {
        if (m.kind != PlotMark::zone || count == 0) continue;
        // Cuts the zone to the part inside the plot; if nothing remains, it is skipped.
        double x0 = std::max(x_of(m.frame), double(plot_left));
        double x1 = std::min(x_of(m.end), double(plot_left + plot_width));
        if (!(x1 > x0)) continue;
        svg += "<rect x=\"" + num(x0) + "\" y=\"" + std::to_string(plot_top) +
               "\" width=\"" + num(x1 - x0) + "\" height=\"" +
               std::to_string(plot_height) + "\" fill=\"" +
               mark_colour(m.kind) + "\" fill-opacity=\"0.2\"/>\n";
    }

    for (int c = 0; c < lanes; ++c) {
        const PlotLane lane = lane_of(c);
        const double top = plot_top + c * (lane_height + lane_gap);
        // Leaves 5 pixels free above and below the scale's end values.
        const double half = lane_height / 2.0 - 5;
        // The lane's scale: top value, bottom value.
        double vtop = peak[static_cast<size_t>(c)], vbottom = -vtop;
        // The fixed range is used only if it is finite and not empty, so y_of() doesn't divide by
        // zero. Otherwise the peak scale stays, which spans at least 2.
        if (lane.fixed && lane.hi > lane.lo && std::isfinite(lane.lo) &&
            std::isfinite(lane.hi)) {
            vtop = lane.hi;
            vbottom = lane.lo;
        }
        const double mid = top + lane_height / 2.0;
        auto y_of = [&](double v) {
            // Scales the range to -1 at the bottom and +1 at the top. On a lane from 0 to 1, 0.75
            // gives 0.5 and lies 37.5 pixels above the middle.
            double t = (v - (vtop + vbottom) / 2) / ((vtop - vbottom) / 2);
            return mid - t * half;
        };
        svg += "<rect x=\"" + std::to_string(plot_left) + "\" y=\"" + num(top) +
               "\" width=\"" + std::to_string(plot_width) + "\" height=\"" +
               std::to_string(lane_height) +
               "\" fill=\"none\" stroke=\"#999999\"/>\n";
        svg += "<line x1=\"" + std::to_string(plot_left) + "\" y1=\"" +
               num(mid) + "\" x2=\"" + std::to_string(plot_left + plot_width) +
               "\" y2=\"" + num(mid) + "\" stroke=\"#dddddd\"/>\n";
        // The lane's name, turned along its left side, and its scale.
        std::string name = lane.label.empty() ? "channel " + std::to_string(c + 1)
                                              : lane.label;
        svg += "<text x=\"16\" y=\"" + num(mid) +
               "\" font-size=\"13\" text-anchor=\"middle\" transform=\"rotate(-90 16 " +
               num(mid) + ")\">" + escape(name) + "</text>\n";
        char t[40];
        const double values[3] = {vtop, (vtop + vbottom) / 2, vbottom};
        for (double v : values) {
            // Positive values get a plus sign unless the lane is marked fixed.
            std::snprintf(t, sizeof t, "%s%g", v > 0 && !lane.fixed ? "+" : "", v);
            // Adding 4 moves the baseline down so that the text is centred on its value; the
            // limits then keep the top and bottom texts within the lane.
            svg += "<text x=\"" + std::to_string(plot_left - 6) + "\" y=\"" +
                   num(std::min(std::max(y_of(v) + 4, top + 11), top + lane_height - 2)) +
                   "\" font-size=\"12\" text-anchor=\"end\">" + t + "</text>\n";
        }
        // Placed after the frame, name and scale, so an empty lane still shows those.
        if (c >= channels || columns == 0) continue;
        // The band between the maxima (left to right) and the minima (back),
        // outlined so that columns where both agree still show as a line.
        auto clamp_y = [&](double v) {
            // Samples outside a fixed range are drawn along the lane's edge and don't spill into
            // the next lane.
            return std::min(std::max(y_of(v), top + 1), top + lane_height - 1);
        };
        std::string upper, lower;
        for (int col = 0; col < columns; ++col) {
            size_t i = static_cast<size_t>(c) * columns + col;
            // Points sit at the column's centre: 92.5 for the first of 900 columns, 137 for the
            // first of 10.
            double x = plot_left + (col + 0.5) * plot_width / columns;
            upper += num(x) + "," + num(clamp_y(hi[i])) + " ";
        }
        // Runs backwards so that the two halves form one closed outline; left to right, the
        // polygon would cross itself.
        for (int col = columns - 1; col >= 0; --col) {
            size_t i = static_cast<size_t>(c) * columns + col;
            double x = plot_left + (col + 0.5) * plot_width / columns;
            lower += num(x) + "," + num(clamp_y(lo[i])) + " ";
        }
        // Removes the final blank. There is at least one point here, because lanes without columns
        // were skipped above.
        lower.pop_back();
        const char *colour = lane.fixed ? "#6a3d9a" : "#3a6ea5";
        svg += std::string("<polygon points=\"") + upper + lower + "\" fill=\"" +
               colour + "\" stroke=\"" + colour +
               "\" stroke-width=\"1.2\" stroke-linejoin=\"round\"/>\n";
    }

    // Lines, and their labels above the lanes, from left to right, each in
    // the first row where it does not run into another.
    struct Label {
        double x, x0, w;
        const char *anchor;
        PlotMark::Kind kind;
        std::string text;
    };
    std::vector<Label> labels;
    // Indexed by PlotMark::Kind, as is meaning[] further down; a new kind needs room in both and a
    // place in the legend's list.
    bool used[4] = {false, false, false, false};
    for (const PlotMark &m : r.marks) {
        if (count == 0) break;
        if (m.kind == PlotMark::zone) {
            double x0 = x_of(m.frame), x1 = x_of(m.end);
            // A zone gets into the legend only if some of it lies inside the plot.
            if (x1 > plot_left && x0 < plot_left + plot_width) used[m.kind] = true;
            continue;
        }
        double x = x_of(m.frame);
        // Half a pixel of tolerance keeps marks lying exactly on either end from being lost to
        // rounding.
        if (!(x >= plot_left - 0.5 && x <= plot_left + plot_width + 0.5)) continue;
        used[m.kind] = true;
        svg += "<line x1=\"" + num(x) + "\" y1=\"" + std::to_string(plot_top - 4) +
               "\" x2=\"" + num(x) + "\" y2=\"" +
               std::to_string(plot_top + plot_height) + "\" stroke=\"" +
               mark_colour(m.kind) + "\" stroke-width=\"1.8\"" + mark_dash(m.kind) +
               "/>\n";
        if (m.label.empty()) continue;
        const double w = text_width(m.label, 12);
        // A label that would stick out on the left begins at its line, and one that would stick
        // out on the right ends there. x0 is then the label's left edge, which the row search
        // needs whatever the anchor.
        const char *anchor = x - w / 2 < plot_left ? "start"
                             : x + w / 2 > plot_left + plot_width ? "end"
                                                                  : "middle";
        double x0 = anchor[0] == 's' ? x : anchor[0] == 'e' ? x - w : x - w / 2;
        labels.push_back({x, x0, w, anchor, m.kind, m.label});
    }
    // Going by left edge, one end position per row is enough to detect overlap. The stable sort
    // keeps labels with equal edges in the order of r.marks.
    std::stable_sort(labels.begin(), labels.end(),
                     [](const Label &a, const Label &b) { return a.x0 < b.x0; });
    double row_end[label_rows];
    // Far left of the picture, so that each row counts as empty at first.
    for (double &e : row_end) e = -1e9;
    for (const Label &l : labels) {
        // A row is free if the label begins at least 10 pixels after the row's last one. If row 0
        // ends at 200, a label starting at 205 goes to row 1.
        int row = 0;
        while (row < label_rows && l.x0 < row_end[row] + 10) ++row;
        // With all rows taken, the label goes into the row that ends furthest left, where it
        // overlaps least.
        if (row == label_rows) {
            row = 0;
            for (int k = 1; k < label_rows; ++k)
                if (row_end[k] < row_end[row]) row = k;
        }
        row_end[row] = l.x0 + l.w;
        double y = head + label_row * (row + 1) - 2;
        svg += "<text x=\"" + num(l.x) + "\" y=\"" + num(y) +
               "\" font-size=\"12\" text-anchor=\"" + l.anchor + "\" fill=\"" +
               mark_colour(l.kind) + "\">" + escape(l.text) + "</text>\n";
    }
    // Zone labels at the bottom of the zone.
    for (const PlotMark &m : r.marks) {
        if (m.kind != PlotMark::zone || count == 0 || m.label.empty()) continue;
        // The same clipping as for the zone's rectangle, so the label is centred on the visible
        // part and not on the whole zone.
        double x0 = std::max(x_of(m.frame), double(plot_left));
        double x1 = std::min(x_of(m.end), double(plot_left + plot_width));
        if (!(x1 > x0)) continue;
        svg += "<text x=\"" + num((x0 + x1) / 2) + "\" y=\"" +
               std::to_string(plot_top + plot_height - 6) +
               "\" font-size=\"12\" text-anchor=\"middle\" fill=\"" +
               mark_colour(m.kind) + "\">" + escape(m.label) + "</text>\n";
    }

    // Time axis: ticks at round values of the unit between the ends.
    const double sr = r.samplerate > 0 && std::isfinite(r.samplerate) ? r.samplerate : 44100;
    // Without a usable unit the axis counts in milliseconds: 44.1 frames per unit at 44100 Hz.
    const double fpu = r.frames_per_unit > 0 && std::isfinite(r.frames_per_unit)
                           ? r.frames_per_unit
                           : sr / 1000.0;
    const int axis_top = plot_top + plot_height;
    if (count > 0) {
        // The visible range in axis units. For 44100 frames from 0 at 44.1 frames per unit it is 0
        // to 1000, with ticks every 200.
        const double u0 = r.from / fpu, u1 = (r.from + count) / fpu;
        const double step = tick_step(u1 - u0, 8);
        // Each position is computed as k * step, so rounding errors don't add up along the axis.
        // The tolerance of a billionth of a step keeps ticks that fall exactly on the ends.
        for (double k = std::ceil(u0 / step - 1e-9); k * step <= u1 + step * 1e-9; k += 1) {
            const double u = k * step;
            const double x = x_of(u * fpu);
            svg += "<line x1=\"" + num(x) + "\" y1=\"" + std::to_string(axis_top) +
                   "\" x2=\"" + num(x) + "\" y2=\"" + std::to_string(axis_top + 5) +
                   "\" stroke=\"#333333\"/>\n";
            // Within 15 pixels of either end the label is turned inwards so that it doesn't stick
            // out of the plot.
            const char *anchor = x < plot_left + 15 ? "start"
                                 : x > plot_left + plot_width - 15 ? "end"
                                                                   : "middle";
            svg += "<text x=\"" + num(x) + "\" y=\"" + std::to_string(axis_top + 18) +
                   "\" font-size=\"12\" text-anchor=\"" + anchor + "\">" +
                   tick_text(u, step) + "</text>\n";
        }
    }
    char rate[64];
    std::snprintf(rate, sizeof rate, "%g", sr);
    svg += "<text x=\"" + std::to_string(plot_left + plot_width / 2) + "\" y=\"" +
           std::to_string(axis_top + 34) +
           "\" font-size=\"12\" text-anchor=\"middle\" fill=\"#444444\">time (" +
           escape(r.unit) + "), at " + rate + " Hz</text>\n";

    // Legend: what the kinds of marks shown mean.
    static const char *meaning[4] = {"range or loop end", "seam: where the loop jumps",
                                     "play or recording position", "crossfade zone"};
    double lx = plot_left;
    const int ly = axis_top + axis_height + 14;
    for (int k : {PlotMark::range, PlotMark::seam, PlotMark::position, PlotMark::zone}) {
        // Kinds without a visible mark take no space in the legend.
        if (!used[k]) continue;
        const PlotMark::Kind kind = static_cast<PlotMark::Kind>(k);
        if (kind == PlotMark::zone)
            svg += "<rect x=\"" + num(lx) + "\" y=\"" + std::to_string(ly - 9) +
                   "\" width=\"22\" height=\"10\" fill=\"" + mark_colour(kind) +
                   "\" fill-opacity=\"0.3\"/>\n";
        else
            svg += "<line x1=\"" + num(lx) + "\" y1=\"" + std::to_string(ly - 4) +
                   "\" x2=\"" + num(lx + 22) + "\" y2=\"" + std::to_string(ly - 4) +
                   "\" stroke=\"" + mark_colour(kind) + "\" stroke-width=\"1.8\"" +
                   mark_dash(kind) + "/>\n";
        svg += "<text x=\"" + num(lx + 28) + "\" y=\"" + std::to_string(ly) +
               "\" font-size=\"12\" fill=\"#333333\">" + meaning[k] + "</text>\n";
        // Moves past the 28 pixels for the symbol, the estimated text width and a gap of 24.
        lx += 28 + text_width(meaning[k], 12) + 24;
    }
    svg += "</svg>\n";
    return svg;
}

bool place_loop_zone(int64_t rmin, int64_t rmax, float request, int fademode,
                     int64_t frames, ZonePlacement &out)
{
    // The looper's own placement; a mode it does not know leaves the range
    // as it is, with the requested length.
    tbdsp::zone z{rmin, rmax, request};
    // On failure out is left untouched, so the caller must look at the result before using it.
    if (!tbdsp::place_zone(rmin, rmax, request, fademode, frames, z)) return false;
    out.zonemin = z.zonemin;
    out.zonemax = z.zonemax;
    out.zonelen = z.zonelen;
    return true;
}

}  // namespace tbrun
