/*
 * Writes and reads WAV files through C stdio, assembling each header field and PCM sample byte by
 * byte. For writing, open_wav_writer creates a pending file and a WavWriter on its stream; the
 * writer puts down a header with zero sizes, appends converted samples, and on close writes the
 * header again with the real sizes before committing the pending file. For reading, wav_layout
 * walks the chunks to find the format and the sample data, and read_wav_file and
 * wav_declared_frames both work from its result. Declared and present data sizes are kept apart,
 * so a file cut short can still be read up to its end.
 */
#include "wavfile.h"

#include "replacefile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace tbrun {

namespace {

uint32_t get32(const unsigned char *p)
{
    // Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 would not
    // fit an int. The bytes 44 AC 00 00 give 0xAC44, or 44100, whatever the byte order of the
    // machine.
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

// 12 bytes of RIFF and WAVE, 26 of fmt with its chunk header, 12 of fact and 8 of data header. The
// offsets in header() add up to this, and samples begin right after it.
const int header_size = 58;  // RIFF, fmt (18 bytes), fact, data headers

// RIFF sizes are 32-bit, and file offsets are a long (32 bits on
// Windows): a file stops growing before it would pass them.
const uint64_t max_data = 0x7FFFFFFFull - header_size;

class WavWriter : public SoundWriter {
public:
    WavWriter(std::unique_ptr<PendingFile> pending, std::FILE *f, int channels,
              uint32_t rate, int bits, bool pcm)
        : pending_(std::move(pending)), file_(f), channels_(channels), rate_(rate),
          bytes_(bits / 8), pcm_(pcm)
    {
    }
    // This body runs before the members are destroyed, so the stream is closed before pending_
    // goes.
    ~WavWriter() override
    {
        // Not closed: given up (with the pending file), the target stays as
        // it was.
        if (file_) std::fclose(file_);
    }
    // Must succeed before the first put: it leaves the stream just behind the header, where the
    // samples belong.
    bool start(std::string &reason)
    {
        // The limit is in whole frames: stereo 32-bit samples take 8 bytes a frame, so 2147483589
        // / 8 gives 268435448. PCM is announced as unable to hold NaN and infinity, because
        // pcm_word has no integer for a NaN.
        set_format(channels_, !pcm_,
                   static_cast<int64_t>(max_data / (uint64_t(bytes_) * channels_)),
                   "a WAV file of this build (2 GiB; it writes no RF64)");
        return header(reason);
    }
    bool close(std::string &reason) override
    {
        if (!file_) return true;
        bool ok = header(reason);
        // fclose is called even when the header failed, so the stream is released on both paths;
        // testing ok afterwards keeps the header's reason from being overwritten. It can fail
        // itself, as it writes out what is still buffered.
        if (std::fclose(file_) != 0 && ok) {
            reason = std::strerror(errno);
            ok = false;
        }
        file_ = nullptr;
        if (!ok) {
            pending_->discard();
            return false;
        }
        // Committed only after the stream is closed, when every buffered byte has been handed
        // over.
        return pending_->commit(reason);
    }

protected:
    bool put(const float *s, int64_t frames, std::string &reason) override
    {
        return put_samples(s, frames, reason);
    }
    bool put(const double *s, int64_t frames, std::string &reason) override
    {
        return put_samples(s, frames, reason);
    }

private:
    template <typename T>
    bool put_samples(const T *s, int64_t frames, std::string &reason)
    {
        if (!file_ || frames <= 0) return true;
        const uint64_t bytes = uint64_t(frames) * channels_ * bytes_;
        // Tested before anything is written, so a block that does not fit adds no bytes. The limit
        // also keeps the sizes in header() within 32 bits and the offsets within a long.
        if (data_ + bytes > max_data) {
            reason = "file too large for WAV";
            return false;
        }
        // Converted and written a slice at a time: a whole buffer saved at
        // once needs no second copy of itself.
        unsigned char out[4 * 4096];
        const size_t total = size_t(frames) * channels_;
        const size_t width = size_t(bytes_);
        for (size_t done = 0; done < total;) {
            // Counted in samples, not frames, so a slice may end in the middle of a frame; the
            // next one carries on from there. At 4 bytes a sample, 4096 of them just fill the
            // buffer.
            const size_t n = std::min<size_t>(4096, total - done);
            for (size_t i = 0; i < n; ++i) {
                uint32_t u;
                if (pcm_) {
                    // For 16 bits, 0.5 becomes 0x40000000 and the shifts are 16 and 24, which
                    // writes the bytes 00 40.
                    u = static_cast<uint32_t>(pcm_word(static_cast<double>(s[done + i])));
                    // The top bytes of the 32-bit word, little-endian.
                    for (size_t b = 0; b < width; ++b)
                        out[i * width + b] =
                            static_cast<unsigned char>(u >> (8 * (4 - width + b)));
                    continue;
                }
                float v = static_cast<float>(s[done + i]);
                std::memcpy(&u, &v, 4);
                put32(&out[i * 4], u);
            }
            if (std::fwrite(out, 1, n * width, file_) != n * width) {
                reason = std::strerror(errno);
                return false;
            }
            done += n;
        }
        // Advanced only once the whole block is written, so after a failed write the counts still
        // describe the blocks before it.
        data_ += bytes;
        frames_ += uint64_t(frames);
        return true;
    }

    // Written at the start and once more when the file is finished.
    bool header(std::string &reason)
    {
        unsigned char h[header_size];
        std::memcpy(h, "RIFF", 4);
        put32(h + 4, static_cast<uint32_t>(header_size - 8 + data_));
        std::memcpy(h + 8, "WAVEfmt ", 8);
        // 18 is the 16 bytes of basic format fields plus the two-byte extension size, which is set
        // to 0 further down.
        put32(h + 16, 18);
        put16(h + 20, pcm_ ? 1 : 3);  // integer PCM or IEEE float
        put16(h + 22, static_cast<uint16_t>(channels_));
        put32(h + 24, rate_);
        put32(h + 28, rate_ * uint32_t(bytes_) * uint32_t(channels_));
        put16(h + 32, static_cast<uint16_t>(bytes_ * channels_));
        put16(h + 34, static_cast<uint16_t>(8 * bytes_));
        put16(h + 36, 0);
        std::memcpy(h + 38, "fact", 4);
        put32(h + 42, 4);
        put32(h + 46, static_cast<uint32_t>(frames_));
        std::memcpy(h + 50, "data", 4);
        put32(h + 54, static_cast<uint32_t>(data_));
        // The stream goes back behind the data written so far, so that after start() the next
        // fwrite appends rather than overwriting the header. The flush brings a write error to
        // light here, while it can still be reported.
        long end = static_cast<long>(header_size + data_);
        if (std::fseek(file_, 0, SEEK_SET) != 0 ||
            std::fwrite(h, 1, sizeof h, file_) != sizeof h ||
            std::fseek(file_, end, SEEK_SET) != 0 || std::fflush(file_) != 0) {
            reason = std::strerror(errno);
            return false;
        }
        return true;
    }

    std::unique_ptr<PendingFile> pending_;
    std::FILE *file_;
    // A sample as a 32-bit integer, full scale at 2^31, rounded to the
    // nearest and clipped, as libsndfile converts; 16 and 24 bits are its
    // top bytes (the steps below cut off, not rounded), so that both
    // builds write the same samples.
    static int32_t pcm_word(double v)
    {
        // Clipped before lrint so that the result fits 32 bits: 1.0 scales to 2147483648 and
        // becomes INT32_MAX, while -1.0 lands exactly on INT32_MIN and needs no clipping.
        const double t = v * 2147483648.0;
        if (t > 2147483647.0) return INT32_MAX;
        if (t < -2147483648.0) return INT32_MIN;
        return static_cast<int32_t>(std::lrint(t));
    }

    int channels_;
    uint32_t rate_;
    int bytes_;  // per sample
    bool pcm_;
    uint64_t data_ = 0;
    uint64_t frames_ = 0;
};

// The chunks of a RIFF/WAVE file, read header by header without loading
// the file: its format and where its sample data lie.
struct WavLayout {
    int format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    uint64_t data_at = 0;        // offset of the sample data
    uint64_t data_declared = 0;  // bytes the data chunk announces
    uint64_t data_present = 0;   // bytes of it the file holds
    bool riff = false, data = false;
};

// Leaves the stream at the start, where wav_layout reads on. A size of 0 stands for failure too,
// and then no chunk is looked at.
uint64_t file_size(std::FILE *f)
{
    if (std::fseek(f, 0, SEEK_END) != 0) return 0;
    long n = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    return n > 0 ? uint64_t(n) : 0;
}

// Stops at the data chunk, so a fmt chunk counts only when it comes before it. Without one the
// format and channels stay 0, which read_wav_file refuses as unsupported.
WavLayout wav_layout(std::FILE *f)
{
    WavLayout l;
    const uint64_t size = file_size(f);
    unsigned char h[12];
    if (std::fread(h, 1, 12, f) != 12 || std::memcmp(h, "RIFF", 4) != 0 ||
        std::memcmp(h + 8, "WAVE", 4) != 0)
        return l;
    l.riff = true;
    uint64_t at = 12;
    while (at + 8 <= size) {
        unsigned char c[8];
        if (std::fseek(f, static_cast<long>(at), SEEK_SET) != 0 ||
            std::fread(c, 1, 8, f) != 8)
            break;
        const uint64_t declared = get32(c + 4);
        const uint64_t body = at + 8;
        // The loop condition guarantees body <= size, so the subtraction cannot wrap. A chunk
        // announcing 1000 bytes with 600 left in the file has 600 present.
        const uint64_t present = std::min<uint64_t>(declared, size - body);
        if (std::memcmp(c, "fmt ", 4) == 0 && present >= 16) {
            unsigned char fm[40] = {};
            size_t n = std::fread(fm, 1, std::min<uint64_t>(present, sizeof fm), f);
            if (n >= 16) {
                l.format = get16(fm);
                l.channels = get16(fm + 2);
                l.rate = get32(fm + 4);
                l.bits = get16(fm + 14);
                // 0xFFFE marks the extensible format, whose real format code is the first two
                // bytes of the subformat field at offset 24; hence at least 26 bytes are needed.
                if (l.format == 0xFFFE && n >= 26) l.format = get16(fm + 24);
            }
        } else if (std::memcmp(c, "data", 4) == 0) {
            l.data = true;
            l.data_at = body;
            // A writer that did not know the length when it began (a
            // stream) leaves the largest size: the data run to the end.
            l.data_declared = declared == 0xFFFFFFFFull ? present : declared;
            l.data_present = present;
            return l;
        }
        // Chunks are padded to an even length: one at 12 announcing 5 bytes has its body at 20 and
        // its successor at 26. The step is at least 8 in 64 bits, so the walk always ends.
        at = body + declared + (declared & 1);
    }
    return l;
}

}  // namespace

bool has_wav_extension(const std::string &path)
{
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    for (char &c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext == ".wav";
}

// Answers from the chunk headers alone, without checking that the sample format is readable.
// frames is left alone when the result is false.
bool wav_declared_frames(const std::string &path, int64_t &frames)
{
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    WavLayout l = wav_layout(f);
    std::fclose(f);
    const uint64_t frame = uint64_t(l.bits / 8) * uint64_t(l.channels);
    if (!l.riff || !l.data || frame == 0) return false;
    frames = static_cast<int64_t>(l.data_declared / frame);
    return true;
}

bool read_wav_file(const std::string &path, int64_t max_samples,
                   SoundData &out, std::string &reason)
{
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) {
        reason = std::strerror(errno);
        return false;
    }
    // Closes the file on each return below, including the early ones.
    struct Closer {
        std::FILE *f;
        ~Closer() { std::fclose(f); }
    } closer{f};
    const WavLayout l = wav_layout(f);
    if (!l.riff) {
        reason = "not a WAV file (this build reads only WAV files)";
        return false;
    }
    if (!l.data) {
        reason = "WAV file without sample data";
        return false;
    }
    const int bits = l.bits, channels = l.channels;
    const bool pcm = l.format == 1 && bits >= 8 && bits <= 32 && bits % 8 == 0;
    const bool flt = l.format == 3 && (bits == 32 || bits == 64);
    if (channels < 1 || (!pcm && !flt)) {
        reason = "unsupported WAV sample format";
        return false;
    }
    // The checks above make both factors at least 1, so the divisions by frame are defined.
    const size_t width = size_t(bits) / 8, frame = width * channels;
    // Only what the file holds is taken, whatever its header announces.
    const uint64_t frames = l.data_present / frame;
    // The limit counts samples over all channels and is tested before the buffer is allocated.
    if (frames * uint64_t(channels) > uint64_t(max_samples)) {
        reason = "it holds more than the limit of " +
                 std::to_string(max_samples) + " samples (--max-samples)";
        return false;
    }
    out.frames = static_cast<int64_t>(frames);
    out.declared_frames = static_cast<int64_t>(l.data_declared / frame);
    out.channels = channels;
    out.samplerate = l.rate;
    out.samples.assign(size_t(frames) * channels, 0.0f);
    if (std::fseek(f, static_cast<long>(l.data_at), SEEK_SET) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    // Blocks of at most 256 KiB, however wide a frame is.
    const size_t block_frames = std::max<size_t>(1, (size_t(1) << 18) / frame);
    // A single frame can exceed 256 KiB, as with 65535 channels of 8 bytes (524280); the quotient
    // is then 0, and the minimum of one frame keeps the loop advancing.
    std::vector<unsigned char> block(frame * block_frames);
    size_t i = 0;
    for (uint64_t left = frames; left > 0;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left, block_frames));
        if (std::fread(block.data(), frame, n, f) != n) {
            reason = "read error";
            return false;
        }
        left -= n;
        const unsigned char *p = block.data();
        for (size_t k = 0; k < n * channels; ++k, ++i, p += width) {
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
                // Aligning at the top puts the sign bit in bit 31 for each width, so one scale
                // serves all: the 24-bit bytes 00 00 40 become 0x40000000, which is 0.5.
                for (size_t b = 0; b < width; ++b) u |= uint32_t(p[b]) << (8 * (4 - width + b));
                int32_t x;
                std::memcpy(&x, &u, 4);
                v = static_cast<float>(x / 2147483648.0);
            }
            out.samples[i] = v;
        }
    }
    return true;
}

