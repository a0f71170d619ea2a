// The object commands of a script: sr, vs, new, free, send, sig, connect,
// disconnect, assist, loadbang, tick, echo, log (main thread).
#include "session.h"
#include "session_words.h"

#include "numfmt.h"
#include "replacefile.h"
#include "soundfile.h"

#include <cerrno>
#include <cmath>
#include <cstring>

namespace tbrun {

// ---------------------------------------------------------------------------
// settings

void Session::c_sr(const std::vector<Word> &w)
{
    // The false makes number refuse nan and inf. The range test is written as !(v >= 1), which a
    // NaN would fail as well. 0.5 is refused, while 1 and 10000000 both pass.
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
    // A reference to an inlet or outlet is written ID:N, so an ID that held a ':' itself could not
    // be told from an ID with an index.
    if (id.empty() || id.find(':') != std::string::npos)
        fail("object ID " + id + " may not be empty or contain ':'");
    if (objects_.count(id)) fail("object ID " + id + " is already in use");
    // The command, the ID and the class name are the first three words, so the line needs at least
    // three or this unsigned subtraction wraps. "new a b 1 2" has five words and two atoms.
    check_atoms(w.size() - 3);
    // What the object sends while it is made is printed under its ID once
    // it exists, after what it posted to the console meanwhile.
    std::vector<hostsim::OutletMessage> sent;
    // creating_ points at a local vector, so it has to be null again on each way out of this
    // function, the exception included.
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
        // A failed creation does not stop the script. The script name and line are kept under the
        // ID until a later new with the same ID succeeds and erases them.
        failed_new_[id] = script_ + ":" + std::to_string(line_);
        warn("warning: " + id + ": could not create " + w[2].text);
        return;
    }
    failed_new_.erase(id);
    // The three maps change together: objects_ goes from ID to object, ids_ and classes_ go from
    // object to ID and class name.
    objects_[id] = x;
    ids_[x] = id;
    classes_[x] = w[2].text;
    note_buffer_name(x, w, 3, true);
    // watched_ names outlets by ID, but watching needs the object itself, so the outlets wanted
    // for this ID can be turned on only now that it exists.
    if (watching_) {
        auto read = watched_.find(id);
        if (read != watched_.end())
            for (int o : read->second) hostsim::watch_output(x, o);
    }
    if (!options_.quiet)
        for (const hostsim::OutletMessage &m : sent)
            if (m.source == x) print_outlet(message_text(id, m));
    check_mode_values(x, w, 3, true);
}

void Session::c_free(const std::vector<Word> &w)
{
    Ref r = object_ref(w[1]);
    // Freed first, forgotten after: what it sends while it goes (queued
    // output delivered at destruction) still prints under its ID.
    hostsim::free_object(r.object);
    // The pointer no longer leads to a live object here. forget may use it as a key to look up
    // entries but must not read through it.
    forget(r.object);
}

void Session::c_send(const std::vector<Word> &w)
{
    Ref r = object_ref(w[1]);
    if (r.index >= hostsim::inlet_count(r.object))
        fail(r.id + " has no inlet " + std::to_string(r.index));
    // Commas split the words into messages sent one after the other, as in
    // a message box.
    for (const std::vector<Word> &m : split_at_commas(w, 2)) {
        // Each part repeats the two leading words, so its own words start at index 2. "send a 1 ,
        // 2" gives two parts of three words, and an empty part has a size of 2.
        if (m.size() == 2) continue;  // nothing between two commas
        // A leading word that is no number is the selector, not an atom.
        check_atoms(m.size() - 2 - (word_atom(m[2]).a_type == A_SYM ? 1 : 0));
        // A quoted word is not taken as a selector here. sel then stays empty and matches none of
        // the tests for get, start and bang below.
        const bool selector = !m[2].quoted && word_atom(m[2]).a_type == A_SYM;
        const std::string sel = selector ? m[2].text : std::string();
        // Read before the message goes out. If the count is the same afterwards, nothing was
        // refused meanwhile and the mode values are worth checking.
        const int64_t refused = refusals_.load();
        // The answer to a get... query is printed even under --quiet.
        answering_ = sel.compare(0, 3, "get") == 0 ? r.object : nullptr;
        // As a timing source of the host sends it: on the scheduler
        // (TONBANK_SCHEDULER), what it defers to the main thread run after.
        const std::vector<t_atom> atoms = word_atoms(m, 2);
        hostsim::scheduled([&] { hostsim::send_box(r.object, r.index, atoms); });
        answering_ = nullptr;
        // The parts are handled in order, so what is noted from one message is on record before a
        // start or bang later in the same line is checked.
        note_buffer_name(r.object, m, 2, false);
        // A value the object refused has been reported by the object.
        if (r.index == 0 && refusals_.load() == refused) check_mode_values(r.object, m, 2, false);
        if (r.index == 0 && (sel == "start" || sel == "bang")) check_buffer_names(r.object);
        tell_library_warnings();
    }
}

