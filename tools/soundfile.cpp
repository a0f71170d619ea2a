/*
 * Reads sound files into interleaved float samples and writes blocks of samples to new files,
 * through libsndfile or, in a build without it, through the runner's own WAV code. For writing,
 * the file name's extension picks the format, and the request is checked before a pending file is
 * created. Each block given to the writer is tested against the frame limit, has NaN and infinity
 * replaced where the format cannot hold them, and then goes to put. Only a successful close
 * commits the pending file to its target, so a writer dropped early leaves the target as it was.
 * Failures come back as false or a null pointer, with the cause in reason.
 */
#include "soundfile.h"

#include "replacefile.h"
#include "wavfile.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

#if defined(TONBANK_HAVE_SNDFILE)
#include <sndfile.h>
#endif

namespace tbrun {

const char *no_soundfile_support_text()
{
    return "this build of tonbank-run has no sound-file support";
}

bool have_soundfile_support()
{
    return true;
}

bool parse_sample_format(const std::string &word, SampleFormat &format)
{
    static const struct {
        const char *word;
        SampleFormat format;
    } names[] = {{"16", SampleFormat::pcm16},
                 {"24", SampleFormat::pcm24},
                 {"32", SampleFormat::pcm32},
                 {"float", SampleFormat::float32}};
    // The match is exact, and format is left untouched when no word fits.
    for (const auto &n : names)
        if (word == n.word) {
            format = n.format;
            return true;
        }
    return false;
}

void SoundWriter::set_format(int channels, bool holds_nonfinite,
                             int64_t max_frames, std::string limit_text)
{
    // At least 1, because write_checked divides by the channel count to turn a sample index into a
    // frame.
    channels_ = channels > 0 ? channels : 1;
    holds_nonfinite_ = holds_nonfinite;
    max_frames_ = max_frames;
    limit_text_ = std::move(limit_text);
}

std::string SoundWriter::too_large_reason(int64_t frames) const
{
    return std::to_string(frames) + " frames of " + std::to_string(channels_) +
           " channel" + (channels_ == 1 ? "" : "s") + " are more than " +
           limit_text_ + " holds (" + std::to_string(max_frames_) + " frames)";
}

bool SoundWriter::write(const float *samples, int64_t frames, std::string &reason)
{
    return write_checked(samples, frames, reason);
}

bool SoundWriter::write(const double *samples, int64_t frames, std::string &reason)
{
    return write_checked(samples, frames, reason);
}

// Looks for the first sample that is not finite. Without one the caller's buffer goes straight to
// put, and only otherwise is it copied and cleaned slice by slice. The overload of put follows
// from T.
template <typename T>
bool SoundWriter::write_checked(const T *samples, int64_t frames,
                                std::string &reason)
{
    if (frames <= 0) return true;
    // Compares with the room left instead of adding first, since the limit may be INT64_MAX. With
    // a limit of 100 and 90 written, 10 frames pass and 11 are refused as a whole, with nothing
    // written.
    if (frames > max_frames_ - written_) {
        reason = too_large_reason(written_ + frames);
        return false;
    }
    const size_t total = static_cast<size_t>(frames) * channels_;
    // bad == total means that no such sample was found. The loop stops at the first one, and
    // formats that hold NaN skip it.
    size_t bad = total;
    if (!holds_nonfinite_)
        for (size_t i = 0; i < total && bad == total; ++i)
            if (!std::isfinite(samples[i])) bad = i;
    if (bad == total) {
        if (!put(samples, frames, reason)) return false;
        written_ += frames;
        return true;
    }
    // Slices with NaN and infinity made 0, the caller's samples untouched.
    const int64_t slice = 4096;
    // Sized for the largest slice and reused for each. 10000 frames go out as 4096, 4096 and 1808.
    std::vector<T> copy(static_cast<size_t>(std::min(frames, slice)) * channels_);
    for (int64_t f = 0; f < frames; f += slice) {
        const int64_t n = std::min(slice, frames - f);
        const T *from = samples + static_cast<size_t>(f) * channels_;
        for (size_t i = 0; i < static_cast<size_t>(n) * channels_; ++i) {
            T v = from[i];
            if (!std::isfinite(v)) {
                // replaced_ counts samples, while first_replaced_ is a frame number in the whole
                // file. With 100 frames written before, f = 4096 and i = 5 in stereo, it becomes
                // 100 + 4096 + 2 = 4198.
                if (replaced_++ == 0)
                    first_replaced_ = written_ + f + static_cast<int64_t>(i / channels_);
                v = 0;
            }
            copy[i] = v;
        }
        if (!put(copy.data(), n, reason)) return false;
    }
    // Added once after the loop, because the frame number above already adds f to the count from
    // before this call.
    written_ += frames;
    return true;
}

// An empty result means there is nothing to warn about.
std::string channel_layout_warning(const std::string &path, int channels)
{
    std::string ext;
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of("/\\");
    // A dot counts only after the last slash, so "a.ogg/take" has no extension.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        ext = path.substr(dot + 1);
    for (char &c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (channels < 6 || (ext != "ogg" && ext != "oga" && ext != "opus"))
        return std::string();
    return "." + ext + " gives channel 6 a special meaning (low-frequency "
           "effects, in files of 6 to 8 channels; players may filter it or "
           "route it apart) and these " + std::to_string(channels) +
           " channels a surround layout; write .wav, .flac or .caf to keep "
           "every channel alike";
}

#if !defined(TONBANK_HAVE_SNDFILE)

// Without libsndfile the runner still reads and writes WAV files itself.
std::string writable_extensions()
{
    return ".wav";
}

bool read_sound_file(const std::string &path, int64_t max_samples,
                     SoundData &out, std::string &reason)
{
    return read_wav_file(path, max_samples, out, reason);
}

std::unique_ptr<SoundWriter> open_sound_writer(const std::string &path,
                                               int channels, double samplerate,
                                               SampleFormat format,
                                               std::string &reason)
{
    if (!has_wav_extension(path)) {
        reason = "this build of tonbank-run writes only WAV files (.wav)";
        return nullptr;
    }
    // 0 covers both float and the standard format, so a WAV file takes the same path for either.
    const int bits = format == SampleFormat::pcm16   ? 16
                     : format == SampleFormat::pcm24 ? 24
                     : format == SampleFormat::pcm32 ? 32
                                                     : 0;
    if (!usable_target(path, reason)) return nullptr;
    return open_wav_writer(link_target(path), channels, samplerate, reason, bits);
}

#else

namespace {

// "take.WAV" gives "wav". "dir.x/take" and "take." both give an empty string, which callers treat
// as no extension.
std::string lower_extension(const std::string &path)
{
    size_t slash = path.find_last_of("/\\");
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    std::string ext = path.substr(dot + 1);
    // Changes the ASCII letters only, so the result does not depend on the locale.
    for (char &c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

std::string unknown_extension_reason(const std::string &path)
{
    std::string ext = lower_extension(path);
    return (ext.empty() ? std::string("the file name has no extension")
                        : "." + ext + " names no format this build writes") +
           " (known: " + writable_extensions() + ")";
}

// Each type by extension: its container, its sample format when none is
// asked for, whether the sample format may be chosen, and the largest
// payload its header can describe (0: no limit that matters).
struct Format {
    const char *ext;
    int type;
    int standard;
    bool choosable;
    uint64_t max_bytes;
    const char *name;  // for messages
};

// 4294963199 bytes, which is 4096 less than the largest value a 32-bit size can hold.
const uint64_t riff_bytes = 0xFFFFFFFFull - 4096;  // 32-bit chunk sizes

// The extensions must be in lower case, since format_for compares them with a lowered one. The
// order here is also the order in which messages list them. The wav row asks for RF64, and
// open_sound_writer then lets libsndfile fall back to plain WAV.
const Format formats[] = {
    {"wav", SF_FORMAT_RF64, SF_FORMAT_FLOAT, true, 0, "WAV"},
    {"rf64", SF_FORMAT_RF64, SF_FORMAT_FLOAT, true, 0, "RF64"},
    {"aif", SF_FORMAT_AIFF, SF_FORMAT_FLOAT, true, riff_bytes, "4 GiB of AIFF"},
    {"aiff", SF_FORMAT_AIFF, SF_FORMAT_FLOAT, true, riff_bytes, "4 GiB of AIFF"},
    {"caf", SF_FORMAT_CAF, SF_FORMAT_FLOAT, true, 0, "CAF"},
    {"au", SF_FORMAT_AU, SF_FORMAT_FLOAT, true, riff_bytes, "4 GiB of AU"},
    {"snd", SF_FORMAT_AU, SF_FORMAT_FLOAT, true, riff_bytes, "4 GiB of AU"},
    {"w64", SF_FORMAT_W64, SF_FORMAT_FLOAT, true, 0, "W64"},
    {"flac", SF_FORMAT_FLAC, SF_FORMAT_PCM_24, true, 0, "FLAC"},
    {"ogg", SF_FORMAT_OGG, SF_FORMAT_VORBIS, false, 0, "Vorbis"},
    {"oga", SF_FORMAT_OGG, SF_FORMAT_VORBIS, false, 0, "Vorbis"},
    {"opus", SF_FORMAT_OGG, SF_FORMAT_OPUS, false, 0, "Opus"},
};

// nullptr for an extension that names no format written here.
const Format *format_for(const std::string &path)
{
    std::string ext = lower_extension(path);
    for (const Format &f : formats)
        if (ext == f.ext) return &f;
    return nullptr;
}

int subformat_for(SampleFormat f, int standard)
{
    // With no default label a compiler can warn when a new SampleFormat is not handled. The
    // standard case leaves the switch and takes the value from the table row.
    switch (f) {
    case SampleFormat::pcm16: return SF_FORMAT_PCM_16;
    case SampleFormat::pcm24: return SF_FORMAT_PCM_24;
    case SampleFormat::pcm32: return SF_FORMAT_PCM_32;
    case SampleFormat::float32: return SF_FORMAT_FLOAT;
    case SampleFormat::standard: break;
    }
    return standard;
}

int bytes_per_sample(int subformat)
{
    switch (subformat) {
    case SF_FORMAT_PCM_16: return 2;
    case SF_FORMAT_PCM_24: return 3;
    // Right for 32-bit integers and float. Vorbis and Opus would land here too, but their rows set
    // no byte limit and so never ask.
    default: return 4;
    }
}

// libsndfile's message without its "System error : " prefix and final
// point, to read like the other reasons.
std::string sf_reason(SNDFILE *f)
{
    // With a null handle sf_strerror tells why the last open failed, so callers pass nullptr when
    // sf_open gave them no handle.
    std::string r = sf_strerror(f);
    for (const std::string prefix : {"System error : ", "Error : "})
        if (r.compare(0, prefix.size(), prefix) == 0) r.erase(0, prefix.size());
    if (!r.empty() && r.back() == '.') r.pop_back();
    return r;
}

// The reason a path cannot be opened at all, when the system knows one.
bool system_reason(const std::string &path, const char *mode,
                   std::string &reason)
{
    // The file is really opened with this mode, so a mode that writes could create or empty it.
    // The caller here passes "rb". False means that the system can open the file and the cause
    // lies elsewhere.
    std::FILE *f = std::fopen(path.c_str(), mode);
    if (f) {
        std::fclose(f);
        return false;
    }
    reason = std::strerror(errno);
    return true;
}

// Couples a libsndfile handle with the pending file it writes to. file_ is null once close has
// run, and the other methods go by that.
class SndWriter : public SoundWriter {
public:
    SndWriter(SNDFILE *f, std::unique_ptr<PendingFile> pending)
        : file_(f), pending_(std::move(pending))
    {
    }
    void set_limits(int channels, bool holds_nonfinite, int64_t max_frames,
                    const char *name)
    {
        set_format(channels, holds_nonfinite, max_frames, name);
    }
    ~SndWriter() override
    {
        // Not closed: given up (with the pending file), the target stays
        // as it was.
        if (file_) sf_close(file_);
    }
protected:
    bool put(const float *s, int64_t frames, std::string &reason) override
    {
        if (!file_) return true;
        // The writef calls count frames, not samples, so the result can be compared with frames
        // directly.
        const sf_count_t done = sf_writef_float(file_, s, frames);
        return wrote(done, frames, reason);
    }
    bool put(const double *s, int64_t frames, std::string &reason) override
    {
        if (!file_) return true;
        const sf_count_t done = sf_writef_double(file_, s, frames);
        return wrote(done, frames, reason);
    }

public:
    bool close(std::string &reason) override
    {
        if (!file_) return true;
        // An error met on the way (a full disk) may show only here.
        const int err = sf_error(file_);
        // The text has to be fetched now, because sf_close frees the handle it belongs to.
        const std::string before = err != 0 ? sf_reason(file_) : std::string();
        // Closing writes what is still buffered and finishes the header, so it can fail even when
        // each write went well.
        const int rc = sf_close(file_);
        // Keeps the destructor from closing the handle again and lets a second close return true
        // without doing anything.
        file_ = nullptr;
        const bool ok = err == 0 && rc == 0;
        if (!ok) {
            // An error from before the close is nearer to the cause and wins over the code that
            // sf_close returned.
            reason = known_reason(err != 0 ? before : sf_error_number(rc));
            pending_->discard();
            return false;
        }
        // Comes after sf_close, so that the file is complete before it takes the target's place.
        return pending_->commit(reason);
    }

private:
    bool wrote(sf_count_t done, int64_t frames, std::string &reason)
    {
        if (done == frames) return true;
        reason = known_reason(sf_reason(file_));
        // Ten characters, the length of "libsndfile". Only the stand-by text of known_reason is
        // expected to start so, and it gives way to one with the counts, such as 100 of 4096
        // frames.
        if (reason.compare(0, 10, "libsndfile") == 0)
            reason = "libsndfile wrote " + std::to_string(done) + " of " +
                     std::to_string(frames) + " frames and gives no reason";
        return false;
    }
    // libsndfile says "No Error" where its encoder failed without telling.
    static std::string known_reason(const std::string &r)
    {
        if (r.empty() || r == "No Error" || r == "No error")
            return "libsndfile could not finish the file and gives no reason";
        return r;
    }

private:
    SNDFILE *file_;
    // The destructor's body closes file_ before the members are destroyed, so the descriptor is
    // still there while libsndfile finishes with it.
    std::unique_ptr<PendingFile> pending_;  // libsndfile writes its descriptor
};

bool uncompressed(int format)
{
    // Each encoding listed takes at least one byte a sample, which is what the size estimate in
    // read_sound_file rests on.
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8: case SF_FORMAT_PCM_U8: case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24: case SF_FORMAT_PCM_32: case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE: case SF_FORMAT_ULAW: case SF_FORMAT_ALAW:
        return true;
    }
    return false;
}

}  // namespace

std::string writable_extensions()
{
    std::string out;
    for (const Format &f : formats) {
        if (!out.empty()) out += ", ";
        out += std::string(".") + f.ext;
    }
    return out;
}

bool read_sound_file(const std::string &path, int64_t max_samples,
                     SoundData &out, std::string &reason)
{
    SF_INFO info;
    // For reading, libsndfile expects the format field to be 0 before the open. It fills in the
    // rest itself.
    std::memset(&info, 0, sizeof info);
    SNDFILE *f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) {
        // The causes go from the plainest to the most general: a directory, then what the system
        // says, then libsndfile's own message.
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec))
            reason = "it is a directory";
        else if (!system_reason(path, "rb", reason))
            reason = sf_reason(nullptr);
        return false;
    }
    // Closes the handle on each return below and also when an exception leaves the function.
    struct Closer {
        SNDFILE *f;
        ~Closer() { sf_close(f); }
    } closer{f};
    // The channel count is a divisor further down, so 0 must not get past this point.
    if (info.channels < 1 || info.frames < 0) {
        reason = "the file declares no usable frames or channels";
        return false;
    }
    // The frames the header announces.  libsndfile shortens a WAV file's
    // count to what the file holds; the header itself says more.
    // (A length the library does not know is given as its largest count.)
    int64_t declared = info.frames == SF_COUNT_MAX ? 0 : info.frames;
    int64_t wav = 0;
    const int type = info.format & SF_FORMAT_TYPEMASK;
    if ((type == SF_FORMAT_WAV || type == SF_FORMAT_WAVEX) &&
        wav_declared_frames(path, wav) && wav > declared)
        declared = wav;
    out.channels = info.channels;
    out.samplerate = info.samplerate;
    // Kept apart from frames, so a caller can see that a file holds less than its header
    // announces.
    out.declared_frames = declared;
    out.frames = 0;
    out.samples.clear();
    // Memory is taken as the samples arrive, never for what a header merely
    // claims; an uncompressed file cannot hold more than its size allows.
    int64_t expect = declared;
    if (uncompressed(info.format)) {
        std::error_code ec;
        auto bytes = std::filesystem::file_size(path, ec);
        // At one byte a sample or more, the file size divided by the channels is an upper bound on
        // the frames: 800 bytes with 8 channels cannot hold more than 100. If the size is unknown,
        // the declared count stands.
        if (!ec) expect = std::min<int64_t>(expect, static_cast<int64_t>(bytes / info.channels));
    }
    // max_samples counts over all channels, so a limit of 1000000 allows 500000 stereo frames.
    const int64_t limit_frames = max_samples / info.channels;
    // Blocks of a fixed number of samples, however many channels a frame
    // has, so that a wide file of a frame or two takes no more than it holds.
    const int64_t block_frames = std::max<int64_t>(1, 65536 / info.channels);
    try {
        // At most 1048576 samples are reserved ahead, and the vector grows from there. Because
        // limit_frames takes part in the minimum, the product stays within max_samples.
        out.samples.reserve(static_cast<size_t>(std::min<int64_t>(
            std::min(expect, limit_frames) * info.channels, int64_t(1) << 20)));
        std::vector<float> block(static_cast<size_t>(block_frames) * info.channels);
        for (;;) {
            sf_count_t got = sf_readf_float(f, block.data(), block_frames);
            if (got <= 0) break;
            // Tested before the block is added, so out.samples never grows past the limit.
            if (out.frames + got > limit_frames) {
                reason = "it holds more than the limit of " +
                         std::to_string(max_samples) + " samples (--max-samples)";
                return false;
            }
            // got may be smaller than the block, as in the last read, so only the part that was
            // filled is copied.
            out.samples.insert(out.samples.end(), block.begin(),
                               block.begin() + got * info.channels);
            out.frames += got;
        }
    } catch (const std::bad_alloc &) {
        reason = "out of memory after " + std::to_string(out.frames) + " frames";
        // Assigning a new vector gives the memory back, where clear would keep the capacity.
        out.samples = std::vector<float>();
        return false;
    }
    // Where the length was unknown, declared_frames is still 0 here and takes the count that was
    // read. It is never less than frames on success.
    if (out.frames > out.declared_frames) out.declared_frames = out.frames;
    return true;
}

