/*
 * Parses a JSON text by recursive descent and gives read access to the resulting tree. parse()
 * runs one Parser over the document: value() picks a branch from the first character and calls
 * itself for members and items, which are filled in place in the caller's tree. All steps share
 * the offset i, which moves only forward, and the error text. A step that fails returns false, and
 * its callers pass that straight up. Lookups in the finished tree never fail: a missing key or
 * index gives one shared null value.
 */
#include "json.h"

#include <cstdlib>

namespace json {

namespace {

const Value &null_value()
{
    // One static instance, so the reference handed out stays valid and a chain of lookups through
    // missing members keeps yielding null.
    static const Value v;
    return v;
}

// Holds the document by reference, so the text must outlive the parser.
struct Parser {
    Parser(const std::string &d) : s(d) {}
    const std::string &s;
    size_t i = 0;
    std::string err;

    void ws() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' ||
                                s[i] == '\r'))
            ++i;
    }
    // Keeps the first reason and the offset where it arose. Returns false so that a caller can
    // fail and return in one statement.
    bool fail(const std::string &why) {
        if (err.empty()) err = why + " at offset " + std::to_string(i);
        return false;
    }
    bool literal(const char *word) {
        const std::string w = word;
        // Near the end of the text compare() sees fewer characters than the word has, so a cut-off
        // "tru" is a mismatch and not an overrun.
        if (s.compare(i, w.size(), w) != 0) return fail("bad literal");
        i += w.size();
        return true;
    }
    bool str(std::string &out) {
        if (i >= s.size() || s[i] != '"') return fail("string expected");
        ++i;
        while (i < s.size() && s[i] != '"') {
            char c = s[i++];
            // The cast matters where char is signed: the bytes of UTF-8 text above 0x7f would be
            // negative and count as control characters.
            if ((unsigned char)c < 0x20) return fail("control character in string");
            if (c == '\\') {
                if (i >= s.size()) return fail("unfinished escape");
                const char e = s[i++];
                switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    if (i + 4 > s.size()) return fail("short \\u escape");
                    const long v = std::strtol(s.substr(i, 4).c_str(), nullptr, 16);
                    i += 4;
                    out += v < 0x80 ? char(v) : '?';
                    break;
                }
                default: return fail("bad escape");
                }
            } else {
                out += c;
            }
        }
        // The loop ends at the closing quote or at the end of the text; only the quote is a
        // complete string.
        if (i >= s.size()) return fail("unterminated string");
        ++i;
        return true;
    }
    bool value(Value &v, int depth) {
        // Bounds the recursion, and with it the stack: the outermost value has depth 0, so 65
        // levels pass and the next one fails.
        if (depth > 64) return fail("nested too deeply");
        ws();
        if (i >= s.size()) return fail("value expected");
        const char c = s[i];
        if (c == '{') {
            v.kind = Value::object;
            ++i;
            ws();
            if (i < s.size() && s[i] == '}') { ++i; return true; }
            for (;;) {
                ws();
                std::string key;
                if (!str(key)) return false;
                ws();
                if (i >= s.size() || s[i] != ':') return fail("':' expected");
                ++i;
                // Has to come before members[key] below, which creates the entry.
                if (v.members.count(key)) return fail("duplicate key " + key);
                if (!value(v.members[key], depth + 1)) return false;
                ws();
                if (i < s.size() && s[i] == ',') { ++i; continue; }
                if (i < s.size() && s[i] == '}') { ++i; return true; }
                return fail("',' or '}' expected");
            }
        }
        if (c == '[') {
            v.kind = Value::array;
            ++i;
            ws();
            if (i < s.size() && s[i] == ']') { ++i; return true; }
            for (;;) {
                // The item is added first and parsed in place. After a comma another value is
                // required, so "[1,]" fails at the bracket with "bad number".
                v.items.emplace_back();
                if (!value(v.items.back(), depth + 1)) return false;
                ws();
                if (i < s.size() && s[i] == ',') { ++i; continue; }
                if (i < s.size() && s[i] == ']') { ++i; return true; }
                return fail("',' or ']' expected");
            }
        }
        if (c == '"') {
            v.kind = Value::string;
            return str(v.str);
        }
        if (c == 't') { v.kind = Value::boolean; v.b = true; return literal("true"); }
        if (c == 'f') { v.kind = Value::boolean; return literal("false"); }
        if (c == 'n') return literal("null");
        // number: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
        const size_t start = i;
        if (s[i] == '-') ++i;
        // Takes a run of digits and tells whether there was at least one.
        auto digits = [&] {
            const size_t d = i;
            while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
            return i > d;
        };
        // A leading zero stands alone: of "01" only the 0 is taken, and the caller then rejects
        // the 1 as unexpected text.
        if (i < s.size() && s[i] == '0') ++i;
        else if (!digits()) return fail("bad number");
        if (i < s.size() && s[i] == '.') { ++i; if (!digits()) return fail("bad fraction"); }
        if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
            ++i;
            if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
            if (!digits()) return fail("bad exponent");
        }
        v.kind = Value::number;
        v.num = std::strtod(s.substr(start, i - start).c_str(), nullptr);
        return true;
    }
};

}  // namespace

const Value &Value::operator[](const std::string &key) const
{
    auto it = members.find(key);
    return it == members.end() ? null_value() : it->second;
}

const Value &Value::operator[](size_t i) const
{
    return i < items.size() ? items[i] : null_value();
}

bool parse(const std::string &doc, Value &out, std::string &error)
{
    Parser p(doc);
    // Clears what an earlier parse left in out. After a failure out may hold the part read so far.
    out = Value();
    if (!p.value(out, 0)) {
        error = p.err;
        return false;
    }
    // Blanks may follow the value, nothing else: "1 2" stops at offset 2 with an error.
    p.ws();
    if (p.i != doc.size()) {
        error = "text after the value at offset " + std::to_string(p.i);
        return false;
    }
    return true;
}

}  // namespace json
