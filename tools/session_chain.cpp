// The signal chain of a script: dsp, run, tap, dump, enable, and the
// running of vectors with the taps that read them (main thread; the
// vectors themselves run on the host's audio thread).
#include "session.h"
#include "session_words.h"
#include "multichannel.h"

#include "numfmt.h"
#include "replacefile.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>

namespace tbrun {

namespace {

// A tap writes this many frames at a time.
const int64_t tap_block_frames = 16384;

// The progress line of a long run on standard error: redrawn in place on a
// terminal (and wiped at the end), one line per update otherwise, at most
// twice a second.
class Progress {
public:
    Progress(const RunOptions &o, double total)
        : on_(o.progress && total > 0),
          terminal_(o.progress_terminal),
          total_(total),
          last_(std::chrono::steady_clock::now())
    {
    }
    void update(double done)
    {
        if (!on_) return;
        auto now = std::chrono::steady_clock::now();
        if (now - last_ < std::chrono::milliseconds(500)) return;
        last_ = now;
        show(done);
    }
    void done()
    {
        if (!on_) return;
        if (terminal_) {
            if (shown_) std::fputs("\r\033[K", stderr);
        } else {
            show(total_);
        }
        std::fflush(stderr);
    }

private:
    void show(double done)
    {
        shown_ = true;
        std::fprintf(stderr, "%stonbank-run: rendered %.3f s of %.3f s (%d%%)%s",
                     terminal_ ? "\r" : "", done, total_,
                     static_cast<int>(100.0 * done / total_),
                     terminal_ ? "\033[K" : "\n");
        std::fflush(stderr);
    }