void Session::c_sig(const std::vector<Word> &w)
{
    Ref r = object_ref(w[1]);
    if (r.index >= hostsim::signal_inlet_count(r.object))
        fail(r.id + " has no signal inlet " + std::to_string(r.index));
    // The conditional makes a temporary string, which the reference keeps alive to the end of the
    // function. A quoted word leaves kind empty and so ends up in the last branch.
    const std::string &kind = w[2].quoted ? std::string() : w[2].text;
    SignalSource s;
    // Counts the words after the kind: "sig a sine 440" has four words and args is 1. A plain
    // value such as "sig a 0.5" has args 0.
    size_t args = w.size() - 3;
    auto usage = [](const char *u) { fail(std::string("usage: sig ID[:N] ") + u); };
    if (kind == "seq") {
        if (args < 1) usage("seq V ...");
        s.kind = SignalSource::sequence;
        // The true lets nan and inf through, as for ramp and constant values. The numbers of line
        // and sine must be finite.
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
        // A scale of 0 means that no unit was written, and num receives the text left to be read
        // as the number.
        const double scale = split_time_unit(t, num);
        NumberKind k = w[5].quoted ? NumberKind::none : classify_number(num);
        double d = k == NumberKind::none ? -1 : parse_real(num);
        // The first test catches a negative number, a NaN and the -1 set above for a word that is
        // no number. Without a unit the duration counts samples, so 1.5 is refused while 1.5s is
        // accepted.
        if (!(d >= 0) || !std::isfinite(d) || (scale == 0 && k != NumberKind::integer))
            fail("line duration must be N samples, Ns or Nms (not negative), not " + t);
        // Just one of the two fields carries the duration: 100 gives c = 100 and d = 0, and a
        // duration with a unit leaves c at 0.
        s.c = scale == 0 ? d : 0;
        s.d = scale == 0 ? 0 : d * scale;
    } else if (kind == "sine") {
        if (args < 1 || args > 2) usage("sine HZ [AMP]");
        s.kind = SignalSource::sine;
        s.a = number(w[3], "frequency", false);
        s.b = args > 1 ? number(w[4], "amplitude", false) : 1.0;
    } else if (kind == "file") {
        // FILE [CHANNEL] [raw]
        const bool raw = args > 1 && !w.back().quoted && w.back().text == "raw";
        // raw counts as the option only as the last of two or more words, so "sig a file raw"
        // reads a file named raw. Taking it off leaves args counting FILE and CHANNEL alone.
        if (raw) --args;
        if (args < 1 || args > 2) usage("file FILE [CHANNEL] [raw]");
        if (!have_soundfile_support()) fail(no_soundfile_support_text());
        int64_t chan = args > 1 ? whole(w[4], "channel", 1, max_channels) : 1;
        SoundData data = read_for_script(w[3].text, raw);
        // The channel count is known only once the file has been read, so this test cannot join
        // the range check above.
        if (chan > data.channels)
            fail(w[3].text + " has " + std::to_string(data.channels) +
                 " channel" + (data.channels == 1 ? "" : "s"));
        s.kind = SignalSource::samples;
        s.values.reserve(static_cast<size_t>(data.frames));
        // The samples are interleaved and chan counts from 1. Channel 2 of a stereo file at frame
        // 3 is at 3 * 2 + 1 = 7.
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
                             "file FILE [CHANNEL] [raw] | off");
        s.kind = SignalSource::constant;
        s.a = number(w[2], "signal value", true);
    }
    // With live_ set the source is handed over at once. Otherwise it is stored for its port and
    // replaces an earlier source there.
    if (live_)
        live_sig(Port(r.object, r.index), std::move(s));
    else
        sources_[Port(r.object, r.index)] = std::move(s);
}

