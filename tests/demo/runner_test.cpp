// tonbank-run as a batch tool: the files it writes read back the same with
// its own reader and with another program, a failing write leaves the old
// file alone, multi-outlet taps, the batch options and the checks of bad
// input (each with its message and exit status).
#include "runcmd.h"
#include "shellfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using shellfiles::quoted;
using shellfiles::read_file;
using shellfiles::write_file;
using runcmd::fresh;
using runcmd::have;
using runcmd::Result;
using runcmd::runner;
using runcmd::sh;

// Tells whether the runner can write this format by saving a one-frame buffer under that extension
// and looking at the exit status. The rate belongs to the probe because a format may refuse a
// rate; its fraction is dropped, as the script takes it as an int.
bool runner_writes(const std::string &ext, double rate)
{
    fs::path d = fresh("formats");
    Result r = runner(d, "sr " + std::to_string(int(rate)) + "\nbuffer b 1\nsave b x." +
                             ext + "\n");
    return r.status == 0;
}

// The samples `peek` prints for NAME, interleaved, as the 32-bit floats
// they are.
std::vector<double> peeked(const std::string &out, const std::string &name)
{
    std::vector<double> v;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        // The bracket is part of the prefix, so name b takes "b[0] 0.5" but passes over lines such
        // as "buffer" or "b2[0] 0.5".
        if (line.compare(0, name.size() + 1, name + "[") != 0) continue;
        std::istringstream words(line.substr(line.find(']') + 1));
        // Reading stops at the first word that is not a number. The cast rounds each printed
        // decimal to the nearest 32-bit float, so that values can be compared exactly.
        double x;
        while (words >> x) v.push_back(static_cast<float>(x));
    }
    return v;
}

// A file's samples as another program decodes them, as 32-bit floats.
std::vector<double> decoded_elsewhere(const fs::path &dir, const std::string &file,
                                      int channels)
{
    std::string raw = file + ".raw";
    std::string cmd;
    // The length is tested first because size() - 5 is unsigned and would wrap for a shorter name.
    // Opus takes two steps, opusdec to a float WAV and then sox; the && makes a failure of opusdec
    // the status of the whole command. Names go in unquoted and must be plain shell words.
    if (file.size() > 5 && file.compare(file.size() - 5, 5, ".opus") == 0)
        cmd = "opusdec --quiet --float " + file + " " + file + ".wav && sox " +
              file + ".wav -t raw -e floating-point -b 32 -c " +
              std::to_string(channels) + " " + raw;
    else
        cmd = "sox " + file + " -t raw -e floating-point -b 32 -c " +
              std::to_string(channels) + " " + raw;
    Result r = sh(dir, cmd);
    // An ASSERT cannot be used in a function that returns a value, so a failed decoder lets the
    // code run on. A raw file that was not made reads as an empty string and gives an empty
    // vector, which the caller's size check then reports.
    EXPECT_EQ(r.status, 0) << cmd << "\n" << r.err;
    std::string bytes = read_file(dir / raw);
    // Four bytes make one sample and a partial one at the end is dropped: 10 bytes give 2 samples.
    std::vector<double> v(bytes.size() / 4);
    for (size_t i = 0; i < v.size(); ++i) {
        float f;
        // The copy avoids reading a float through a char pointer that may not be aligned for it.
        // The bytes are taken in the host's own order.
        std::memcpy(&f, bytes.data() + 4 * i, 4);
        v[i] = f;
    }
    return v;
}

// Root of the mean squared difference over the length both vectors share; {0.1, 0.3} against {0.1,
// 0.1} gives sqrt(0.04 / 2), about 0.14. With nothing to compare it returns 1e9, so that an empty
// decode fails the accuracy bound instead of passing as perfect.
double rms_difference(const std::vector<double> &a, const std::vector<double> &b)
{
    double sum = 0;
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
    return n ? std::sqrt(sum / n) : 1e9;
}

