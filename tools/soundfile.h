// Sound files for the runner: reading a whole file, and writing one in
// blocks.  Built on libsndfile where the build has it; without it (as in the
// Windows cross build) the runner reads and writes WAV files itself.  A file
// being written goes to a temporary file beside the target and replaces it
// only when finished.  Main thread.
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
    int64_t frames = 0;           // frames read
    int64_t declared_frames = 0;  // frames the header announces (more than
                                  // frames when the file is cut short)
    int channels = 0;
    double samplerate = 0;
    std::vector<float> samples;  // interleaved
};

// Reads the whole file, in blocks, taking memory only for the samples the
// file really holds; refuses a file of more than max_samples samples.  A
// file shorter than its header says is read up to its end (frames <
// declared_frames).  False with a reason when it cannot be read.
bool read_sound_file(const std::string &path, int64_t max_samples,
                     SoundData &out, std::string &reason);

// The file name extensions this build writes, for messages: ".wav, .aif, ...".
std::string writable_extensions();

// A sound file open for writing.  The format follows the file's extension:
// .wav (32-bit float), .aif/.aiff (AIFF), .caf, .au/.snd, .w64 in 32-bit
// float, .flac in 24-bit, .ogg/.oga in Vorbis, .opus in Opus; any other
// extension is refused.  Nothing replaces the target until close()
// succeeds; a writer destroyed unclosed leaves the target as it was.
class SoundWriter {
public:
    virtual ~SoundWriter() = default;
    // Interleaved frames; false with a reason on a write failure.
    virtual bool write(const float *samples, int64_t frames,
                       std::string &reason) = 0;
    virtual bool write(const double *samples, int64_t frames,
                       std::string &reason) = 0;
    // Finishes the file (header, sizes) and puts it in place of the target;
    // false with a reason on failure (the target is then untouched).
    virtual bool close(std::string &reason) = 0;
};

std::unique_ptr<SoundWriter> open_sound_writer(const std::string &path,
                                               int channels, double samplerate,
                                               std::string &reason);

}  // namespace tbrun

#endif
