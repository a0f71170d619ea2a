// Sample-rate conversion of a loaded sound file to the host's rate, with
// libsoxr where the build has it (main thread).
#ifndef TONBANK_TOOLS_RESAMPLE_H
#define TONBANK_TOOLS_RESAMPLE_H

#include "soundfile.h"

#include <cstdint>
#include <string>

namespace tbrun {

// False in a build without a resampler (the Windows cross build).
bool have_resampler();

// Converts data's samples from data.samplerate to rate (very high quality,
// linear phase), replacing them; the frame count becomes the nearest whole
// number to frames * rate / data.samplerate, and at least 1 when there
// were any.  Refuses a result of more
// than max_samples samples.  False with a reason.
bool resample(SoundData &data, double rate, int64_t max_samples,
              std::string &reason);

}  // namespace tbrun

#endif
