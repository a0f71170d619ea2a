/*
 * Replaces a file in one step: new content goes into a temporary sibling, which is renamed over
 * the target or removed on failure. write_whole_file shows the order the helpers need: check the
 * target, follow its links, make the temporary name from the resolved path, write, close, finish.
 * Because the name comes from the resolved path, the rename stays within one folder. The one piece
 * of shared state is the counter behind the temporary names.
 */
#include "replacefile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace tbrun {

namespace fs = std::filesystem;

std::string temporary_name_for(const std::string &target)
{
    // Shared by all threads of the process, so two writers with the same target get different
    // numbers; the process id keeps separate processes apart.
    static std::atomic<unsigned> serial{0};
#if defined(_WIN32)
    const long pid = static_cast<long>(_getpid());
#else
    const long pid = static_cast<long>(getpid());
#endif
    fs::path p(target);
    std::string base = p.filename().string();
    if (base.empty()) base = "file";
    // Hidden (on POSIX) and named after the target, so that a file left by a
    // crash says where it came from.
    for (;;) {
        // For target out/a.wav in process 812 the first name is out/.a.wav.tmp-812-0.
        std::string name = "." + base + ".tmp-" + std::to_string(pid) + "-" +
                           std::to_string(serial.fetch_add(1));
        fs::path t = p.parent_path() / name;
        std::error_code ec;
        // On an error exists() returns false too, so the loop ends and the caller's own open
        // reports the trouble.
        if (!fs::exists(t, ec)) return t.string();
    }
}

bool replace_with(const std::string &temp, const std::string &target,
                  std::string &reason)
{
#if defined(_WIN32)
    // rename() on Windows refuses an existing target.
    if (!MoveFileExA(temp.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // Read before remove_quietly, whose own system calls may overwrite the last error.
        reason = "cannot replace the file (Windows error " +
                 std::to_string(static_cast<unsigned long>(GetLastError())) + ")";
        remove_quietly(temp);
        return false;
    }
#else
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        reason = std::strerror(errno);
        remove_quietly(temp);
        return false;
    }
#endif
    return true;
}

void remove_quietly(const std::string &path)
{
    std::remove(path.c_str());
}

bool finish_replacement(bool ok, const std::string &temp,
                        const std::string &target, std::string &reason)
{
    if (!ok) {
        remove_quietly(temp);
        return false;
    }
    return replace_with(temp, target, reason);
}

bool usable_target(const std::string &path, std::string &reason)
{
    if (std::error_code ec; fs::is_directory(path, ec)) {
        reason = "it is a directory";
        return false;
    }
    return true;
}

std::string link_target(const std::string &path)
{
    fs::path p(path);
    // A bounded number of links, as the system itself follows.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        // A name that does not exist is no symlink either, so a dangling link ends here with the
        // name it points to.
        if (!fs::is_symlink(p, ec)) break;
        fs::path to = fs::read_symlink(p, ec);
        if (ec) break;
        // A relative link counts from the link's own folder: data/cur.wav pointing to take2.wav
        // gives data/take2.wav.
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return p.string();
}

bool write_whole_file(const std::string &given, const std::string &data,
                      std::string &reason)
{
    if (!usable_target(given, reason)) return false;
    const std::string path = link_target(given);
    const std::string temp = temporary_name_for(path);
    std::FILE *f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        reason = std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    if (!ok) reason = std::strerror(errno);
    // Closing flushes what stdio still buffers, so a full disk may show only here. An earlier
    // write error keeps its reason.
    if (std::fclose(f) != 0 && ok) {
        reason = std::strerror(errno);
        ok = false;
    }
    return finish_replacement(ok, temp, path, reason);
}

std::string file_identity(const std::string &path)
{
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    // The fallback works on the text alone and follows no links.
    if (ec) p = fs::absolute(path, ec).lexically_normal();
    return p.string();
}

}  // namespace tbrun
