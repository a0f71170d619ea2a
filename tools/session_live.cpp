// Live runs of the scripts (--live): the chain in a JACK server's process
// callback, the `jack` and `quit` commands, `run` waiting in real time,
// standard input read as it comes, OSC control and the live report (main
// thread; the callback is in live.cpp).
#include "session.h"
#include "session_words.h"

#include "live.h"
#include "numfmt.h"
#include "osc.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <deque>
#include <iostream>
#include <map>
#include <mutex>
#include <streambuf>
#include <thread>

namespace tbrun {

namespace {

// Frames a tap's ring holds between the callback and the main thread
// (over five seconds at 48 kHz).
const int64_t ring_frames = int64_t(1) << 18;

std::atomic<bool> interrupted{false};

extern "C" void on_interrupt(int) { interrupted.store(true); }

std::string ms_text(double us)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.3f ms", us / 1000.0);
    return b;
}

}  // namespace

struct Session::LiveState {
    std::unique_ptr<LiveClient> client;
    std::unique_ptr<OscServer> osc;
    // The sources of the inlets `sig` feeds, which the callback advances.
    std::map<Port, std::unique_ptr<SignalSource>> sources;
    struct PortUse {
        std::string name;  // the client's port
        void *port = nullptr;
        std::vector<Port> ends;  // the outlets it plays, or the inlets it feeds
    };
    std::vector<PortUse> outs, ins;
    std::map<std::string, std::unique_ptr<FrameRing>> rings;  // by tap identity
    // What a callback may still read, and the generation from which on no
    // plan holds it.
    std::vector<std::pair<uint64_t, std::unique_ptr<SignalSource>>> dead_sources;
    std::vector<std::pair<uint64_t, std::unique_ptr<FrameRing>>> dead_rings;
    bool idle = false;  // in live_idle (OSC lines do not poll again)
    bool stopped = false;
    int64_t osc_lines = 0, osc_errors = 0;
    std::string failure;  // a tap that could not be written meanwhile
    std::chrono::steady_clock::time_point last_report = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point last_load = last_report;
    bool report_shown = false;
};

void Session::LiveDelete::operator()(LiveState *s) const { delete s; }

bool Session::go_live(std::string &reason)
{
    std::unique_ptr<LiveState, LiveDelete> s(new LiveState);
    s->client = LiveClient::open(options_.client, reason);
    if (!s->client) return false;
    if (!options_.osc.empty()) {
        s->osc = OscServer::open(options_.osc, reason);
        if (!s->osc) return false;
    }
    if (!s->client->activate(reason)) return false;
    // The server's rate is the session's; `dsp on` takes its period.
    samplerate_ = chain_samplerate_ = s->client->samplerate();
    live_ = std::move(s);
    std::signal(SIGINT, on_interrupt);
    std::signal(SIGTERM, on_interrupt);
    std::fprintf(stderr, "tonbank-run: live: JACK client %s at %s Hz, period %d frames",
                 live_->client->name().c_str(),
                 format_double(live_->client->samplerate()).c_str(),
                 live_->client->period());
    if (live_->osc) std::fprintf(stderr, "; OSC on UDP port %d", live_->osc->port());
    std::fputc('\n', stderr);
    std::fflush(stderr);
    live_publish();
    return true;
}

// ---------------------------------------------------------------------------
// what the callback reads

bool Session::live_holds(const std::string &c)
{
    // Messages, sources, taps and buffers go on while the chain plays (the
    // host's buffer changes wait for the vectors in flight); these change
    // the chain or read what it writes.
    static const char *const held[] = {"free",  "connect", "disconnect", "dsp",
                                       "enable", "poke",   "peek",       "dump",
                                       "plot",  "save"};
    for (const char *h : held)
        if (c == h) return true;
    return false;
}

void Session::live_hold()
{
    if (!live_->stopped) live_->client->hold();
}

void Session::live_release()
{
    // What the change moved (inlet and outlet vectors of a new chain, an
    // object gone) is in the next plan, handed over before the callbacks
    // run the chain again.
    live_publish();
    live_->client->release();
}

