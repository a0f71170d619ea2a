#include "soundfile.h"

#include "replacefile.h"
#include "wavfile.h"

#include <algorithm>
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
                                               std::string &reason)
{
    if (!has_wav_extension(path)) {
        reason = "this build of tonbank-run writes only WAV files (.wav)";
        return nullptr;
    }
    if (!usable_target(path, reason)) return nullptr;
    return open_wav_writer(temporary_name_for(path), path, channels, samplerate,
                           reason);
}

#else

namespace {

std::string lower_extension(const std::string &path)
{
    size_t slash = path.find_last_of("/\\");
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    std::string ext = path.substr(dot + 1);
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

struct Format {
    const char *ext;
    int format;
};

const Format formats[] = {
    {"wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
    {"aif", SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
    {"aiff", SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
    {"caf", SF_FORMAT_CAF | SF_FORMAT_FLOAT},
    {"au", SF_FORMAT_AU | SF_FORMAT_FLOAT},
    {"snd", SF_FORMAT_AU | SF_FORMAT_FLOAT},
    {"w64", SF_FORMAT_W64 | SF_FORMAT_FLOAT},
    {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
    {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
    {"oga", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
    {"opus", SF_FORMAT_OGG | SF_FORMAT_OPUS},
};

// 0 for an extension that names no format written here.
int format_for(const std::string &path)
{
    std::string ext = lower_extension(path);
    for (const Format &f : formats)
        if (ext == f.ext) return f.format;
    return 0;
}

// libsndfile's message without its "System error : " prefix and final
// point, to read like the other reasons.
std::string sf_reason(SNDFILE *f)
{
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
    std::FILE *f = std::fopen(path.c_str(), mode);
    if (f) {
        std::fclose(f);
        return false;
    }
    reason = std::strerror(errno);
    return true;
}

class SndWriter : public SoundWriter {
public:
    SndWriter(SNDFILE *f, std::string temp, std::string target)
        : file_(f), temp_(std::move(temp)), target_(std::move(target))
    {
    }
    ~SndWriter() override
    {
        // Not closed: given up, the target stays as it was.
        if (file_) {
            sf_close(file_);
            remove_quietly(temp_);
        }
    }
    bool write(const float *s, int64_t frames, std::string &reason) override
    {
        if (!file_) return true;
        if (sf_writef_float(file_, s, frames) != frames) {
            reason = sf_reason(file_);
            return false;
        }
        return true;
    }
    bool write(const double *s, int64_t frames, std::string &reason) override
    {
        if (!file_) return true;
        if (sf_writef_double(file_, s, frames) != frames) {
            reason = sf_reason(file_);
            return false;
        }
        return true;
    }
    bool close(std::string &reason) override
    {
        if (!file_) return true;
        // An error met on the way (a full disk) may show only here.
        int err = sf_error(file_);
        int rc = sf_close(file_);
        file_ = nullptr;
        const bool ok = err == 0 && rc == 0;
        if (!ok) reason = sf_error_number(err != 0 ? err : rc);
        return finish_replacement(ok, temp_, target_, reason);
    }

private:
    SNDFILE *file_;
    std::string temp_, target_;
};

bool uncompressed(int format)
{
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
    std::memset(&info, 0, sizeof info);
    SNDFILE *f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) {
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec))
            reason = "it is a directory";
        else if (!system_reason(path, "rb", reason))
            reason = sf_reason(nullptr);
        return false;
    }
    struct Closer {
        SNDFILE *f;
        ~Closer() { sf_close(f); }
    } closer{f};
    if (info.channels < 1 || info.frames < 0) {
        reason = "the file declares no usable frames or channels";
        return false;
    }
    // The frames the header announces.  libsndfile shortens a WAV file's
    // count to what the file holds; the header itself says more.
    // (A length the library does not know is given as its largest count.)
    int64_t declared = info.frames == SF_COUNT_MAX ? 0 : info.frames;
    int64_t wav = 0;
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV &&
        wav_declared_frames(path, wav) && wav > declared)
        declared = wav;
    out.channels = info.channels;
    out.samplerate = info.samplerate;
    out.declared_frames = declared;
    out.frames = 0;
    out.samples.clear();
    // Memory is taken as the samples arrive, never for what a header merely
    // claims; an uncompressed file cannot hold more than its size allows.
    int64_t expect = declared;
    if (uncompressed(info.format)) {
        std::error_code ec;
        auto bytes = std::filesystem::file_size(path, ec);
        if (!ec) expect = std::min<int64_t>(expect, static_cast<int64_t>(bytes / info.channels));
    }
    const int64_t limit_frames = max_samples / info.channels;
    try {
        out.samples.reserve(static_cast<size_t>(
            std::min<int64_t>(std::min(expect, limit_frames), int64_t(1) << 20) *
            info.channels));
        std::vector<float> block(static_cast<size_t>(65536) * info.channels);
        for (;;) {
            sf_count_t got = sf_readf_float(f, block.data(), 65536);
            if (got <= 0) break;
            if (out.frames + got > limit_frames) {
                reason = "it holds more than the limit of " +
                         std::to_string(max_samples) + " samples (--max-samples)";
                return false;
            }
            out.samples.insert(out.samples.end(), block.begin(),
                               block.begin() + got * info.channels);
            out.frames += got;
        }
    } catch (const std::bad_alloc &) {
        reason = "out of memory after " + std::to_string(out.frames) + " frames";
        out.samples = std::vector<float>();
        return false;
    }
    if (out.frames > out.declared_frames) out.declared_frames = out.frames;
    return true;
}

std::unique_ptr<SoundWriter> open_sound_writer(const std::string &path,
                                               int channels, double samplerate,
                                               std::string &reason)
{
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    info.channels = channels;
    info.samplerate = samplerate > 0 && samplerate < 2147483647.0
                          ? static_cast<int>(samplerate + 0.5)
                          : 44100;
    info.format = format_for(path);
    if (info.format == 0) {
        reason = unknown_extension_reason(path);
        return nullptr;
    }
    if (!sf_format_check(&info)) {
        reason = "this file type cannot hold " + std::to_string(channels) +
                 " channel" + (channels == 1 ? "" : "s") + " at " +
                 std::to_string(info.samplerate) + " Hz";
        if ((info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS)
            reason += " (Opus takes 8000, 12000, 16000, 24000 or 48000 Hz)";
        return nullptr;
    }
    if (!usable_target(path, reason)) return nullptr;
    const std::string temp = temporary_name_for(path);
    SNDFILE *f = sf_open(temp.c_str(), SFM_WRITE, &info);
    if (!f) {
        reason = sf_reason(nullptr);
        remove_quietly(temp);
        return nullptr;
    }
    // Integer formats clip overs instead of wrapping them around.  The
    // header is written once, when the file is finished: the Ogg writers
    // produce no audio when asked to rewrite it as they go.
    sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    sf_command(f, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_FALSE);
    return std::unique_ptr<SoundWriter>(new SndWriter(f, temp, path));
}

#endif

}  // namespace tbrun
