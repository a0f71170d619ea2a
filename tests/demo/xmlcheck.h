// A small well-formedness check for XML documents (the SVG pictures of
// tonbank-run): one root element, properly nested and closed elements,
// quoted and unique attributes, only the predefined and numeric character
// references, no stray '<' or '&'.  No DTDs.
#ifndef TONBANK_TESTS_DEMO_XMLCHECK_H
#define TONBANK_TESTS_DEMO_XMLCHECK_H

#include <map>
#include <string>

namespace xmlcheck {

struct Result {
    bool ok = false;
    std::string error;                   // why not, with the byte offset
    std::string root;                    // name of the root element
    std::map<std::string, int> elements; // element name -> count
    std::map<std::string, std::string> root_attributes;
};

Result check(const std::string &doc);

}  // namespace xmlcheck

#endif
