// The core of the script interpreter: the command table, the transcript
// and its sinks, the lines of a script and the end of a run (main thread).
#include "session.h"
#include "session_words.h"

#include "numfmt.h"
#include "osc.h"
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

// Made on first use, so it is ready however early the first line is printed.
std::mutex &print_mutex()
{
    static std::mutex m;
    return m;
}

}  // namespace

void print_line(const std::string &text)
{
    // Held over text, newline and flush together, so that lines from different threads do not mix.
    // The flush lets a reader on a pipe see each line at once.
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
    // Counted without the command word, both ends included. execute() checks them before the call,
    // so a handler may use words[1] to words[min_args] unchecked.
    size_t min_args, max_args;
    // Gets the whole line, the command itself at index 0.
    void (Session::*handler)(const std::vector<Word> &);
};

namespace {
// As max_args, this means no upper limit.
const size_t many = std::numeric_limits<size_t>::max();
}

// The one list behind execute(), fail_usage() and command_help(): a new command needs an entry
// here and nothing else to be found, checked and listed. Its order is the order of the help text.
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
        {"load", "NAME FILE [raw]",
         "buffer~ NAME holding a sound file's frames (resampled to the host's "
         "rate unless raw)", 2, 3,
         &Session::c_load},
        {"save", "NAME FILE [16|24|32|float]",
         "write a buffer to a sound file (32-bit float WAV by default)", 2, 3,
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
         "line START END DURATION | sine HZ [AMP] | file FILE [CHANNEL] [raw] | off",
         2, many, &Session::c_sig},
        {"connect", "A:N B:M", "connect outlet N of A to inlet M of B (every "
         "channel of a multichannel outlet)", 2, 2,
         &Session::c_connect},
        {"disconnect", "A:N B:M", "remove that connection", 2, 2,
         &Session::c_disconnect},
        {"dsp", "on|off", "build and start / stop the signal chain", 1, 1,
         &Session::c_dsp},
        {"run", "N | Ns | Nms",
         "run N vectors, or N seconds / milliseconds (to the nearest frame)", 1, 1,
         &Session::c_run},
        {"tap", "ID:N[-M] FILE|off [16|24|32|float]",
         "record signal outlets N to M as the channels of a sound file", 2,
         3, &Session::c_tap},
        {"dump", "ID:N", "print the last vector of signal outlet N (one line per "
         "channel of a multichannel outlet)", 1, 1,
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
        {"log", "FILE|off",
         "write what objects send from their outlets to FILE instead", 1, 1,
         &Session::c_log},
        {"jack", "out ID:N PORT [TO ...] | in PORT ID:N [FROM ...] | connect FROM TO",
         "live: play outlet N into the client's port PORT / feed inlet N from "
         "it; connect ports of the server", 3, many, &Session::c_jack},
        {"quit", "", "end the run here (no further line or script runs)", 0, 0,
         &Session::c_quit},
    };
    return table;
}

