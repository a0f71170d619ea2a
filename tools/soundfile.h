// Sound files for the runner: reading a whole file, and writing one in
// blocks.  Built on libsndfile where the build has it; without it (as in the
// Windows cross build) the runner reads and writes WAV files itself.  A file
// being written is a PendingFile (replacefile.h) that replaces the target
// only when finished.  Main thread.
#ifndef TONBANK_TOOLS_SOUNDFILE_H
#define TONBANK_TOOLS_SOUNDFILE_H

#include <cstdint>
#include <climits>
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

// The sample format a file is written in: the type's own (32-bit float,
// FLAC 24-bit), or 16-, 24-, 32-bit integers or 32-bit floats.  Integers
// are libsndfile's: rounded at 32 bits, the lower bytes cut off for 16 and
// 24, without dither; samples beyond full scale are clipped.
enum class SampleFormat { standard, pcm16, pcm24, pcm32, float32 };

// Reads the words "16", "24", "32" and "float"; false for any other.
bool parse_sample_format(const std::string &word, SampleFormat &format);

// A sound file open for writing.  The format follows the file's extension:
// .wav (32-bit float; RF64 once it would pass 4 GiB), .rf64, .aif/.aiff
// (AIFF), .caf, .au/.snd, .w64 in 32-bit float, .flac in 24-bit, .ogg/.oga
// in Vorbis, .opus in Opus, unless a sample format says otherwise; any
// other extension is refused.  Nothing replaces the target until close()
// succeeds; a writer destroyed unclosed leaves the target as it was.  A
// symbolic link as the target has the file it points to replaced.
class SoundWriter {
public:
    virtual ~SoundWriter() = default;
    // Interleaved frames; false with a reason on a write failure.  Frames
    // that would take the file past max_frames() are refused before any of
    // them is written.  A format that cannot hold NaN or infinity (integer
    // samples, Vorbis, Opus) gets 0 for them; replaced() counts them.
    bool write(const float *samples, int64_t frames, std::string &reason);
    bool write(const double *samples, int64_t frames, std::string &reason);
    // Finishes the file (header, sizes) and puts it in place of the target;
    // false with a reason on failure (the target is then untouched).
    virtual bool close(std::string &reason) = 0;

    // The most frames the file's format holds, and the reason given when a
    // write would pass it.
    int64_t max_frames() const { return max_frames_; }
    std::string too_large_reason(int64_t frames) const;
    int64_t frames_written() const { return written_; }
    // Samples written as 0 for being NaN or infinite, and the frame of the
    // first of them.
    int64_t replaced() const { return replaced_; }
    int64_t first_replaced_frame() const { return first_replaced_; }

protected:
    // channels of a frame; whether the format holds NaN and infinity; the
    // most frames it holds and what says so ("4 GiB of AIFF").
    void set_format(int channels, bool holds_nonfinite, int64_t max_frames,
                    std::string limit_text);
    virtual bool put(const float *samples, int64_t frames, std::string &reason) = 0;
    virtual bool put(const double *samples, int64_t frames, std::string &reason) = 0;

private:
    template <typename T>
    bool write_checked(const T *samples, int64_t frames, std::string &reason);

    int channels_ = 1;
    bool holds_nonfinite_ = true;
    int64_t max_frames_ = INT64_MAX;
    std::string limit_text_;
    int64_t written_ = 0;
    int64_t replaced_ = 0;
    int64_t first_replaced_ = -1;
};

std::unique_ptr<SoundWriter> open_sound_writer(const std::string &path,
                                               int channels, double samplerate,
                                               SampleFormat format,
                                               std::string &reason);

// A warning for a file of that name and channel count, or empty: Vorbis
// and Opus give the sixth channel of a file of 6 to 8 channels the meaning
// of low-frequency effects.
std::string channel_layout_warning(const std::string &path, int channels);

}  // namespace tbrun

#endif
