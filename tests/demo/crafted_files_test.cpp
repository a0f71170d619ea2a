// Sound files made to hurt: a frame or none at rates far from the host's,
// headers that claim what the file does not hold, wide frames.  Each is
// loaded and played by tonbank-run at a rate below and above its own (so
// that the resampler gets it as well), and read by the runner's own WAV
// reader; none may end the runner any other way than with a reason.
#include "runcmd.h"

#include "wavfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using runcmd::fresh;
using runcmd::Result;
using runcmd::runner;

// Appends the low 16 bits of v, low byte first as RIFF files have it; higher bits are dropped.
void put16(std::string &s, uint32_t v)
{
    s += char(v & 0xff);
    s += char(v >> 8 & 0xff);
}
void put32(std::string &s, uint32_t v)
{
    put16(s, v & 0xffff);
    put16(s, v >> 16);
}
// High byte first, the order AIFF uses for its chunk sizes and counts.
void put32be(std::string &s, uint32_t v)
{
    for (int i = 3; i >= 0; --i) s += char(v >> (8 * i) & 0xff);
}

// The defaults make a valid file of one mono 32-bit float frame, so a case sets only the fields it
// bends. The two claims are 64-bit so that -1 stays apart from every 32-bit value, 0 included.
struct Wav {
    uint32_t rate = 44100;
    uint16_t channels = 1, format = 3, bits = 32;
    uint32_t frames = 1;              // frames of samples present
    int64_t data_size = -1;           // what the data chunk claims; -1: the truth
    int64_t block_align = -1;         // -1: channels * bits / 8
};

std::string wav(const Wav &w)
{
    // Whole bytes only: 12 bits give a width of 1, so pcm12.wav holds one byte per sample under a
    // header that says 12.
    const uint32_t width = w.bits / 8;
    std::string samples;
    for (uint32_t i = 0; i < w.frames * w.channels; ++i) {
        if (w.format == 3 && w.bits == 32) {
            const float v = 0.5f;
            uint32_t u;
            std::memcpy(&u, &v, 4);
            put32(samples, u);
        } else {
            // Only the top byte is set: 24 bits give 0x400000, which is 0.5, and a 64-bit double
            // reads as 2.0.
            for (uint32_t b = 0; b < width; ++b) samples += char(b + 1 == width ? 0x40 : 0);
        }
    }
    std::string fmt;
    put16(fmt, w.format);
    put16(fmt, w.channels);
    put32(fmt, w.rate);
    // Wraps modulo 2^32 at the highest rate: 2147483647 * 4 is written as 4294967292.
    put32(fmt, w.rate * w.channels * width);
    put16(fmt, w.block_align < 0 ? w.channels * width : uint32_t(w.block_align));
    put16(fmt, w.bits);
    std::string body = "WAVEfmt ";
    put32(body, uint32_t(fmt.size()));
    body += fmt + "data";
    // A claim changes this field alone; the samples that follow and the RIFF size below stay true
    // to the bytes present.
    put32(body, w.data_size < 0 ? uint32_t(samples.size()) : uint32_t(w.data_size));
    body += samples;
    std::string file = "RIFF";
    put32(file, uint32_t(body.size()));
    return file + body;
}

// The 80-bit extended number AIFF gives its rate in.
std::string extended(double v)
{
    std::string s(10, '\0');
    // Zero, negative and NaN rates all become ten zero bytes, which is how aiff_norate.aif gets
    // its rate of 0.
    if (!(v > 0)) return s;
    int e = 0;
    const double m = std::frexp(v, &e);  // v = m * 2^e, m in [0.5, 1)
    // The format counts its mantissa from 1 up, not from 0.5, hence e - 1, plus the bias 16383.
    // For 44100, e is 16 and the exponent 16398 (0x400E).
    const uint16_t exp = uint16_t(e - 1 + 16383);
    // The leading 1 is stored, not implied, so m scaled by 2^64 fills all 64 bits: 44100 gives
    // 0xAC44 followed by zeros.
    const uint64_t mant = uint64_t(std::ldexp(m, 64));
    s[0] = char(exp >> 8);
    s[1] = char(exp & 0xff);
    for (int i = 0; i < 8; ++i) s[2 + i] = char(mant >> (8 * (7 - i)) & 0xff);
    return s;
}

// Builds a 16-bit AIFF file. `claimed` replaces only the frame count in COMM; SSND holds `frames`
// frames either way.
std::string aiff(double rate, uint16_t channels, uint32_t frames, int64_t claimed = -1)
{
    std::string comm;
    comm += char(channels >> 8);
    comm += char(channels & 0xff);
    put32be(comm, claimed < 0 ? frames : uint32_t(claimed));
    comm += char(0);
    comm += char(16);
    comm += extended(rate);
    std::string ssnd;
    put32be(ssnd, 0);
    put32be(ssnd, 0);
    // The length is passed because the second byte is NUL, which would otherwise end the string
    // after one byte. Each sample is 0x2000, or 0.25.
    for (uint32_t i = 0; i < frames * channels; ++i) ssnd += std::string("\x20\x00", 2);
    std::string body = "AIFFCOMM";
    put32be(body, uint32_t(comm.size()));
    body += comm + "SSND";
    put32be(body, uint32_t(ssnd.size()));
    body += ssnd;
    std::string file = "FORM";
    put32be(file, uint32_t(body.size()));
    return file + body;
}

