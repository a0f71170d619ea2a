/*
 * Turns a script line into words, messages and Max atoms. split_words cuts the line and marks
 * which words were quoted; split_at_commas and word_atom rely on that mark to leave quoted commas
 * and quoted digits alone. word_atom and word_value share the number rules of classify_number,
 * while split_time_unit cuts off a suffix without checking what stands before it.
 */
#include "words.h"

#include "numfmt.h"

#include <cmath>
#include <limits>

namespace tbrun {

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' ||
           c == '\f';
}

}  // namespace

bool is_comment_or_blank(const std::string &line)
{
    size_t i = 0;
    while (i < line.size() && is_blank(line[i])) ++i;
    if (i == line.size()) return true;
    return line[i] == '#';
}

bool split_words(const std::string &line, std::vector<Word> &words,
                 std::string &reason)
{
    // Starts afresh on each call; on failure the words read before the fault remain.
    words.clear();
    size_t i = 0, n = line.size();
    for (;;) {
        while (i < n && is_blank(line[i])) ++i;
        if (i == n) return true;
        Word w;
        if (line[i] == '"') {
            w.quoted = true;
            ++i;
            bool closed = false;
            // An escaped character is taken here together with its backslash, so \" does not end
            // the word. Before other characters the backslash stays: \n remains two characters.
            while (i < n) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\' && i < n && (line[i] == '"' || line[i] == '\\'))
                    c = line[i++];
                w.text += c;
            }
            if (!closed) {
                reason = "unterminated quote";
                return false;
            }
            // A comma may touch the closing quote; it then begins the next word, where
            // split_at_commas finds it.
            if (i < n && !is_blank(line[i]) && line[i] != ',') {
                reason = "missing blank after closing quote";
                return false;
            }
        } else {
            // A word that starts with '#' starts a comment: the rest of the
            // line is not read.
            if (line[i] == '#') return true;
            while (i < n && !is_blank(line[i])) w.text += line[i++];
        }
        words.push_back(std::move(w));
    }
}

// from must not exceed words.size(), since head is copied up to it.
std::vector<std::vector<Word>> split_at_commas(const std::vector<Word> &words,
                                               size_t from)
{
    const std::vector<Word> head(words.begin(),
                                 words.begin() + static_cast<std::ptrdiff_t>(from));
    std::vector<std::vector<Word>> out(1, head);
    for (size_t i = from; i < words.size(); ++i) {
        const Word &w = words[i];
        if (w.quoted) {
            out.back().push_back(w);
            continue;
        }
        size_t at = 0;
        // "250,max" adds 250 to the current message, opens a new one from head and adds max. After
        // "250," the new message holds just the head. Without a further comma, substr takes the
        // rest.
        for (;;) {
            const size_t comma = w.text.find(',', at);
            const std::string part = w.text.substr(at, comma - at);
            if (!part.empty()) out.back().push_back(Word{part, false});
            if (comma == std::string::npos) break;
            out.push_back(head);
            at = comma + 1;
        }
    }
    return out;
}

t_atom word_atom(const Word &w)
{
    t_atom a;
    if (!w.quoted) {
        NumberKind k = classify_number(w.text);
        if (k == NumberKind::integer) {
            int64_t v = 0;
            // Fails for an integer too long for 64 bits, which then goes on as a real.
            if (parse_integer(w.text, v)) {
                a.a_type = A_LONG;
                a.a_w.w_long = v;
                return a;
            }
            k = NumberKind::real;
        }
        if (k == NumberKind::real) {
            a.a_type = A_FLOAT;
            a.a_w.w_float = parse_real(w.text);
            return a;
        }
    }
    // Reached by quoted words, even "12", and by words that are not numbers.
    a.a_type = A_SYM;
    a.a_w.w_sym = gensym(w.text.c_str());
    return a;
}

std::vector<t_atom> word_atoms(const std::vector<Word> &words, size_t from)
{
    std::vector<t_atom> out;
    for (size_t i = from; i < words.size(); ++i) out.push_back(word_atom(words[i]));
    return out;
}

double split_time_unit(const std::string &t, std::string &number)
{
    // Tested before the plain s, which would otherwise turn "250ms" into "250m" seconds.
    if (t.size() > 2 && t.compare(t.size() - 2, 2, "ms") == 0) {
        number = t.substr(0, t.size() - 2);
        return 0.001;
    }
    if (t.size() > 1 && t.back() == 's') {
        number = t.substr(0, t.size() - 1);
        return 1.0;
    }
    number = t;
    return 0;
}

bool word_value(const Word &w, double &value)
{
    if (w.quoted) return false;
    const double inf = std::numeric_limits<double>::infinity();
    // These spellings are matched exactly, in lower case, before the number rules apply. value
    // stays untouched when the result is false.
    if (w.text == "nan") {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (w.text == "inf" || w.text == "+inf") {
        value = inf;
        return true;
    }
    if (w.text == "-inf") {
        value = -inf;
        return true;
    }
    NumberKind k = classify_number(w.text);
    if (k == NumberKind::none) return false;
    int64_t iv = 0;
    // Whole numbers go through int64_t and are rounded on conversion above 2^53; those too long
    // for it are read as reals.
    if (k == NumberKind::integer && parse_integer(w.text, iv))
        value = static_cast<double>(iv);
    else
        value = parse_real(w.text);
    return true;
}

}  // namespace tbrun
