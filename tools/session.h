// The interpreter of tonbank-run's scenario scripts: one Session is one host
// with its object boxes, buffers, signal sources, taps and signal chain.
// Main thread only (the host's main thread); the signal chain runs on the
// host's audio thread inside run_vector.
#ifndef TONBANK_TOOLS_SESSION_H
#define TONBANK_TOOLS_SESSION_H

#include "hostsim.h"
#include "replacefile.h"
#include "soundfile.h"
#include "sources.h"
#include "words.h"

#include <cstdint>
#include <functional>
#include <istream>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace tbrun {

class OscRequest;

// A line that cannot be carried out; what() is the reason.  The run stops
// with the exit status given.
class ScriptError : public std::runtime_error {
public:
    explicit ScriptError(const std::string &reason, int status = 2)
        : std::runtime_error(reason), status(status)
    {
    }
    int status;
};

// Standard output of the run: one line at a time, written at once (console
// lines may come from any thread).
void print_line(const std::string &text);

// One line per command for --help.
std::string command_help();

// What the command line sets beyond sample rate and vector size.
struct RunOptions {
    bool quiet = false;     // no banner, no control-outlet messages but
                            // the answers to get... queries
    bool strict = false;    // the first warning ends the run (status 3)
    bool progress = false;  // progress of long runs on standard error
    bool progress_terminal = false;  // ... redrawn in place (a terminal)
    int64_t max_samples = int64_t(1) << 28;  // largest buffer, in samples
    double max_time = 0;  // seconds of signal a whole run may render; 0: any
    bool live = false;      // the chain runs on a JACK server (--live)
    std::string client = "tonbank";  // its JACK client name (--name)
    std::string osc;        // OSC port to listen on (--osc), or empty
};

// The longest signal time one `run` line may ask for, in seconds.
const double max_run_seconds = 24.0 * 3600.0;

// The most atoms a host message carries.
const size_t max_message_atoms = 32767;

class Session {
public:
    Session(double samplerate, int vectorsize,
            const RunOptions &options = RunOptions());
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Routes the host's console lines and outlet messages to the transcript.
    void install_sinks();

    // While set, console lines that are no error (the library's banner)
    // are left out under --quiet.  Main thread, around loading the module.
    void set_loading(bool loading) { loading_ = loading; }

    // The line that ends a plain run with warnings ("3 warnings; run with
    // --strict to stop at the first"); empty when there were none.
    // Main thread, after the scripts and finish(); the library's warnings
    // not told yet are told first.
    std::string warning_summary();

    // The outlets the scripts read with dump or tap, by object ID (outlet
    // -1: every outlet of it): from now on only these count as read by the
    // host, so an object may leave a signal outlet that nothing reads
    // unwritten.  Without this call every outlet counts as read.  Main
    // thread, before the scripts run.
    using Reads = std::map<std::string, std::set<int>>;
    void watch_outputs_of(Reads reads);
    // Adds the outlets that a script's dump and tap lines name.
    static void scan_reads(std::istream &in, Reads &reads);

    // Executes the lines of a script; on a failing line prints
    // "tonbank-run: NAME:LINE: reason" on standard error and returns the
    // exit status (2, or 3 for a library error under --strict); 0 when the
    // script ran to its end.
    int run_script(std::istream &in, const std::string &name);

    // Executes one line (without the comment/blank check); throws
    // ScriptError.
    void execute(const std::vector<Word> &words);

    // End of the run: closes the taps, stops the chain, destroys the objects
    // and buffers.  False with a reason ("SCRIPT:LINE: ..." of the last line
    // run) when a tap or log file cannot be finished, or when what a tap
    // file calls for is a warning under --strict; finish_status() is then
    // the exit status it calls for (2, or 3).
    bool finish(std::string &reason);
    int finish_status() const { return finish_status_; }

    // Live (--live): connects to the JACK server as a client, starts it,
    // and opens the OSC port when one is asked for; false with a reason.
    // Main thread, before the scripts run.  Live support: session_live.cpp.
    bool go_live(std::string &reason);
    bool live() const { return live_ != nullptr; }
    // Standard input as a script in a live run: read on a thread of its
    // own, lines executed as they arrive while the runner keeps serving
    // OSC, clocks and taps.
    std::unique_ptr<std::istream> live_stdin();
    // `quit`, or an interrupt in a live run: no further line runs.
    bool quit_requested() const { return quit_; }

