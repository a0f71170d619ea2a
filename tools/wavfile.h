// WAV files without libsndfile: what a build without it (the Windows cross
// build) reads and writes, so that the demo and scripts that keep to WAV
// work there too.  Reads PCM (8 to 32 bits) and 32/64-bit float WAV, plain or
// extensible; writes 32-bit float or 16-, 24-, 32-bit integer WAV.  Main
// thread.
#ifndef TONBANK_TOOLS_WAVFILE_H
#define TONBANK_TOOLS_WAVFILE_H

#include "soundfile.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tbrun {

// True when the file name ends in .wav (any case).
bool has_wav_extension(const std::string &path);

// For a RIFF/WAVE file: the frames its data chunk declares.  False for any
// other file.
bool wav_declared_frames(const std::string &path, int64_t &frames);

bool read_wav_file(const std::string &path, int64_t max_samples,
                   SoundData &out, std::string &reason);

// Writes a WAV file for target (a PendingFile until close()), of 32-bit
// floats or, with pcm_bits 16, 24 or 32, of integers (converted as
// libsndfile converts: rounded at 32 bits, clipped, the lower bytes cut
// off); close() puts it in the target's place.
std::unique_ptr<SoundWriter> open_wav_writer(const std::string &target,
                                             int channels, double samplerate,
                                             std::string &reason, int pcm_bits = 0);

}  // namespace tbrun

#endif
