// Files that replace their target only when complete: everything the
// runner writes goes to a temporary file in the target's folder, which is
// renamed over the target once it is finished.  A failure on the way leaves
// the target as it was.  Main thread.
#ifndef TONBANK_TOOLS_REPLACEFILE_H
#define TONBANK_TOOLS_REPLACEFILE_H

#include <string>

namespace tbrun {

// A fresh temporary file name in the folder of target (the file does not
// exist yet).
std::string temporary_name_for(const std::string &target);

// Renames temp over target (replacing it where it exists); false with a
// reason when the system refuses.
bool replace_with(const std::string &temp, const std::string &target,
                  std::string &reason);

// Removes a file, ignoring any error (used for temporary files given up).
void remove_quietly(const std::string &path);

// The end of a write through temp: when ok, renames temp over target (false
// with a reason when that fails); otherwise removes temp and returns false,
// the reason being the caller's.
bool finish_replacement(bool ok, const std::string &temp,
                        const std::string &target, std::string &reason);

// A target a writer can aim at: a named file, not a folder; false with a
// reason otherwise.
bool usable_target(const std::string &path, std::string &reason);

// The file a path names once symbolic links are followed (the path itself
// when it is no link): a writer replaces that file, so that the link stays
// and points at the new content.  A link whose target does not exist
// yet names that target.
std::string link_target(const std::string &path);

// Writes data to path through a temporary file; false with a reason.
bool write_whole_file(const std::string &path, const std::string &data,
                      std::string &reason);

// A name that is the same for every spelling of one file (relative or
// absolute, with "." or ".." parts), to tell whether two writers aim at it.
std::string file_identity(const std::string &path);

}  // namespace tbrun

#endif