// pcm_bits of 0 selects 32-bit float; any other value is the width of integer samples. A null
// result comes with a reason.
std::unique_ptr<SoundWriter> open_wav_writer(const std::string &target,
                                             int channels, double samplerate,
                                             std::string &reason, int pcm_bits)
{
    if (channels < 1 || channels > 65535) {
        reason = "WAV cannot hold " + std::to_string(channels) + " channels";
        return nullptr;
    }
    // Rounded to a whole number, as the header field is an integer: 44099.6 is stored as 44100. A
    // rate that is zero, negative, NaN or too large falls back to 44100.
    uint32_t rate = samplerate > 0 && samplerate < 2147483647.0
                        ? static_cast<uint32_t>(samplerate + 0.5)
                        : 44100;
    auto pending = std::make_unique<PendingFile>();
    if (!pending->create(target, reason)) return nullptr;
    std::FILE *f = pending->open_stream(reason);
    if (!f) return nullptr;
    std::unique_ptr<WavWriter> w(new WavWriter(std::move(pending), f, channels, rate,
                                                pcm_bits ? pcm_bits : 32, pcm_bits != 0));
    // On failure w is destroyed here, which closes the stream and drops the pending file
    // uncommitted.
    if (!w->start(reason)) return nullptr;
    return std::unique_ptr<SoundWriter>(w.release());
}

}  // namespace tbrun