    struct Command;
    static const std::vector<Command> &commands();
    // Throws ScriptError "usage: NAME USAGE" with the command's usage line.
    [[noreturn]] static void fail_usage(const std::string &name);

private:

    struct Ref {
        std::string id;
        t_object *object = nullptr;
        int index = 0;
    };
    using Port = std::pair<t_object *, int>;
    using Link = std::tuple<t_object *, int, t_object *, int>;

    // A file written from signal outlets, one channel per outlet (every
    // channel of a multichannel outlet), in blocks of frames collected here.
    struct Tap {
        std::vector<Port> ports;    // the outlet of each file channel
        std::vector<int> channels;  // its channel there
        std::string file;
        std::string identity;  // file_identity(file)
        std::unique_ptr<SoundWriter> writer;
        std::vector<double> block;  // interleaved frames not yet written
        int64_t block_frames = 0;
        int64_t written = 0;        // frames handed to the writer
        std::string opened_at;      // "SCRIPT:LINE" of its tap line
    };

    Ref object_ref(const Word &w) const;
    t_buffer *find_buffer(const Word &w) const;
    void forget(t_object *x);
    void start_chain();
    // Runs the chain for that many frames (whole vectors; see ahead_).
    void run_frames(int64_t frames);
    void run_vectors(int64_t count, int64_t frames, int64_t before);
    // Appends the vector the tap's outlets carry (its last `last` frames
    // only, when above 0) to the tap's block.
    void take_vector(Tap &t, int64_t last);
    // Forgets the frames rendered ahead (the chain stops or restarts).
    void drop_ahead();
    // Refuses a run after which a tap would hold more than its file can.
    void check_tap_sizes(int64_t frames) const;
    void flush_tap(Tap &t);
    void close_tap(Tap &t);
    // Ends (and closes) every tap that `which` picks, in order.
    void end_taps(const std::function<bool(const Tap &)> &which);
    // The library's warning lines posted since the last call (any thread),
    // each on standard error as "tonbank-run: SCRIPT:LINE: warning: ...";
    // under --strict the first ends the run (status 3).  Main thread.
    void tell_library_warnings();
    // "tonbank-run: SCRIPT:LINE: TEXT" on standard error.  A text that
    // starts with "warning: " counts as a warning, and under --strict ends
    // the run instead (status 3).
    void warn(const std::string &text);
    // The same, once per key in a session.
    void warn_once(const std::string &key, const std::string &text);
    // Warnings about what a line sends or creates: a mode value the object
    // takes but that is none of its modes.
    void check_mode_values(t_object *x, const std::vector<Word> &w, size_t from,
                           bool creation);
    // Records the buffer name an object is given (creation arguments, set,
    // buffer) and warns, at `dsp on` and `start`, of names that name nothing.
    void note_buffer_name(t_object *x, const std::vector<Word> &w, size_t from,
                          bool creation);
    void check_buffer_names(t_object *only);
    // After a file is written: the warnings its type calls for (channel 6
    // of Vorbis and Opus, NaN and infinity written as 0).
    void warn_of_written(const SoundWriter &writer, const std::string &file,
                         int channels);
    void check_atoms(size_t count) const;
    t_buffer *make_buffer(const std::string &name, int64_t frames,
                          int64_t channels, bool resize);
    SoundData read_for_script(const std::string &file, bool raw);
    void check_samples(int64_t frames, int64_t channels,
                       const std::string &what) const;
    double current_samplerate() const;
    int current_vectorsize() const;

    // command handlers
    void c_sr(const std::vector<Word> &);
    void c_vs(const std::vector<Word> &);
    void c_buffer(const std::vector<Word> &);
    void c_load(const std::vector<Word> &);
    void c_save(const std::vector<Word> &);
    void c_resize(const std::vector<Word> &);
    void c_valid(const std::vector<Word> &);
    void c_poke(const std::vector<Word> &);
    void c_peek(const std::vector<Word> &);
    void c_info(const std::vector<Word> &);
    void c_bind(const std::vector<Word> &);
    void c_unbind(const std::vector<Word> &);
    void c_new(const std::vector<Word> &);
    void c_free(const std::vector<Word> &);
    void c_send(const std::vector<Word> &);
    void c_sig(const std::vector<Word> &);
    void c_connect(const std::vector<Word> &);
    void c_disconnect(const std::vector<Word> &);
    void c_dsp(const std::vector<Word> &);
    void c_run(const std::vector<Word> &);
    void c_tap(const std::vector<Word> &);
    void c_dump(const std::vector<Word> &);
    void c_enable(const std::vector<Word> &);
    void c_assist(const std::vector<Word> &);
    void c_loadbang(const std::vector<Word> &);
    void c_tick(const std::vector<Word> &);
    void c_echo(const std::vector<Word> &);
    void c_plot(const std::vector<Word> &);
    void c_pwd(const std::vector<Word> &);
    void c_log(const std::vector<Word> &);
    void c_jack(const std::vector<Word> &);
    void c_quit(const std::vector<Word> &);

