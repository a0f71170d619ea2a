// What a run warns about: the library's console lines that report a refused
// or unknown value, mode values an object takes but that name none of its
// modes, buffer names that name no buffer~ when an object needs one, and the
// count of warnings a plain run ends with.  Under --strict the first warning
// ends the run with status 3 (main thread, but for the console lines, which
// may come from any thread).
#include "session.h"
#include "session_words.h"

#include "messages.h"

#include <cmath>
#include <cstdio>

namespace tbrun {

namespace {

// Parts of the console lines by which the library reports a message or
// value it refused or did not know, or a form it takes but asks to be
// changed; error reports count too.
const char *const refusal_texts[] = {
    ": message unhandled - ",
    " - Unknown unit mode",
    " - Unknown scale mode",
    " - wrong arguments for attribute ",
    ": attribute not found",
    " - can't find buffer ",
    "' not valid (type ",
    " - shape parameter invalid",
    " - too many inlets",
    " - too many outlets",
    ": old style command line detected - ",
};

// The values each settable mode attribute names, from the objects'
// descriptions; switches take 0 and 1.
using Modes = std::map<std::string, std::vector<int64_t>>;

// A null result means the class has no description at all. A described class without settable
// modes gets an empty map instead, and check_mode_values stays silent for both. The pointer leads
// into a static table, so callers may keep it but must not free it.
const Modes *modes_of(const std::string &cls)
{
    // The lambda fills the table on the first call, and C++ makes that initialisation thread-safe.
    // Nothing changes the table afterwards, which keeps the returned pointers valid.
    static const std::map<std::string, Modes> table = [] {
        std::map<std::string, Modes> t;
        for (const tbdesc::Object *o : tbdesc::all) {
            Modes &m = t[o->name];
            for (int s = 0; s < o->seccount; ++s)
                for (int e = 0; e < o->sections[s].count; ++e) {
                    const tbdesc::Entry &en = o->sections[s].entries[e];
                    // Entries that are not attributes, or that a script cannot set, have no value
                    // to check.
                    if (en.kind != tbdesc::k_attribute || !en.settable) continue;
                    std::vector<int64_t> values;
                    if (en.mode) {
                        for (int i = 0; i < en.mode->count; ++i)
                            values.push_back(en.mode->values[i].value);
                    } else if (en.type == tbdesc::t_bool) {
                        values = {0, 1};
                    } else {
                        // An attribute with neither a mode list nor a switch type takes free
                        // values. Leaving it out of the map is what keeps its values from causing
                        // warnings.
                        continue;
                    }
                    m[en.name] = values;
                }
        }
        return t;
    }();
    auto it = table.find(cls);
    return it == table.end() ? nullptr : &it->second;
}

// Joins the values for a warning: {0, 1} gives "0 or 1", {0, 1, 2} gives "0, 1 or 2", and a single
// value stands alone.
std::string list_text(const std::vector<int64_t> &values)
{
    std::string out;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) out += i + 1 == values.size() ? " or " : ", ";
        out += std::to_string(values[i]);
    }
    return out;
}

}  // namespace

// The error flag alone is enough, whatever the text says. Otherwise one of the parts above has to
// occur somewhere in the line, letter for letter, so a change in the library's wording needs the
// same change in refusal_texts.
bool reports_refusal(const std::string &text, bool error)
{
    if (error) return true;
    for (const char *t : refusal_texts)
        if (text.find(t) != std::string::npos) return true;
    return false;
}

void Session::tell_library_warnings()
{
    if (!library_pending_.load()) return;
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(library_mutex_);
        lines.swap(library_lines_);
        library_pending_.store(false);
    }
    for (const std::string &text : lines) {
        const bool error = text.compare(0, 7, "error: ") == 0;
        const std::string what = error ? "the library reported an error"
                                       : "the library refused a value or message";
        if (options_.strict) throw ScriptError(what + " (--strict): " + text, 3);
        // Counted already, as the line was posted.
        std::fflush(stdout);
        std::fprintf(stderr, "tonbank-run: %s:%lld: warning: %s: %s\n", script_.c_str(),
                     static_cast<long long>(line_), what.c_str(), text.c_str());
        std::fflush(stderr);
    }
}

void Session::warn(const std::string &text)
{
    tell_library_warnings();  // what the library posted first comes first
    const bool warning = text.compare(0, 9, "warning: ") == 0;
    if (warning && options_.strict)
        throw ScriptError(text + " (--strict stops at the first warning)", 3);
    std::fflush(stdout);
    std::fprintf(stderr, "tonbank-run: %s:%lld: %s\n", script_.c_str(),
                 static_cast<long long>(line_), text.c_str());
    std::fflush(stderr);
    if (warning) ++warnings_;
}

// The key decides what counts as a repeat, not the text. It is recorded before warn runs, so a
// second call with the same key does nothing.
void Session::warn_once(const std::string &key, const std::string &text)
{
    if (!warned_.insert(key).second) return;
    warn(text);
}

std::string Session::warning_summary()
{
    // What the library posted after the last line (as the objects went).
    if (!options_.strict) tell_library_warnings();
    const int64_t n = warnings_.load();
    if (n == 0 || options_.strict) return std::string();
    return std::to_string(n) + (n == 1 ? " warning" : " warnings") +
           "; run with --strict to stop at the first";
}

