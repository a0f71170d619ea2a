// Running tonbank-run through a POSIX shell from the tests: a fresh folder
// per test (removed when the program ends), a command line's status,
// standard output and error, and a script written and run in a folder.
#ifndef TONBANK_TESTS_DEMO_RUNCMD_H
#define TONBANK_TESTS_DEMO_RUNCMD_H

#include "shellfiles.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace runcmd {

namespace fs = std::filesystem;
using shellfiles::quoted;
using shellfiles::read_file;
using shellfiles::write_file;

// The directories the tests made, removed when the program ends.
struct MadeDirs {
    std::vector<fs::path> dirs;
    ~MadeDirs()
    {
        std::error_code ec;
        for (const fs::path &d : dirs) fs::remove_all(d, ec);
    }
};
inline MadeDirs made_dirs;

inline std::filesystem::path fresh(const std::string &name)
{
    fs::path d = shellfiles::fresh_dir("runner-" + name);
    made_dirs.dirs.push_back(d);
    return d;
}

struct Result {
    int status = -1;
    std::string out, err;
};

// Runs a shell command line in dir, collecting its output and error.
inline Result sh(const fs::path &dir, const std::string &command)
{
    Result r;
    std::string line = "cd " + quoted(dir.string()) + " && { " + command +
                       " ; } >run.stdout 2>run.stderr";
    int st = std::system(line.c_str());
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out = read_file(dir / "run.stdout");
    r.err = read_file(dir / "run.stderr");
    return r;
}

// Runs tonbank-run on a script written into dir.
inline Result runner(const fs::path &dir, const std::string &script,
              const std::string &options = "", const std::string &prefix = "")
{
    write_file(dir / "s.tb", script);
    return sh(dir, prefix + quoted(TONBANK_RUN_PATH) + " " + options + " s.tb");
}

inline bool have(const char *program)
{
    std::string c = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(c.c_str()) == 0;
}

}  // namespace runcmd

#endif