    bool on_, terminal_;
    double total_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point last_;
};

}  // namespace

void Session::start_chain()
{
    if (hostsim::dsp_running()) hostsim::dsp_stop();
    hostsim::set_audio_params(chain_samplerate_, chain_vectorsize_);
    hostsim::dsp_start();
    chain_running_ = true;
}

void Session::run_frames(int64_t frames)
{
    // The host runs whole vectors; frames a run does not ask for wait at the
    // end of the last vector (ahead_) for the next run, and the taps hold
    // them back until it asks for them.
    const int vs = current_vectorsize();
    int64_t vectors = 0;
    const int64_t before = ahead_;
    if (frames <= ahead_) {
        ahead_ -= frames;
    } else {
        const int64_t need = frames - ahead_;
        vectors = (need + vs - 1) / vs;
        ahead_ = vectors * vs - need;
    }
    asked_seconds_ += static_cast<double>(frames) / current_samplerate();
    run_vectors(vectors, frames, before);
}

void Session::run_vectors(int64_t count, int64_t frames, int64_t before)
{
    // The inlets fed by sources, looked up once: nothing a run does between
    // its vectors (delivering queued output) changes the chain or the
    // sources.
    // The feeds are filled on the audio thread right before each vector,
    // where the objects read them.  A constant stays in its feed vector,
    // which only the runner writes: it is written at the first vector only.
    using Feeds = std::vector<std::pair<double *, SignalSource *>>;
    Feeds feeds, constants;
    if (chain_running_)
        for (auto &s : sources_)
            if (double *in = hostsim::signal_input(s.first.first, s.first.second))
                (s.second.kind == SignalSource::constant ? constants : feeds)
                    .emplace_back(in, &s.second);
    struct Fill {
        Feeds *feeds, *constants;
        int n;
        double sr;
        bool first;
        static void run(void *p)
        {
            Fill &f = *static_cast<Fill *>(p);
            if (f.first)
                for (auto &fd : *f.constants) fd.second->fill(fd.first, f.n, f.sr);
            for (auto &fd : *f.feeds) fd.second->fill(fd.first, f.n, f.sr);
            f.first = false;
        }
    };
    Fill fill{&feeds, &constants, chain_vectorsize_, chain_samplerate_, true};
    const double sr = current_samplerate();
    const int vs = current_vectorsize();
    Progress progress(options_, static_cast<double>(frames) / sr);
    // Vectors run in batches that end where the main thread has something
    // to do (a clock armed, output or console lines to deliver), so that
    // between the vectors of one batch running the clocks and clearing the
    // records would have changed nothing; a tap reads every vector, so
    // with taps a batch is one vector.  A batch is also short enough to
    // keep the progress line moving.
    constexpr int64_t batch = 4096;
    for (int64_t v = 0; v < count;) {
        int64_t ran = 1;
        if (chain_running_) {
            const long most =
                static_cast<long>(taps_.empty() ? std::min(count - v, batch) : 1);
            ran = feeds.empty() && (constants.empty() || !fill.first)
                      ? hostsim::run_vectors(most, nullptr, nullptr)
                      : hostsim::run_vectors(most, &Fill::run, &fill);
            for (Tap &t : taps_) take_vector(t, 0);
        } else {
            hostsim::advance_time(vectorsize_ * 1000.0 / samplerate_);
        }
        // Between vectors the main thread delivers what they queued.
        hostsim::run_clocks();
        hostsim::clear_outlets();
        hostsim::clear_console();
        v += ran;
        progress.update(static_cast<double>(std::min(frames, before + v * vs)) / sr);
        tell_library_warnings();
    }
    progress.done();
}

void Session::take_vector(Tap &t, int64_t last)
{
    if (!t.writer) return;
    // Outlets side by side as the channels of one frame; an outlet that
    // carries nothing (no chain through it) is silence.  last > 0 takes only
    // the last frames of the vector the outlets hold now.
    const int n = chain_vectorsize_;
    const int64_t take = last > 0 ? std::min<int64_t>(last, n) : n;
    const size_t chans = t.ports.size();
    const int64_t room = static_cast<int64_t>(t.block.size() / chans);
    if (t.block_frames + take > room) flush_tap(t);
    if (take > room) t.block.resize(static_cast<size_t>(take) * chans);
    double *frame0 = t.block.data() + t.block_frames * chans;
    for (size_t c = 0; c < chans; ++c) {
        const double *out = hostsim::signal_output(t.ports[c].first, t.ports[c].second,
                                                   t.channels[c]);
        for (int64_t i = 0; i < take; ++i)
            frame0[static_cast<size_t>(i) * chans + c] = out ? out[n - take + i] : 0.0;
    }
    t.block_frames += take;
}

void Session::drop_ahead()
{
    for (Tap &t : taps_) t.block_frames -= std::min(t.block_frames, ahead_);
    ahead_ = 0;
}

void Session::flush_tap(Tap &t)
{
    if (t.block_frames == 0 || !t.writer) return;
    std::string reason;
    const int64_t frames = t.block_frames;
    t.block_frames = 0;
    t.written += frames;
    if (!t.writer->write(t.block.data(), frames, reason)) {
        // Given up: its temporary file goes, the target stays as it was.
        t.writer.reset();
        fail("cannot write sound file " + t.file + " (tapped in " + t.opened_at +
             "): " + reason);
    }
}

void Session::end_taps(const std::function<bool(const Tap &)> &which)
{
    for (size_t i = 0; i < taps_.size();) {
        if (!which(taps_[i])) {
            ++i;
            continue;
        }
        Tap t = std::move(taps_[i]);
        taps_.erase(taps_.begin() + static_cast<std::ptrdiff_t>(i));
        close_tap(t);
    }
}

// Writes what is left and puts the file in place; throws on failure (the
// tap is gone either way).
void Session::close_tap(Tap &t)
{
    if (live_) live_drain(t);
    t.block_frames -= std::min(t.block_frames, ahead_);
    flush_tap(t);
    if (!t.writer) return;
    std::string reason;
    if (!t.writer->close(reason))
        fail("cannot write sound file " + t.file + " (tapped in " + t.opened_at +
             "): " + reason);
    warn_of_written(*t.writer, t.file, static_cast<int>(t.ports.size()));
}

void Session::check_tap_sizes(int64_t frames) const
{
    for (const Tap &t : taps_) {
        if (!t.writer) continue;
        const int64_t held = t.written + t.block_frames - ahead_ + frames;
        if (held > t.writer->max_frames())
            fail("cannot write sound file " + t.file + " (tapped in " + t.opened_at +
                 "): " + t.writer->too_large_reason(held) +
                 "; nothing of this run was rendered");
    }
}

// ---------------------------------------------------------------------------
// signal chain

void Session::c_dsp(const std::vector<Word> &w)
{
    if (!w[1].quoted && (w[1].text == "on" || w[1].text == "off")) drop_ahead();
    if (live_ && !w[1].quoted && (w[1].text == "on" || w[1].text == "off")) {
        live_dsp(w[1].text == "on");
    } else if (!w[1].quoted && w[1].text == "on") {
        chain_samplerate_ = samplerate_;
        chain_vectorsize_ = vectorsize_;
        start_chain();
        check_buffer_names(nullptr);
    } else if (!w[1].quoted && w[1].text == "off") {
        if (hostsim::dsp_running()) hostsim::dsp_stop();
        chain_running_ = false;
    } else {
        fail_usage("dsp");
    }
}

void Session::c_run(const std::vector<Word> &w)
{
    const std::string &t = w[1].text;
    std::string num;
    const double scale = split_time_unit(t, num);  // seconds per unit; 0: vectors
    NumberKind k = w[1].quoted ? NumberKind::none : classify_number(num);
    if (k == NumberKind::none || num[0] == '-')
        fail_usage("run");
    int64_t frames = 0;
    const double sr = current_samplerate();
    const auto too_long = [&t]() {
        fail("run " + t + " is longer than the limit of " +
             format_double(max_run_seconds) + " s of signal per run");
    };
    if (scale == 0) {
        int64_t vectors = 0;
        if (k != NumberKind::integer || !parse_integer(num, vectors) ||
            vectors < 0) {
            if (k == NumberKind::integer && num[0] != '-') too_long();
            fail("run N needs a whole number of vectors, not " + t);
        }
        if (vectors > (int64_t(1) << 50) / current_vectorsize()) too_long();
        frames = vectors * current_vectorsize();
    } else {
        // The nearest whole frame: 2s at 44100 Hz are 88200 frames.
        const double f = std::nearbyint(parse_real(num) * scale * sr);
        if (!std::isfinite(f) || f > 1e15) too_long();
        frames = f > 0 ? static_cast<int64_t>(f) : 0;
    }
    const double seconds = static_cast<double>(frames) / sr;
    if (seconds > max_run_seconds) too_long();
    if (options_.max_time > 0 && asked_seconds_ + seconds > options_.max_time + 1e-9)
        fail("run " + t + " would pass --max-time " +
             format_double(options_.max_time) + " s (" +
             format_double(asked_seconds_) + " s rendered so far); nothing "
             "of it was rendered");
    check_tap_sizes(frames);
    if (!chain_running_ && frames > 0)
        warn_once("dsp off", "warning: run " + t + " with the signal chain off (`dsp on` "
                           "was not given, or `dsp off` stopped it): nothing is "
                           "rendered, only the scheduler time passes");
    if (live_)
        live_run(frames);
    else
        run_frames(frames);
}

void Session::c_tap(const std::vector<Word> &w)
{
    if (!have_soundfile_support()) fail(no_soundfile_support_text());
    // ID:N or ID:N-M: outlets N to M as channels 1 to M-N+1.
    Word ref = w[1];
    int64_t last = -1;
    const OutletText parts = split_outlet_ref(ref.text);
    if (parts.ranged) {
        const std::string &m = parts.last;
        if (classify_number(m) != NumberKind::integer || m[0] == '+' ||
            m[0] == '-' || !parse_integer(m, last) || last > 100000)
            fail("malformed outlet range " + ref.text + " (ID:N or ID:N-M)");
        ref.text = parts.id + ":" + parts.first;
    }
    Ref r = object_ref(ref);
    if (last < 0) last = r.index;
    if (last < r.index)
        fail("outlet range " + w[1].text + " runs backwards");
    std::vector<Port> ports;
    std::vector<int> channels;
    for (int64_t o = r.index; o <= last; ++o) {
        if (o >= hostsim::outlet_count(r.object))
            fail(r.id + " has no outlet " + std::to_string(o));
        const int k = static_cast<int>(o);
        if (!hostsim::outlet_is_signal(r.object, k))
            fail(ref_text(r.id, k) + " is not a signal outlet");
        // a multichannel outlet gives the file as many channels as the
        // chain gave it at dsp on
        int n = 1;
        if (hostsim::outlet_is_multichannel(r.object, k)) {
            if (!chain_running_)
                fail("cannot tap " + ref_text(r.id, k) + " with the chain off: a "
                     "multichannel outlet's channels are counted at dsp on");
            n = hostsim::signal_output_channels(r.object, k);
        }
        for (int ch = 0; ch < n; ++ch) {
            ports.emplace_back(r.object, k);
            channels.push_back(ch);
        }
    }
    const std::string &file = w[2].text;
    const bool off = !w[2].quoted && file == "off";
    const std::string identity = off ? std::string() : file_identity(file);
    // A tap on an outlet already tapped ends the older tap; two taps into
    // one file would mix their data.
    auto shares_port = [&ports](const Tap &t) {
        bool shared = false;
        for (const Port &p : t.ports)
            for (const Port &q : ports) shared = shared || p == q;
        return shared;
    };
    for (const Tap &t : taps_)
        if (!shares_port(t) && t.identity == identity)
            fail("cannot tap into " + file + ": another tap writes that file "
                 "in this run");
    end_taps(shares_port);
    if (off) return;
    std::string reason;
    Tap tap;
    tap.ports = std::move(ports);
    tap.channels = std::move(channels);
    tap.file = file;
    tap.identity = identity;
    tap.opened_at = script_ + ":" + std::to_string(line_);
    tap.writer = open_sound_writer(file, static_cast<int>(tap.ports.size()),
                                   current_samplerate(), sample_format_word(w, 3),
                                   reason);
    if (!tap.writer) fail("cannot write sound file " + file + ": " + reason);
    tap.block.assign(static_cast<size_t>(tap_block_frames) * tap.ports.size(), 0.0);
    // Frames the last vector rendered beyond what the runs asked for are
    // the tap's first: the next run starts with them.
    if (chain_running_ && ahead_ > 0) take_vector(tap, ahead_);
    taps_.push_back(std::move(tap));
    if (live_) live_tap_added(taps_.back());
}

void Session::c_dump(const std::vector<Word> &w)
{
    Ref r = object_ref(w[1]);
    if (r.index >= hostsim::outlet_count(r.object))
        fail(r.id + " has no outlet " + std::to_string(r.index));
    if (!hostsim::outlet_is_signal(r.object, r.index))
        fail(ref_text(r.id, r.index) + " is not a signal outlet");
    std::string text = ref_text(r.id, r.index) + "~";
    // A multichannel outlet: one line per channel, numbered from 1.
    if (hostsim::outlet_is_multichannel(r.object, r.index)) {
        const int n = chain_running_ ? hostsim::signal_output_channels(r.object, r.index) : 0;
        if (n == 0) print_line(text);
        for (int ch = 0; ch < n; ++ch) {
            std::string line = text + std::to_string(ch + 1);
            const double *out = hostsim::signal_output(r.object, r.index, ch);
            for (int i = 0; out && i < chain_vectorsize_; ++i)
                line += " " + format_double(out[i]);
            print_line(line);
        }
        return;
    }
    const double *out =
        chain_running_ ? hostsim::signal_output(r.object, r.index) : nullptr;
    if (out)
        for (int i = 0; i < chain_vectorsize_; ++i)
            text += " " + format_double(out[i]);
    print_line(text);
}

void Session::c_enable(const std::vector<Word> &w)
{
    Ref r = object_ref(w[1]);
    hostsim::set_disabled(r.object, !flag(w[2], "enable flag"));
}
}  // namespace tbrun
