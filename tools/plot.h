// Pictures of buffer contents for `plot`: the waveform of each channel as
// its minimum and maximum per pixel column, with marks for an object's range,
// crossfade zones, loop seams and position, written as an SVG document.
// Pure functions of their arguments; any thread.
#ifndef TONBANK_TOOLS_PLOT_H
#define TONBANK_TOOLS_PLOT_H

#include <cstdint>
#include <string>
#include <vector>

namespace tbrun {

struct PlotMark {
    enum Kind {
        range,     // a range end (solid line)
        seam,      // where a loop jumps (dashed line)
        position,  // a play or recording position (dotted line)
        zone,      // a crossfade zone: frames [frame, end) shaded
    };
    Kind kind = range;
    double frame = 0;  // in frames of the buffer
    double end = 0;    // zone only
    std::string label;
};

// How one channel is drawn: its name, and a scale of its own for signals
// that are no sound (a position from 0 to 1, say).
struct PlotLane {
    std::string label;  // empty: "channel N"
    bool fixed = false; // false: -1..+1, or wider for larger samples
    double lo = -1, hi = 1;
};

struct PlotRequest {
    std::string title;            // first line of the picture
    std::string note;             // second line (may be empty)
    const float *samples = nullptr;  // interleaved frames
    int64_t frames = 0;           // frames in samples
    int channels = 0;
    int64_t from = 0;             // first frame shown
    int64_t count = 0;            // frames shown (from + count <= frames)
    double samplerate = 44100;    // for the time axis
    // The time axis: frames per unit and the unit's name; 0 for
    // milliseconds at the sample rate.
    double frames_per_unit = 0;
    std::string unit = "ms";
    std::vector<PlotLane> lanes;  // by channel; missing ones as by default
    std::vector<PlotMark> marks;
};

// The SVG document.  Non-finite samples are left out of the minima and
// maxima (and counted in the picture's note); the vertical scale is +-1, or
// the largest magnitude shown when that is larger, unless the lane has a
// scale of its own.  The time axis has ticks and labels at round values
// between its ends; a legend says what each kind of mark means.
std::string render_plot_svg(const PlotRequest &request);

// Where a looper with these settings puts its crossfade zones: the zone
// range [zonemin, zonemax) and the effective zone length, from the range
// [rmin, rmax), the requested length in frames, the fade mode (0 keep loop,
// 1 keep loop length, 2 keep fade, 3 inside loop) and the buffer's frames.
// False when no zone can be computed (empty buffer).
struct ZonePlacement {
    int64_t zonemin = 0, zonemax = 0;
    float zonelen = 0;
};
bool place_loop_zone(int64_t rmin, int64_t rmax, float request, int fademode,
                     int64_t frames, ZonePlacement &out);

}  // namespace tbrun

#endif