// Largest single difference over the length both vectors share. Two vectors with nothing in common
// give 0, which looks like a perfect match, so the sizes have to be checked before the result
// means anything.
double max_difference(const std::vector<double> &a, const std::vector<double> &b)
{
    double m = 0;
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) m = std::max(m, std::fabs(a[i] - b[i]));
    return m;
}

// A stereo test signal: two sines at different pitches, half loud.
std::string stereo_poke(int frames, double rate)
{
    // The values follow interleaved, left then right for each frame, so a buffer of two channels
    // takes 2 * frames of them. At 44100 Hz the first sine has a period of 100 frames and reaches
    // its peak of 0.5 at frame 25.
    std::string poke = "poke b 0";
    for (int f = 0; f < frames; ++f) {
        char text[64];
        // Nine significant digits are enough to bring a 32-bit float back exactly from its decimal
        // text.
        std::snprintf(text, sizeof text, " %.9g %.9g",
                      0.5 * std::sin(2 * M_PI * 441 * f / rate),
                      0.25 * std::sin(2 * M_PI * 882 * f / rate + 1));
        poke += text;
    }
    return poke + "\n";
}

}  // namespace

TEST(SoundFiles, EveryWritableFormatReadsBackWithTheSameFramesHereAndElsewhere)
{
    // Without sox there is no second decoder for any format, so the whole test is skipped. A
    // missing opusdec or a format the runner cannot write is a failure instead, and the loop goes
    // on to the next format.
    if (!have("sox")) GTEST_SKIP() << "sox is not installed";
    struct Case {
        const char *ext;
        double rate;
        double accuracy;  // largest difference per sample; lossy: rms
        bool lossy;
        // sox reads CAF and W64 through libsndfile and scales their float
        // samples wrongly (0.1 comes out 0.125): only their length is
        // compared there.
        bool other_values = true;
    } cases[] = {
        {"wav", 44100, 0, false},          {"aif", 44100, 0, false},
        {"aiff", 44100, 0, false},         {"caf", 44100, 0, false, false},
        {"au", 44100, 0, false},           {"snd", 44100, 0, false},
        {"w64", 44100, 0, false, false},   {"flac", 44100, 1.2e-7, false},
        {"ogg", 44100, 0.02, true},        {"oga", 44100, 0.02, true},
        {"opus", 48000, 0.02, true},
    };
    // 4410 frames are not a whole number of Opus frames even at the smallest size, 120 samples at
    // 48 kHz (36.75 of them), so a codec that pads its last frame must still give back the exact
    // length.
    const int frames = 4410;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ext);
        // The extension is turned into a std::string because == on two char pointers would compare
        // addresses, not text.
        if (c.ext == std::string("opus") && !have("opusdec")) {
            ADD_FAILURE() << "opusdec (opus-tools) is not installed";
            continue;
        }
        // Probing first turns an unwritable format into one clear failure; without it the status
        // ASSERT below would end the test and leave the later formats untried.
        if (!runner_writes(c.ext, c.rate)) {
            ADD_FAILURE() << "this build does not write ." << c.ext;
            continue;
        }
        fs::path d = fresh(std::string("format-") + c.ext);
        std::string file = std::string("out.") + c.ext;
        // One run pokes the signal, saves it, loads the file into r and prints both buffers. What
        // was written is thus taken from the buffer itself, already rounded to floats, and not
        // from the sines computed here.
        std::string script = "sr " + std::to_string(int(c.rate)) + "\nbuffer b " +
                             std::to_string(frames) + " 2\n" +
                             stereo_poke(frames, c.rate) + "save b " + file +
                             "\nload r " + file + "\ninfo r\npeek b 0 " +
                             std::to_string(frames) + "\npeek r 0 " +
                             std::to_string(frames) + "\n";
        Result r = runner(d, script, "--quiet");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("r: " + std::to_string(frames) + " frames, 2 channels"),
                  std::string::npos)
            << r.out;
        std::vector<double> written = peeked(r.out, "b");
        std::vector<double> own = peeked(r.out, "r");
        std::vector<double> other = decoded_elsewhere(d, file, 2);
        // 4410 frames of 2 channels make 8820 values. The sizes are settled before the comparisons
        // because those look no further than the shorter vector.
        ASSERT_EQ(written.size(), size_t(2 * frames));
        ASSERT_EQ(own.size(), written.size());
        if (c.ext == std::string("opus")) {
            // opusdec keeps the codec's pre-skip padding off but may add
            // none at the end; the frames are the same count.
            EXPECT_EQ(other.size(), written.size());
        } else {
            ASSERT_EQ(other.size(), written.size());
        }
        // The length has been compared by now; putting the written samples in place of the decoded
        // ones makes the value check below pass for these formats.
        if (!c.other_values) other = written;
        if (c.lossy) {
            EXPECT_LT(rms_difference(own, written), c.accuracy);
            EXPECT_LT(rms_difference(other, written), c.accuracy);
        } else {
            // The bound is inclusive because the formats that keep floats exactly have an accuracy
            // of 0.
            EXPECT_LE(max_difference(own, written), c.accuracy);
            // sox holds samples as 32-bit integers on the way: a float
            // comes out within a step of 2^-24 or so.
            EXPECT_LE(max_difference(other, written), std::max(c.accuracy, 1.2e-7));
        }
    }
}

