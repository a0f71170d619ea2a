// The WAV writer of a build without libsndfile (the Windows cross build),
// compiled here on its own: a write that would take the file past what it
// holds is refused before a byte of it is written, and the target is left
// alone.
#include "replacefile.h"
#include "shellfiles.h"
#include "soundfile.h"
#include "wavfile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

TEST(NativeWav, AWriteThatWouldPassTheFileSizeLimitIsRefusedBeforeAnyByteOfIt)
{
    const fs::path d = shellfiles::fresh_dir("nativewav");
    const std::string target = (d / "big.wav").string();
    std::string reason;
    auto w = tbrun::open_wav_writer(target, 8,
                                    44100, reason);
    ASSERT_TRUE(w) << reason;
    // 2 GiB less the header, in frames of 8 float channels.
    EXPECT_EQ(w->max_frames(), (0x7FFFFFFFll - 58) / 32);
    std::vector<float> frames(8 * 4, 0.25f);
    ASSERT_TRUE(w->write(frames.data(), 4, reason)) << reason;
    // The samples are not read: the count alone is refused.
    EXPECT_FALSE(w->write(frames.data(), w->max_frames(), reason));
    EXPECT_NE(reason.find("are more than a WAV file of this build (2 GiB; it writes no "
                          "RF64) holds"),
              std::string::npos)
        << reason;
    EXPECT_EQ(w->frames_written(), 4);
    ASSERT_TRUE(w->close(reason)) << reason;
    EXPECT_EQ(fs::file_size(target), 58u + 4 * 32);
    fs::remove_all(d);
}

namespace {

// The data chunk of a WAV file.
std::string wav_data(const std::string &bytes)
{
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size = 0;
        for (int i = 0; i < 4; ++i)
            size |= uint32_t(static_cast<unsigned char>(bytes[at + 4 + i])) << (8 * i);
        if (bytes.compare(at, 4, "data") == 0) return bytes.substr(at + 8, size);
        at += 8 + size + (size & 1);
    }
    return std::string();
}

template <typename T>
std::string native_data(const fs::path &dir, const std::vector<T> &samples, int bits)
{
    const std::string target = (dir / ("native" + std::to_string(bits) + ".wav")).string();
    std::string reason;
    auto w = tbrun::open_wav_writer(target, 1, 44100,
                                    reason, bits);
    EXPECT_TRUE(w && w->write(samples.data(), static_cast<int64_t>(samples.size()), reason) &&
                w->close(reason))
        << reason;
    return wav_data(shellfiles::read_file(target));
}

}  // namespace

TEST(NativeWav, IntegerSamplesAreTheOnesLibsndfileWrites)
{
    const std::string runner = TONBANK_RUN_PATH;
    if (runner.empty()) GTEST_SKIP();
    const fs::path d = shellfiles::fresh_dir("nativepcm");
    // Floats at the steps, between them, at and past full scale; NaN.
    const std::vector<float> values = {0.0f, 3.0f / 65536, -3.0f / 65536, 0.5f, -0.5f,
                                       1.0f, -1.0f, 1.5f, -1.5f, 0.99999f, -0.7f,
                                       0.3333333f, 5.9604645e-8f, -2.9802322e-8f,
                                       1.0f / 3, 2.0f / 3};
    std::string poke = "poke b 0";
    for (float v : values) {
        char text[40];
        std::snprintf(text, sizeof text, " %.9g", v);
        poke += text;
    }
    for (int bits : {16, 24, 32}) {
        SCOPED_TRACE(bits);
        const std::string b = std::to_string(bits);
        // Floats through save; doubles (a reader's linear interpolation
        // between them) through a tap, read back from dump.
        shellfiles::write_file(d / "s.tb",
                               "buffer b " + std::to_string(values.size()) + "\n" + poke +
                                   "\nsave b saved.wav " + b +
                                   "\nnew rd tbreader~ 1 b @units 0 @interp 2\n"
                                   "sig rd ramp 0 0.2371\ndsp on\nsend rd start\n"
                                   "tap rd:0 tapped.wav " + b + "\nrun 1\ndump rd:0\n");
        const std::string cmd = "cd '" + d.string() + "' && '" + runner + "' --quiet s.tb";
        FILE *p = popen(cmd.c_str(), "r");
        ASSERT_TRUE(p);
        std::string out;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ASSERT_EQ(pclose(p), 0);
        std::vector<double> dumped;
        const size_t at = out.find("rd:0~");
        ASSERT_NE(at, std::string::npos) << out;
        std::istringstream words(out.substr(at + 5));
        double v;
        while (words >> v) dumped.push_back(v);
        ASSERT_EQ(dumped.size(), 64u);
        EXPECT_EQ(native_data(d, values, bits),
                  wav_data(shellfiles::read_file(d / "saved.wav")));
        EXPECT_EQ(native_data(d, dumped, bits),
                  wav_data(shellfiles::read_file(d / "tapped.wav")));
    }
    fs::remove_all(d);
}
