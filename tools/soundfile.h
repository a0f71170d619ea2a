// Sound files for the runner: reading a whole file, and writing one that
// grows vector by vector.  Built on libsndfile where the build has it;
// without it (as in the Windows cross build) every operation fails with
// no_soundfile_support_text().  Main thread.
#ifndef TONBANK_TOOLS_SOUNDFILE_H
#define TONBANK_TOOLS_SOUNDFILE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tbrun {

// False in a build without sound-file support.
bool have_soundfile_support();
const char *no_soundfile_support_text();

struct SoundData {
    int64_t frames = 0;
    int channels = 0;
    double samplerate = 0;
    std::vector<float> samples;  // interleaved
};

// Reads the whole file; false with a reason when it cannot be read.
bool read_sound_file(const std::string &path, SoundData &out,
                     std::string &reason);

// A sound file open for writing.  The format follows the file's extension:
// .aif/.aiff (AIFF), .caf, .au/.snd, .w64 in 32-bit float, .flac in 24-bit,
// .ogg/.oga in Vorbis; anything else 32-bit float WAV.
class SoundWriter {
public:
    virtual ~SoundWriter() = default;
    // Interleaved frames; false with a reason on a write failure.
    virtual bool write(const float *samples, int64_t frames,
                       std::string &reason) = 0;
    virtual bool write(const double *samples, int64_t frames,
                       std::string &reason) = 0;
    // Finishes the file (header, sizes); false with a reason on failure.
    virtual bool close(std::string &reason) = 0;
};

std::unique_ptr<SoundWriter> open_sound_writer(const std::string &path,
                                               int channels, double samplerate,
                                               std::string &reason);

}  // namespace tbrun

#endif
