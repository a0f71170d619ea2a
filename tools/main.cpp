// tonbank-run: the headless host.  Starts the substitute host, loads the
// tonbank library module as the host does and runs scenario scripts (or the
// bundled demo) on the host's main thread.
#include "demo.h"
#include "hostsim.h"
#include "module.h"
#include "numfmt.h"
#include "session.h"
#include "soundfile.h"
#include "words.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <csignal>
#include <unistd.h>
#endif

#ifndef TONBANK_VERSION
// Turns the command line into a sample rate, a vector size and run options, then takes one session
// through a whole run. The order is fixed: host parameters, session and sinks, module, JACK when
// live, a read-ahead of the scripts, the scripts themselves, finish, summary. Options are parsed
// completely before the host is touched, so a bad one costs nothing. All scripts share the one
// session. A script's failure is kept in a status instead of returned at once, so finishing and
// the warning summary still happen.
#define TONBANK_VERSION "unknown"
#endif

namespace {

// Shared by the help and by usage errors. It has no line end of its own, so each user adds one.
const char *usage_line =
    "usage: tonbank-run [--sr HZ] [--vs N] [--module FILE] [--quiet] [--strict]\n"
    "                   [--progress] [--max-samples N] [--max-time SECONDS]\n"
    "                   [--live [--name CLIENT] [--osc [HOST:]PORT]] [SCRIPT ...]";

// Collects the text in one string and writes it to standard output by length. The command list is
// taken from command_help() instead of being written out here.
void print_help()
{
    std::string text;
    text += usage_line;
    text +=
        "\n\n"
        "Runs tonbank scenario scripts in a headless host: loads the tonbank\n"
        "library module, then carries out each SCRIPT in turn, all in one host\n"
        "('-' reads standard input).  With no SCRIPT it plays the bundled demo,\n"
        "which writes its sound files and pictures into the folder\n"
        "./tonbank-demo (created in the current directory), or into the folder\n"
        "the environment variable TONBANK_DEMO_DIR names.\n"
        "Everything the objects print or send goes to standard output.\n"
        "\n"
        "Options:\n"
        "  --sr HZ                     sample rate (default 44100)\n"
        "  --vs N                      signal vector size (default 64)\n"
        "  --module FILE               library module to load (default: the one\n"
        "                              beside tonbank-run)\n"
        "  --quiet                     no banner, and nothing of what objects send\n"
        "                              from their control outlets but the answers\n"
        "                              to get... queries (console reports and the\n"
        "                              output of peek, info, dump, echo stay)\n"
        "  --strict                    the first warning ends the run with status\n"
        "                              3, naming the script line: a value or\n"
        "                              message the library refused, an object\n"
        "                              that could not be created, a mode value\n"
        "                              that names no mode, a buffer name that\n"
        "                              names no buffer~, a run with dsp off, a\n"
        "                              sample written as 0; without it each is\n"
        "                              told with its line on standard error and\n"
        "                              the run ends with their count\n"
        "  --progress                  show the progress of each run on standard\n"
        "                              error (shown anyway when it is a terminal)\n"
        "  --max-samples N             the largest buffer or sound file, in\n"
        "                              samples (default 268435456 = 2^28)\n"
        "  --max-time SECONDS          refuse a run that would take the signal\n"
        "                              time of the whole session past SECONDS\n"
        "  --live                      play in real time as a client of a running\n"
        "                              JACK server (its rate and period); the\n"
        "                              jack command routes outlets and inlets to\n"
        "                              ports; run waits in real time; quit, end\n"
        "                              of input or Ctrl-C stop; a report of\n"
        "                              xruns, DSP load and the longest callback\n"
        "                              at the end (every 2 s with --progress)\n"
        "  --name CLIENT               the JACK client's name (default tonbank)\n"
        "  --osc [HOST:]PORT           live: take OSC messages on that UDP port\n"
        "                              (loopback only unless HOST is given, e.g.\n"
        "                              0.0.0.0:9000): /send lp pos 100 is the\n"
        "                              line send lp pos 100; get... answers and\n"
        "                              errors go back to the sender\n"
        "  -h, --help                  print this help and exit\n"
        "  --version                   print the version and exit\n"
        "\n"
        "Script lines: a command and its words; \"...\" is one word; a word\n"
        "starting with '#' begins a comment that runs to the end of the line.\n"
        "ID[:N] is inlet or outlet N (default 0) of the object created as ID.\n"
        "In send, commas split the words into messages sent one after the\n"
        "other, as in a message box: send lp min 250, max 750\n"
        "\n"
        "Commands:\n";
    text += tbrun::command_help();
    text +=
        "\n"
        "Exit status:\n"
        "  0  every script ran to its end\n"
        "  2  a line could not be carried out (malformed line; unknown command,\n"
        "     object, inlet, outlet or buffer; a file that cannot be read or\n"
        "     written), a bad option, or no loadable module; the run stops and\n"
        "     standard error says: tonbank-run: SCRIPT:LINE: reason\n"
        "  3  under --strict: the first warning, or an error the library\n"
        "     reported (the line that caused it is named the same way)\n"
        "\n"
        "Sound files: save and tap take a sample format after the file name:\n"
        "16, 24 or 32 (integers, as libsndfile makes them, no dither, overs\n"
        "clipped) or\n"
        "float; NaN and infinity become 0 where the format has no room for\n"
        "them, with a warning.  A .wav file becomes RF64 past 4 GiB.  load\n"
        "resamples a file at another rate to the host's (load NAME FILE raw\n"
        "takes its samples as they are).\n"
        "\n"
        "Limits: sample rates from 1 to 10000000 Hz; one run line at most 86400 s\n"
        "(24 hours) of signal; a message at most 32767 atoms.\n"
        "\n"
        "The script language in full: docs/scripts.md.\n";
#if !defined(TONBANK_HAVE_SNDFILE)
    text += "\nThis build reads and writes WAV files only (it was built without\n"
            "libsndfile).\n";
#endif
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// Hands back the exit status, so that main can write return usage_error(...). Reason and usage go
// to standard error, which leaves standard output to the transcript.
int usage_error(const std::string &reason)
{
    std::fprintf(stderr, "tonbank-run: %s\n%s\n", reason.c_str(), usage_line);
    return 2;
}

}  // namespace

int main(int argc, char **argv)
{
#if defined(_WIN32)
    // The transcript is the same bytes on every platform: '\n' line ends.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
#if !defined(_WIN32)
    // A file-size limit fails the write that meets it (and the file is
    // given up) rather than ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    double samplerate = 44100;
    int vectorsize = 64;
    tbrun::RunOptions run_options;
#if defined(_WIN32)
    run_options.progress_terminal = _isatty(_fileno(stderr)) != 0;
#else
    // Standard error is what counts here, since progress is shown there: with the transcript
    // redirected to a file, a terminal still gets it.
    run_options.progress_terminal = isatty(2) != 0;
#endif
    // The terminal decides the starting value and --progress can only switch it on; no option
    // switches it off.
    run_options.progress = run_options.progress_terminal;
    std::string module;
    std::vector<std::string> scripts;

    // Goes false at the word "--". After it a word such as -x.txt is a script name, not an option.
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // The size test lets a lone "-" through as the script that means standard input. Options
        // and scripts may be mixed: in "a.txt --vs 128 b.txt" the vector size holds for both
        // scripts, because nothing runs until the loop is done.
        if (options && a.size() > 1 && a[0] == '-') {
            if (a == "--") {
                options = false;
                continue;
            }
            if (a == "-h" || a == "--help") {
                print_help();
                return 0;
            }
            if (a == "--version") {
                std::printf("tonbank-run %s\n", TONBANK_VERSION);
                return 0;
            }
            // Flags must match the whole word. --quiet=1 falls through, is split at its '=' and
            // then refused as unknown, because --quiet is not among the options that take a value.
            if (a == "--quiet" || a == "--strict" || a == "--progress" || a == "--live") {
                if (a == "--live") run_options.live = true;
                if (a == "--quiet") run_options.quiet = true;
                if (a == "--strict") run_options.strict = true;
                if (a == "--progress") run_options.progress = true;
                continue;
            }
            std::string name = a, value;
            // The first '=' splits the word, so a value may hold more of them: --module=a=b.so
            // gives the name --module and the value a=b.so.
            size_t eq = a.find('=');
            if (eq != std::string::npos) {
                name = a.substr(0, eq);
                value = a.substr(eq + 1);
            }
            // Checked before a value is fetched, so a mistyped option is reported as unknown and
            // not as lacking a value.
            if (name != "--sr" && name != "--vs" && name != "--module" &&
                name != "--max-samples" && name != "--max-time" && name != "--osc" &&
                name != "--name")
                return usage_error("unknown option " + a);
            // Tests for the '=' and not for an empty value: --name= has an explicit empty value
            // and must not swallow the next argument. Without '=' the next argument is the value
            // whatever it looks like, and ++i keeps the loop from reading it again as an option or
            // script.
            if (eq == std::string::npos) {
                if (i + 1 >= argc) return usage_error(name + " needs a value");
                value = argv[++i];
            }
            if (name == "--module") {
                // An empty value counts as no option at all: the default path is filled in after
                // the loop.
                module = value;
            } else if (name == "--osc") {
                run_options.osc = value;
            } else if (name == "--name") {
                if (value.empty()) return usage_error("--name needs a client name");
                run_options.client = value;
            } else {
                // Read the value as a script line would.
                tbrun::Word w;
                w.text = value;
                double v = 0;
                int64_t n = 0;
                if (name == "--sr") {
                    // Written as !(v >= 1) so that NaN, which fails every comparison, is refused
                    // too. The upper bound also takes care of infinity.
                    if (!tbrun::word_value(w, v) || !(v >= 1) || v > 1e7)
                        return usage_error("--sr needs a sample rate from 1 "
                                           "to 10000000, not " + value);
                    samplerate = v;
                } else if (name == "--max-time") {
                    // There is no upper bound here, so infinity would pass v > 0 and needs the
                    // isfinite test.
                    if (!tbrun::word_value(w, v) || !(v > 0) || !std::isfinite(v))
                        return usage_error("--max-time needs a number of "
                                           "seconds above 0, not " + value);
                    run_options.max_time = v;
                } else if (name == "--max-samples") {
                    // The classification comes first so that 1e6 or 64.0 is refused although its
                    // value is whole. parse_integer then fails beyond 64 bits. The cast matters in
                    // the limit: 1 << 40 does not fit a plain int.
                    if (tbrun::classify_number(value) != tbrun::NumberKind::integer ||
                        !tbrun::parse_integer(value, n) || n < 1 ||
                        n > (int64_t(1) << 40))
                        return usage_error("--max-samples needs a whole number "
                                           "from 1 to 1099511627776, not " + value);
                    run_options.max_samples = n;
                } else {
                    // Only --vs can arrive here, because the names were checked above. An option
                    // added to that list needs its own branch, or its value would be read as a
                    // vector size.
                    if (tbrun::classify_number(value) != tbrun::NumberKind::integer ||
                        !tbrun::parse_integer(value, n) || n < 1 || n > 65536)
                        return usage_error("--vs needs a whole number from 1 "
                                           "to 65536, not " + value);
                    vectorsize = static_cast<int>(n);
                }
            }
            continue;
        }
        scripts.push_back(a);
    }
    if (module.empty()) module = tbrun::default_module_path();
    // Tested after the loop so that --osc and --live may come in either order.
    if (!run_options.osc.empty() && !run_options.live)
        return usage_error("--osc controls a live run: give --live too");