void Session::live_publish()
{
    LiveState &L = *live_;
    std::unique_ptr<LivePlan> plan(new LivePlan);
    plan->chain = chain_running_;
    plan->vs = chain_vectorsize_;
    if (chain_running_) {
        std::map<Port, size_t> at;
        auto inlet = [&](const Port &p) -> LivePlan::Inlet * {
            auto it = at.find(p);
            if (it != at.end()) return &plan->inlets[it->second];
            double *in = hostsim::signal_input(p.first, p.second);
            if (!in) return nullptr;
            at[p] = plan->inlets.size();
            plan->inlets.push_back(LivePlan::Inlet{in, nullptr, {}});
            return &plan->inlets.back();
        };
        for (auto &s : L.sources)
            if (LivePlan::Inlet *in = inlet(s.first)) in->source = s.second.get();
        for (const LiveState::PortUse &u : L.ins)
            for (const Port &p : u.ends)
                if (LivePlan::Inlet *in = inlet(p)) in->ports.push_back(u.port);
        std::vector<LivePlan::Inlet> every;
        for (LivePlan::Inlet &in : plan->inlets)
            (in.source && in.source->kind == SignalSource::constant && in.ports.empty()
                 ? plan->constants
                 : every)
                .push_back(std::move(in));
        plan->inlets = std::move(every);
        plan->mix.assign(static_cast<size_t>(std::max(plan->vs, 0)), 0.0);
        for (const LiveState::PortUse &u : L.outs) {
            LivePlan::Out o;
            o.port = u.port;
            for (const Port &p : u.ends)
                if (const double *out = hostsim::signal_output(p.first, p.second))
                    o.outlets.push_back(out);
            plan->outs.push_back(std::move(o));
        }
        for (const Tap &t : taps_) {
            auto r = L.rings.find(t.identity);
            if (r == L.rings.end() || !t.writer) continue;
            LivePlan::Tap pt;
            pt.ring = r->second.get();
            for (const Port &p : t.ports)
                pt.outlets.push_back(hostsim::signal_output(p.first, p.second));
            plan->taps.push_back(std::move(pt));
        }
    }
    for (const LiveState::PortUse &u : L.outs) plan->outputs.push_back(u.port);
    L.client->publish(std::move(plan));
    // What no plan from a generation the callbacks have reached holds.
    const uint64_t safe = L.client->safe_generation();
    auto gone = [safe](const auto &d) { return d.first <= safe; };
    L.dead_sources.erase(std::remove_if(L.dead_sources.begin(), L.dead_sources.end(), gone),
                         L.dead_sources.end());
    L.dead_rings.erase(std::remove_if(L.dead_rings.begin(), L.dead_rings.end(), gone),
                       L.dead_rings.end());
}

void Session::live_dsp(bool on)
{
    LiveState &L = *live_;
    if (!on) {
        if (hostsim::dsp_running()) hostsim::dsp_stop();
        chain_running_ = false;
        return;
    }
    // The server's rate; the vector size as set when the period is a
    // multiple of it, the period otherwise.
    const double sr = L.client->samplerate();
    const int period = L.client->period();
    if (samplerate_ != sr)
        warn("notice: the JACK server runs at " + format_double(sr) +
             " Hz: the chain runs at that rate, not at " + format_double(samplerate_));
    int vs = vectorsize_;
    if (vs <= 0 || period % vs != 0) {
        warn("notice: vector size " + std::to_string(vs) + " does not divide the "
             "JACK period of " + std::to_string(period) +
             " frames: the chain runs with vectors of " + std::to_string(period));
        vs = period;
    }
    samplerate_ = sr;
    chain_samplerate_ = sr;
    chain_vectorsize_ = vs;
    start_chain();
    check_buffer_names(nullptr);
}

void Session::live_sig(const Port &port, SignalSource &&source)
{
    LiveState &L = *live_;
    std::unique_ptr<SignalSource> &slot = L.sources[port];
    if (slot) L.dead_sources.emplace_back(L.client->next_generation(), std::move(slot));
    slot.reset(new SignalSource(std::move(source)));
    live_publish();
}

void Session::live_forget(t_object *x)
{
    LiveState &L = *live_;
    for (auto it = L.sources.begin(); it != L.sources.end();) {
        if (it->first.first != x) {
            ++it;
            continue;
        }
        L.dead_sources.emplace_back(L.client->next_generation(), std::move(it->second));
        it = L.sources.erase(it);
    }
    for (auto *uses : {&L.outs, &L.ins})
        for (LiveState::PortUse &u : *uses)
            u.ends.erase(std::remove_if(u.ends.begin(), u.ends.end(),
                                        [x](const Port &p) { return p.first == x; }),
                         u.ends.end());
    live_publish();
}

