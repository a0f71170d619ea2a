// Small helpers of the tests that run tonbank-run through a shell: whole
// files in and out, and words quoted for the shell.
#ifndef TONBANK_TESTS_DEMO_SHELLFILES_H
#define TONBANK_TESTS_DEMO_SHELLFILES_H

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace shellfiles {

inline std::string read_file(const std::filesystem::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const std::filesystem::path &p, const std::string &text)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// s in single quotes, for a POSIX shell.
inline std::string quoted(const std::string &s)
{
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A fresh, empty directory for one test, named after it and the process.
inline std::filesystem::path fresh_dir(const std::string &name)
{
    namespace fs = std::filesystem;
    fs::path d = fs::temp_directory_path() /
                 ("tonbank-test-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

}  // namespace shellfiles

#endif