std::string command_help()
{
    std::string out;
    for (const auto &c : Session::commands()) {
        std::string head = std::string("  ") + c.name;
        if (*c.usage) head += std::string(" ") + c.usage;
        // Help starts at column 30. A head shorter than that is padded; one of 30 characters or
        // more keeps its line, and the help goes on the next, indented by 30.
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
    // Unwinds to run_script(), which reports the reason with script and line and ends the script
    // with the exception's status.
    throw ScriptError(reason);
}

// A quoted word is refused even when it holds digits. Both limits are allowed values, so flag()
// with 0 and 1 takes just these two.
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
    // Infinities and NaN pass only where the caller sets nonfinite.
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

// Cuts the text without checking it: lp:0-2 gives id lp, first 0, last 2, and a:b:3 gives id a:b,
// first 3, since the last colon counts. Whether the parts are numbers is for the caller to find
// out.
OutletText split_outlet_ref(const std::string &text)
{
    OutletText r;
    const size_t colon = text.rfind(':');
    r.id = text.substr(0, colon);
    if (colon == std::string::npos) return r;
    r.indexed = true;
    r.first = text.substr(colon + 1);
    const size_t dash = r.first.rfind('-');
    // A dash at the very start is a minus sign and no range, so lp:-1 keeps -1 as first.
    if (dash != std::string::npos && dash > 0) {
        r.ranged = true;
        r.last = r.first.substr(dash + 1);
        r.first.erase(dash);
    }
    return r;
}

namespace {

// Where a line's bytes are no text: a NUL byte, or a sequence that is not
// UTF-8 (overlong forms, surrogates and code points past U+10FFFF
// included); empty for a good line.
std::string text_fault(const std::string &line)
{
    const auto *p = reinterpret_cast<const unsigned char *>(line.data());
    const size_t n = line.size();
    for (size_t i = 0; i < n;) {
        const unsigned c = p[i];
        if (c == 0) return "a NUL byte at column " + std::to_string(i + 1);
        // The high bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes. A stray
        // continuation byte, or one from 0xF8 up, gives 0 and fails.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3
                                  : (c >> 3) == 30 ? 4 : 0;
        // A sequence cut off by the end of the line fails here, before the loop could read past
        // it.
        bool ok = len > 0 && i + len <= n;
        uint32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        for (size_t k = 1; ok && k < len; ++k) {
            ok = (p[i + k] & 0xC0) == 0x80;
            // Each further byte adds six bits: C3 A9 starts as 3, then 3 << 6 | 0x29 is 233, or
            // U+00E9.
            cp = cp << 6 | (p[i + k] & 0x3F);
        }
        if (ok)
            ok = !(len == 2 && cp < 0x80) && !(len == 3 && cp < 0x800) &&
                 !(len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) &&
                 !(cp >= 0xD800 && cp <= 0xDFFF);
        if (!ok)
            return "bytes that are not UTF-8 text at column " + std::to_string(i + 1);
        i += len;
    }
    return std::string();
}

// Reads the next line of a script that holds a command, skipping blank and
// comment lines; line_no counts every line read.  A byte-order mark at the
// start, as some editors write, is not part of the text.  A line that is
// no text (fault set) is returned whatever it holds.
bool next_script_line(std::istream &in, std::string &line, int64_t &line_no,
                      std::string &fault)
{
    while (std::getline(in, line)) {
        // Counts the line and spots the first one in a single step, so callers must start line_no
        // at 0.
        if (++line_no == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);
        fault = text_fault(line);
        // A faulty line goes back to the caller even when it looks like a comment, so that
        // run_script() can stop at it.
        if (!fault.empty() || !is_comment_or_blank(line)) return true;
    }
    return false;
}

}  // namespace

std::string message_text(const std::string &id, const hostsim::OutletMessage &m)
{
    std::string text = ref_text(id, m.outlet) + " " + m.selector;
    for (const t_atom &a : m.atoms) text += " " + format_atom(a);
    return text;
}

// The chain_ pair starts as a copy of the requested rate and vector size; current_samplerate() and
// current_vectorsize() choose between the pairs by chain_running_.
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
    // After an earlier finish() there is nothing left to close. A failure here is dropped, so
    // whoever needs the result must call finish() before the session goes.
    std::string ignored;
    finish(ignored);
}

void Session::install_sinks()
{
    // Both sinks hold this session's address, so it has to outlive the messages they receive.
    hostsim::set_console_sink([this](const hostsim::ConsoleLine &l) {
        // The banner of the module, under --quiet, is left out.
        if (loading_ && options_.quiet && !l.error) return;
        // an error as the host's console marks it, the text as posted
        const std::string shown = l.error ? "error: " + l.text : l.text;
        print_line(shown);
        // Errors, and the reports of a value or message refused: a warning,
        // told with its line once the main thread is back from the host,
        // and under --strict the end of the run.
        if (!reports_refusal(l.text, l.error)) return;
        // The thread is tested first, so osc_reply_ is read on the main thread only.
        if (hostsim::on_main_thread() && osc_reply_) osc_reply_->error(l.text);
        ++refusals_;
        if (!options_.strict) ++warnings_;
        // Guards library_lines_ against lines arriving on other threads. Under --strict only the
        // first refusal is kept, as that one ends the run; otherwise all are collected.
        std::lock_guard<std::mutex> lock(library_mutex_);
        if (!options_.strict || library_lines_.empty()) library_lines_.push_back(shown);
        library_pending_.store(true);
    });
    hostsim::set_outlet_sink([this](const hostsim::OutletMessage &m) {
        // Captured messages stop here: they are neither printed nor sent back to an OSC sender.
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
        // The sender gets its answer whether or not --quiet is set, and the line is printed as
        // well, because the test below lets the answering object through.
        if (osc_reply_ && m.source == answering_)
            osc_reply_->answer(ref_text(it->second, m.outlet), m.selector, m.atoms);
        if (options_.quiet && m.source != answering_) return;
        print_outlet(message_text(it->second, m));
    });
}

