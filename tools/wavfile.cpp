#include "wavfile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tbrun {

namespace {

uint32_t get32(const unsigned char *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
           uint32_t(p[3]) << 24;
}
uint16_t get16(const unsigned char *p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
void put32(unsigned char *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void put16(unsigned char *p, uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

const int header_size = 58;  // RIFF, fmt (18 bytes), fact, data headers

// RIFF sizes are 32-bit, and file offsets are a long (32 bits on
// Windows): a file stops growing before it would pass them.
const uint64_t max_data = 0x7FFFFFFFull - header_size;

class WavWriter : public SoundWriter {
public:
    WavWriter(std::FILE *f, int channels, uint32_t rate)
        : file_(f), channels_(channels), rate_(rate)
    {
    }
    ~WavWriter() override
    {
        std::string ignored;
        close(ignored);
    }
    bool start(std::string &reason) { return header(reason); }
    bool write(const float *s, int64_t frames, std::string &reason) override
    {
        return put(s, frames, reason);
    }
    bool write(const double *s, int64_t frames, std::string &reason) override
    {
        return put(s, frames, reason);
    }
    bool close(std::string &reason) override
    {
        if (!file_) return true;
        bool ok = header(reason);
        if (std::fclose(file_) != 0 && ok) {
            reason = std::strerror(errno);
            ok = false;
        }
        file_ = nullptr;
        return ok;
    }

private:
    template <typename T>
    bool put(const T *s, int64_t frames, std::string &reason)
    {
        if (!file_ || frames <= 0) return true;
        const uint64_t bytes = uint64_t(frames) * channels_ * 4;
        if (data_ + bytes > max_data) {
            reason = "file too large for WAV";
            return false;
        }
        std::vector<unsigned char> out(static_cast<size_t>(bytes));
        for (size_t i = 0; i < size_t(frames) * channels_; ++i) {
            float v = static_cast<float>(s[i]);
            uint32_t u;
            std::memcpy(&u, &v, 4);
            put32(&out[i * 4], u);
        }
        if (std::fwrite(out.data(), 1, out.size(), file_) != out.size()) {
            reason = std::strerror(errno);
            return false;
        }
        data_ += bytes;
        frames_ += uint64_t(frames);
        // Keep the header current, so a file still growing can be read.
        return header(reason);
    }

    bool header(std::string &reason)
    {
        unsigned char h[header_size];
        std::memcpy(h, "RIFF", 4);
        put32(h + 4, static_cast<uint32_t>(header_size - 8 + data_));
        std::memcpy(h + 8, "WAVEfmt ", 8);
        put32(h + 16, 18);
        put16(h + 20, 3);  // IEEE float
        put16(h + 22, static_cast<uint16_t>(channels_));
        put32(h + 24, rate_);
        put32(h + 28, rate_ * 4u * uint32_t(channels_));
        put16(h + 32, static_cast<uint16_t>(4 * channels_));
        put16(h + 34, 32);
        put16(h + 36, 0);
        std::memcpy(h + 38, "fact", 4);
        put32(h + 42, 4);
        put32(h + 46, static_cast<uint32_t>(frames_));
        std::memcpy(h + 50, "data", 4);
        put32(h + 54, static_cast<uint32_t>(data_));
        long end = static_cast<long>(header_size + data_);
        if (std::fseek(file_, 0, SEEK_SET) != 0 ||
            std::fwrite(h, 1, sizeof h, file_) != sizeof h ||
            std::fseek(file_, end, SEEK_SET) != 0 || std::fflush(file_) != 0) {
            reason = std::strerror(errno);
            return false;
        }
        return true;
    }

    std::FILE *file_;
    int channels_;
    uint32_t rate_;
    uint64_t data_ = 0;
    uint64_t frames_ = 0;
};

}  // namespace

bool has_wav_extension(const std::string &path)
{
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    for (char &c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext == ".wav";
}

bool read_wav_file(const std::string &path, SoundData &out, std::string &reason)
{
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) {
        reason = std::strerror(errno);
        return false;
    }
    std::vector<unsigned char> s;
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.insert(s.end(), buf, buf + n);
    std::fclose(f);

    if (s.size() < 12 || std::memcmp(s.data(), "RIFF", 4) != 0 ||
        std::memcmp(s.data() + 8, "WAVE", 4) != 0) {
        reason = "not a WAV file (this build reads only WAV files)";
        return false;
    }
    int format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    size_t at = 12;
    while (at + 8 <= s.size()) {
        const unsigned char *c = s.data() + at;
        size_t size = get32(c + 4);
        size_t body = at + 8;
        if (size > s.size() - body) size = s.size() - body;
        if (std::memcmp(c, "fmt ", 4) == 0 && size >= 16) {
            format = get16(c + 8);
            channels = get16(c + 10);
            rate = get32(c + 12);
            bits = get16(c + 22);
            if (format == 0xFFFE && size >= 26) format = get16(c + 32);
        } else if (std::memcmp(c, "data", 4) == 0) {
            const bool pcm = format == 1 && bits >= 8 && bits <= 32 && bits % 8 == 0;
            const bool flt = format == 3 && (bits == 32 || bits == 64);
            if (channels < 1 || (!pcm && !flt)) {
                reason = "unsupported WAV sample format";
                return false;
            }
            const size_t width = size_t(bits) / 8, frame = width * channels;
            const size_t frames = size / frame;
            if (frames > size_t(INT32_MAX) / size_t(channels)) {
                reason = "too large for a buffer~";
                return false;
            }
            out.frames = static_cast<int64_t>(frames);
            out.channels = channels;
            out.samplerate = rate;
            out.samples.assign(frames * channels, 0.0f);
            const unsigned char *p = s.data() + body;
            for (size_t i = 0; i < frames * channels; ++i, p += width) {
                float v;
                if (flt && bits == 32) {
                    uint32_t u = get32(p);
                    std::memcpy(&v, &u, 4);
                } else if (flt) {
                    uint64_t u = uint64_t(get32(p)) | uint64_t(get32(p + 4)) << 32;
                    double d;
                    std::memcpy(&d, &u, 8);
                    v = static_cast<float>(d);
                } else if (bits == 8) {
                    v = (int(p[0]) - 128) / 128.0f;  // 8-bit WAV is unsigned
                } else {
                    // Little-endian signed, shifted up to 32 bits.
                    uint32_t u = 0;
                    for (size_t b = 0; b < width; ++b) u |= uint32_t(p[b]) << (8 * (4 - width + b));
                    int32_t x;
                    std::memcpy(&x, &u, 4);
                    v = static_cast<float>(x / 2147483648.0);
                }
                out.samples[i] = v;
            }
            return true;
        }
        at = body + size + (size & 1);
    }
    reason = "WAV file without sample data";
    return false;
}

std::unique_ptr<SoundWriter> open_wav_writer(const std::string &path, int channels,
                                             double samplerate, std::string &reason)
{
    if (channels < 1 || channels > 65535) {
        reason = "WAV cannot hold " + std::to_string(channels) + " channels";
        return nullptr;
    }
    uint32_t rate = samplerate > 0 && samplerate < 2147483647.0
                        ? static_cast<uint32_t>(samplerate + 0.5)
                        : 44100;
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) {
        reason = std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<WavWriter> w(new WavWriter(f, channels, rate));
    if (!w->start(reason)) return nullptr;
    return std::unique_ptr<SoundWriter>(w.release());
}

}  // namespace tbrun
