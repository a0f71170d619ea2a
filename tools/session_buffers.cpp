// The buffer commands of a script: buffer, load, save, resize, valid, poke,
// peek, info, bind, unbind (main thread).
#include "session.h"
#include "session_words.h"

#include "numfmt.h"
#include "replacefile.h"
#include "resample.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace tbrun {

// The limit is on samples, not frames, and a product equal to it still passes. With the default of
// 268435456, a stereo buffer may have 134217728 frames and not one more. The product is formed in
// 64 bits, before make_buffer narrows the counts to int.
void Session::check_samples(int64_t frames, int64_t channels,
                            const std::string &what) const
{
    if (frames * channels > options_.max_samples)
        fail(what + " would hold " + std::to_string(frames * channels) +
             " samples, more than the limit of " +
             std::to_string(options_.max_samples) + " (--max-samples)");
}

// A buffer made or resized by the host, with its failure reported: the
// host gives none back when the memory cannot be had.
t_buffer *Session::make_buffer(const std::string &name, int64_t frames,
                               int64_t channels, bool resize)
{
    // Tested before the host is called, so a refused size leaves the host's buffers as they are.
    check_samples(frames, channels, "buffer~ " + name);
    t_buffer *b = resize ? hostsim::buffer_resize(name, static_cast<int>(frames),
                                                  static_cast<int>(channels))
                         : hostsim::buffer_create(name, static_cast<int>(frames),
                                                  static_cast<int>(channels));
    // Callers use the returned pointer without a test of their own, so a null must end the line
    // here.
    if (!b)
        fail("out of memory: the host could not " +
             std::string(resize ? "resize" : "make") + " buffer~ " + name +
             (resize ? " to " : " of ") + std::to_string(frames) + " frames, " +
             std::to_string(channels) + " channel" + (channels == 1 ? "" : "s") +
             (resize ? " (it is left as it was)" : ""));
    return b;
}

void Session::c_buffer(const std::vector<Word> &w)
{
    // Zero frames is a valid size, and a missing channel count means mono. The words are indexed
    // untested: the line must already have its name and frame count.
    int64_t frames = whole(w[2], "frame count", 0, max_frames);
    int64_t chans = w.size() > 3 ? whole(w[3], "channel count", 1, max_channels) : 1;
    make_buffer(w[1].text, frames, chans, false);
}

namespace {

// Reads a sound file for the script, saying on standard error what a user
// should know: a file cut short, a rate other than the host's and what was
// done about it.  raw: the samples are taken as they are, at any rate.
SoundData read_sound(const std::string &file, int64_t max_samples,
                     double host_rate, bool raw,
                     const std::function<void(const std::string &)> &warn)
{
    SoundData data;
    std::string reason;
    if (!read_sound_file(file, max_samples, data, reason))
        fail("cannot read sound file " + file + ": " + reason);
    // A short file is still loaded. The "warning: " prefix makes this count as a warning, which
    // under --strict ends the run here; the "notice: " texts below do not.
    if (data.frames < data.declared_frames)
        warn("warning: sound file " + file + " is shorter than its header "
             "says: " + std::to_string(data.frames) + " of " +
             std::to_string(data.declared_frames) + " frames found, " +
             std::to_string(data.frames) + " loaded");
    // At equal rates nothing is converted or reported, so the word raw has no visible effect and
    // no resampler is needed.
    if (data.samplerate == host_rate) return data;
    const std::string rates = "sound file " + file + " is at " +
                              format_double(data.samplerate) + " Hz, the host at " +
                              format_double(host_rate) + " Hz";
    // Decided before the resampler is looked for, so raw also works in a build that has none.
    if (raw) {
        warn("notice: " + rates + "; its samples are used as they are (raw), "
             "not resampled");
        return data;
    }
    if (!have_resampler())
        fail("cannot resample: " + rates + ", and this build of tonbank-run "
             "cannot resample (it was built without libsoxr); add the word raw "
             "to take its samples as they are");
    // resample replaces the contents of data, so the old count is kept for the notice.
    const int64_t frames = data.frames;
    // The sample limit is given again because a higher host rate makes the data grow: one second
    // at 44100 Hz, 44100 frames, becomes about 48000 at 48000 Hz.
    if (!resample(data, host_rate, max_samples, reason))
        fail("cannot resample sound file " + file + ": " + reason);
    warn("notice: " + rates + "; resampled to " + format_double(host_rate) +
         " Hz: " + std::to_string(frames) + " frames became " +
         std::to_string(data.frames));
    return data;
}

}  // namespace

SoundData Session::read_for_script(const std::string &file, bool raw)
{
    // Compared through file_identity, the key c_tap stores in each tap, rather than by the name as
    // typed.
    const std::string identity = file_identity(file);
    for (const Tap &t : taps_)
        if (t.identity == identity)
            fail("cannot read sound file " + file + ": a tap still writes it "
                 "(its file is in place when the tap ends: `tap ... off`, "
                 "`free` or the end of the run)");
    return read_sound(file, options_.max_samples, current_samplerate(), raw,
                      [this](const std::string &t) { warn(t); });
}

void Session::c_load(const std::vector<Word> &w)
{
    if (!have_soundfile_support()) fail(no_soundfile_support_text());
    bool raw = false;
    if (w.size() > 3) {
        // Only the bare word counts; a quoted "raw" is a usage error.
        if (w[3].quoted || w[3].text != "raw") fail_usage("load");
        raw = true;
    }
    // The file is read and converted in full before the buffer is made, so a failure up to here
    // leaves a buffer of that name untouched.
    SoundData data = read_for_script(w[2].text, raw);
    t_buffer *b = make_buffer(w[1].text, data.frames, data.channels, false);
    // An empty file may leave data() null, which memcpy must not be given even for zero bytes.
    if (!data.samples.empty())
        std::memcpy(b->b_samples, data.samples.data(),
                    data.samples.size() * sizeof(float));
}

