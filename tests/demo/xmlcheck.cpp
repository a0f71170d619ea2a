/*
 * Checks a string for XML well-formedness in one forward pass by recursive descent. check() sets a
 * Parser on the caller's string and runs document(), which skips blanks, comments and processing
 * instructions around the root and hands the root to element(), which calls itself for nested
 * elements. The methods share the read position i and the Result r. A method that succeeds leaves
 * i just past what it read; one that fails goes through fail(), and its callers pass the false
 * straight up, so the first error ends the parse.
 */
#include "xmlcheck.h"

#include <cctype>
#include <set>
#include <vector>

namespace xmlcheck {

namespace {

struct Parser {
    const std::string &s;
    size_t i = 0;
    Result r;

    explicit Parser(const std::string &doc) : s(doc) {}

    // Returns false so that a caller can report and leave in one statement. The offset is where i
    // stands at that moment: for an unterminated comment that is its "<!--", since i moves only
    // once the end is found.
    bool fail(const std::string &why)
    {
        if (r.error.empty()) r.error = why + " at byte " + std::to_string(i);
        return false;
    }
    // i may equal s.size(), where compare() sees an empty rest and the answer is false; a larger i
    // would make compare() throw.
    bool starts(const char *t) const { return s.compare(i, std::char_traits<char>::length(t), t) == 0; }
    void blanks()
    {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    }
    static bool name_start(char c)
    {
        // Bytes from 0x80 up pass undecoded, so UTF-8 letters are accepted in names. The casts are
        // needed because isalpha() is undefined for negative char values.
        return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == ':' ||
               static_cast<unsigned char>(c) >= 0x80;
    }
    static bool name_char(char c)
    {
        return name_start(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.';
    }
    bool name(std::string &out)
    {
        if (i >= s.size() || !name_start(s[i])) return fail("name expected");
        size_t b = i;
        while (i < s.size() && name_char(s[i])) ++i;
        out = s.substr(b, i - b);
        return true;
    }
    // At '&': a predefined entity or a character reference.
    bool reference()
    {
        size_t end = s.find(';', i);
        // Leaves room for 11 characters between '&' and ';', so a bare '&' does not pair up with a
        // ';' far behind it.
        if (end == std::string::npos || end - i > 12) return fail("bad reference");
        std::string ref = s.substr(i + 1, end - i - 1);
        static const std::set<std::string> named = {"amp", "lt", "gt", "quot", "apos"};
        bool good = named.count(ref) > 0;
        if (!good && ref.size() > 1 && ref[0] == '#') {
            bool hex = ref[1] == 'x';
            size_t from = hex ? 2 : 1;
            // At least one digit must follow the prefix: "&#x;" gives ref "#x", whose size 2 is
            // not above from = 2, and is refused.
            good = ref.size() > from;
            for (size_t k = from; k < ref.size() && good; ++k)
                good = hex ? std::isxdigit(static_cast<unsigned char>(ref[k])) != 0
                           : std::isdigit(static_cast<unsigned char>(ref[k])) != 0;
        }
        if (!good) return fail("unknown reference &" + ref + ";");
        i = end + 1;
        return true;
    }
    bool misc()  // comments and processing instructions
    {
        if (starts("<!--")) {
            // The search starts behind the opening dashes, so "<!-->" does not count as closed by
            // them.
            size_t end = s.find("-->", i + 4);
            if (end == std::string::npos) return fail("unterminated comment");
            i = end + 3;
            return true;
        }
        if (starts("<?")) {
            size_t end = s.find("?>", i + 2);
            if (end == std::string::npos) return fail("unterminated processing instruction");
            i = end + 2;
            return true;
        }
        return fail("markup expected");
    }
    // Expects i at the '<' of a start tag and ends just past "/>" or the matching end tag. Each
    // nesting level takes one level of recursion.
    bool element()
    {
        ++i;  // '<'
        std::string tag;
        if (!name(tag)) return false;
        ++r.elements[tag];
        // name() never yields an empty string on success, so an empty r.root means that no element
        // has started yet.
        bool is_root = r.root.empty();
        if (is_root) r.root = tag;
        std::set<std::string> seen;
        for (;;) {
            size_t before = i;
            blanks();
            if (i >= s.size()) return fail("unterminated tag <" + tag);
            if (starts("/>")) {
                i += 2;
                return true;
            }
            if (s[i] == '>') {
                ++i;
                break;
            }
            // Without this test a="1"b="2" would pass: after the first closing quote blanks()
            // moves nothing, and the next name would simply be read.
            if (i == before) return fail("blank expected before attribute");
            std::string attr;
            if (!name(attr)) return false;
            if (!seen.insert(attr).second) return fail("attribute " + attr + " repeated");
            blanks();
            if (i >= s.size() || s[i] != '=') return fail("= expected");
            ++i;
            blanks();
            if (i >= s.size() || (s[i] != '"' && s[i] != '\'')) return fail("quoted value expected");
            char q = s[i++];
            size_t vb = i;
            while (i < s.size() && s[i] != q) {
                // The other kind of quote is plain text here; '<' is refused, and '&' must begin a
                // reference, which moves i itself.
                if (s[i] == '<') return fail("< in attribute value");
                if (s[i] == '&') {
                    if (!reference()) return false;
                } else {
                    ++i;
                }
            }
            if (i >= s.size()) return fail("unterminated attribute value");
            // Stored as written in the document: references such as &amp; are checked but not
            // replaced.
            if (is_root) r.root_attributes[attr] = s.substr(vb, i - vb);
            ++i;
        }
        // content
        for (;;) {
            if (i >= s.size()) return fail("element <" + tag + "> not closed");
            if (starts("</")) {
                i += 2;
                std::string end;
                if (!name(end)) return false;
                if (end != tag) return fail("</" + end + "> closes <" + tag + ">");
                blanks();
                if (i >= s.size() || s[i] != '>') return fail("> expected");
                ++i;
                return true;
            }
            // Must be tested before the plain '<' branch, which would take the section for a start
            // tag. The text inside is skipped unchecked, so '<' and '&' may stand there.
            if (starts("<![CDATA[")) {
                size_t e = s.find("]]>", i);
                if (e == std::string::npos) return fail("unterminated CDATA");
                i = e + 3;
            } else if (starts("<!--") || starts("<?")) {
                if (!misc()) return false;
            } else if (s[i] == '<') {
                if (!element()) return false;
            } else if (s[i] == '&') {
                if (!reference()) return false;
            } else {
                ++i;
            }
        }
    }
    bool document()
    {
        if (starts("<?xml")) {
            if (!misc()) return false;
        }
        for (;;) {
            blanks();
            if (i >= s.size()) break;
            if (s[i] != '<') return fail("text outside the root element");
            // Comments have to be recognised before the "<!" branch below, which would refuse them
            // as declarations.
            if (starts("<!--") || starts("<?")) {
                if (!misc()) return false;
            } else if (starts("<!")) {
                return fail("declarations are not expected");
            } else {
                if (!r.root.empty()) return fail("second root element");
                if (!element()) return false;
            }
        }
        if (r.root.empty()) return fail("no root element");
        return true;
    }
};

}  // namespace

Result check(const std::string &doc)
{
    Parser p(doc);
    // On failure r still carries the root name and the counts gathered up to the error.
    p.r.ok = p.document();
    return p.r;
}

}  // namespace xmlcheck
