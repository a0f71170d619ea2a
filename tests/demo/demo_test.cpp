// The bundled demo as a user meets it: run with no script from a fresh
// directory, it writes into ./tonbank-demo (or the folder TONBANK_DEMO_DIR
// names) exactly the files its transcript names, the sound files hold sound,
// the pictures are well-formed SVG, and the files show what the transcript
// says (the crossfade zone removes the click at the seam).
#include "shellfiles.h"
#include "xmlcheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using shellfiles::quoted;
using shellfiles::read_file;
using shellfiles::fresh_dir;

struct Output {
    int status = -1;
    std::string out;
};

// Runs a shell command line and collects its standard output.
Output run(const std::string &command)
{
    Output r;
    FILE *p = popen(command.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

bool runner_has_soundfiles()
{
    Output r = run(quoted(TONBANK_RUN_PATH) + " --help");
    return r.out.find("no sound-file support") == std::string::npos;
}

// A WAV file's samples, channel 0 only, as doubles.
struct Wav {
    bool ok = false;
    std::string error;
    int channels = 0;
    double rate = 0;
    std::vector<double> ch0;
};

uint32_t le32(const std::string &s, size_t at)
{
    return (uint32_t)(uint8_t)s[at] | (uint32_t)(uint8_t)s[at + 1] << 8 |
           (uint32_t)(uint8_t)s[at + 2] << 16 | (uint32_t)(uint8_t)s[at + 3] << 24;
}
uint16_t le16(const std::string &s, size_t at)
{
    return (uint16_t)((uint8_t)s[at] | (uint8_t)s[at + 1] << 8);
}

Wav read_wav(const fs::path &p)
{
    Wav w;
    std::string s = read_file(p);
    if (s.size() < 12 || s.compare(0, 4, "RIFF") != 0 || s.compare(8, 4, "WAVE") != 0) {
        w.error = "not a RIFF WAVE file";
        return w;
    }
    int format = 0, bits = 0;
    size_t at = 12;
    while (at + 8 <= s.size()) {
        std::string id = s.substr(at, 4);
        uint32_t size = le32(s, at + 4);
        size_t body = at + 8;
        if (body + size > s.size()) size = (uint32_t)(s.size() - body);
        if (id == "fmt " && size >= 16) {
            format = le16(s, body);
            w.channels = le16(s, body + 2);
            w.rate = le32(s, body + 4);
            bits = le16(s, body + 14);
            if (format == 0xFFFE && size >= 26) format = le16(s, body + 24);
        } else if (id == "data") {
            if (w.channels <= 0 || (format != 1 && format != 3)) {
                w.error = "unexpected sample format";
                return w;
            }
            size_t width = (size_t)bits / 8;
            size_t frame = width * (size_t)w.channels;
            if (width == 0 || frame == 0) {
                w.error = "bad frame size";
                return w;
            }
            for (size_t f = body; f + frame <= body + size; f += frame) {
                double v;
                if (format == 3 && bits == 32) {
                    uint32_t u = le32(s, f);
                    float x;
                    std::memcpy(&x, &u, 4);
                    v = x;
                } else if (format == 1 && bits == 16) {
                    v = (int16_t)le16(s, f) / 32768.0;
                } else if (format == 1 && bits == 24) {
                    int32_t x = (int32_t)((uint32_t)(uint8_t)s[f] << 8 |
                                          (uint32_t)(uint8_t)s[f + 1] << 16 |
                                          (uint32_t)(uint8_t)s[f + 2] << 24) >> 8;
                    v = x / 8388608.0;
                } else {
                    w.error = "unexpected sample width";
                    return w;
                }
                w.ch0.push_back(v);
            }
            w.ok = true;
            return w;
        }
        at = body + size + (size & 1);
    }
    w.error = "no data chunk";
    return w;
}

double peak(const std::vector<double> &v)
{
    double m = 0;
    for (double x : v) m = std::max(m, std::fabs(x));
    return m;
}

// The largest step from one sample to the next within [from, to).
double largest_step(const std::vector<double> &v, size_t from, size_t to)
{
    double m = 0;
    for (size_t i = std::max<size_t>(from, 1); i < std::min(to, v.size()); ++i)
        m = std::max(m, std::fabs(v[i] - v[i - 1]));
    return m;
}

std::set<std::string> named_files(const std::string &transcript)
{
    std::set<std::string> names;
    static const std::regex file(R"(([A-Za-z0-9_]+)\.(wav|svg|log)\b)");
    for (auto it = std::sregex_iterator(transcript.begin(), transcript.end(), file);
         it != std::sregex_iterator(); ++it)
        names.insert(it->str());
    return names;
}

std::set<std::string> files_in(const fs::path &dir)
{
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

}  // namespace

TEST(Demo, WritesTheFilesItNamesIntoTonbankDemoWithSoundAndValidPictures)
{
    if (!runner_has_soundfiles()) GTEST_SKIP() << "tonbank-run has no sound-file support";
    fs::path dir = fresh_dir("default");
    Output r = run("cd " + quoted(dir.string()) + " && env -u TONBANK_DEMO_DIR " +
                quoted(TONBANK_RUN_PATH) + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;

    const fs::path out = fs::canonical(dir / "tonbank-demo");
    // The transcript names the folder on a line of its own.
    EXPECT_NE(r.out.find("\n" + out.string() + "\n"), std::string::npos) << r.out;

    std::set<std::string> named = named_files(r.out);
    std::set<std::string> written = files_in(out);
    EXPECT_EQ(named, written) << r.out;
    EXPECT_GE(named.size(), 10u);

    for (const std::string &name : written) {
        SCOPED_TRACE(name);
        fs::path p = out / name;
        if (p.extension() == ".wav") {
            Wav w = read_wav(p);
            ASSERT_TRUE(w.ok) << w.error;
            EXPECT_EQ(w.rate, 48000);
            EXPECT_GE(w.ch0.size(), 1000u);
            EXPECT_GT(peak(w.ch0), 0.05) << "silent";
            EXPECT_LE(peak(w.ch0), 1.0);
            // Each file starts clean: its first vector holds no step larger
            // than the file's own, in none of the frames that a run ending
            // inside a vector would leave from the settings before.
            EXPECT_LE(largest_step(w.ch0, 0, 65), largest_step(w.ch0, 65, w.ch0.size()));
        } else if (p.extension() == ".svg") {
            xmlcheck::Result x = xmlcheck::check(read_file(p));
            ASSERT_TRUE(x.ok) << x.error;
            EXPECT_EQ(x.root, "svg");
            EXPECT_EQ(x.root_attributes["xmlns"], "http://www.w3.org/2000/svg");
            EXPECT_GE(x.elements["polygon"], 1) << "no waveform drawn";
        } else if (p.extension() == ".log") {
            // What the objects sent, kept out of the story.
            const std::string log = read_file(p);
            EXPECT_NE(log.find("\nlp:4 bang\n"), std::string::npos) << log;
            EXPECT_NE(log.find("rec:1 float 0.0\n"), std::string::npos) << log;
        } else {
            ADD_FAILURE() << "unexpected file";
        }
    }
    EXPECT_EQ(r.out.find(" bang\n"), std::string::npos) << "no outlet messages in the story";

    // The pictures of the take mark the looper's range, zones and seams.
    std::string take = read_file(out / "take.svg");
    for (const char *text : {">crossfade zone<", ">seam 610 ms<", ">loop start 610 ms<",
                             ">loop end 1100 ms<", "time (ms)"})
        EXPECT_NE(take.find(text), std::string::npos) << text;

    // What the transcript says of the seam: without a zone the wave jumps
    // in the middle of seam_plain; with the zone it passes smoothly.
    Wav plain = read_wav(out / "seam_plain.wav");
    Wav xfade = read_wav(out / "seam_xfade.wav");
    ASSERT_TRUE(plain.ok && xfade.ok);
    ASSERT_EQ(plain.ch0.size(), xfade.ch0.size());
    const size_t mid = plain.ch0.size() / 2;
    const double before = largest_step(plain.ch0, 0, mid - 8);
    EXPECT_GT(largest_step(plain.ch0, mid - 8, mid + 8), 2 * before);
    EXPECT_LT(largest_step(xfade.ch0, mid - 8, mid + 8), 1.5 * before);

    // And over the whole loop: clicks at each seam without the zone, none
    // with it.
    Wav fwd = read_wav(out / "loop_forward.wav");
    Wav zoned = read_wav(out / "loop_xfade.wav");
    ASSERT_TRUE(fwd.ok && zoned.ok);
    EXPECT_LT(largest_step(zoned.ch0, 0, zoned.ch0.size()),
              0.5 * largest_step(fwd.ch0, 0, fwd.ch0.size()));
    fs::remove_all(dir);
}

TEST(Demo, WritesIntoTheFolderTheEnvironmentNames)
{
    if (!runner_has_soundfiles()) GTEST_SKIP() << "tonbank-run has no sound-file support";
    fs::path dir = fresh_dir("env");
    Output r = run("cd " + quoted(dir.string()) +
                " && TONBANK_DEMO_DIR=results/first " + quoted(TONBANK_RUN_PATH) + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(fs::exists(dir / "tonbank-demo"));
    const fs::path out = fs::canonical(dir / "results" / "first");
    EXPECT_NE(r.out.find("\n" + out.string() + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(named_files(r.out), files_in(out));

    // A folder that cannot be made stops the run before anything plays.
    std::ofstream(dir / "plain-file") << "x";
    Output bad = run("cd " + quoted(dir.string()) +
                  " && TONBANK_DEMO_DIR=plain-file/sub " + quoted(TONBANK_RUN_PATH) + " 2>&1");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.out.find("tonbank-run: cannot use folder plain-file/sub for the demo"),
              std::string::npos)
        << bad.out;
    fs::remove_all(dir);
}