    // live runs (session_live.cpp)
    struct LiveState;
    struct LiveDelete {
        void operator()(LiveState *) const;
    };
    std::unique_ptr<LiveState, LiveDelete> live_;
    bool quit_ = false;
    // While an OSC message runs: where answers to get... and the library's
    // refusals go back to.
    OscRequest *osc_reply_ = nullptr;
    void live_osc(OscRequest &r);
    // Commands that change the chain or read what it writes: the callback
    // plays silence while they run.
    static bool live_holds(const std::string &command);
    void live_hold();
    void live_release();
    void live_dsp(bool on);
    void live_run(int64_t frames);
    void live_sig(const Port &port, SignalSource &&source);
    void live_tap_added(Tap &t);
    void live_drain(Tap &t);
    void live_forget(t_object *x);
    void live_publish();
    // Serves OSC, clocks and taps for up to ms milliseconds.
    void live_idle(int ms);
    // The end of a live run: callbacks stopped, taps drained, the report.
    void live_stop();
    void live_pull(Tap &t);
    friend class LiveLineBuf;

    // An outlet message's line: to the log file while one is open, else to
    // the transcript.
    void print_outlet(const std::string &text);
    // Puts the log file in place; false with a reason.
    bool close_log(std::string &reason);

    // The atoms an object sends from its attribute outlet when asked for
    // the attribute ("getNAME"); empty when it sends nothing.  What it
    // sends is kept out of the transcript.
    std::vector<t_atom> query_attribute(t_object *x, const std::string &name);

    // settings for the next `dsp on`, and those of the running chain
    double samplerate_;
    int vectorsize_;
    double chain_samplerate_;
    int chain_vectorsize_;
    bool chain_running_ = false;

    bool watching_ = false;                       // watch_outputs_of called
    Reads watched_;
    std::map<std::string, t_object *> objects_;  // by ID
    std::map<t_object *, std::string> ids_;
    std::map<Port, SignalSource> sources_;        // signal inlet -> source
    std::vector<Tap> taps_;
    std::set<Link> links_;                        // control connections
    std::set<Link> signal_links_;

    // While set, messages from capture_from_ go here instead of the
    // transcript.
    std::vector<hostsim::OutletMessage> *capture_ = nullptr;
    t_object *capture_from_ = nullptr;

    // While an object is being created, what objects unknown to the script
    // send (the new one among them) is kept here to print under its ID.
    std::vector<hostsim::OutletMessage> *creating_ = nullptr;

    // Per object: its class and the buffer name it was last given.
    std::map<t_object *, std::string> classes_;
    std::map<t_object *, std::string> buffer_names_;

    // While set, what this object sends is printed even under --quiet: the
    // answer to a get... query.
    t_object *answering_ = nullptr;
    bool loading_ = false;
    int finish_status_ = 0;

    // The file what objects send goes to (`log FILE`), a PendingFile until
    // it is closed.
    std::FILE *log_ = nullptr;
    std::string log_file_;
    std::unique_ptr<PendingFile> log_pending_;
    bool log_failed_ = false;

    RunOptions options_;
    // Signal time the runs asked for so far, and the frames the last vector
    // rendered beyond what was asked (less than one vector): a later run
    // takes them first, and taps hold them back until then.
    double asked_seconds_ = 0;
    int64_t ahead_ = 0;
    // Warnings given (the runner's own and the library's console lines
    // that report a refused value), and the keys of those given once.
    std::atomic<int64_t> warnings_{0};
    std::set<std::string> warned_;
    // IDs whose `new` could not create the object: where that line is.
    std::map<std::string, std::string> failed_new_;
    std::atomic<int64_t> refusals_{0};  // refusal lines the library posted
    std::string script_;           // the script and line being carried out
    int64_t line_ = 0;
    // The library's warning lines posted (any thread) and not told yet;
    // under --strict only the first.
    std::mutex library_mutex_;
    std::vector<std::string> library_lines_;
    std::atomic<bool> library_pending_{false};
};

}  // namespace tbrun

#endif
