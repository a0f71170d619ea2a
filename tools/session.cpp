#include "session.h"
#include "session_words.h"

#include "numfmt.h"
#include "replacefile.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <new>

namespace tbrun {

// ---------------------------------------------------------------------------
// transcript

namespace {

std::mutex &print_mutex()
{
    static std::mutex m;
    return m;
}

}  // namespace

void print_line(const std::string &text)
{
    std::lock_guard<std::mutex> lock(print_mutex());
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------
// commands

struct Session::Command {
    const char *name;
    const char *usage;  // after the name
    const char *help;   // one line for --help
    size_t min_args, max_args;
    void (Session::*handler)(const std::vector<Word> &);
};

namespace {
const size_t many = std::numeric_limits<size_t>::max();
}

const std::vector<Session::Command> &Session::commands()
{
    static const std::vector<Command> table = {
        {"sr", "HZ", "sample rate for the next `dsp on` (default 44100)", 1, 1,
         &Session::c_sr},
        {"vs", "N", "signal vector size for the next `dsp on` (default 64)", 1,
         1, &Session::c_vs},
        {"buffer", "NAME FRAMES [CHANNELS]",
         "new zeroed buffer~ bound to NAME, replacing any of that name", 2, 3,
         &Session::c_buffer},
        {"load", "NAME FILE", "buffer~ NAME holding a sound file's frames", 2, 2,
         &Session::c_load},
        {"save", "NAME FILE",
         "write a buffer to a sound file (32-bit float WAV by default)", 2, 2,
         &Session::c_save},
        {"resize", "NAME FRAMES [CHANNELS]",
         "reallocate a buffer, keeping what fits, zeroing the rest", 2, 3,
         &Session::c_resize},
        {"valid", "NAME 0|1", "clear or set a buffer's valid flag", 2, 2,
         &Session::c_valid},
        {"poke", "NAME FRAME V ...",
         "write interleaved sample values from FRAME on", 3, many,
         &Session::c_poke},
        {"peek", "NAME FRAME [COUNT]",
         "print COUNT frames: NAME[FRAME] v0 v1 ...", 2, 3, &Session::c_peek},
        {"info", "NAME", "print NAME: F frames, C channels, D dirty", 1, 1,
         &Session::c_info},
        {"bind", "NAME CLASS", "bind a plain object of class CLASS to NAME", 2,
         2, &Session::c_bind},
        {"unbind", "NAME", "destroy what is bound to NAME", 1, 1,
         &Session::c_unbind},
        {"new", "ID CLASS [ARG ...]",
         "create an object box \"CLASS ARG ...\" known as ID", 2, many,
         &Session::c_new},
        {"free", "ID", "destroy an object", 1, 1, &Session::c_free},
        {"send", "ID[:N] WORD ...",
         "send to inlet N what a message box holding the words sends", 2, many,
         &Session::c_send},
        {"sig", "ID[:N] SOURCE",
         "feed signal inlet N: V | seq V ... | ramp START STEP | "
         "line START END DURATION | sine HZ [AMP] | file FILE [CHANNEL] | off",
         2, many, &Session::c_sig},
        {"connect", "A:N B:M", "connect outlet N of A to inlet M of B", 2, 2,
         &Session::c_connect},
        {"disconnect", "A:N B:M", "remove that connection", 2, 2,
         &Session::c_disconnect},
        {"dsp", "on|off", "build and start / stop the signal chain", 1, 1,
         &Session::c_dsp},
        {"run", "N | Ns | Nms",
         "run N vectors, or at least N seconds / milliseconds", 1, 1,
         &Session::c_run},
        {"tap", "ID:N[-M] FILE|off",
         "record signal outlets N to M as the channels of a sound file", 2,
         2, &Session::c_tap},
        {"dump", "ID:N", "print the last vector of signal outlet N", 1, 1,
         &Session::c_dump},
        {"enable", "ID 0|1", "disable (0) or enable (1) an object's signal "
         "processing", 2, 2, &Session::c_enable},
        {"assist", "ID in|out N",
         "print the object's help text for inlet or outlet N", 3, 3,
         &Session::c_assist},
        {"loadbang", "", "send loadbang to every object in creation order", 0,
         0, &Session::c_loadbang},
        {"tick", "", "run the host clocks that are due", 0, 0,
         &Session::c_tick},
        {"echo", "[WORD ...]", "print the words as atoms", 0, many,
         &Session::c_echo},
        {"plot", "NAME FILE [ID] [FROM COUNT] [title TEXT] [channel N LABEL [LO HI]] [mark KIND AT LABEL]",
         "SVG picture of a buffer; ID: mark its range, zones, seams",
         2, many, &Session::c_plot},
        {"pwd", "", "print the directory relative file names start from",
         0, 0, &Session::c_pwd},
    };
    return table;
}

std::string command_help()
{
    std::string out;
    for (const auto &c : Session::commands()) {
        std::string head = std::string("  ") + c.name;
        if (*c.usage) head += std::string(" ") + c.usage;
        if (head.size() < 30)
            head.resize(30, ' ');
        else
            head += "\n" + std::string(30, ' ');
        out += head + c.help + "\n";
    }
    return out;
}

// ---------------------------------------------------------------------------
// helpers

[[noreturn]] void fail(const std::string &reason)
{
    throw ScriptError(reason);
}

int64_t whole(const Word &w, const char *what, int64_t lo, int64_t hi)
{
    int64_t v = 0;
    if (w.quoted || classify_number(w.text) != NumberKind::integer ||
        !parse_integer(w.text, v))
        fail(std::string(what) + " must be a whole number, not " + w.text);
    if (v < lo || v > hi)
        fail(std::string(what) + " " + w.text + " is out of range (" +
             std::to_string(lo) + " to " + std::to_string(hi) + ")");
    return v;
}

double number(const Word &w, const char *what, bool nonfinite)
{
    double v = 0;
    if (!word_value(w, v) || (!nonfinite && !std::isfinite(v)))
        fail(std::string(what) + " must be a number, not " + w.text);
    return v;
}

bool flag(const Word &w, const char *what)
{
    return whole(w, what, 0, 1) != 0;
}

std::string ref_text(const std::string &id, int index)
{
    return id + ":" + std::to_string(index);
}

namespace {

// A tap writes this many frames at a time.
const int64_t tap_block_frames = 16384;

// The parts of an outlet reference as dump and tap write it: ID, ID:N or
// ID:N-M.  The ID runs to the last ':'; a '-' after the first character of
// N starts M.
struct OutletText {
    std::string id, first, last;
    bool indexed = false;  // ":N" written
    bool ranged = false;   // "-M" written
};

OutletText split_outlet_ref(const std::string &text)
{
    OutletText r;
    const size_t colon = text.rfind(':');
    r.id = text.substr(0, colon);
    if (colon == std::string::npos) return r;
    r.indexed = true;
    r.first = text.substr(colon + 1);
    const size_t dash = r.first.rfind('-');
    if (dash != std::string::npos && dash > 0) {
        r.ranged = true;
        r.last = r.first.substr(dash + 1);
        r.first.erase(dash);
    }
    return r;
}

// Reads the next line of a script that holds a command, skipping blank and
// comment lines; line_no counts every line read.  A byte-order mark at the
// start, as some editors write, is not part of the text.
bool next_script_line(std::istream &in, std::string &line, int64_t &line_no)
{
    while (std::getline(in, line)) {
        if (++line_no == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);
        if (!is_comment_or_blank(line)) return true;
    }
    return false;
}

// The transcript line of an outlet message: ID:N SELECTOR ATOM ...
std::string message_text(const std::string &id, const hostsim::OutletMessage &m)
{
    std::string text = ref_text(id, m.outlet) + " " + m.selector;
    for (const t_atom &a : m.atoms) text += " " + format_atom(a);
    return text;
}

}  // namespace

Session::Session(double samplerate, int vectorsize, const RunOptions &options)
    : samplerate_(samplerate),
      vectorsize_(vectorsize),
      chain_samplerate_(samplerate),
      chain_vectorsize_(vectorsize),
      options_(options)
{
}

Session::~Session()
{
    std::string ignored;
    finish(ignored);
}

void Session::install_sinks()
{
    hostsim::set_console_sink([this](const hostsim::ConsoleLine &l) {
        print_line(l.text);
        // Errors, and the report of a message no object method takes (a
        // typo in a script), which the library posts as a plain line.
        const bool bad = l.error ||
                         l.text.find(": message unhandled - ") != std::string::npos;
        if (bad && options_.strict && !strict_failed_.load()) {
            std::lock_guard<std::mutex> lock(strict_mutex_);
            if (strict_error_.empty()) strict_error_ = l.text;
            strict_failed_.store(true);
        }
    });
    hostsim::set_outlet_sink([this](const hostsim::OutletMessage &m) {
        if (capture_ && m.source == capture_from_) {
            capture_->push_back(m);
            return;
        }
        auto it = ids_.find(m.source);
        if (it == ids_.end()) {
            // Not an object of the script, or one still being created.
            if (creating_) creating_->push_back(m);
            return;
        }
        if (options_.quiet) return;
        print_line(message_text(it->second, m));
    });
}

void Session::watch_outputs_of(Reads reads)
{
    watched_ = std::move(reads);
    watching_ = true;
    hostsim::watch_all_outputs(false);
}

void Session::scan_reads(std::istream &in, Reads &reads)
{
    std::string line, reason;
    std::vector<Word> words;
    int64_t line_no = 0;
    while (next_script_line(in, line, line_no)) {
        if (!split_words(line, words, reason) || words.size() < 2 || words[0].quoted ||
            (words[0].text != "dump" && words[0].text != "tap"))
            continue;
        // ID, ID:N or ID:N-M; anything else read loosely: every outlet of
        // the ID
        const OutletText ref = split_outlet_ref(words[1].text);
        std::set<int> &outs = reads[ref.id];
        if (!ref.indexed) {
            outs.insert(0);
            continue;
        }
        int64_t lo = 0, hi = 0;
        const bool ok =
            parse_integer(ref.first, lo) &&
            (ref.ranged ? parse_integer(ref.last, hi) : (hi = lo, true)) &&
            lo >= 0 && hi >= lo && hi - lo < 1000;
        if (!ok) {
            outs.insert(-1);
            continue;
        }
        for (int64_t k = lo; k <= hi; ++k) outs.insert(static_cast<int>(k));
    }
}

Session::Ref Session::object_ref(const Word &w) const
{
    Ref r;
    size_t colon = w.text.rfind(':');
    r.id = w.text.substr(0, colon);
    if (colon != std::string::npos) {
        std::string n = w.text.substr(colon + 1);
        int64_t v = 0;
        if (classify_number(n) != NumberKind::integer || n[0] == '-' ||
            n[0] == '+' || !parse_integer(n, v) || v > 100000)
            fail("malformed inlet or outlet reference " + w.text +
                 " (ID or ID:N)");
        r.index = static_cast<int>(v);
    }
    auto it = objects_.find(r.id);
    if (r.id.empty() || it == objects_.end()) fail("unknown object " + r.id);
    r.object = it->second;
    return r;
}

t_buffer *Session::find_buffer(const Word &w) const
{
    t_buffer *b = hostsim::buffer_find(w.text);
    if (!b) fail("no buffer~ named " + w.text);
    return b;
}

double Session::current_samplerate() const
{
    return chain_running_ ? chain_samplerate_ : samplerate_;
}

int Session::current_vectorsize() const
{
    return chain_running_ ? chain_vectorsize_ : vectorsize_;
}

// What the script no longer may refer to once x is gone.
void Session::forget(t_object *x)
{
    for (auto it = sources_.begin(); it != sources_.end();)
        it = it->first.first == x ? sources_.erase(it) : std::next(it);
    end_taps([x](const Tap &t) {
        bool uses = false;
        for (const Port &p : t.ports) uses = uses || p.first == x;
        return uses;
    });
    for (auto *set : {&links_, &signal_links_})
        for (auto it = set->begin(); it != set->end();)
            it = std::get<0>(*it) == x || std::get<2>(*it) == x
                     ? set->erase(it)
                     : std::next(it);
    auto id = ids_.find(x);
    if (id != ids_.end()) {
        objects_.erase(id->second);
        ids_.erase(id);
    }
}

namespace {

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

void Session::run_vectors(int64_t count)
{
    // The inlets fed by sources, looked up once: nothing a run does between
    // its vectors (delivering queued output) changes the chain or the
    // sources.
    std::vector<std::pair<double *, SignalSource *>> feeds;
    if (chain_running_)
        for (auto &s : sources_)
            if (double *in = hostsim::signal_input(s.first.first, s.first.second))
                feeds.emplace_back(in, &s.second);
    // The feeds are filled on the audio thread right before each vector,
    // where the objects read them.  A constant stays in its feed vector,
    // which only the runner writes: it is written at the first vector.
    struct Fill {
        std::vector<std::pair<double *, SignalSource *>> *feeds;
        int n;
        double sr;
        bool first;
        static void run(void *p)
        {
            Fill &f = *static_cast<Fill *>(p);
            for (auto &fd : *f.feeds) {
                if (f.first || fd.second->kind != SignalSource::constant)
                    fd.second->fill(fd.first, f.n, f.sr);
                else
                    fd.second->position += f.n;
            }
            f.first = false;
        }
    };
    Fill fill{&feeds, chain_vectorsize_, chain_samplerate_, true};
    const double sr = chain_running_ ? chain_samplerate_ : samplerate_;
    const int vs = chain_running_ ? chain_vectorsize_ : vectorsize_;
    Progress progress(options_, static_cast<double>(count) * vs / sr);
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
            const int n = chain_vectorsize_;
            const long most =
                static_cast<long>(taps_.empty() ? std::min(count - v, batch) : 1);
            ran = feeds.empty() ? hostsim::run_vectors(most, nullptr, nullptr)
                                : hostsim::run_vectors(most, &Fill::run, &fill);
            for (Tap &t : taps_) {
                if (!t.writer) continue;
                // Outlets side by side as the channels of one frame; an
                // outlet that carries nothing (no chain through it) is
                // silence.
                const size_t chans = t.ports.size();
                const int64_t room = static_cast<int64_t>(t.block.size() / chans);
                if (t.block_frames + n > room) flush_tap(t);
                if (n > room) t.block.resize(static_cast<size_t>(n) * chans);
                double *frame0 = t.block.data() + t.block_frames * chans;
                for (size_t c = 0; c < chans; ++c) {
                    const double *out =
                        hostsim::signal_output(t.ports[c].first, t.ports[c].second);
                    for (int i = 0; i < n; ++i)
                        frame0[static_cast<size_t>(i) * chans + c] = out ? out[i] : 0.0;
                }
                t.block_frames += n;
            }
        } else {
            // No chain: the scheduler still advances.
            hostsim::advance_time(vectorsize_ * 1000.0 / samplerate_);
        }
        hostsim::run_clocks();
        hostsim::clear_outlets();
        hostsim::clear_console();
        const double step = vs / sr;
        for (int64_t k = 0; k < ran; ++k) rendered_seconds_ += step;
        v += ran;
        progress.update(static_cast<double>(v) * vs / sr);
        check_strict();
    }
    progress.done();
}

void Session::flush_tap(Tap &t)
{
    if (t.block_frames == 0 || !t.writer) return;
    std::string reason;
    const int64_t frames = t.block_frames;
    t.block_frames = 0;
    if (!t.writer->write(t.block.data(), frames, reason)) {
        // Given up: its temporary file goes, the target stays as it was.
        t.writer.reset();
        fail("cannot write sound file " + t.file + ": " + reason);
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
    flush_tap(t);
    if (!t.writer) return;
    std::string reason;
    if (!t.writer->close(reason))
        fail("cannot write sound file " + t.file + ": " + reason);
}

void Session::check_strict()
{
    if (!strict_failed_.load()) return;
    std::string text;
    {
        std::lock_guard<std::mutex> lock(strict_mutex_);
        text = strict_error_;
    }
    throw ScriptError("the library reported an error (--strict): " + text, 3);
}

void Session::warn(const std::string &text) const
{
    std::fflush(stdout);
    std::fprintf(stderr, "tonbank-run: %s:%lld: %s\n", script_.c_str(),
                 static_cast<long long>(line_), text.c_str());
    std::fflush(stderr);
}

void Session::check_atoms(size_t count) const
{
    if (count > max_message_atoms)
        fail("a message of " + std::to_string(count) +
             " atoms is longer than the host's limit of " +
             std::to_string(max_message_atoms) + " atoms");
}

// ---------------------------------------------------------------------------
// running scripts

int Session::run_script(std::istream &in, const std::string &name)
{
    std::string line;
    int64_t line_no = 0;
    std::vector<Word> words;
    script_ = name;
    auto report = [&](const std::string &reason) {
        std::fflush(stdout);
        std::fprintf(stderr, "tonbank-run: %s:%lld: %s\n", name.c_str(),
                     static_cast<long long>(line_no), reason.c_str());
        std::fflush(stderr);
    };
    while (next_script_line(in, line, line_no)) {
        line_ = line_no;
        try {
            std::string reason;
            if (!split_words(line, words, reason)) fail(reason);
            execute(words);
            check_strict();
        } catch (const ScriptError &e) {
            report(e.what());
            return e.status;
        } catch (const std::bad_alloc &) {
            report("out of memory");
            return 2;
        }
        hostsim::clear_outlets();
        hostsim::clear_console();
    }
    if (in.bad()) {
        report("cannot read the script any further");
        return 2;
    }
    return 0;
}

void Session::execute(const std::vector<Word> &words)
{
    if (words.empty()) return;
    const Word &cmd = words[0];
    for (const auto &c : commands()) {
        if (cmd.quoted || cmd.text != c.name) continue;
        size_t args = words.size() - 1;
        if (args < c.min_args || args > c.max_args) fail_usage(c.name);
        (this->*c.handler)(words);
        return;
    }
    fail("unknown command " + cmd.text);
}

void Session::fail_usage(const std::string &name)
{
    for (const auto &c : commands())
        if (name == c.name)
            fail(std::string("usage: ") + c.name + (*c.usage ? " " : "") + c.usage);
    fail("usage: " + name);
}

bool Session::finish(std::string &reason)
{
    bool ok = true;
    std::vector<Tap> taps = std::move(taps_);
    taps_.clear();
    for (Tap &t : taps) {
        try {
            close_tap(t);
        } catch (const ScriptError &e) {
            if (ok) reason = e.what();
            ok = false;
        }
    }
    sources_.clear();
    if (hostsim::dsp_running()) hostsim::dsp_stop();
    chain_running_ = false;
    for (t_object *x : hostsim::objects()) {
        if (ids_.count(x)) {
            hostsim::free_object(x);
            forget(x);
        }
    }
    objects_.clear();
    ids_.clear();
    links_.clear();
    signal_links_.clear();
    return ok;
}

// ---------------------------------------------------------------------------
// settings

void Session::c_sr(const std::vector<Word> &w)
{
    double v = number(w[1], "sample rate", false);
    if (!(v >= 1) || v > 1e7)
        fail("sample rate " + w[1].text +
             " is out of range (1 to 10000000 Hz)");
    samplerate_ = v;
}

void Session::c_vs(const std::vector<Word> &w)
{
    vectorsize_ = static_cast<int>(whole(w[1], "vector size", 1, 65536));
}

// ---------------------------------------------------------------------------
// objects and messages

void Session::c_new(const std::vector<Word> &w)
{
    const std::string &id = w[1].text;
    if (id.empty() || id.find(':') != std::string::npos)
        fail("object ID " + id + " may not be empty or contain ':'");
    if (objects_.count(id)) fail("object ID " + id + " is already in use");
    check_atoms(w.size() - 3);
    // What the object sends while it is made is printed under its ID once
    // it exists, after what it posted to the console meanwhile.
    std::vector<hostsim::OutletMessage> sent;
    creating_ = &sent;
    t_object *x = nullptr;
    try {
        x = hostsim::new_object(w[2].text, word_atoms(w, 3));
    } catch (...) {
        creating_ = nullptr;
        throw;
    }
    creating_ = nullptr;
    if (!x) {
        print_line(id + ": could not create " + w[2].text);
        return;
    }
    objects_[id] = x;
    ids_[x] = id;
    if (watching_) {
        auto read = watched_.find(id);
        if (read != watched_.end())
            for (int o : read->second) hostsim::watch_output(x, o);
    }
    if (options_.quiet) return;
    for (const hostsim::OutletMessage &m : sent) {
        if (m.source == x) print_line(message_text(id, m));
    }
}

void Session::c_free(const std::vector<Word> &w)
{
    Ref r = object_ref(w[1]);
    // Freed first, forgotten after: what it sends while it goes (queued
    // output delivered at destruction) still prints under its ID.
    hostsim::free_object(r.object);
    forget(r.object);
}

void Session::c_send(const std::vector<Word> &w)
{
    Ref r = object_ref(w[1]);
    if (r.index >= hostsim::inlet_count(r.object))
        fail(r.id + " has no inlet " + std::to_string(r.index));
    // A leading word that is no number is the selector, not an atom.
    check_atoms(w.size() - 2 - (word_atom(w[2]).a_type == A_SYM ? 1 : 0));
    hostsim::send_box(r.object, r.index, word_atoms(w, 2));
}

void Session::c_sig(const std::vector<Word> &w)
{
    Ref r = object_ref(w[1]);
    if (r.index >= hostsim::signal_inlet_count(r.object))
        fail(r.id + " has no signal inlet " + std::to_string(r.index));
    const std::string &kind = w[2].quoted ? std::string() : w[2].text;
    SignalSource s;
    size_t args = w.size() - 3;
    auto usage = [](const char *u) { fail(std::string("usage: sig ID[:N] ") + u); };
    if (kind == "seq") {
        if (args < 1) usage("seq V ...");
        s.kind = SignalSource::sequence;
        for (size_t i = 3; i < w.size(); ++i)
            s.values.push_back(number(w[i], "signal value", true));
    } else if (kind == "ramp") {
        if (args != 2) usage("ramp START STEP");
        s.kind = SignalSource::ramp;
        s.a = number(w[3], "ramp start", true);
        s.b = number(w[4], "ramp step", true);
    } else if (kind == "line") {
        if (args != 3) usage("line START END DURATION");
        s.kind = SignalSource::line;
        s.a = number(w[3], "line start", false);
        s.b = number(w[4], "line end", false);
        // DURATION: samples, or seconds with s, milliseconds with ms.
        const std::string &t = w[5].text;
        std::string num;
        const double scale = split_time_unit(t, num);
        NumberKind k = w[5].quoted ? NumberKind::none : classify_number(num);
        double d = k == NumberKind::none ? -1 : parse_real(num);
        if (!(d >= 0) || !std::isfinite(d) || (scale == 0 && k != NumberKind::integer))
            fail("line duration must be N samples, Ns or Nms (not negative), not " + t);
        s.c = scale == 0 ? d : 0;
        s.d = scale == 0 ? 0 : d * scale;
    } else if (kind == "sine") {
        if (args < 1 || args > 2) usage("sine HZ [AMP]");
        s.kind = SignalSource::sine;
        s.a = number(w[3], "frequency", false);
        s.b = args > 1 ? number(w[4], "amplitude", false) : 1.0;
    } else if (kind == "file") {
        if (args < 1 || args > 2) usage("file FILE [CHANNEL]");
        if (!have_soundfile_support()) fail(no_soundfile_support_text());
        int64_t chan = args > 1 ? whole(w[4], "channel", 1, max_channels) : 1;
        SoundData data = read_for_script(w[3].text);
        if (chan > data.channels)
            fail(w[3].text + " has " + std::to_string(data.channels) +
                 " channel" + (data.channels == 1 ? "" : "s"));
        s.kind = SignalSource::samples;
        s.values.reserve(static_cast<size_t>(data.frames));
        for (int64_t f = 0; f < data.frames; ++f)
            s.values.push_back(data.samples[static_cast<size_t>(
                f * data.channels + (chan - 1))]);
    } else if (kind == "off") {
        if (args != 0) usage("off");
        s.kind = SignalSource::constant;
        s.a = 0.0;
    } else {
        if (args != 0) usage("V | seq V ... | ramp START STEP | "
                             "line START END DURATION | sine HZ [AMP] | "
                             "file FILE [CHANNEL] | off");
        s.kind = SignalSource::constant;
        s.a = number(w[2], "signal value", true);
    }
    sources_[Port(r.object, r.index)] = std::move(s);
}

void Session::c_connect(const std::vector<Word> &w)
{
    Ref a = object_ref(w[1]);
    Ref b = object_ref(w[2]);
    if (a.index >= hostsim::outlet_count(a.object))
        fail(a.id + " has no outlet " + std::to_string(a.index));
    Link link(a.object, a.index, b.object, b.index);
    if (hostsim::outlet_is_signal(a.object, a.index)) {
        if (b.index >= hostsim::signal_inlet_count(b.object))
            fail(b.id + " has no signal inlet " + std::to_string(b.index));
        if (signal_links_.insert(link).second)
            hostsim::connect_signal(a.object, a.index, b.object, b.index);
    } else {
        if (b.index >= hostsim::inlet_count(b.object))
            fail(b.id + " has no inlet " + std::to_string(b.index));
        if (links_.insert(link).second)
            hostsim::connect(a.object, a.index, b.object, b.index);
    }
}

void Session::c_disconnect(const std::vector<Word> &w)
{
    Ref a = object_ref(w[1]);
    Ref b = object_ref(w[2]);
    Link link(a.object, a.index, b.object, b.index);
    if (signal_links_.erase(link)) {
        hostsim::disconnect_signal(a.object, a.index, b.object, b.index);
    } else if (links_.erase(link)) {
        hostsim::disconnect(a.object, a.index, b.object, b.index);
    } else {
        fail("no connection from " + ref_text(a.id, a.index) + " to " +
             ref_text(b.id, b.index));
    }
}

// ---------------------------------------------------------------------------
// signal chain

void Session::c_dsp(const std::vector<Word> &w)
{
    if (!w[1].quoted && w[1].text == "on") {
        chain_samplerate_ = samplerate_;
        chain_vectorsize_ = vectorsize_;
        start_chain();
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
    int64_t vectors = 0;
    const double vector_seconds = current_vectorsize() / current_samplerate();
    if (scale == 0) {
        if (k != NumberKind::integer || !parse_integer(num, vectors) ||
            vectors < 0) {
            if (k == NumberKind::integer && num[0] != '-')
                fail("run " + t + " is longer than the limit of " +
                     format_double(max_run_seconds) + " s of signal per run");
            fail("run N needs a whole number of vectors, not " + t);
        }
    } else {
        double seconds = parse_real(num) * scale;
        double v = std::ceil(seconds / vector_seconds - 1e-9);
        if (!std::isfinite(v) || v > 1e15)
            fail("run " + t + " is longer than the limit of " +
                 format_double(max_run_seconds) + " s of signal per run");
        vectors = v > 0 ? static_cast<int64_t>(v) : 0;
    }
    const double seconds = static_cast<double>(vectors) * vector_seconds;
    if (seconds > max_run_seconds)
        fail("run " + t + " is longer than the limit of " +
             format_double(max_run_seconds) + " s of signal per run");
    if (options_.max_time > 0 && rendered_seconds_ + seconds > options_.max_time + 1e-9)
        fail("run " + t + " would pass --max-time " +
             format_double(options_.max_time) + " s (" +
             format_double(rendered_seconds_) + " s rendered so far); nothing "
             "of it was rendered");
    run_vectors(vectors);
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
    for (int64_t o = r.index; o <= last; ++o) {
        if (o >= hostsim::outlet_count(r.object))
            fail(r.id + " has no outlet " + std::to_string(o));
        if (!hostsim::outlet_is_signal(r.object, static_cast<int>(o)))
            fail(ref_text(r.id, static_cast<int>(o)) + " is not a signal outlet");
        ports.emplace_back(r.object, static_cast<int>(o));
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
    tap.file = file;
    tap.identity = identity;
    tap.writer = open_sound_writer(file, static_cast<int>(tap.ports.size()),
                                   current_samplerate(), reason);
    if (!tap.writer) fail("cannot write sound file " + file + ": " + reason);
    tap.block.assign(static_cast<size_t>(tap_block_frames) * tap.ports.size(), 0.0);
    taps_.push_back(std::move(tap));
}

void Session::c_dump(const std::vector<Word> &w)
{
    Ref r = object_ref(w[1]);
    if (r.index >= hostsim::outlet_count(r.object))
        fail(r.id + " has no outlet " + std::to_string(r.index));
    if (!hostsim::outlet_is_signal(r.object, r.index))
        fail(ref_text(r.id, r.index) + " is not a signal outlet");
    std::string text = ref_text(r.id, r.index) + "~";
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

void Session::c_assist(const std::vector<Word> &w)
{
    Ref r = object_ref(w[1]);
    bool out;
    if (!w[2].quoted && w[2].text == "in")
        out = false;
    else if (!w[2].quoted && w[2].text == "out")
        out = true;
    else
        fail_usage("assist");
    int64_t n = whole(w[3], out ? "outlet" : "inlet", 0, 100000);
    int count = out ? hostsim::outlet_count(r.object)
                    : hostsim::inlet_count(r.object);
    if (n >= count)
        fail(r.id + " has no " + (out ? "outlet " : "inlet ") + std::to_string(n));
    std::string text = hostsim::assist(r.object, out, static_cast<int>(n));
    print_line(r.id + (out ? " out " : " in ") + std::to_string(n) + ": " + text);
}

void Session::c_loadbang(const std::vector<Word> &)
{
    hostsim::loadbang();
}

void Session::c_tick(const std::vector<Word> &)
{
    hostsim::run_clocks();
}

void Session::c_echo(const std::vector<Word> &w)
{
    std::string text;
    for (size_t i = 1; i < w.size(); ++i) {
        if (i > 1) text += ' ';
        text += format_atom(word_atom(w[i]));
    }
    print_line(text);
}

}  // namespace tbrun
