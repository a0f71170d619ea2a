// What tonbank-run writes and reads the way users of other audio tools
// expect: sample formats, NaN and infinity where a format has no room for
// them, files at another sample rate, files past 4 GiB, the format limits
// checked before anything is written, links as targets and the surround
// meaning Vorbis gives a sixth channel.
#include "runcmd.h"

#include <gtest/gtest.h>

#include <sys/statvfs.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using runcmd::fresh;
using runcmd::have;
using runcmd::Result;
using runcmd::runner;
using runcmd::sh;
using shellfiles::read_file;

std::string soxi(const fs::path &dir, const std::string &flag, const std::string &file)
{
    Result r = sh(dir, "soxi " + flag + " " + file);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out.substr(0, r.out.find('\n'));
}

// Frames of sine at HZ, read from the lines `peek` prints: the rate of
// sign changes gives the pitch.
double pitch(const std::string &out, const std::string &name, double rate)
{
    std::istringstream in(out);
    std::string line;
    double last = 0;
    int64_t n = 0, changes = 0;
    while (std::getline(in, line)) {
        if (line.compare(0, name.size() + 1, name + "[") != 0) continue;
        double v = std::stod(line.substr(line.find(']') + 1));
        if (n > 0 && (v >= 0) != (last >= 0)) ++changes;
        last = v;
        ++n;
    }
    return n > 1 ? changes / 2.0 * rate / (n - 1) : 0;
}

uint64_t le64(const std::string &s, size_t at)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t(static_cast<unsigned char>(s[at + i])) << (8 * i);
    return v;
}

}  // namespace

TEST(SampleFormats, SaveAndTapWriteTheFormatAskedForAndRefuseWhatTheTypeCannotHold)
{
    if (!have("soxi")) GTEST_SKIP() << "sox is not installed";
    fs::path d = fresh("sampleformats");
    struct Case {
        const char *line;
        const char *file;
        const char *bits;
        const char *encoding;
    } cases[] = {
        {"save b s16.wav 16", "s16.wav", "16", "Signed Integer PCM"},
        {"save b s24.wav 24", "s24.wav", "24", "Signed Integer PCM"},
        {"save b s32.wav 32", "s32.wav", "32", "Signed Integer PCM"},
        {"save b sf.wav float", "sf.wav", "32", "Floating Point PCM"},
        {"save b s.wav", "s.wav", "32", "Floating Point PCM"},
        {"save b s16.flac 16", "s16.flac", "16", "FLAC"},
        {"save b s16.aiff 16", "s16.aiff", "16", "Signed Integer PCM"},
        {"tap rd:0 t16.wav 16\nrun 10", "t16.wav", "16", "Signed Integer PCM"},
    };
    const std::string head = "buffer b 1000\npoke b 0 0.5 -0.5 1.5\nnew rd tbreader~ 1 b\n"
                             "sig rd ramp 0 0.01\ndsp on\n";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        Result r = runner(d, head + c.line + "\n");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(soxi(d, "-b", c.file), c.bits);
        EXPECT_NE(soxi(d, "-e", c.file).find(c.encoding), std::string::npos);
    }
    // 16-bit: rounded to the nearest step, the over clipped.
    Result back = runner(d, "load c s16.wav\npeek c 0 3\n");
    EXPECT_NE(back.out.find("c[0] 0.5\nc[1] -0.5\nc[2] 0.9999695\n"),
              std::string::npos)
        << back.out;

    struct Refused {
        const char *line;
        const char *err;
    } refused[] = {
        {"save b x.wav 8", "s.tb:6: sample format must be 16, 24, 32 or float, not 8"},
        {"save b x.flac float", "FLAC holds 16- or 24-bit samples"},
        {"save b x.ogg 16", "Vorbis has no sample format to choose"},
        {"tap rd:0 x.opus 24", "Opus has no sample format to choose"},
    };
    for (const Refused &c : refused) {
        SCOPED_TRACE(c.line);
        Result r = runner(d, head + c.line + "\n");
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}

