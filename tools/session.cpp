#include "session.h"

#include "numfmt.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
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
         "feed signal inlet N: V | seq V ... | ramp START STEP | sine HZ [AMP] "
         "| file FILE [CHANNEL] | off",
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
        {"tap", "ID:N FILE",
         "record signal outlet N into a sound file from the next vector on", 2,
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
        {"plot", "NAME FILE [ID] [FROM COUNT]",
         "SVG picture of a buffer; ID: mark its range, zones, seams",
         2, 5, &Session::c_plot},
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

namespace {

[[noreturn]] void fail(const std::string &reason)
{
    throw ScriptError(reason);
}

// A whole number word within [lo, hi].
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

// A number word (int or float; nan and inf too when allowed).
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

const int64_t max_frames = INT32_MAX;
const int64_t max_channels = 1024;

std::string ref_text(const std::string &id, int index)
{
    return id + ":" + std::to_string(index);
}

}  // namespace

Session::Session(double samplerate, int vectorsize)
    : samplerate_(samplerate),
      vectorsize_(vectorsize),
      chain_samplerate_(samplerate),
      chain_vectorsize_(vectorsize)
{
}

Session::~Session()
{
    std::string ignored;
    finish(ignored);
}

void Session::install_sinks()
{
    hostsim::set_console_sink(
        [](const hostsim::ConsoleLine &l) { print_line(l.text); });
    hostsim::set_outlet_sink([this](const hostsim::OutletMessage &m) {
        if (capture_ && m.source == capture_from_) {
            capture_->push_back(m);
            return;
        }
        auto it = ids_.find(m.source);
        if (it == ids_.end()) return;  // not an object of the script
        std::string text = ref_text(it->second, m.outlet) + " " + m.selector;
        for (const t_atom &a : m.atoms) text += " " + format_atom(a);
        print_line(text);
    });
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
    for (auto it = taps_.begin(); it != taps_.end();) {
        if (it->first.first == x) {
            std::string reason;
            if (!it->second.writer->close(reason))
                fail("cannot write sound file " + it->second.file + ": " +
                     reason);
            it = taps_.erase(it);
        } else {
            ++it;
        }
    }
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
        }
    };
    Fill fill{&feeds, chain_vectorsize_, chain_samplerate_, true};
    for (int64_t v = 0; v < count; ++v) {
        if (chain_running_) {
            const int n = chain_vectorsize_;
            fill.first = v == 0;
            if (feeds.empty())
                hostsim::run_vector();
            else
                hostsim::run_vector(&Fill::run, &fill);
            std::vector<double> silence;
            for (auto &t : taps_) {
                const double *out =
                    hostsim::signal_output(t.first.first, t.first.second);
                if (!out) {
                    silence.assign(static_cast<size_t>(n), 0.0);
                    out = silence.data();
                }
                std::string reason;
                if (!t.second.writer->write(out, n, reason))
                    fail("cannot write sound file " + t.second.file + ": " +
                         reason);
            }
        } else {
            // No chain: the scheduler still advances.
            hostsim::advance_time(vectorsize_ * 1000.0 / samplerate_);
        }
        hostsim::run_clocks();
        hostsim::clear_outlets();
        hostsim::clear_console();
    }
}

// ---------------------------------------------------------------------------
// running scripts

bool Session::run_script(std::istream &in, const std::string &name)
{
    std::string line;
    int64_t line_no = 0;
    std::vector<Word> words;
    while (std::getline(in, line)) {
        ++line_no;
        // A byte-order mark, as some editors write, is not part of the text.
        if (line_no == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);
        if (is_comment_or_blank(line)) continue;
        try {
            std::string reason;
            if (!split_words(line, words, reason)) fail(reason);
            execute(words);
        } catch (const ScriptError &e) {
            std::fflush(stdout);
            std::fprintf(stderr, "tonbank-run: %s:%lld: %s\n", name.c_str(),
                         static_cast<long long>(line_no), e.what());
            std::fflush(stderr);
            return false;
        } catch (const std::bad_alloc &) {
            std::fflush(stdout);
            std::fprintf(stderr, "tonbank-run: %s:%lld: out of memory\n",
                         name.c_str(), static_cast<long long>(line_no));
            std::fflush(stderr);
            return false;
        }
        hostsim::clear_outlets();
        hostsim::clear_console();
    }
    return true;
}