// ---------------------------------------------------------------------------
// taps

void Session::live_tap_added(Tap &t)
{
    LiveState &L = *live_;
    L.rings[t.identity].reset(new FrameRing(static_cast<int>(t.ports.size()), ring_frames));
    live_publish();
}

void Session::live_pull(Tap &t)
{
    auto r = live_->rings.find(t.identity);
    if (r == live_->rings.end() || !t.writer) return;
    FrameRing &ring = *r->second;
    const size_t chans = t.ports.size();
    for (;;) {
        const int64_t room = static_cast<int64_t>(t.block.size() / chans) - t.block_frames;
        if (room <= 0) {
            flush_tap(t);
            continue;
        }
        const int64_t got = ring.pop(t.block.data() + t.block_frames * chans, room);
        t.block_frames += got;
        if (got < room) return;
    }
}

void Session::live_drain(Tap &t)
{
    LiveState &L = *live_;
    auto r = L.rings.find(t.identity);
    if (r == L.rings.end()) return;
    // The tap is out of taps_: once a callback has taken a plan without
    // it, the ring gets nothing more, and all it holds goes to the file.
    live_publish();
    if (!L.stopped) L.client->wait_generation(L.client->next_generation() - 1);
    live_pull(t);
    const int64_t lost = r->second->lost();
    L.dead_rings.emplace_back(L.client->next_generation(), std::move(r->second));
    L.rings.erase(r);
    if (lost > 0)
        warn("warning: the tap into " + t.file + " lost " + std::to_string(lost) +
             " frames: the runner's main thread fell behind the server");
}

// ---------------------------------------------------------------------------
// the main thread between lines and during runs

void Session::live_osc(OscRequest &r)
{
    LiveState &L = *live_;
    ++L.osc_lines;
    if (r.bad.empty() && !r.words[0].quoted && r.words[0].text == "run")
        r.bad = "run is not taken over OSC: time passes with the script's runs";
    if (!r.bad.empty()) {
        ++L.osc_errors;
        r.error(r.bad);
        return;
    }
    const std::string script = script_;
    const int64_t line = line_;
    script_ = "<osc>";
    line_ = L.osc_lines;
    osc_reply_ = &r;
    const int64_t refusals = refusals_.load();
    try {
        execute(r.words);
        // The library's refusals, told on standard error with the message;
        // each went back to the sender as it was posted.
        tell_library_warnings();
    } catch (const ScriptError &e) {
        ++L.osc_errors;
        if (!(e.status == 3 && refusals_.load() != refusals)) r.error(e.what());
        std::fflush(stdout);
        std::fprintf(stderr, "tonbank-run: <osc>: %s: %s\n", r.text.c_str(), e.what());
        std::fflush(stderr);
    } catch (const std::bad_alloc &) {
        ++L.osc_errors;
        r.error("out of memory");
    }
    if (refusals_.load() != refusals) ++L.osc_errors;
    osc_reply_ = nullptr;
    script_ = script;
    line_ = line;
    hostsim::clear_outlets();
    hostsim::clear_console();
}

void Session::live_idle(int ms)
{
    LiveState &L = *live_;
    if (L.idle || L.stopped) return;
    L.idle = true;
    if (L.osc)
        L.osc->poll(ms, [this](OscRequest &r) { live_osc(r); });
    else if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    hostsim::run_clocks();
    hostsim::clear_outlets();
    hostsim::clear_console();
    for (Tap &t : taps_) {
        try {
            live_pull(t);
        } catch (const ScriptError &e) {
            if (L.failure.empty()) L.failure = e.what();
        }
    }
    if (interrupted.load()) quit_ = true;
    // The server's DSP load, sampled a few times a second for its highest.
    const auto now = std::chrono::steady_clock::now();
    if (now - L.last_load >= std::chrono::milliseconds(200)) {
        L.last_load = now;
        L.client->stats();
    }
    if (options_.progress) {
        if (now - L.last_report >= std::chrono::seconds(2)) {
            L.last_report = now;
            const LiveStats s = L.client->stats();
            std::fprintf(stderr, "%stonbank-run: live: %.1f s: %lld xruns, DSP load %.1f%%, "
                         "longest callback %s%s",
                         options_.progress_terminal ? "\r" : "",
                         static_cast<double>(s.frames) / s.samplerate,
                         static_cast<long long>(s.xruns), s.load,
                         ms_text(s.longest_us).c_str(),
                         options_.progress_terminal ? "\033[K" : "\n");
            std::fflush(stderr);
            L.report_shown = true;
        }
    }
    L.idle = false;
}

