// Splitting a script line into words and reading words as atoms, the way a
// Max message box reads its text.  Any thread.
#ifndef TONBANK_TOOLS_WORDS_H
#define TONBANK_TOOLS_WORDS_H

#include "maxhost.h"

#include <string>
#include <vector>

namespace tbrun {

struct Word {
    std::string text;
    bool quoted = false;  // written as "...": always a symbol
};

// True for a line to skip: blank, or '#' as its first non-blank character.
bool is_comment_or_blank(const std::string &line);

// Splits at white space; "..." is one word that may hold blanks (inside
// it, a backslash before " or before a backslash stands for that
// character).  An unquoted word that starts with '#' ends the line: the
// rest is a comment.  Returns false with a reason for an unterminated quote or a
// quote glued to other characters.
bool split_words(const std::string &line, std::vector<Word> &words,
                 std::string &reason);

// The words from `from` on split into messages at every comma that is not
// inside quotes ("min 250, max 750", "250," and ",max" alike), as a message
// box splits its text; each message begins with the words before `from`.
// A message may be left without words (two commas in a row).
std::vector<std::vector<Word>> split_at_commas(const std::vector<Word> &words,
                                               size_t from);

// int atom for a whole decimal integer, float atom for a decimal number with
// a point or an exponent (or an integer too long for 64 bits), symbol atom
// otherwise.
t_atom word_atom(const Word &w);
std::vector<t_atom> word_atoms(const std::vector<Word> &words, size_t from);

// A time word's unit suffix: "250ms" gives "250" and 0.001 seconds per
// unit, "2s" gives "2" and 1, anything else itself and 0 (no unit).
double split_time_unit(const std::string &word, std::string &number);

// A number word, where nan, inf and -inf (also +inf) count as numbers too.
bool word_value(const Word &w, double &value);

}  // namespace tbrun

#endif
