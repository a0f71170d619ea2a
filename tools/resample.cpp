#include "resample.h"

#include <algorithm>
#include <cmath>
#include <new>

#if defined(TONBANK_HAVE_SOXR)
#include <soxr.h>
#endif

namespace tbrun {

#if defined(TONBANK_HAVE_SOXR)

bool have_resampler()
{
    return true;
}

bool resample(SoundData &data, double rate, int64_t max_samples,
              std::string &reason)
{
    if (!(data.samplerate > 0) || !(rate > 0)) {
        reason = "no sample rate to convert from";
        return false;
    }
    if (data.frames == 0) {
        data.samplerate = rate;
        return true;
    }
    // A file of any frames keeps at least one: a frame or two at a much
    // higher rate would otherwise round to nothing.
    const double out_frames = std::max(
        1.0, std::nearbyint(static_cast<double>(data.frames) * rate / data.samplerate));
    if (out_frames * data.channels > static_cast<double>(max_samples)) {
        reason = "at " + std::to_string(static_cast<int64_t>(rate)) +
                 " Hz it would hold more than the limit of " +
                 std::to_string(max_samples) + " samples (--max-samples)";
        return false;
    }
    std::vector<float> out;
    try {
        out.assign(static_cast<size_t>(out_frames) * data.channels, 0.0f);
    } catch (const std::bad_alloc &) {
        reason = "out of memory for the resampled samples";
        return false;
    }
    // One thread, so that the result does not depend on the machine's.
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, SOXR_LINEAR_PHASE);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    // A few channels at a time: the resampler keeps a filter's state for
    // each channel it is given at once, megabytes for a wide file however
    // short.  Each channel is filtered on its own, so the samples are the
    // same.
    const int group = 8;
    const size_t in_frames = static_cast<size_t>(data.frames);
    const size_t want = static_cast<size_t>(out_frames);
    const size_t chans = static_cast<size_t>(data.channels);
    std::vector<float> in_part, out_part;
    for (size_t c0 = 0; c0 < chans; c0 += group) {
        const size_t n = std::min<size_t>(group, chans - c0);
        const bool whole = n == chans;
        try {
            if (!whole) {
                in_part.resize(in_frames * n);
                out_part.assign(want * n, 0.0f);
            }
        } catch (const std::bad_alloc &) {
            reason = "out of memory for the resampled samples";
            return false;
        }
        if (!whole)
            for (size_t f = 0; f < in_frames; ++f)
                for (size_t c = 0; c < n; ++c)
                    in_part[f * n + c] = data.samples[f * chans + c0 + c];
        size_t done_in = 0, done_out = 0;
        soxr_error_t err = soxr_oneshot(
            data.samplerate, rate, static_cast<unsigned>(n),
            whole ? data.samples.data() : in_part.data(), in_frames, &done_in,
            whole ? out.data() : out_part.data(), want, &done_out, &io, &quality,
            &runtime);
        if (err) {
            reason = std::string("the resampler failed: ") + err;
            return false;
        }
        if (!whole)
            for (size_t f = 0; f < want; ++f)
                for (size_t c = 0; c < n; ++c)
                    out[f * chans + c0 + c] = out_part[f * n + c];
    }
    // From a frame or two the filter may give less than asked (nothing at
    // all when it shortens them): the rest stays 0, so that the length is
    // always the one promised.
    data.samples.swap(out);
    data.frames = static_cast<int64_t>(out_frames);
    data.declared_frames = data.frames;
    data.samplerate = rate;
    return true;
}

#else

bool have_resampler()
{
    return false;
}

bool resample(SoundData &, double, int64_t, std::string &reason)
{
    reason = "this build of tonbank-run cannot resample (it was built without "
             "libsoxr)";
    return false;
}

#endif

}  // namespace tbrun