struct Crafted {
    std::string name, bytes;
};

// The grid's names carry meaning: the test takes a leading "f" and a second character other than 0
// for a WAV file that has frames. A new case outside the grid must not start with "f".
std::vector<Crafted> crafted_files()
{
    std::vector<Crafted> files;
    const uint32_t rates[] = {1, 2, 8000, 44099, 44101, 96000, 2000000, 2147483647u};
    for (uint32_t frames : {0u, 1u, 2u})
        for (uint32_t rate : rates) {
            Wav w;
            w.rate = rate;
            w.frames = frames;
            files.push_back({"f" + std::to_string(frames) + "_" + std::to_string(rate) + ".wav",
                             wav(w)});
            files.push_back({"a" + std::to_string(frames) + "_" + std::to_string(rate) + ".aif",
                             aiff(rate, 2, frames)});
        }
    // Takes the Wav by value, so w can be changed further for the next case; settings carry over
    // until w = Wav() resets them.
    auto add = [&](const std::string &name, Wav w) { files.push_back({name, wav(w)}); };
    Wav w;
    w.channels = 1024;
    add("wide.wav", w);
    w.rate = 96000;
    add("wide96.wav", w);
    w = Wav();
    w.data_size = 0x7fffffff;  // claims far more than it holds
    add("claims.wav", w);
    w.rate = 96000;
    add("claims96.wav", w);
    w = Wav();
    w.channels = 0;
    add("nochannels.wav", w);
    w = Wav();
    w.rate = 0;
    add("norate.wav", w);
    w = Wav();
    w.block_align = 0;
    add("noalign.wav", w);
    w = Wav();
    w.format = 1, w.bits = 24, w.frames = 2, w.rate = 96000;
    add("pcm24.wav", w);
    // Format 1 and the rate of 96000 stay from the case above.
    w.bits = 8, w.frames = 1;
    add("pcm8.wav", w);
    w.bits = 12;
    add("pcm12.wav", w);
    w = Wav();
    w.bits = 64, w.frames = 1, w.rate = 192000;
    add("double.wav", w);
    const std::string whole = wav(Wav());
    // The header is 44 bytes and the whole file 48. The cuts leave the RIFF tag alone, the header
    // up to WAVE, half of the fmt fields, and a full header whose 4 bytes of data are missing.
    for (size_t cut : {size_t(4), size_t(12), size_t(30), size_t(44)})
        files.push_back({"cut" + std::to_string(cut) + ".wav", whole.substr(0, cut)});
    files.push_back({"aiff_claims.aif", aiff(96000, 1, 1, 0x7fffffff)});
    files.push_back({"aiff_norate.aif", aiff(0, 1, 1)});
    // Far past any integer rate, yet the 15-bit exponent holds it.
    files.push_back({"aiff_huge_rate.aif", aiff(1e300, 1, 1)});
    files.push_back({"aiff_nochannels.aif", aiff(44100, 0, 1)});
    return files;
}

}  // namespace

TEST(CraftedFiles, NoneEndsTheRunnerWithoutAReasonAtAnyRate)
{
    fs::path d = fresh("crafted");
    const std::vector<Crafted> files = crafted_files();
    for (const Crafted &f : files) shellfiles::write_file(d / f.name, f.bytes);
    for (const Crafted &f : files)
        for (int rate : {8000, 44100, 192000}) {
            SCOPED_TRACE(f.name + " at " + std::to_string(rate) + " Hz");
            const std::string sr = "sr " + std::to_string(rate) + "\n";
            Result load = runner(d, sr + "load a " + f.name + "\ninfo a\npeek a 0\n", "--quiet");
            Result play = runner(d, sr + "buffer b 8\nnew r tbreader~ 1 b\nsig r file " +
                                        f.name + "\ndsp on\nrun 4\n",
                                 "--quiet");
            for (const Result *r : {&load, &play}) {
                // A runner killed by a signal shows up as a status above 128 from the shell, or as
                // -1 from sh(), so it fails here.
                EXPECT_TRUE(r->status == 0 || r->status == 2) << r->status << "\n" << r->err;
                if (r->status == 2) {
                    EXPECT_NE(r->err.find("tonbank-run: s.tb:"), std::string::npos) << r->err;
                }
            }
            // A file of frames loads with frames, at any rate.
            if (load.status == 0 && f.name.compare(0, 1, "f") == 0 && f.name[1] != '0') {
                EXPECT_EQ(load.out.find("a: 0 frames"), std::string::npos) << load.out;
            }
        }
    // The runner's own WAV reader (the Windows build's) takes them too.
    for (const Crafted &f : files) {
        if (!tbrun::has_wav_extension(f.name)) continue;
        SCOPED_TRACE(f.name);
        tbrun::SoundData data;
        std::string reason;
        if (tbrun::read_wav_file((d / f.name).string(), int64_t(1) << 24, data, reason)) {
            EXPECT_EQ(data.samples.size(), size_t(data.frames) * size_t(data.channels));
        } else {
            EXPECT_FALSE(reason.empty());
        }
    }
}
