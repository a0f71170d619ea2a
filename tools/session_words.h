// The checks of a script line's words that every group of commands uses:
// a failure throws ScriptError with the reason, which stops the run at that
// line (main thread).
#ifndef TONBANK_TOOLS_SESSION_WORDS_H
#define TONBANK_TOOLS_SESSION_WORDS_H

#include "hostsim.h"
#include "soundfile.h"
#include "words.h"

#include <cstdint>
#include <string>

namespace tbrun {

[[noreturn]] void fail(const std::string &reason);
// A whole number word within [lo, hi].
int64_t whole(const Word &w, const char *what, int64_t lo, int64_t hi);
// A number word (int or float; nan and inf too when allowed).
double number(const Word &w, const char *what, bool nonfinite);
bool flag(const Word &w, const char *what);
// "ID:N", how transcripts name an outlet.
std::string ref_text(const std::string &id, int index);

// The transcript line of an outlet message: ID:N SELECTOR ATOM ...
std::string message_text(const std::string &id, const hostsim::OutletMessage &m);

// The optional sample format word of save and tap at w[at] (16, 24, 32,
// float); the type's own when there is none.
SampleFormat sample_format_word(const std::vector<Word> &w, size_t at);

// True for a console line by which the library reports a refused or
// unknown value or message (error reports included).  Any thread.
bool reports_refusal(const std::string &text, bool error);

// The parts of an outlet reference as dump and tap write it: ID, ID:N or
// ID:N-M.  The ID runs to the last ':'; a '-' after the first character of
// N starts M.
struct OutletText {
    std::string id, first, last;
    bool indexed = false;  // ":N" written
    bool ranged = false;   // "-M" written
};
OutletText split_outlet_ref(const std::string &text);

// The largest frame and channel counts a script may give.
constexpr int64_t max_frames = INT32_MAX;
constexpr int64_t max_channels = 1024;

}  // namespace tbrun

#endif