void Session::execute(const std::vector<Word> &words)
{
    if (words.empty()) return;
    const Word &cmd = words[0];
    for (const auto &c : commands()) {
        if (cmd.quoted || cmd.text != c.name) continue;
        size_t args = words.size() - 1;
        if (args < c.min_args || args > c.max_args)
            fail(std::string("usage: ") + c.name + (*c.usage ? " " : "") +
                 c.usage);
        (this->*c.handler)(words);
        return;
    }
    fail("unknown command " + cmd.text);
}

bool Session::finish(std::string &reason)
{
    bool ok = true;
    for (auto &t : taps_) {
        std::string r;
        if (!t.second.writer->close(r) && ok) {
            ok = false;
            reason = "cannot write sound file " + t.second.file + ": " + r;
        }
    }
    taps_.clear();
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
    if (!(v > 0) || v > 1e7) fail("sample rate " + w[1].text + " is out of range");
    samplerate_ = v;
}

void Session::c_vs(const std::vector<Word> &w)
{
    vectorsize_ = static_cast<int>(whole(w[1], "vector size", 1, 65536));
}

// ---------------------------------------------------------------------------
// buffers

void Session::c_buffer(const std::vector<Word> &w)
{
    int64_t frames = whole(w[2], "frame count", 0, max_frames);
    int64_t chans = w.size() > 3 ? whole(w[3], "channel count", 1, max_channels) : 1;
    if (frames * chans > max_frames) fail("buffer too large");
    hostsim::buffer_create(w[1].text, static_cast<int>(frames),
                           static_cast<int>(chans));
}

void Session::c_load(const std::vector<Word> &w)
{
    if (!have_soundfile_support()) fail(no_soundfile_support_text());
    SoundData data;
    std::string reason;
    if (!read_sound_file(w[2].text, data, reason))
        fail("cannot read sound file " + w[2].text + ": " + reason);
    t_buffer *b = hostsim::buffer_create(w[1].text, static_cast<int>(data.frames),
                                         data.channels);
    if (!data.samples.empty())
        std::memcpy(b->b_samples, data.samples.data(),
                    data.samples.size() * sizeof(float));
}

void Session::c_save(const std::vector<Word> &w)
{
    if (!have_soundfile_support()) fail(no_soundfile_support_text());
    t_buffer *b = find_buffer(w[1]);
    std::string reason;
    auto writer = open_sound_writer(w[2].text, b->b_nchans,
                                    current_samplerate(), reason);
    if (!writer || !writer->write(b->b_samples, b->b_frames, reason) ||
        !writer->close(reason))
        fail("cannot write sound file " + w[2].text + ": " + reason);
}

void Session::c_resize(const std::vector<Word> &w)
{
    t_buffer *b = find_buffer(w[1]);
    int64_t frames = whole(w[2], "frame count", 0, max_frames);
    int64_t chans = w.size() > 3 ? whole(w[3], "channel count", 1, max_channels)
                                 : b->b_nchans;
    if (frames * chans > max_frames) fail("buffer too large");
    hostsim::buffer_resize(w[1].text, static_cast<int>(frames),
                           static_cast<int>(chans));
}

void Session::c_valid(const std::vector<Word> &w)
{
    find_buffer(w[1]);
    hostsim::buffer_set_valid(w[1].text, flag(w[2], "valid flag"));
}

void Session::c_poke(const std::vector<Word> &w)
{
    t_buffer *b = find_buffer(w[1]);
    int64_t frame = whole(w[2], "frame", 0, max_frames);
    int64_t total = static_cast<int64_t>(b->b_frames) * b->b_nchans;
    int64_t first = frame * b->b_nchans;
    int64_t count = static_cast<int64_t>(w.size()) - 3;
    std::vector<float> values;
    for (size_t i = 3; i < w.size(); ++i)
        values.push_back(to_float(number(w[i], "sample value", true)));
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
    if (frame + count > b->b_frames)
        fail("peek past the end of buffer~ " + w[1].text + " (" +
             std::to_string(b->b_frames) + " frames)");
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
    if (!gensym(w[1].text.c_str())->s_thing)
        fail("nothing is bound to " + w[1].text);
    hostsim::unbind(w[1].text);
}