void Session::c_connect(const std::vector<Word> &w)
{
    Ref a = object_ref(w[1]);
    Ref b = object_ref(w[2]);
    if (a.index >= hostsim::outlet_count(a.object))
        fail(a.id + " has no outlet " + std::to_string(a.index));
    Link link(a.object, a.index, b.object, b.index);
    // The kind of the outlet decides which set holds the link and which inlet count limits
    // b.index.
    if (hostsim::outlet_is_signal(a.object, a.index)) {
        if (b.index >= hostsim::signal_inlet_count(b.object))
            fail(b.id + " has no signal inlet " + std::to_string(b.index));
        // insert reports false for a link already present, so a repeated connect does nothing and
        // a single disconnect undoes it.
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
    // The indexes need no range check: connect stores no link that is out of range, so such a link
    // is found in neither set and ends in the failure below.
    if (signal_links_.erase(link)) {
        hostsim::disconnect_signal(a.object, a.index, b.object, b.index);
    } else if (links_.erase(link)) {
        hostsim::disconnect(a.object, a.index, b.object, b.index);
    } else {
        fail("no connection from " + ref_text(a.id, a.index) + " to " +
             ref_text(b.id, b.index));
    }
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
    // The bound of 100000 keeps n small enough for the later cast to int. The object's real count
    // is tested after it.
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

void Session::print_outlet(const std::string &text)
{
    if (!log_) {
        print_line(text);
        return;
    }
    // A failed write is only remembered here, so the script runs on. close_log turns it into an
    // error.
    if (std::fwrite(text.data(), 1, text.size(), log_) != text.size() ||
        std::fputc('\n', log_) == EOF)
        log_failed_ = true;
}

// Ends the log in a fixed order: flush, close the stream, commit the pending file. Whatever the
// outcome, log_ and log_pending_ are empty afterwards, so a new log can be opened.
bool Session::close_log(std::string &reason)
{
    if (!log_) return true;
    bool ok = !log_failed_ && std::fflush(log_) == 0;
    if (!ok) reason = std::strerror(errno);
    // The stream is closed even after a failure, and the test of ok last keeps the first reason
    // from being overwritten.
    if (std::fclose(log_) != 0 && ok) {
        reason = std::strerror(errno);
        ok = false;
    }
    log_ = nullptr;
    log_failed_ = false;
    // The commit comes after the close, when all buffered text has reached the file, and is
    // skipped if any step before it failed.
    if (ok) ok = log_pending_->commit(reason);
    log_pending_.reset();
    if (ok) return true;
    reason = "cannot write log file " + log_file_ + ": " + reason;
    return false;
}

void Session::c_log(const std::vector<Word> &w)
{
    std::string reason;
    // The earlier log is finished before a new one starts, which is also all that "log off" has to
    // do.
    if (!close_log(reason)) fail(reason);
    if (!w[1].quoted && w[1].text == "off") return;
    if (!usable_target(w[1].text, reason))
        fail("cannot write log file " + w[1].text + ": " + reason);
    log_file_ = link_target(w[1].text);
    auto pending = std::make_unique<PendingFile>();
    // If create fails, the || skips the assignment and log_ stays null from the close above. If
    // open_stream fails, it is set to null, so print_outlet goes on writing to the console.
    if (!pending->create(log_file_, reason) || !(log_ = pending->open_stream(reason)))
        fail("cannot write log file " + w[1].text + ": " + reason);
    // The pending file has to outlive this function because close_log commits it once the stream
    // is closed.
    log_pending_ = std::move(pending);
}

}  // namespace tbrun