TEST(SampleFormats, NanAndInfinityBecomeZeroWithOneWarningWhereTheFormatHasNoRoom)
{
    fs::path d = fresh("nan");
    const std::string head = "buffer b 100\npoke b 40 0.25 nan inf -inf\n";
    struct Case {
        std::string lines;
        const char *file;
    } cases[] = {
        {"save b keep.flac", "keep.flac"},
        {"save b keep.wav 24", "keep.wav"},
        {"new rd tbreader~ 1 b @units 0 @interp 0\nsig rd ramp 0 1\ndsp on\n"
         "send rd start\ntap rd:0 tap.flac\nrun 1\nrun 1",
         "tap.flac"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        Result r = runner(d, head + c.lines + "\n");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(std::string("warning: ") + c.file +
                             " cannot hold NaN or infinity: 3 samples written as 0, the "
                             "first in frame 41"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("1 warning; run with --strict"), std::string::npos) << r.err;
        Result back = runner(d, std::string("load c ") + c.file + "\npeek c 40 4\n");
        EXPECT_NE(back.out.find("c[40] 0.25\nc[41] 0\nc[42] 0\nc[43] 0\n"), std::string::npos)
            << back.out;
    }
    // The warning of a tap closed at the end of the run ends a strict run
    // too, with the last line.
    Result strict = runner(d, head + cases[2].lines + "\n", "--strict");
    EXPECT_EQ(strict.status, 3);
    EXPECT_EQ(strict.err.rfind("tonbank-run: s.tb:9: warning: tap.flac cannot hold NaN", 0), 0u)
        << strict.err;

    // A float file keeps them.
    Result f = runner(d, head + "save b float.wav\nload c float.wav\npeek c 41 3\n");
    EXPECT_EQ(f.err, "");
    EXPECT_NE(f.out.find("c[41] nan\nc[42] inf\nc[43] -inf\n"), std::string::npos) << f.out;
}

TEST(Resampling, AFileAtAnotherRatePlaysAtItsPitchUnlessLoadedRaw)
{
    fs::path d = fresh("resample");
    // One second of 1000 Hz at 48 kHz, loaded into a 44.1 kHz session.
    Result made = runner(d, "sr 48000\nbuffer b 48000\nnew g tbcapture~ 1 b\n"
                            "sig g sine 1000 0.5\ndsp on\nsend g start\nrun 1s\nsave b s48.wav\n");
    ASSERT_EQ(made.status, 0) << made.err;
    Result r = runner(d, "load t s48.wav\ninfo t\npeek t 0 44100\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("t: 44100 frames, 1 channels"), std::string::npos);
    EXPECT_NEAR(pitch(r.out, "t", 44100), 1000, 2);
    EXPECT_NE(r.err.find("s.tb:1: notice: sound file s48.wav is at 48000 Hz, the host at "
                         "44100 Hz; resampled to 44100 Hz: 48000 frames became 44100"),
              std::string::npos)
        << r.err;
    Result raw = runner(d, "load t s48.wav raw\ninfo t\npeek t 0 48000\n");
    ASSERT_EQ(raw.status, 0) << raw.err;
    EXPECT_NE(raw.out.find("t: 48000 frames"), std::string::npos);
    EXPECT_NEAR(pitch(raw.out, "t", 44100), 918.75, 2) << "today's speed, 0.919";
    EXPECT_NE(raw.err.find("used as they are (raw)"), std::string::npos) << raw.err;
}

TEST(Limits, AFormatsSizeLimitIsCheckedBeforeAnythingIsRendered)
{
    fs::path d = fresh("limits");
    // An AIFF file holds 4 GiB: 30000 s of one float channel would pass it.
    Result r = runner(d, "buffer b 100\nnew rd tbreader~ 1 b\ndsp on\ntap rd:0 big.aiff\n"
                         "run 1s\nrun 30000s\necho no\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("s.tb:6: cannot write sound file big.aiff (tapped in s.tb:4): "
                         "1323044100 frames of 1 channel are more than 4 GiB of AIFF holds"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("nothing of this run was rendered"), std::string::npos);
    EXPECT_EQ(r.out.find("no\n"), std::string::npos);
}

TEST(Limits, AWavFilePast4GiBIsWrittenAsRf64WithEveryFrame)
{
    // A file of 4 GiB in memory (/dev/shm), where there is room for it
    // twice (the buffer and the file); a disk would take a minute.
    const fs::path shm = "/dev/shm";
    struct statvfs fsinfo;
    const bool room = fs::is_directory(shm) && statvfs(shm.c_str(), &fsinfo) == 0 &&
                      double(fsinfo.f_bavail) * fsinfo.f_frsize > 10e9;
    std::ifstream meminfo("/proc/meminfo");
    std::string word;
    double available = 0;
    while (meminfo >> word)
        if (word == "MemAvailable:" && meminfo >> available) break;
    if (!room || available * 1024 < 14e9)
        GTEST_SKIP() << "needs 10 GB free in /dev/shm and 14 GB of memory";
    const fs::path d = shm / ("tonbank-test-rf64-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    runcmd::made_dirs.dirs.push_back(d);
    // 8 channels of 134217792 frames: 4 GiB and 2 KiB of float samples.
    const int64_t frames = 134217792;
    Result r = runner(d, "buffer b " + std::to_string(frames) + " 8\npoke b " +
                             std::to_string(frames - 1) + " 0 0 0 0 0 0 0 0.5\n"
                             "save b big.wav\n"
                             "buffer s 10 8\nsave s small.wav\n",
                      "--max-samples 1100000000");
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream in(d / "big.wav", std::ios::binary);
    std::string head(80, '\0');
    in.read(&head[0], 80);
    ASSERT_EQ(head.compare(0, 4, "RF64"), 0);
    ASSERT_EQ(head.compare(12, 4, "ds64"), 0);
    const uint64_t data_bytes = le64(head, 28), sample_count = le64(head, 36);
    EXPECT_EQ(data_bytes, uint64_t(frames) * 8 * 4);
    EXPECT_EQ(sample_count, uint64_t(frames));
    EXPECT_GE(fs::file_size(d / "big.wav"), data_bytes);
    // The last frame is there, at the end of the data.
    in.seekg(-4, std::ios::end);
    float last = 0;
    in.read(reinterpret_cast<char *>(&last), 4);
    EXPECT_EQ(last, 0.5f);
    fs::remove(d / "big.wav");
    // Below the limit a .wav stays plain WAV.
    EXPECT_EQ(read_file(d / "small.wav").compare(0, 4, "RIFF"), 0);
}

TEST(Targets, ASaveOntoALinkWritesTheFileItPointsTo)
{
    fs::path d = fresh("links");
    fs::create_directories(d / "store");
    fs::create_symlink("store/take.wav", d / "take.wav");
    Result r = runner(d, "buffer b 10\npoke b 0 0.5\nsave b take.wav\nsave b out.svg\n"
                         "plot b take.svg\n");
    ASSERT_EQ(r.status, 2) << "out.svg names no sound format";
    EXPECT_TRUE(fs::is_symlink(d / "take.wav"));
    EXPECT_TRUE(fs::is_regular_file(d / "store" / "take.wav"));
    Result back = runner(d, "load c store/take.wav\npeek c 0\n");
    EXPECT_NE(back.out.find("c[0] 0.5\n"), std::string::npos) << back.out;
    for (const auto &e : fs::directory_iterator(d / "store"))
        EXPECT_EQ(e.path().filename(), "take.wav") << "no temporary file left";
}

TEST(Targets, SixChannelsToVorbisOrOpusWarnOfTheSixthChannel)
{
    fs::path d = fresh("surround");
    struct Case {
        const char *line;
        bool warns;
    } cases[] = {
        // (.ogg warns alike; libvorbisenc leaks a block when it sets up six
        // channels, which the leak checker of the sanitizer build reports.)
        {"save b six.opus", true},
        {"save b six.wav", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        Result r = runner(d, std::string("sr 48000\nbuffer b 100 6\n") + c.line + "\n");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("gives channel 6 a special meaning") != std::string::npos, c.warns)
            << r.err;
    }
    Result five = runner(d, "sr 48000\nbuffer b 100 5\nsave b five.ogg\n");
    EXPECT_EQ(five.err, "");
}