void Session::c_save(const std::vector<Word> &w)
{
    if (!have_soundfile_support()) fail(no_soundfile_support_text());
    t_buffer *b = find_buffer(w[1]);
    const std::string identity = file_identity(w[2].text);
    for (const Tap &t : taps_)
        if (t.identity == identity)
            fail("cannot save to " + w[2].text + ": a tap (from " +
                 ref_text(ids_.count(t.ports[0].first) ? ids_.at(t.ports[0].first) : "?",
                          t.ports[0].second) +
                 ") writes that file in this run");
    // The format words start at index 3, after the buffer and the file name.
    const SampleFormat format = sample_format_word(w, 3);
    std::string reason;
    auto writer = open_sound_writer(w[2].text, b->b_nchans,
                                    current_samplerate(), format, reason);
    if (!writer) fail("cannot write sound file " + w[2].text + ": " + reason);
    // Refused before a sample is written when the type cannot hold it all.
    if (b->b_frames > writer->max_frames())
        fail("cannot write sound file " + w[2].text + ": " +
             writer->too_large_reason(b->b_frames));
    // close runs only after a complete write; either failure leaves its text in reason.
    if (!writer->write(b->b_samples, b->b_frames, reason) || !writer->close(reason))
        fail("cannot write sound file " + w[2].text + ": " + reason);
    warn_of_written(*writer, w[2].text, b->b_nchans);
}

void Session::c_resize(const std::vector<Word> &w)
{
    t_buffer *b = find_buffer(w[1]);
    int64_t frames = whole(w[2], "frame count", 0, max_frames);
    // Unlike c_buffer, a missing channel count keeps the present one: a stereo buffer resized to
    // 1000 frames stays stereo.
    int64_t chans = w.size() > 3 ? whole(w[3], "channel count", 1, max_channels)
                                 : b->b_nchans;
    make_buffer(w[1].text, frames, chans, true);
}

void Session::c_valid(const std::vector<Word> &w)
{
    // The result is dropped; the lookup is there to stop at a name that is no buffer.
    find_buffer(w[1]);
    hostsim::buffer_set_valid(w[1].text, flag(w[2], "valid flag"));
}

void Session::c_poke(const std::vector<Word> &w)
{
    t_buffer *b = find_buffer(w[1]);
    int64_t frame = whole(w[2], "frame", 0, max_frames);
    int64_t total = static_cast<int64_t>(b->b_frames) * b->b_nchans;
    // Samples are interleaved, so frame 3 of a stereo buffer starts at sample 6. The values run on
    // through the channels into the next frames, and may end inside one.
    int64_t first = frame * b->b_nchans;
    int64_t count = static_cast<int64_t>(w.size()) - 3;
    // All values are parsed before any is stored, so a bad word or too long a list changes
    // nothing.
    std::vector<float> values;
    for (size_t i = 3; i < w.size(); ++i)
        values.push_back(to_float(number(w[i], "sample value", true)));
    // Ending exactly at the end is allowed. With 4 stereo frames, 8 samples, two values at frame 3
    // fit (6 + 2 = 8) and three are refused.
    if (first + count > total)
        fail("poke past the end of buffer~ " + w[1].text + " (" +
             std::to_string(b->b_frames) + " frames, " +
             std::to_string(b->b_nchans) + " channels)");
    std::memcpy(b->b_samples + first, values.data(), values.size() * sizeof(float));
}

void Session::c_peek(const std::vector<Word> &w)
{
    t_buffer *b = find_buffer(w[1]);
    int64_t frame = whole(w[2], "frame", 0, max_frames);
    int64_t count = w.size() > 3 ? whole(w[3], "frame count", 0, max_frames) : 1;
    // A count of 0 prints nothing, and is accepted even at the frame just past the last.
    if (frame + count > b->b_frames)
        fail("peek past the end of buffer~ " + w[1].text + " (" +
             std::to_string(b->b_frames) + " frames)");
    // One line per frame, with its channels in order; channel 1 of stereo frame 2 is sample 2 * 2
    // + 1 = 5.
    for (int64_t f = frame; f < frame + count; ++f) {
        std::string text = w[1].text + "[" + std::to_string(f) + "]";
        for (int c = 0; c < b->b_nchans; ++c)
            text += " " + format_sample(b->b_samples[f * b->b_nchans + c]);
        print_line(text);
    }
}

void Session::c_info(const std::vector<Word> &w)
{
    t_buffer *b = find_buffer(w[1]);
    print_line(w[1].text + ": " + std::to_string(b->b_frames) + " frames, " +
               std::to_string(b->b_nchans) + " channels, " +
               std::to_string(hostsim::buffer_dirty_count(w[1].text)) +
               " dirty");
}

void Session::c_bind(const std::vector<Word> &w)
{
    hostsim::bind_plain(w[1].text, w[2].text);
}

void Session::c_unbind(const std::vector<Word> &w)
{
    // gensym gives a symbol for any text, making one if needed, so its s_thing can be read
    // directly; null there means nothing is bound.
    if (!gensym(w[1].text.c_str())->s_thing)
        fail("nothing is bound to " + w[1].text);
    hostsim::unbind(w[1].text);
}

}  // namespace tbrun