TEST(SoundFiles, AFailingWriteLeavesTheOldFileAsItWasAndSaysWhy)
{
    // Each case fails at a different point: when the format is opened for that rate, when the
    // extension is looked up, and while data goes out in a save or a tap. In the last two, 441000
    // frames, or 10 s of signal, are far more than 40 blocks can hold.
    struct Case {
        const char *what;
        std::string script;
        const char *prefix;  // before the runner on the shell line
        const char *reason;
    } cases[] = {
        {"a rate the format refuses", "sr 1000000\nbuffer b 100\nsave b keep.flac\n",
         "", "flac"},
        {"an extension naming no format", "buffer b 100\nsave b keep.mp3\n", "",
         ".mp3 names no format this build writes (known: .wav"},
        {"a file-size limit while saving", "buffer b 441000\nsave b keep.wav\n",
         "ulimit -f 40; ", "File too large"},
        {"a file-size limit while tapping",
         "buffer b 441000\nnew r tbreader~ 1 b\ndsp on\ntap r:0 keep.wav\nrun 10s\n",
         "ulimit -f 40; ", "File too large"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::path d = fresh("keep");
        const std::string old = "the old file, not a sound file at all\n";
        // All three names are planted in each case, so a write that lands on a target other than
        // its own shows up too.
        for (const char *name : {"keep.flac", "keep.mp3", "keep.wav"}) write_file(d / name, old);
        Result r = runner(d, c.script, "", c.prefix);
        // Passing a file-size limit raises SIGXFSZ, which by default ends a process. The limited
        // cases therefore also require that the runner outlives the signal and reports an ordinary
        // error with status 2.
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        // One newline means one message: a failed write must not set off further errors.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        for (const char *name : {"keep.flac", "keep.mp3", "keep.wav"})
            EXPECT_EQ(read_file(d / name), old) << name;
        for (const auto &e : fs::directory_iterator(d))
            EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos)
                << "left behind: " << e.path();
    }
}