    // Rate and vector size are set before the module is loaded, so its entry, which load_module
    // calls, runs in a host that already has them. The sinks go in before the load for the same
    // reason.
    hostsim::reset();
    hostsim::set_audio_params(samplerate, vectorsize);
    tbrun::Session session(samplerate, vectorsize, run_options);
    session.install_sinks();

    std::string reason;
    // The loading mark covers exactly the call of load_module and is taken back before the result
    // is looked at, so it is cleared on success and failure alike.
    session.set_loading(true);
    const bool loaded = tbrun::load_module(module, reason);
    session.set_loading(false);
    if (!loaded) {
        std::fprintf(stderr, "tonbank-run: %s\n", reason.c_str());
        return 2;
    }
    // Comes after the load and before any script line; without --live the && keeps go_live from
    // being called.
    if (run_options.live && !session.go_live(reason)) {
        std::fprintf(stderr, "tonbank-run: --live: %s\n", reason.c_str());
        return 2;
    }

    // The objects whose signal outlets the scripts read (dump, tap), known
    // beforehand when every script is a regular file or the demo: only
    // their outlets count as read.  A script from standard input or a pipe
    // is not read ahead, and neither are the lines OSC brings to a live run:
    // then every outlet counts as read.
    {
        // One set for all the scripts, since an object created in one may be read in a later one.
        tbrun::Session::Reads reads;
        bool known = run_options.osc.empty();
        if (scripts.empty()) {
            std::istringstream demo(tbrun::demo_script);
            tbrun::Session::scan_reads(demo, reads);
        }
        for (const std::string &s : scripts) {
            std::error_code ec;
            // The error_code form does not throw: a missing file simply yields false and makes the
            // reads unknown. One such script is enough to give up, because a partial set would
            // leave out outlets that are read.
            if (s == "-" || !std::filesystem::is_regular_file(s, ec)) {
                known = false;
                break;
            }
            std::ifstream in(s, std::ios::binary);
            // A file that cannot be opened is passed over silently here; the loop that runs the
            // scripts reports it.
            if (in) tbrun::Session::scan_reads(in, reads);
        }
        if (known) session.watch_outputs_of(std::move(reads));
    }