std::unique_ptr<SoundWriter> open_sound_writer(const std::string &path,
                                               int channels, double samplerate,
                                               SampleFormat sample_format,
                                               std::string &reason)
{
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    info.channels = channels;
    // Rounds to the nearest whole rate, so 47999.5 becomes 48000. Zero, negative and too large
    // rates fail the test, as does a NaN, and 44100 is used. The bound keeps the cast within int.
    info.samplerate = samplerate > 0 && samplerate < 2147483647.0
                          ? static_cast<int>(samplerate + 0.5)
                          : 44100;
    const Format *format = format_for(path);
    if (!format) {
        reason = unknown_extension_reason(path);
        return nullptr;
    }
    // Asking for the standard format is fine for every type. Only an explicit choice is refused
    // for the compressed Ogg types.
    if (!format->choosable && sample_format != SampleFormat::standard) {
        reason = std::string(format->name) + " has no sample format to choose "
                 "(16, 24, 32 and float are for the other types)";
        return nullptr;
    }
    const int sub = subformat_for(sample_format, format->standard);
    info.format = format->type | sub;
    // Tests type, sample format, channels and rate together. The branches below only choose the
    // wording that fits the likely cause.
    if (!sf_format_check(&info)) {
        if (format->type == SF_FORMAT_FLAC && sample_format != SampleFormat::standard)
            reason = "FLAC holds 16- or 24-bit samples, not 32-bit integers or floats";
        else
            reason = "this file type cannot hold " + std::to_string(channels) +
                     " channel" + (channels == 1 ? "" : "s") + " at " +
                     std::to_string(info.samplerate) + " Hz";
        if ((info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS)
            reason += " (Opus takes 8000, 12000, 16000, 24000 or 48000 Hz)";
        return nullptr;
    }
    // Reached only when the format is accepted, so a refused request creates no file.
    if (!usable_target(path, reason)) return nullptr;
    auto pending = std::make_unique<PendingFile>();
    if (!pending->create(link_target(path), reason)) return nullptr;
    // SF_FALSE tells libsndfile to leave the descriptor open at sf_close. It belongs to the
    // pending file, which still has to be committed or discarded.
    SNDFILE *f = sf_open_fd(pending->descriptor(), SFM_WRITE, &info, SF_FALSE);
    if (!f) {
        reason = sf_reason(nullptr);
        return nullptr;
    }
    // Integer formats clip overs instead of wrapping them around.  The
    // header is written once, when the file is finished: the Ogg writers
    // produce no audio when asked to rewrite it as they go.  A .wav file
    // is plain WAV unless it passes 4 GiB, and RF64 then.
    sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    sf_command(f, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_FALSE);
    if (std::string(format->ext) == "wav")
        sf_command(f, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    std::unique_ptr<SndWriter> w(new SndWriter(f, std::move(pending)));
    // Only float samples can carry NaN and infinity. For the other formats write_checked puts 0 in
    // their place.
    const bool holds_nonfinite = sub == SF_FORMAT_FLOAT;
    // Without a byte limit the count is as good as unbounded. For stereo float AIFF a frame takes
    // 8 bytes, and 4294963199 / 8 gives 536870399 whole frames.
    int64_t max_frames = INT64_MAX;
    if (format->type == SF_FORMAT_FLAC)
        max_frames = (int64_t(1) << 36) - 1;  // its 36-bit frame count
    else if (format->max_bytes)
        max_frames = static_cast<int64_t>(
            format->max_bytes / (uint64_t(bytes_per_sample(sub)) * uint64_t(channels)));
    w->set_limits(channels, holds_nonfinite, max_frames, format->name);
    return std::unique_ptr<SoundWriter>(w.release());
}

#endif

}  // namespace tbrun