void Session::live_run(int64_t frames)
{
    LiveState &L = *live_;
    // Time as the server counts it: the frames its callbacks saw.
    const int64_t until = L.client->frames() + frames;
    asked_seconds_ += static_cast<double>(frames) / current_samplerate();
    while (!quit_ && L.client->frames() < until) {
        if (L.client->gone()) fail("the JACK server went away");
        const double left =
            1000.0 * static_cast<double>(until - L.client->frames()) / L.client->samplerate();
        live_idle(static_cast<int>(std::clamp(left, 0.0, 5.0)));
        if (!L.failure.empty()) fail(L.failure);
    }
}

void Session::live_stop()
{
    LiveState &L = *live_;
    if (L.stopped) return;
    L.client->deactivate();
    L.stopped = true;
    // What the callbacks left in the rings goes to the files.
    for (Tap &t : taps_) {
        try {
            live_pull(t);
        } catch (const ScriptError &e) {
            if (L.failure.empty()) L.failure = e.what();
        }
    }
    const LiveStats s = L.client->stats();
    if (L.report_shown && options_.progress_terminal) std::fputs("\r\033[K", stderr);
    char secs[32];
    std::snprintf(secs, sizeof secs, "%.3f", static_cast<double>(s.frames) / s.samplerate);
    std::string text = "tonbank-run: live: " + std::string(secs) + " s at " + format_double(s.samplerate) + " Hz, period " +
                       std::to_string(s.period) + " frames (" +
                       ms_text(1e6 * s.period / s.samplerate) + "): " +
                       std::to_string(s.xruns) + " xruns, DSP load " +
                       format_double(std::round(s.load * 10) / 10) + "% (highest seen " +
                       format_double(std::round(s.load_max * 10) / 10) +
                       "%), longest callback " + ms_text(s.longest_us) + " (" +
                       ms_text(s.longest_cpu_us) + " of processor time; " +
                       std::to_string(s.heavy) + " over half a period of it), " +
                       std::to_string(s.late) + " callbacks longer than a period, " +
                       std::to_string(s.waited) + " that waited, latest start " +
                       ms_text(s.longest_wake_us) + " into a cycle";
    if (s.mismatched > 0)
        text += ", " + std::to_string(s.mismatched) +
                " periods silent (not a multiple of the vector size)";
    if (L.osc)
        text += "; OSC: " + std::to_string(L.osc_lines) + " messages, " +
                std::to_string(L.osc_errors) + " answered with an error";
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    if (!L.failure.empty()) {
        std::fprintf(stderr, "tonbank-run: %s\n", L.failure.c_str());
        if (finish_status_ == 0) finish_status_ = 2;
    }
    L.osc.reset();
}

// ---------------------------------------------------------------------------
// standard input as it comes

// Lines of standard input, read on a thread of their own; while none is
// there, the main thread serves the live run.
class LiveLineBuf : public std::streambuf {
public:
    explicit LiveLineBuf(Session &s) : session_(s), shared_(std::make_shared<Shared>())
    {
        // Detached: at the end of the run it may still wait on a terminal.
        std::thread([sh = shared_] {
            std::string line;
            while (std::getline(std::cin, line)) {
                std::lock_guard<std::mutex> lock(sh->m);
                sh->lines.push_back(line + "\n");
            }
            std::lock_guard<std::mutex> lock(sh->m);
            sh->eof = true;
        }).detach();
    }

protected:
    int_type underflow() override
    {
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(shared_->m);
                if (!shared_->lines.empty()) {
                    current_ = std::move(shared_->lines.front());
                    shared_->lines.pop_front();
                    setg(&current_[0], &current_[0], &current_[0] + current_.size());
                    return traits_type::to_int_type(current_[0]);
                }
                if (shared_->eof) return traits_type::eof();
            }
            if (session_.quit_) return traits_type::eof();
            if (session_.live_->client->gone()) return traits_type::eof();
            session_.live_idle(5);
        }
    }

