// tonbank-run's checks of what users get wrong: each kind of mistake is a
// warning that --strict turns into status 3 naming the line, and a plain
// run ends with the count; runs render exactly the frames asked for; a
// script line must be text.
#include "runcmd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace fs = std::filesystem;

namespace {

using runcmd::fresh;
using runcmd::Result;
using runcmd::runner;
using runcmd::sh;
using shellfiles::quoted;
using shellfiles::read_file;

// The frames of a 32-bit float WAV file the runner wrote (plain WAV: its
// data chunk's size).
int64_t wav_frames(const std::string &bytes, int channels)
{
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size = 0;
        for (int i = 0; i < 4; ++i)
            size |= uint32_t(static_cast<unsigned char>(bytes[at + 4 + i])) << (8 * i);
        if (bytes.compare(at, 4, "data") == 0) return size / (4 * channels);
        at += 8 + size + (size & 1);
    }
    return -1;
}

}  // namespace

TEST(Strict, EachKindOfMistakeStopsAStrictRunAtItsLineAndCountsInAPlainOne)
{
    fs::path d = fresh("strict");
    const std::string head = "buffer b 4410\nnew lp tblooper~ 1 b\n";  // lines 1, 2
    struct Case {
        const char *what;
        std::string line;  // line 3
        std::string err;   // a part of the strict run's standard error
    } cases[] = {
        {"a loop mode past the modes", "send lp loop 7",
         "lp: loop 7 is not one of 0, 1 or 2"},
        {"a negative loop mode", "send lp loop -1", "lp: loop -1 is not one of 0, 1 or 2"},
        {"an interpolation past the modes", "send lp interp 5",
         "lp: interp 5 is not one of 0, 1 or 2"},
        {"a mode past the modes at creation", "new lq tblooper~ 1 b @xfade 9",
         "lq: @xfade 9 is not one of 0, 1, 2 or 3"},
        {"an unknown unit mode", "send lp units 9",
         "the library refused a value or message (--strict): tblooper~ - Unknown unit mode"},
        {"wrong arguments for an attribute", "send lp xshape linear",
         "wrong arguments for attribute xshape"},
        {"an unknown message", "send lp strat", "message unhandled"},
        {"a buffer name that names nothing, at dsp on",
         "new lq tblooper~ 2 chrod\ndsp on", "lq: no buffer~ is named chrod"},
        {"a buffer name that names nothing, at start",
         "new lq tblooper~ 1 chrod\nsend lq start", "lq: no buffer~ is named chrod"},
        {"a set to a name that names nothing", "send lp set chrod",
         "can't find buffer chrod"},
        {"a run with the chain off", "run 2s",
         "warning: run 2s with the signal chain off"},
        {"a misspelled class", "new x tblooperr~", "warning: x: could not create tblooperr~"},
        {"the old form of the creation arguments", "new x tblooper~ b 1",
         "old style command line detected"},
        {"an object that refuses its arguments", "new x tbcapture~ -1 b",
         "channel count -1 is negative"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string script = head + c.line + "\necho not reached\n";
        Result strict = runner(d, script, "--strict");
        EXPECT_EQ(strict.status, 3) << strict.err;
        EXPECT_NE(strict.err.find(c.err), std::string::npos) << strict.err;
        EXPECT_NE(strict.err.find("tonbank-run: s.tb:"), std::string::npos) << strict.err;
        EXPECT_EQ(strict.out.find("not reached"), std::string::npos);

        // Both name the line of the mistake, the last of the case's lines.
        const std::string at =
            "tonbank-run: s.tb:" +
            std::to_string(3 + std::count(c.line.begin(), c.line.end(), '\n')) + ": ";
        EXPECT_EQ(strict.err.rfind(at, 0), 0u) << strict.err;

        Result plain = runner(d, script);
        EXPECT_EQ(plain.status, 0) << plain.err;
        EXPECT_NE(plain.out.find("not reached"), std::string::npos);
        EXPECT_NE(plain.err.find(at + "warning: "), std::string::npos) << plain.err;
        EXPECT_NE(plain.err.find("; run with --strict to stop at the first\n"),
                  std::string::npos)
            << plain.err;
    }

    // The line named is the one that made the mistake.
    Result r = runner(d, head + "echo fine\nsend lp loop 7\n", "--strict");
    EXPECT_EQ(r.err.rfind("tonbank-run: s.tb:4: warning: lp: loop 7", 0), 0u) << r.err;

    // Valid values, a buffer made before dsp on and a run with the chain on
    // give no warning; one mistake made twice is told once.
    Result clean = runner(d, "new lp tblooper~ 1 later @loop 2\nbuffer later 100\n"
                             "send lp loop 0\nsend lp interp 2\ndsp on\nsend lp start\n"
                             "run 10ms\n",
                          "--strict");
    EXPECT_EQ(clean.status, 0) << clean.err;
    EXPECT_EQ(clean.err, "");
    Result twice = runner(d, head + "send lp loop 7\nsend lp loop 7\nsend lp loop 3\n");
    EXPECT_NE(twice.err.find("tonbank-run: 2 warnings;"), std::string::npos) << twice.err;
}

TEST(Lengths, RunsRenderTheFramesAskedForAndTapsHoldExactlyThose)
{
    fs::path d = fresh("lengths");
    const std::string head = "buffer b 1000\nnew rd tbreader~ 1 b\nsig rd ramp 0 1\n"
                             "dsp on\n";
    // 2 s at 44100 Hz are 88200 frames, not the 1379 whole vectors that
    // cover them; two runs of 1 s write the same frames as one of 2 s.
    Result one = runner(d, head + "tap rd:0 one.wav\nrun 2s\n");
    ASSERT_EQ(one.status, 0) << one.err;
    Result two = runner(d, head + "tap rd:0 two.wav\nrun 1s\nrun 1000ms\n");
    ASSERT_EQ(two.status, 0) << two.err;
    const std::string a = read_file(d / "one.wav"), b = read_file(d / "two.wav");
    EXPECT_EQ(wav_frames(a, 1), 88200);
    EXPECT_EQ(a, b) << "a run that goes on where the last vector left off";
    // A tap that begins inside a vector begins with its frames not yet
    // asked for; a run of vectors is whole vectors.
    Result late = runner(d, head + "run 10\nrun 7\ntap rd:0 late.wav\nrun 100\ntap rd:0 off\n"
                                   "tap rd:0 vec.wav\nrun 3\n");
    ASSERT_EQ(late.status, 0) << late.err;
    EXPECT_EQ(wav_frames(read_file(d / "late.wav"), 1), 6400);
    EXPECT_EQ(wav_frames(read_file(d / "vec.wav"), 1), 192);

    // --max-time and the progress line count the frames asked for.
    Result timed = runner(d, head + "run 5s\nrun 5s\n", "--max-time 10 --progress");
    EXPECT_EQ(timed.status, 0) << timed.err;
    EXPECT_NE(timed.err.find("rendered 5.000 s of 5.000 s (100%)"), std::string::npos)
        << timed.err;
}

TEST(ScriptText, ALineThatIsNoTextIsAnErrorNamingIt)
{
    fs::path d = fresh("text");
    struct Case {
        const char *what;
        std::string line;
        std::string err;
    } cases[] = {
        {"a NUL byte", std::string("echo a\0b", 8), "s.tb:2: the line holds a NUL byte at column 7"},
        {"Latin-1 in a comment", "# caf\xe9", "s.tb:2: the line holds bytes that are not UTF-8"},
        {"an overlong form", "echo \xc0\xaf", "not UTF-8 text at column 6"},
        {"a surrogate", "echo \xed\xa0\x80", "not UTF-8 text at column 6"},
        {"a cut sequence", "echo \xe2\x82", "not UTF-8 text at column 6"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Result r = runner(d, "echo first\n" + c.line + "\necho after\n");
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("after"), std::string::npos);
    }
    Result utf8 = runner(d, "echo caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5 # \xc3\xa9t\xc3\xa9\n");
    EXPECT_EQ(utf8.status, 0) << utf8.err;
    EXPECT_NE(utf8.out.find("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5\n"), std::string::npos);
}
