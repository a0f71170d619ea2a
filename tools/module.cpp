/*
 * Locates the library module in the directory of the running executable, and opens a shared
 * library to call its exported entry. The default path is only a string and isn't checked for
 * existence; a missing file shows up when load_module() tries to open it. Failures come back as a
 * readable reason, and nothing is printed here. After a successful call the library handle is
 * neither returned nor closed, so the module stays loaded.
 */
#include "module.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#include <vector>

#ifndef TONBANK_MODULE_FILE
#error "TONBANK_MODULE_FILE (file name of the library module) must be defined"
#endif

namespace tbrun {

namespace {

// Gives the directory without its final slash: "/opt/tb/tonbank-run" becomes "/opt/tb". If the
// path can't be read, it falls back to ".".
std::string executable_dir()
{
#if defined(_WIN32)
    std::vector<char> buf(32768);
    DWORD n = GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    std::string path(buf.data(), n);
    size_t slash = path.find_last_of("\\/");
#else
    std::vector<char> buf(4096);
    // readlink() adds no terminating zero, so the string is built from the returned length; a
    // result of -1 gives an empty path.
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    std::string path = n > 0 ? std::string(buf.data(), static_cast<size_t>(n)) : "";
    size_t slash = path.find_last_of('/');
#endif
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

typedef int (*entry_fn)(void);

}  // namespace

std::string default_module_path()
{
#if defined(_WIN32)
    return executable_dir() + "\\" TONBANK_MODULE_FILE;
#else
    return executable_dir() + "/" TONBANK_MODULE_FILE;
#endif
}

bool load_module(const std::string &path, std::string &reason)
{
#if defined(_WIN32)
    HMODULE h = LoadLibraryA(path.c_str());
    if (!h) {
        // The system's own text for the error, as dlerror gives on Linux.
        DWORD err = GetLastError();
        char text[512] = "";
        DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, err, 0, text, sizeof text, nullptr);
        // System messages usually end in a line break, which would split the one-line reason.
        while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' '))
            text[--n] = '\0';
        reason = "cannot load module " + path + ": " + (n ? std::string(text) + " " : "") +
                 "(error " + std::to_string(static_cast<unsigned long>(err)) + ")";
        return false;
    }
    FARPROC p = GetProcAddress(h, "main");
    if (!p) {
        reason = "module " + path + " exports no main";
        return false;
    }
    entry_fn entry = reinterpret_cast<entry_fn>(reinterpret_cast<void *>(p));
#else
    // A path without a slash would make dlopen search the library path.
    std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW makes unresolved symbols fail here, with a reason, and not at some later call.
    // RTLD_LOCAL keeps the module's symbols, its `main` among them, out of the lookup for
    // libraries loaded later.
    void *h = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        // dlerror() may return null, and a second call would have lost the text, so it is called
        // once and kept.
        const char *e = dlerror();
        reason = "cannot load module " + path + (e ? std::string(": ") + e : "");
        return false;
    }
    void *p = dlsym(h, "main");
    if (!p) {
        reason = "module " + path + " exports no main";
        return false;
    }
    entry_fn entry = reinterpret_cast<entry_fn>(p);
#endif
    // The entry's int result is ignored: reaching and calling it counts as success.
    entry();
    return true;
}

}  // namespace tbrun