private:
    // What the reader thread shares: it may outlive the buffer.
    struct Shared {
        std::mutex m;
        std::deque<std::string> lines;
        bool eof = false;
    };
    Session &session_;
    std::shared_ptr<Shared> shared_;
    std::string current_;
};

namespace {
class OwningStream : public std::istream {
public:
    explicit OwningStream(std::unique_ptr<std::streambuf> b)
        : std::istream(b.get()), buf_(std::move(b))
    {
    }

private:
    std::unique_ptr<std::streambuf> buf_;
};
}  // namespace

std::unique_ptr<std::istream> Session::live_stdin()
{
    return std::unique_ptr<std::istream>(
        new OwningStream(std::unique_ptr<std::streambuf>(new LiveLineBuf(*this))));
}

// ---------------------------------------------------------------------------
// commands

void Session::c_quit(const std::vector<Word> &) { quit_ = true; }

void Session::c_jack(const std::vector<Word> &w)
{
    const std::string sub = w[1].quoted ? std::string() : w[1].text;
    if (sub != "out" && sub != "in" && sub != "connect") fail_usage("jack");
    if (sub == "connect" && w.size() != 4) fail_usage("jack");
    auto port_word = [](const Word &p) {
        if (p.text.empty() || p.text.find(':') != std::string::npos)
            fail("a port of tonbank-run's client is named without ':', not " + p.text);
        return p.text;
    };
    std::string name;
    Port end;
    if (sub == "out") {
        Ref r = object_ref(w[2]);
        if (r.index >= hostsim::outlet_count(r.object))
            fail(r.id + " has no outlet " + std::to_string(r.index));
        if (!hostsim::outlet_is_signal(r.object, r.index))
            fail(ref_text(r.id, r.index) + " is not a signal outlet");
        name = port_word(w[3]);
        end = Port(r.object, r.index);
    } else if (sub == "in") {
        name = port_word(w[2]);
        Ref r = object_ref(w[3]);
        if (r.index >= hostsim::signal_inlet_count(r.object))
            fail(r.id + " has no signal inlet " + std::to_string(r.index));
        end = Port(r.object, r.index);
    }
    // Offline the lines are checked and otherwise do nothing, so that a
    // live script also runs offline.
    if (!live_) return;
    LiveState &L = *live_;
    auto full = [&L](const std::string &p) {
        return p.find(':') == std::string::npos ? L.client->name() + ":" + p : p;
    };
    std::string reason;
    if (sub == "connect") {
        if (!L.client->connect(full(w[2].text), full(w[3].text), reason))
            warn("warning: " + reason);
        return;
    }
    const bool output = sub == "out";
    std::vector<LiveState::PortUse> &uses = output ? L.outs : L.ins;
    std::vector<LiveState::PortUse> &others = output ? L.ins : L.outs;
    for (const LiveState::PortUse &u : others)
        if (u.name == name)
            fail("the client's port " + name + " is an " + (output ? "input" : "output") +
                 " port");
    auto it = std::find_if(uses.begin(), uses.end(),
                           [&name](const LiveState::PortUse &u) { return u.name == name; });
    if (it == uses.end()) {
        LiveState::PortUse u;
        u.name = name;
        u.port = L.client->register_port(name, output, reason);
        if (!u.port) fail(reason);
        uses.push_back(u);
        it = uses.end() - 1;
    }
    if (std::find(it->ends.begin(), it->ends.end(), end) == it->ends.end())
        it->ends.push_back(end);
    const std::string mine = L.client->port_name(it->port);
    live_publish();
    // A port to connect to that is not there (another machine's names)
    // leaves the port unconnected, with a warning: it can be connected by
    // hand.
    for (size_t i = 4; i < w.size(); ++i) {
        const std::string other = full(w[i].text);
        if (!(output ? L.client->connect(mine, other, reason)
                     : L.client->connect(other, mine, reason)))
            warn("warning: " + reason);
    }
}

}  // namespace tbrun
