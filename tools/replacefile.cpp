/*
 * Writes new content beside its target and moves it into place in one step. PendingFile::create()
 * clears the leftovers of dead processes, then opens an unnamed file where Linux allows it, or
 * else a hidden one next to the target. Bytes go in through descriptor() or a stream from
 * open_stream(); commit() then names the file if it has no name yet, closes it and renames it over
 * the target. An open fd_ with an empty temp_ marks the unnamed case. write_whole_file() runs the
 * full sequence for data already in memory.
 */
#include "replacefile.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace tbrun {

namespace fs = std::filesystem;

namespace {

long own_pid()
{
#if defined(_WIN32)
    return static_cast<long>(_getpid());
#else
    return static_cast<long>(getpid());
#endif
}

// Exclusive creation fails with EEXIST when the name is taken, which create() answers with the
// next name; otherwise an existing file would be opened and written over.
int open_new(const std::string &path)
{
#if defined(_WIN32)
    return _open(path.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY,
                 _S_IREAD | _S_IWRITE);
#else
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
}

void close_descriptor(int fd)
{
#if defined(_WIN32)
    _close(fd);
#else
    ::close(fd);
#endif
}

// A bare name such as out.wav has no parent path, and neither the directory walk nor the O_TMPFILE
// open takes an empty folder name.
fs::path folder_of(const std::string &target)
{
    fs::path dir = fs::path(target).parent_path();
    return dir.empty() ? fs::path(".") : dir;
}

std::string base_of(const std::string &target)
{
    std::string base = fs::path(target).filename().string();
    return base.empty() ? std::string("file") : base;
}

// The process number in a name ".BASE.tmp-PID-N", or -1 for any other name.
long temporary_pid(const std::string &name, const std::string &base)
{
    // For base a.wav, .a.wav.tmp-123-4 gives 123, while .a.wav.tmp-123 and .a.wav.tmp-123-4x give
    // -1. The match is strict because remove_stale_temporaries() deletes on the strength of it.
    const std::string prefix = "." + base + ".tmp-";
    if (name.compare(0, prefix.size(), prefix) != 0) return -1;
    auto digits = [&](size_t from) {
        size_t to = from;
        while (to < name.size() && std::isdigit(static_cast<unsigned char>(name[to]))) ++to;
        return to;
    };
    const size_t pid_end = digits(prefix.size());
    if (pid_end == prefix.size() || pid_end - prefix.size() > 10 ||
        pid_end >= name.size() || name[pid_end] != '-')
        return -1;
    const size_t serial_end = digits(pid_end + 1);
    if (serial_end == pid_end + 1 || serial_end != name.size()) return -1;
    // Ten digits may pass a 32-bit long (Windows): such a name is no process's.
    const long long pid = std::strtoll(name.c_str() + prefix.size(), nullptr, 10);
    return pid > std::numeric_limits<long>::max() ? -1 : static_cast<long>(pid);
}

// Whether the process that made a temporary file is gone.  Windows refuses
// to remove a file that its writer holds open, so there every one is tried.
bool process_gone(long pid)
{
#if defined(_WIN32)
    (void)pid;
    return true;
#else
    // Signal 0 delivers nothing and only asks whether the process could be signalled. EPERM means
    // it exists under another user, so ESRCH alone counts as gone.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
#endif
}

// Renames temp over target (replacing it where it exists); false with a
// reason when the system refuses, temp then removed.
bool replace_with(const std::string &temp, const std::string &target,
                  std::string &reason)
{
#if defined(_WIN32)
    // rename() on Windows refuses an existing target.
    if (!MoveFileExA(temp.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        reason = "cannot replace the file (Windows error " +
                 std::to_string(static_cast<unsigned long>(GetLastError())) + ")";
        std::remove(temp.c_str());
        return false;
    }
#else
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        // Read before remove(), which may set errno itself.
        reason = std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
#endif
    return true;
}

}  // namespace

std::string temporary_name_for(const std::string &target)
{
    static std::atomic<unsigned> serial{0};
    const fs::path dir = fs::path(target).parent_path();
    const std::string base = base_of(target);
    for (;;) {
        std::string name = "." + base + ".tmp-" + std::to_string(own_pid()) + "-" +
                           std::to_string(serial.fetch_add(1));
        fs::path t = dir / name;
        std::error_code ec;
        // symlink_status does not follow links, so a dangling link counts as taken too. Another
        // process can still take the name after this look, which is why the callers create it in a
        // way that fails on an existing one.
        if (!fs::exists(fs::symlink_status(t, ec))) return t.string();
    }
}

void remove_stale_temporaries(const std::string &target)
{
    const std::string base = base_of(target);
    const long self = own_pid();
    std::vector<fs::path> stale;
    std::error_code ec;
    fs::directory_iterator it(folder_of(target), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const long pid = temporary_pid(it->path().filename().string(), base);
        // Files with this process's own number may belong to another PendingFile that is still
        // being written.
        if (pid < 0 || pid == self) continue;
        std::error_code type_ec;
        if (it->symlink_status(type_ec).type() != fs::file_type::regular) continue;
        if (process_gone(pid)) stale.push_back(it->path());
    }
    // Removed only after the walk, since deleting entries during it leaves open what the iterator
    // still shows.
    for (const fs::path &p : stale) fs::remove(p, ec);
}

bool PendingFile::create(const std::string &target, std::string &reason)
{
    discard();
    target_ = target;
    remove_stale_temporaries(target);
#if defined(__linux__) && defined(O_TMPFILE)
    // Unnamed; it is given a name through /proc when it is whole.
    if (::access("/proc/self/fd", X_OK) == 0) {
        // Opened on the folder, not the target. A file system without unnamed files makes this
        // fail, and the named way below takes over.
        fd_ = ::open(folder_of(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (fd_ >= 0) return true;
    }
#endif
    for (int tries = 0; tries < 100; ++tries) {
        temp_ = temporary_name_for(target);
        fd_ = open_new(temp_);
        if (fd_ >= 0) return true;
        // Only a taken name is worth another try; a missing folder or a refused permission would
        // fail the same way each time.
        if (errno != EEXIST) break;
    }
    reason = std::strerror(errno);
    // Cleared so that discard() cannot remove a file of that name which this object did not make.
    temp_.clear();
    return false;
}

// The stream gets a duplicate of the descriptor, so closing it leaves fd_ open for commit(). Data
// still in the stream's buffer is not in the file until the caller closes it.
std::FILE *PendingFile::open_stream(std::string &reason)
{
    std::FILE *f = nullptr;
#if defined(_WIN32)
    const int d = fd_ >= 0 ? _dup(fd_) : -1;
    if (d >= 0 && !(f = _fdopen(d, "w+b"))) _close(d);
#else
    const int d = fd_ >= 0 ? ::dup(fd_) : -1;
    if (d >= 0 && !(f = ::fdopen(d, "w+b"))) ::close(d);
#endif
    if (!f) reason = std::strerror(errno);
    return f;
}

bool PendingFile::commit(std::string &reason)
{
    if (fd_ < 0) {
        reason = "the file was given up";
        return false;
    }
    bool named = !temp_.empty();
#if defined(__linux__) && defined(O_TMPFILE)
    // Named beside the target and at once renamed over it: only between
    // the two does the whole file have a name of its own.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    // Skipped for a file that already has a name. linkat() does not replace an existing name, so
    // the file cannot be linked straight onto the target.
    for (int tries = 0; !named && tries < 100; ++tries) {
        temp_ = temporary_name_for(target_);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp_.c_str(), AT_SYMLINK_FOLLOW) == 0)
            named = true;
        else if (errno != EEXIST)
            break;
    }
    if (!named) {
        reason = std::strerror(errno);
        temp_.clear();
    }
#endif
    // Closed before the rename, as Windows does not move a file that is held open. An unnamed file
    // that got no name vanishes here.
    close_descriptor(fd_);
    fd_ = -1;
    if (!named) return false;
    // Taken out of temp_ first: from here replace_with() removes the file on failure, and a later
    // discard() has nothing left to do.
    const std::string temp = temp_;
    temp_.clear();
    return replace_with(temp, target_, reason);
}

void PendingFile::discard()
{
    // Closed before it is removed, for Windows again. Both members are reset, so a second call
    // does nothing.
    if (fd_ >= 0) close_descriptor(fd_);
    fd_ = -1;
    if (!temp_.empty()) std::remove(temp_.c_str());
    temp_.clear();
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
        if (!fs::is_symlink(p, ec)) break;
        fs::path to = fs::read_symlink(p, ec);
        if (ec) break;
        // A relative link counts from the folder of the link: /a/l pointing to ../b/x becomes
        // /a/../b/x.
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return p.string();
}

bool write_whole_file(const std::string &given, const std::string &data,
                      std::string &reason)
{
    if (!usable_target(given, reason)) return false;
    // Each early return below leaves the clean-up to this object's destructor.
    PendingFile file;
    if (!file.create(link_target(given), reason)) return false;
    std::FILE *f = file.open_stream(reason);
    if (!f) return false;
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    if (!ok) reason = std::strerror(errno);
    // Closing flushes the buffer, so a full disk may show only here. An earlier write error keeps
    // its own reason.
    if (std::fclose(f) != 0 && ok) {
        reason = std::strerror(errno);
        ok = false;
    }
    return ok && file.commit(reason);
}

std::string file_identity(const std::string &path)
{
    std::error_code ec;
    // Resolves the part of the path that exists and tidies the rest, so a file not yet written has
    // an identity too.
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec) p = fs::absolute(path, ec).lexically_normal();
    return p.string();
}

}  // namespace tbrun
