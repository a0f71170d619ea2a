// The WAV writer of a build without libsndfile (the Windows cross build),
// compiled here on its own: a write that would take the file past what it
// holds is refused before a byte of it is written, and the target is left
// alone.
#include "replacefile.h"
#include "shellfiles.h"
#include "soundfile.h"
#include "wavfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

TEST(NativeWav, AWriteThatWouldPassTheFileSizeLimitIsRefusedBeforeAnyByteOfIt)
{
    const fs::path d = shellfiles::fresh_dir("nativewav");
    const std::string target = (d / "big.wav").string();
    std::string reason;
    auto w = tbrun::open_wav_writer(tbrun::temporary_name_for(target), target, 8,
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