namespace {

// Whether process pid holds a file in dir open, other than the names given.
bool holds_file_in(pid_t pid, const fs::path &dir, const std::vector<std::string> &but)
{
    // The open files are read from the links in Linux's /proc/PID/fd. If that directory cannot be
    // opened, because the process is gone, the error code leaves the loop empty and the answer is
    // false.
    std::error_code ec;
    for (const auto &e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code lec;
        const std::string to = fs::read_symlink(e.path(), lec).string();
        // A descriptor may be closed between listing and reading its link, so a failed read is
        // passed over. The slash in the prefix keeps /tmp/a from matching /tmp/ab/x. Links hold
        // resolved absolute paths, so dir must be one as well. A file without a name still shows
        // its directory there and is counted.
        if (lec || to.compare(0, dir.string().size() + 1, dir.string() + "/") != 0) continue;
        const std::string name = to.substr(dir.string().size() + 1);
        if (std::find(but.begin(), but.end(), name) == but.end()) return true;
    }
    return false;
}

// Sorted because a directory is listed in no particular order, and the callers compare the result
// with a whole vector.
std::vector<std::string> names_in(const fs::path &dir)
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// A run killed (SIGKILL, nothing of it runs on) while it writes a file
// leaves the old file and nothing else; the file it was writing is
// seen open first, so that the kill lands in the middle of the write.
TEST(SoundFiles, ARunKilledWhileWritingLeavesTheOldFileAndNothingElse)
{
    // Each script has far more to write than can be done before the poll below sees it: 80 million
    // samples in the save, ten hours of signal in the tap and the log.
    struct Case {
        const char *what;
        std::string script;
    } cases[] = {
        {"a save of a large buffer", "buffer b 40000000 2\nsave b keep.wav\n"},
        {"a tap over a long run",
         "buffer b 64\nnew r tbreader~ 1 b\nsig r ramp 0 0.001\ndsp on\n"
         "tap r:0 keep.wav\nrun 36000s\n"},
        {"a log of a long run",
         "buffer b 64\nnew lp tblooper~ 1 b @units 0\nlog keep.wav\ndsp on\n"
         "send lp start\nrun 36000s\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::path d = fresh("killed");
        const std::string old = "the old file\n";
        write_file(d / "keep.wav", old);
        write_file(d / "s.tb", c.script);
        // The runner is started by fork and exec, without a shell between, so that pid is the
        // writing process itself and the kill reaches it.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child leaves by _exit when something fails, so that it does not run the exit
            // handlers of the test program or flush its copied buffers. Its output goes to
            // /dev/null, which also keeps output files out of the directory that is listed
            // afterwards.
            if (chdir(d.c_str()) != 0) _exit(127);
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            execl(TONBANK_RUN_PATH, TONBANK_RUN_PATH, "s.tb", static_cast<char *>(nullptr));
            _exit(127);
        }
        bool seen = false;
        int status = 0;
        // Polls every 100 microseconds for at least 20 s in all (200000 * 100 us). A run that ends
        // early is reaped here and leaves seen false. The script is excepted because the runner
        // opens it to read, which says nothing about writing.
        for (int i = 0; i < 200000 && !seen; ++i) {
            if (waitpid(pid, &status, WNOHANG) == pid) break;
            seen = holds_file_in(pid, d, {"s.tb"});
            if (!seen) usleep(100);
        }
        ASSERT_TRUE(seen) << "the run ended or never wrote before it could be killed";
        kill(pid, SIGKILL);
        // Waiting makes sure the process is gone before the directory is listed. The status must
        // show a signal: a run that finished between the last poll and the kill would prove
        // nothing.
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(names_in(d), (std::vector<std::string>{"keep.wav", "s.tb"}));
        EXPECT_EQ(read_file(d / "keep.wav"), old);
    }
}

// Where a file being written has a name (a system without unnamed files,
// Windows), what a killed run left is removed at the next write of the
// same target: the files of processes that are gone, not those of a
// process still running, nor those for another target.
TEST(SoundFiles, TheNextWriteOfATargetRemovesWhatAKilledRunLeftForIt)
{
    fs::path d = fresh("stale");
    // A child that exits at once supplies the number of a process that is gone. It has to be
    // waited for, since an unreaped child still counts as existing. The test's own number serves
    // as the one still running.
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    const std::string dead = std::to_string(gone), alive = std::to_string(getpid());
    const std::vector<std::string> stale = {".keep.wav.tmp-" + dead + "-0",
                                            ".keep.wav.tmp-" + dead + "-17"};
    // Near misses, each wrong in one respect: a living process, another target, a letter where the
    // counter belongs, and no leading dot.
    const std::vector<std::string> kept = {".keep.wav.tmp-" + alive + "-0",
                                           ".other.wav.tmp-" + dead + "-0",
                                           ".keep.wav.tmp-" + dead + "-x", "keep.wav.tmp-" + dead + "-0"};
    for (const auto &n : stale) write_file(d / n, "left by a killed run");
    for (const auto &n : kept) write_file(d / n, "not ours to remove");
    Result r = runner(d, "buffer b 10\nsave b keep.wav\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> expect = kept;
    expect.push_back("keep.wav");
    // The run itself leaves its script and its captured output in the directory, so these belong
    // to the expected names.
    for (const char *n : {"run.stderr", "run.stdout", "s.tb"}) expect.push_back(n);
    std::sort(expect.begin(), expect.end());
    EXPECT_EQ(names_in(d), expect);
}

TEST(Taps, AMultiOutletTapHoldsWhatARecorderTakesFromTheSameOutlets)
{
    fs::path d = fresh("tap");
    // A stereo reader plays a stereo buffer; its two outlets go both into a
    // two-channel tap and into a two-channel recorder.
    std::string script = "vs 32\nbuffer b 3000 2\n" + stereo_poke(3000, 44100) +
                         "buffer rec 3000 2\n"
                         "new rd tbreader~ 2 b @units 0\n"
                         "new cap tbcapture~ 2 rec @units 0\n"
                         "connect rd:0 cap:0\nconnect rd:1 cap:1\n"
                         "sig rd ramp 0 1\ndsp on\nsend rd start\n"
                         "send cap start\ntap rd:0-1 both.wav\nrun 80\ntap rd:0-1 off\n"
                         "load t both.wav\ninfo t\npeek t 0 2560\npeek rec 0 2560\n";
    Result r = runner(d, script, "--quiet");
    ASSERT_EQ(r.status, 0) << r.err;
    // 80 vectors of 32 samples make 2560 frames, which fit in the 3000 of both buffers, so neither
    // the reader nor the recorder reaches an end. The tap is switched off before the load so that
    // its file is complete.
    EXPECT_NE(r.out.find("t: 2560 frames, 2 channels"), std::string::npos) << r.out;
    std::vector<double> tapped = peeked(r.out, "t");
    std::vector<double> recorded = peeked(r.out, "rec");
    ASSERT_EQ(tapped.size(), size_t(2 * 2560));
    ASSERT_EQ(recorded.size(), tapped.size());
    EXPECT_EQ(max_difference(tapped, recorded), 0.0);
    // Against a vector of zeros the largest difference is the peak. The signal peaks at 0.5, so
    // this rules out a tap and a recorder that agree because both are silent.
    EXPECT_GT(max_difference(tapped, std::vector<double>(tapped.size(), 0.0)), 0.4);
}

TEST(Options, QuietStrictAndProgressDoWhatTheySay)
{
    fs::path d = fresh("options");
    // All four runs share this script. The refused message stands on its fourth line, and the
    // expected texts name s.tb:4, so a line added above it changes them.
    const std::string script = "buffer b 441\n"
                               "new lp tblooper~ 1 b\n"
                               "echo made\n"
                               "send lp nosuchmessage\n"
                               "peek b 0\n"
                               "dsp on\nrun 100ms\necho end\n";
    Result plain = runner(d, script);
    // A refused message is a warning by default and leaves the status at 0; with --strict the same
    // line ends the run with status 3.
    EXPECT_EQ(plain.status, 0);
    EXPECT_NE(plain.out.find("lp:"), std::string::npos) << "creation output shown";

    Result quiet = runner(d, script, "--quiet");
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out.find("lp:"), std::string::npos) << quiet.out;
    for (const char *kept : {"made\n", "b[0] 0\n", "end\n"})
        EXPECT_NE(quiet.out.find(kept), std::string::npos) << kept;
    EXPECT_EQ(quiet.out.find("tonbank objects"), std::string::npos) << "no banner";
    EXPECT_NE(quiet.out.find("message unhandled"), std::string::npos) << "console reports stay";

    Result strict = runner(d, script, "--strict");
    EXPECT_EQ(strict.status, 3);
    // rfind with position 0 can match at the very start alone, so this asks whether the text
    // begins with the prefix.
    EXPECT_EQ(strict.err.rfind("tonbank-run: s.tb:4: ", 0), 0u) << strict.err;
    EXPECT_EQ(strict.out.find("end\n"), std::string::npos) << "the run stopped";

    Result progress = runner(d, script, "--progress --quiet");
    EXPECT_EQ(progress.status, 0);
    EXPECT_NE(progress.err.find("rendered 0.100 s of 0.100 s (100%)"), std::string::npos)
        << progress.err;
    // The whole of standard error is compared, not a part, so any extra line such as a progress
    // report fails the check.
    EXPECT_EQ(quiet.err, "tonbank-run: s.tb:4: warning: the library refused a value or "
                         "message: tblooper~: message unhandled - inlet:0 args:0 "
                         "symbol:nosuchmessage\n"
                         "tonbank-run: 1 warning; run with --strict to stop at the first\n")
        << "the console's warning told with its line; no progress line unless asked or "
           "on a terminal";
}

TEST(InputChecks, EachBadInputGetsItsMessageAndStatus)
{
    fs::path d = fresh("input");
    // Sound files to load: one cut short, one at another rate, one whose
    // header claims half a billion frames in 42 bytes.
    Result made = runner(d, "buffer b 1000\nsave b whole.wav\nsr 22050\nsave b slow.wav\n"
                            "save b small.flac\n");
    ASSERT_EQ(made.status, 0) << made.err;
    std::string whole = read_file(d / "whole.wav");
    // A mono frame takes 4 bytes here, so cutting 3000 bytes removes 750 of the 1000 frames and
    // leaves the 250 named in the expected warning.
    write_file(d / "cut.wav", whole.substr(0, whole.size() - 3000));
    // 42 bytes hold the 4-byte FLAC marker, a 4-byte block header and the 34-byte stream
    // information, and no audio. The top bit of byte 4 marks that block as the last, so a reader
    // does not look for another.
    std::string flac = read_file(d / "small.flac").substr(0, 42);
    flac[4] = static_cast<char>(flac[4] | 0x80);  // the only metadata block
    const uint64_t claimed = 500000000;
    // The frame count is 36 bits wide: the low half of byte 21, then bytes 22 to 25, highest
    // first. The upper half of byte 21 belongs to another field and is kept. 500000000 is
    // 0x1DCD6500, so the low half becomes 0 and the bytes 1D CD 65 00 follow.
    flac[21] = static_cast<char>((flac[21] & 0xF0) | ((claimed >> 32) & 0x0F));
    for (int i = 0; i < 4; ++i)
        flac[22 + i] = static_cast<char>(claimed >> (24 - 8 * i));
    write_file(d / "liar.flac", flac);
    fs::create_directories(d / "folder.tb");

    // A case with an empty script runs the program with its options alone, which is how a
    // directory is given as the script. An empty err or out is found in any text and so checks
    // nothing.
    struct Case {
        const char *what;
        std::string script;
        std::string options;
        int status;
        std::string err;  // a part of standard error
        std::string out;  // a part of standard output
    } cases[] = {
        {"a file shorter than its header", "load c cut.wav\ninfo c\n", "", 0,
         "s.tb:1: warning: sound file cut.wav is shorter than its header says: 250 "
         "of 1000 frames found, 250 loaded",
         "c: 250 frames"},
        {"a header that lies about its length", "load c liar.flac\ninfo c\n", "", 0,
         "0 of 500000000 frames found", "c: 0 frames"},
        {"another sample rate", "load c slow.wav\n", "", 0,
         "s.tb:1: notice: sound file slow.wav is at 22050 Hz, the host at 44100 Hz", ""},
        {"a directory as the script", "", "folder.tb", 2,
         "tonbank-run: folder.tb: cannot read script: it is a directory", ""},
        {"a buffer over the limit", "buffer x 2147483647\n", "", 2,
         "s.tb:1: buffer~ x would hold 2147483647 samples, more than the limit of "
         "268435456 (--max-samples)",
         ""},
        {"a limit of one's own", "buffer x 1000\nresize x 1001\n", "--max-samples 1000", 2,
         "s.tb:2: buffer~ x would hold 1001 samples, more than the limit of 1000", ""},
        {"a sound file over the limit", "load c whole.wav\n", "--max-samples 999", 2,
         "cannot read sound file whole.wav: it holds more than the limit of 999 samples",
         ""},
        {"a sample rate below 1 Hz", "sr 0.5\n", "", 2,
         "sample rate 0.5 is out of range (1 to 10000000 Hz)", ""},
        {"a run beyond the bound", "run 100000000s\n", "", 2,
         "run 100000000s is longer than the limit of 86400 s of signal per run", ""},
        {"a run beyond --max-time", "run 1s\nrun 1s\necho no\n", "--max-time 1.5", 2,
         "s.tb:2: run 1s would pass --max-time 1.5 s", ""},
        {"two taps into one file",
         "buffer b 10\nnew r tbreader~ 1 b\nnew q tbreader~ 1 b\ntap r:0 x.wav\n"
         "tap q:0 x.wav\n",
         "", 2, "s.tb:5: cannot tap into x.wav: another tap writes that file", ""},
        {"a tap and a save into one file",
         "buffer b 10\nnew r tbreader~ 1 b\ntap r:0 x.wav\nsave b ./x.wav\n", "", 2,
         "s.tb:4: cannot save to ./x.wav: a tap (from r:0) writes that file", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Result r = c.script.empty()
                       ? sh(d, quoted(TONBANK_RUN_PATH) + " " + c.options)
                       : runner(d, c.script, c.options);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        // The --max-time case is the one that echoes "no", after two runs of 1 s against a limit
        // of 1.5 s. The second run is refused, so the echo after it must not be reached.
        EXPECT_EQ(r.out.find("\nno\n"), std::string::npos);
    }

    // A message longer than the host takes is refused, not cut.
    std::string long_list = "buffer b 10\nnew r tbreader~ 1 b\nsend r list";
    // 40000 numbers pass the limit of 32767 atoms, and the message must give the full count, which
    // a list cut short could not.
    for (int i = 0; i < 40000; ++i) long_list += " 1";
    Result r = runner(d, long_list + "\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("s.tb:3: a message of 40000 atoms is longer than the host's "
                         "limit of 32767 atoms"),
              std::string::npos)
        << r.err;
}

TEST(InputChecks, MemoryThatCannotBeHadIsReportedNotACrash)
{
    fs::path d = fresh("memory");
    // The shell counts this limit in units of 1024 bytes, so about 307 MB. A buffer of 200000000
    // float frames needs 800 MB and cannot fit.
    const std::string limit = "ulimit -v 300000; ";
    // A runner built with a sanitizer cannot start inside the limit.
    if (runner(d, "echo up\n", "", limit).status != 0)
        GTEST_SKIP() << "tonbank-run does not start with 300 MB of address space";
    // Run without the limit, to show that an ordinary buffer and save work in this directory.
    ASSERT_EQ(runner(d, "buffer b 1000\nsave b one.wav\n").status, 0);
    struct Case {
        const char *what;
        std::string script;
        std::string err;
    } cases[] = {
        {"a new buffer", "buffer x 100\nbuffer x 200000000\n",
         "s.tb:2: out of memory: the host could not make buffer~ x of 200000000 frames"},
        {"a resize", "buffer x 100\nresize x 200000000\n",
         "s.tb:2: out of memory: the host could not resize buffer~ x to 200000000 frames, "
         "1 channel (it is left as it was)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Result r = runner(d, c.script, "--max-samples 1000000000", limit);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}
