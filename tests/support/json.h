// A small JSON reader for tests: parses a whole document into a tree of
// values (RFC 8259; \u escapes outside ASCII are kept as '?').
#ifndef TONBANK_TESTS_SUPPORT_JSON_H
#define TONBANK_TESTS_SUPPORT_JSON_H

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace json {

struct Value {
    enum Kind { null, boolean, number, string, array, object } kind = null;
    bool b = false;
    double num = 0;
    std::string str;
    std::vector<Value> items;                 // array
    std::map<std::string, Value> members;     // object

    // Member or item access; a missing one yields a null value.
    const Value &operator[](const std::string &key) const;
    const Value &operator[](size_t i) const;
    bool has(const std::string &key) const { return members.count(key) != 0; }
};

// Parses doc; on failure returns false and says why (with the offset).
bool parse(const std::string &doc, Value &out, std::string &error);

}  // namespace json

#endif