// Here from is the index of the first word after the fixed ones: 3 for new, 2 for a message. The
// object must already be in classes_, otherwise nothing is checked.
void Session::check_mode_values(t_object *x, const std::vector<Word> &w,
                                size_t from, bool creation)
{
    auto cls = classes_.find(x);
    if (cls == classes_.end()) return;
    const Modes *modes = modes_of(cls->second);
    if (!modes) return;
    const std::string &id = ids_.count(x) ? ids_.at(x) : cls->second;
    auto check = [&](const std::string &name, const Word &value) {
        auto m = modes->find(name);
        if (m == modes->end()) return;
        // Whole and fractional numbers are compared as doubles, so 1.0 matches mode 1, while 0.5
        // matches neither side of a switch.
        const t_atom a = word_atom(value);
        double v = 0;
        if (a.a_type == A_LONG)
            v = static_cast<double>(a.a_w.w_long);
        else if (a.a_type == A_FLOAT)
            v = a.a_w.w_float;
        else
            return;  // not a number: the object reports it itself
        for (int64_t ok : m->second)
            if (v == static_cast<double>(ok)) return;
        // Object, attribute and value are all part of the key. Sending the same odd value in a
        // loop warns once, but a different odd value warns again.
        warn_once("mode " + id + " " + name + " " + value.text,
                  "warning: " + id + ": " + (creation ? "@" : "") + name + " " +
                      value.text + " is not one of " + list_text(m->second) +
                      "; the object takes it, but it names no mode");
    };
    if (creation) {
        // @NAME VALUE pairs among the creation arguments
        for (size_t i = from; i < w.size(); ++i) {
            if (w[i].quoted || w[i].text.size() < 2 || w[i].text[0] != '@') continue;
            // j stops at the next unquoted word that starts with @, or at the end, so the words
            // between i and j are the values of this attribute.
            size_t j = i + 1;
            while (j < w.size() && (w[j].quoted || w[j].text[0] != '@')) ++j;
            // A lone value is checked and a list is not. In "@loop 3 @xfade 1" the first attribute
            // is at i and the next at i + 2, so 3 is checked.
            if (j == i + 2) check(w[i].text.substr(1), w[i + 1]);
            // The loop's own ++i then lands on j, the next attribute.
            i = j - 1;
        }
    } else if (w.size() == from + 2 && !w[from].quoted) {
        check(w[from].text, w[from + 1]);
    }
}

// Remembers which buffer name an object was last given, without testing whether the buffer exists;
// check_buffer_names does that later. A name that does not fit the forms below leaves the old one
// in place.
void Session::note_buffer_name(t_object *x, const std::vector<Word> &w,
                               size_t from, bool creation)
{
    if (!classes_.count(x)) return;
    if (creation) {
        // The first symbol before the attribute arguments, or @buffer NAME.
        bool named = false;
        for (size_t i = from; i < w.size(); ++i) {
            const bool attr = !w[i].quoted && w[i].text.size() > 1 && w[i].text[0] == '@';
            if (attr) {
                // This overwrites a name found among the plain arguments, since those come before
                // the attributes.
                if (w[i].text == "@buffer" && i + 1 < w.size() &&
                    word_atom(w[i + 1]).a_type == A_SYM)
                    buffer_names_[x] = w[i + 1].text;
                continue;
            }
            // Once an attribute word has been seen, later symbols belong to attributes. In "@loop
            // 1 drums" the word drums is therefore not taken as the buffer name.
            const bool in_attr_args = [&] {
                for (size_t k = from; k < i; ++k)
                    if (!w[k].quoted && w[k].text.size() > 1 && w[k].text[0] == '@')
                        return true;
                return false;
            }();
            if (!named && !in_attr_args && word_atom(w[i]).a_type == A_SYM) {
                buffer_names_[x] = w[i].text;
                named = true;
            }
        }
        return;
    }
    if (w.size() >= from + 2 && !w[from].quoted &&
        (w[from].text == "set" || w[from].text == "buffer") &&
        word_atom(w[from + 1]).a_type == A_SYM)
        buffer_names_[x] = w[from + 1].text;
}

// A null argument checks all remembered names, otherwise just those of the given object.
void Session::check_buffer_names(t_object *only)
{
    for (const auto &b : buffer_names_) {
        if (only && b.first != only) continue;
        auto id = ids_.find(b.first);
        // An object without an ID cannot be named in a warning, and an empty name refers to no
        // buffer, so both are passed over.
        if (id == ids_.end() || b.second.empty()) continue;
        // Anything bound to the symbol counts as found; its kind is not examined here.
        if (gensym(b.second.c_str())->s_thing) continue;
        warn_once("buffer " + id->second + " " + b.second,
                  "warning: " + id->second + ": no buffer~ is named " + b.second +
                      "; the object stays silent until one is");
    }
}

// A missing word means the standard format. A quoted word is refused even if its text spells a
// valid one.
SampleFormat sample_format_word(const std::vector<Word> &w, size_t at)
{
    SampleFormat format = SampleFormat::standard;
    if (w.size() > at && (w[at].quoted || !parse_sample_format(w[at].text, format)))
        fail("sample format must be 16, 24, 32 or float, not " + w[at].text);
    return format;
}

// Both warnings may apply to one file. Under --strict the first throws, so the second is then not
// reported.
void Session::warn_of_written(const SoundWriter &writer, const std::string &file,
                              int channels)
{
    const std::string layout = channel_layout_warning(file, channels);
    if (!layout.empty()) warn("warning: " + file + ": " + layout);
    if (writer.replaced() > 0)
        warn("warning: " + file + " cannot hold NaN or infinity: " +
             std::to_string(writer.replaced()) + " sample" +
             (writer.replaced() == 1 ? "" : "s") + " written as 0, the first "
             "in frame " + std::to_string(writer.first_replaced_frame()));
}

}  // namespace tbrun