    int status = 0;
    if (scripts.empty()) {
        // The demo's files go into a folder of their own; relative names in
        // the demo are taken there.
        const char *env = std::getenv("TONBANK_DEMO_DIR");
        // A variable that is set but empty counts as unset.
        std::filesystem::path dir = env && *env ? env : "tonbank-demo";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        // Changes the working directory of the whole process. The module is loaded by now, so a
        // relative --module path was still resolved from the old one. An existing folder is no
        // error for create_directories, and the !ec test keeps a failure there from being
        // overwritten.
        if (!ec) std::filesystem::current_path(dir, ec);
        if (ec) {
            std::fprintf(stderr, "tonbank-run: cannot use folder %s for the demo: %s\n",
                         dir.string().c_str(), ec.message().c_str());
            return 2;
        }
        std::istringstream demo(tbrun::demo_script);
        // The label stands where a script's file name would in error messages.
        status = session.run_script(demo, "<demo>");
    }
    for (const std::string &s : scripts) {
        // The first script that fails or quits ends the list. After a quit the status is still 0,
        // so the remaining scripts are skipped without an error. After the demo the list is empty
        // and the loop does nothing.
        if (status != 0 || session.quit_requested()) break;
        if (s == "-") {
            if (session.live())
                status = session.run_script(*session.live_stdin(), "<stdin>");
            else
                status = session.run_script(std::cin, "<stdin>");
            continue;
        }
        std::error_code ec;
        // Asked separately because on some platforms a directory opens like a file and only
        // reading from it fails.
        if (std::filesystem::is_directory(s, ec)) {
            // Standard output is buffered; flushing it first keeps the transcript ahead of the
            // error when both go to the same place.
            std::fflush(stdout);
            std::fprintf(stderr, "tonbank-run: %s: cannot read script: it is a "
                         "directory\n", s.c_str());
            status = 2;
            break;
        }
        std::ifstream in(s, std::ios::binary);
        if (!in) {
            std::fflush(stdout);
            std::fprintf(stderr, "tonbank-run: %s: cannot read script: %s\n",
                         s.c_str(), std::strerror(errno));
            // Leaves the loop instead of returning, so that the session is still finished below.
            status = 2;
            break;
        }
        status = session.run_script(in, s);
    }

    if (!session.finish(reason)) {
        std::fflush(stdout);
        std::fprintf(stderr, "tonbank-run: %s\n", reason.c_str());
        // An earlier failure keeps its status. Otherwise finish_status() decides, with 2 when it
        // is 0: a script status of 0 and a finish status of 3 end in 3, while a script status of 2
        // stays 2.
        if (status == 0) status = session.finish_status() ? session.finish_status() : 2;
    }
    // Empty when there is nothing to tell. The summary does not alter the exit status.
    const std::string summary = session.warning_summary();
    if (!summary.empty()) {
        std::fflush(stdout);
        std::fprintf(stderr, "tonbank-run: %s\n", summary.c_str());
    }
    // The sinks are taken out while the session still exists, as it is destroyed only when main
    // returns, and before the reset, so nothing the reset causes can reach them.
    hostsim::set_outlet_sink(nullptr);
    hostsim::set_console_sink(nullptr);
    hostsim::reset();
    std::fflush(stdout);
    return status;
}