void Session::watch_outputs_of(Reads reads)
{
    watched_ = std::move(reads);
    watching_ = true;
    hostsim::watch_all_outputs(false);
}

// A pass over the script before it runs, which notes the outlets its lines will read. Nothing is
// executed or reported: lines that cannot be split are skipped and left for run_script(). The
// stream is at its end afterwards, so running the script needs it rewound or opened again.
void Session::scan_reads(std::istream &in, Reads &reads)
{
    std::string line, reason;
    std::vector<Word> words;
    int64_t line_no = 0;
    std::string fault;
    while (next_script_line(in, line, line_no, fault)) {
        if (!fault.empty() || !split_words(line, words, reason) || words.size() < 2 || words[0].quoted)
            continue;
        // dump and tap read outlets, and so does jack out, which plays one
        // into a port of the live client
        size_t at = 1;
        if (words[0].text == "jack" && words.size() >= 3 && !words[1].quoted &&
            words[1].text == "out")
            at = 2;
        else if (words[0].text != "dump" && words[0].text != "tap")
            continue;
        // ID, ID:N or ID:N-M; anything else read loosely: every outlet of
        // the ID
        const OutletText ref = split_outlet_ref(words[at].text);
        std::set<int> &outs = reads[ref.id];
        if (!ref.indexed) {
            // An ID without a number means outlet 0.
            outs.insert(0);
            continue;
        }
        int64_t lo = 0, hi = 0;
        // A single index becomes a range of one by setting hi to lo. The limit of 1000 keeps a
        // mistyped range from filling the set: lp:0-2 adds 0, 1 and 2, while lp:0-5000 falls to
        // the case below.
        const bool ok =
            parse_integer(ref.first, lo) &&
            (ref.ranged ? parse_integer(ref.last, hi) : (hi = lo, true)) &&
            lo >= 0 && hi >= lo && hi - lo < 1000;
        if (!ok) {
            // -1 stands for every outlet of the object.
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
        // The form is checked before the object is looked up, so a malformed reference is reported
        // as such even for an unknown ID. Signs are refused, and the limit keeps the value within
        // an int.
        if (classify_number(n) != NumberKind::integer || n[0] == '-' ||
            n[0] == '+' || !parse_integer(n, v) || v > 100000)
            fail("malformed inlet or outlet reference " + w.text +
                 " (ID or ID:N)");
        r.index = static_cast<int>(v);
    }
    auto it = objects_.find(r.id);
    if (r.id.empty() || it == objects_.end()) {
        // An object whose creation failed earlier is named with the place of its new, since that
        // line is the real cause.
        auto failed = failed_new_.find(r.id);
        fail("unknown object " + r.id +
             (failed == failed_new_.end()
                  ? std::string()
                  : " (its new at " + failed->second + " could not create it)"));
    }
    r.object = it->second;
    return r;
}

// Does not return null: a name without a buffer ends the line through fail().
t_buffer *Session::find_buffer(const Word &w) const
{
    t_buffer *b = hostsim::buffer_find(w.text);
    if (!b) fail("no buffer~ named " + w.text);
    return b;
}

double Session::current_samplerate() const
{
    // A running chain keeps the values it was built with. With a chain built at 44100 and
    // samplerate_ since changed to 48000, this still gives 44100 until the chain stops.
    return chain_running_ ? chain_samplerate_ : samplerate_;
}

int Session::current_vectorsize() const
{
    return chain_running_ ? chain_vectorsize_ : vectorsize_;
}

// What the script no longer may refer to once x is gone.
void Session::forget(t_object *x)
{
    // finish() calls this after the object is destroyed, so x serves as a key to compare and must
    // not be read through.
    if (live_) live_forget(x);
    for (auto it = sources_.begin(); it != sources_.end();)
        it = it->first.first == x ? sources_.erase(it) : std::next(it);
    // A tap ends as soon as one of its ports belongs to x.
    end_taps([x](const Tap &t) {
        bool uses = false;
        for (const Port &p : t.ports) uses = uses || p.first == x;
        return uses;
    });
    // Elements 0 and 2 of a link are the objects at its two ends; a link goes when x is either of
    // them.
    for (auto *set : {&links_, &signal_links_})
        for (auto it = set->begin(); it != set->end();)
            it = std::get<0>(*it) == x || std::get<2>(*it) == x
                     ? set->erase(it)
                     : std::next(it);
    classes_.erase(x);
    buffer_names_.erase(x);
    auto id = ids_.find(x);
    if (id != ids_.end()) {
        // The name is read from the ids_ entry, so objects_ has to be cleared before that entry is
        // erased.
        objects_.erase(id->second);
        ids_.erase(id);
    }
}

void Session::check_atoms(size_t count) const
{
    // A message of exactly the limit still passes.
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
    // Kept after the script ends, together with line_, so that finish() can say where the run
    // stood when a file fails to close.
    script_ = name;
    auto report = [&](const std::string &reason) {
        // Output printed so far goes out first, so the report follows it when both streams end in
        // one place.
        std::fflush(stdout);
        std::fprintf(stderr, "tonbank-run: %s:%lld: %s\n", name.c_str(),
                     static_cast<long long>(line_no), reason.c_str());
        std::fflush(stderr);
    };
    std::string fault;
    while (next_script_line(in, line, line_no, fault)) {
        line_ = line_no;
        try {
            std::string reason;
            if (!fault.empty()) fail("the line holds " + fault);
            if (!split_words(line, words, reason)) fail(reason);
            execute(words);
            // Inside the try, so that a ScriptError from here is reported with the line that
            // caused the warnings.
            tell_library_warnings();
        } catch (const ScriptError &e) {
            report(e.what());
            return e.status;
        } catch (const std::bad_alloc &) {
            report("out of memory");
            return 2;
        }
        // What the host recorded during the line is dropped, so that it does not pile up over a
        // long script.
        hostsim::clear_outlets();
        hostsim::clear_console();
        if (live_) live_idle(0);
        // Leaves with status 0 like a script that reached its end; quit_ stays set to tell the two
        // apart.
        if (quit_) break;
    }
    // getline() stops on a read error as it does at the end of the file, and only bad() tells them
    // apart.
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
        // A quoted word is never a command, so a line starting with "run" in quotes ends as an
        // unknown command.
        if (cmd.quoted || cmd.text != c.name) continue;
        size_t args = words.size() - 1;
        if (args < c.min_args || args > c.max_args) fail_usage(c.name);
        if (!live_ || !live_holds(c.name)) {
            (this->*c.handler)(words);
            return;
        }
        // With a live client, the commands live_holds() names run between hold and release. The
        // catch releases on any exception, since a failed line would otherwise leave the hold in
        // place.
        live_hold();
        try {
            (this->*c.handler)(words);
        } catch (...) {
            live_release();
            throw;
        }
        live_release();
        return;
    }
    fail("unknown command " + cmd.text);
}

