// Files that replace their target only when complete: everything the
// runner writes goes to a file of its own in the target's folder, which
// takes the target's place once it is finished.  A failure on the way, or
// a run killed on the way, leaves the target as it was.  Main thread.
#ifndef TONBANK_TOOLS_REPLACEFILE_H
#define TONBANK_TOOLS_REPLACEFILE_H

#include <cstdio>
#include <string>

namespace tbrun {

// A file written for a target, which takes the target's place only once it
// is whole (commit); until then the target stays as it was.  On Linux it has
// no name while it is written (an unnamed file in the target's folder), so a
// run killed in the middle leaves nothing behind.  Elsewhere, and on a file
// system without unnamed files, it is a hidden file beside the target,
// named after it and the process (".NAME.tmp-PID-N"); those that a killed
// run left for the same target are removed when the next one is made.
class PendingFile {
public:
    PendingFile() = default;
    ~PendingFile() { discard(); }
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    // Makes the file for target (a path link_target has resolved); false
    // with a reason.
    bool create(const std::string &target, std::string &reason);
    // The file's descriptor, open for reading and writing, for a writer that
    // takes one (it stays this object's: the writer must not close it).
    int descriptor() const { return fd_; }
    // A stream of its own on the file, for writing and seeking; the caller
    // closes it before commit().  Null with a reason.
    std::FILE *open_stream(std::string &reason);
    // Puts the file in the target's place (replacing it where it exists);
    // false with a reason, the target then untouched.  The file is gone
    // from here on either way.
    bool commit(std::string &reason);
    // Gives the file up: the target stays as it was.
    void discard();

private:
    std::string target_;
    std::string temp_;  // its name, where it has one
    int fd_ = -1;
};

// The ".NAME.tmp-PID-N" files beside target whose process is gone (on
// Windows: those no process holds open), removed; what a killed run left.
void remove_stale_temporaries(const std::string &target);

// The name a file beside target gets while it is written, where it has a
// name: hidden (on POSIX) and saying what it is for.
std::string temporary_name_for(const std::string &target);

// A target a writer can aim at: a named file, not a folder; false with a
// reason otherwise.
bool usable_target(const std::string &path, std::string &reason);

// The file a path names once symbolic links are followed (the path itself
// when it is no link): a writer replaces that file, so that the link stays
// and points at the new content.  A link whose target does not exist
// yet names that target.
std::string link_target(const std::string &path);

// Writes data to path through a PendingFile; false with a reason.
bool write_whole_file(const std::string &path, const std::string &data,
                      std::string &reason);

// A name that is the same for every spelling of one file (relative or
// absolute, with "." or ".." parts), to tell whether two writers aim at it.
std::string file_identity(const std::string &path);

}  // namespace tbrun

#endif
