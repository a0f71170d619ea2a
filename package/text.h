// Text for the package's files: strings escaped for JSON and XML, and a
// file written whole.  Build machine only; one thread.
#pragma once

#include <filesystem>
#include <string>

namespace tbpkg {

// `s` as a JSON string, quotes included.
std::string json_str(const std::string &s);

// `s` with the characters XML gives a meaning to (& < > ") escaped.
std::string xml_text(const std::string &s);

// Writes `text` to `p`, making its folder; says on stderr what failed.
bool write_file(const std::filesystem::path &p, const std::string &text);

}  // namespace tbpkg