void Session::fail_usage(const std::string &name)
{
    for (const auto &c : commands())
        if (name == c.name)
            fail(std::string("usage: ") + c.name + (*c.usage ? " " : "") + c.usage);
    // Reached only for a name that is not in the table.
    fail("usage: " + name);
}

// Ends the run in a fixed order: live client, taps, signal chain, objects, log. A failure does not
// stop the rest from being closed; the first one gives the reason and finish_status_.
bool Session::finish(std::string &reason)
{
    bool ok = true;
    if (live_) live_stop();
    // Moved out first, so that forget() further down finds no tap to end a second time.
    std::vector<Tap> taps = std::move(taps_);
    taps_.clear();
    for (Tap &t : taps) {
        try {
            close_tap(t);
        } catch (const ScriptError &e) {
            if (ok) {
                reason = (script_.empty() ? std::string()
                                          : script_ + ":" + std::to_string(line_) + ": ") +
                         e.what();
                finish_status_ = e.status;
            }
            ok = false;
        }
    }
    sources_.clear();
    // What the objects send while they go still reaches the log.
    std::string log_reason;
    if (hostsim::dsp_running()) hostsim::dsp_stop();
    chain_running_ = false;
    for (t_object *x : hostsim::objects()) {
        // The host's list may hold objects that are not the script's; those are left alone.
        if (ids_.count(x)) {
            // Freed before it is forgotten: the outlet sink looks the sender up in ids_, and a
            // message sent during destruction would otherwise have no name and be dropped.
            hostsim::free_object(x);
            forget(x);
        }
    }
    objects_.clear();
    ids_.clear();
    links_.clear();
    signal_links_.clear();
    // close_log() stands first in the condition so that it runs even after an earlier failure.
    if (!close_log(log_reason) && ok) {
        reason = log_reason;
        finish_status_ = 2;
        ok = false;
    }
    return ok;
}

}  // namespace tbrun