// ---------------------------------------------------------------------------
// objects and messages

void Session::c_new(const std::vector<Word> &w)
{
    const std::string &id = w[1].text;
    if (id.empty() || id.find(':') != std::string::npos)
        fail("object ID " + id + " may not be empty or contain ':'");
    if (objects_.count(id)) fail("object ID " + id + " is already in use");
    t_object *x = hostsim::new_object(w[2].text, word_atoms(w, 3));
    if (!x) {
        print_line(id + ": could not create " + w[2].text);
        return;
    }
    objects_[id] = x;
    ids_[x] = id;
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
    } else if (kind == "sine") {
        if (args < 1 || args > 2) usage("sine HZ [AMP]");
        s.kind = SignalSource::sine;
        s.a = number(w[3], "frequency", false);
        s.b = args > 1 ? number(w[4], "amplitude", false) : 1.0;
    } else if (kind == "file") {
        if (args < 1 || args > 2) usage("file FILE [CHANNEL]");
        if (!have_soundfile_support()) fail(no_soundfile_support_text());
        int64_t chan = args > 1 ? whole(w[4], "channel", 1, max_channels) : 1;
        SoundData data;
        std::string reason;
        if (!read_sound_file(w[3].text, data, reason))
            fail("cannot read sound file " + w[3].text + ": " + reason);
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
        if (args != 0) usage("V | seq V ... | ramp START STEP | sine HZ [AMP] | "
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
        fail("usage: dsp on|off");
    }
}

void Session::c_run(const std::vector<Word> &w)
{
    const std::string &t = w[1].text;
    double scale = 0;  // seconds per unit; 0: vectors
    std::string num = t;
    if (t.size() > 2 && t.compare(t.size() - 2, 2, "ms") == 0) {
        scale = 0.001;
        num = t.substr(0, t.size() - 2);
    } else if (t.size() > 1 && t.back() == 's') {
        scale = 1.0;
        num = t.substr(0, t.size() - 1);
    }
    NumberKind k = w[1].quoted ? NumberKind::none : classify_number(num);
    if (k == NumberKind::none || num[0] == '-')
        fail("usage: run N | Ns | Nms");
    int64_t vectors = 0;
    if (scale == 0) {
        if (k != NumberKind::integer || !parse_integer(num, vectors) ||
            vectors < 0)
            fail("run N needs a whole number of vectors, not " + t);
    } else {
        double seconds = parse_real(num) * scale;
        double v = std::ceil(seconds * current_samplerate() /
                                 current_vectorsize() -
                             1e-9);
        if (!std::isfinite(v) || v > 1e12) fail("run " + t + " is too long");
        vectors = v > 0 ? static_cast<int64_t>(v) : 0;
    }
    run_vectors(vectors);
}

void Session::c_tap(const std::vector<Word> &w)
{
    if (!have_soundfile_support()) fail(no_soundfile_support_text());
    Ref r = object_ref(w[1]);
    if (r.index >= hostsim::outlet_count(r.object))
        fail(r.id + " has no outlet " + std::to_string(r.index));
    if (!hostsim::outlet_is_signal(r.object, r.index))
        fail(ref_text(r.id, r.index) + " is not a signal outlet");
    Port port(r.object, r.index);
    auto old = taps_.find(port);
    if (old != taps_.end()) {
        std::string reason;
        if (!old->second.writer->close(reason))
            fail("cannot write sound file " + old->second.file + ": " + reason);
        taps_.erase(old);
    }
    std::string reason;
    Tap tap;
    tap.file = w[2].text;
    tap.writer = open_sound_writer(tap.file, 1, current_samplerate(), reason);
    if (!tap.writer) fail("cannot write sound file " + tap.file + ": " + reason);
    taps_[port] = std::move(tap);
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
        fail("usage: assist ID in|out N");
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
