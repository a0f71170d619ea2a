#include "soundfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(TONBANK_HAVE_SNDFILE)
#include <sndfile.h>
#else
#include "wavfile.h"
#endif

namespace tbrun {

const char *no_soundfile_support_text()
{
    return "this build of tonbank-run has no sound-file support";
}

#if !defined(TONBANK_HAVE_SNDFILE)

// Without libsndfile the runner still reads and writes WAV files itself.
bool have_soundfile_support()
{
    return true;
}

bool read_sound_file(const std::string &path, SoundData &out,
                     std::string &reason)
{
    return read_wav_file(path, out, reason);
}

std::unique_ptr<SoundWriter> open_sound_writer(const std::string &path,
                                               int channels, double samplerate,
                                               std::string &reason)
{
    if (!has_wav_extension(path)) {
        reason = "this build of tonbank-run writes only WAV files (.wav)";
        return nullptr;
    }
    return open_wav_writer(path, channels, samplerate, reason);
}

#else

bool have_soundfile_support()
{
    return true;
}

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

int format_for(const std::string &path)
{
    std::string ext = lower_extension(path);
    if (ext == "aif" || ext == "aiff") return SF_FORMAT_AIFF | SF_FORMAT_FLOAT;
    if (ext == "caf") return SF_FORMAT_CAF | SF_FORMAT_FLOAT;
    if (ext == "au" || ext == "snd") return SF_FORMAT_AU | SF_FORMAT_FLOAT;
    if (ext == "w64") return SF_FORMAT_W64 | SF_FORMAT_FLOAT;
    if (ext == "flac") return SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
    if (ext == "ogg" || ext == "oga") return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
}

// libsndfile's message without its "System error : " prefix and final
// point, to read like the other reasons.
std::string sf_reason(SNDFILE *f)
{
    std::string r = sf_strerror(f);
    const std::string prefix = "System error : ";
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
    explicit SndWriter(SNDFILE *f) : file_(f) {}
    ~SndWriter() override
    {
        std::string ignored;
        close(ignored);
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
        int rc = sf_close(file_);
        file_ = nullptr;
        if (rc != 0) {
            reason = sf_error_number(rc);
            return false;
        }
        return true;
    }

private:
    SNDFILE *file_;
};

}  // namespace

bool read_sound_file(const std::string &path, SoundData &out,
                     std::string &reason)
{
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    SNDFILE *f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) {
        if (!system_reason(path, "rb", reason)) reason = sf_reason(nullptr);
        return false;
    }
    if (info.channels < 1 || info.frames < 0 ||
        info.frames > INT32_MAX / info.channels) {
        sf_close(f);
        reason = "too large for a buffer~";
        return false;
    }
    out.frames = info.frames;
    out.channels = info.channels;
    out.samplerate = info.samplerate;
    out.samples.assign(static_cast<size_t>(info.frames) * info.channels, 0.0f);
    sf_count_t got = out.samples.empty()
                         ? 0
                         : sf_readf_float(f, out.samples.data(), info.frames);
    if (got != info.frames) {
        reason = "read error: " + sf_reason(f);
        sf_close(f);
        return false;
    }
    sf_close(f);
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
    if (!sf_format_check(&info)) {
        reason = "this file type cannot hold " + std::to_string(channels) +
                 " channels at " + std::to_string(info.samplerate) + " Hz";
        return nullptr;
    }
    SNDFILE *f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) {
        reason = sf_reason(nullptr);
        return nullptr;
    }
    // Integer formats clip overs instead of wrapping them around; the
    // header follows every write, so a file still growing (a tap) can be
    // read at any time.
    sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    sf_command(f, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    return std::unique_ptr<SoundWriter>(new SndWriter(f));
}

#endif

}  // namespace tbrun
