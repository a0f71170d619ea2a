/*
 * console.cpp - the console: posts and errors as lines, kept and handed to
 * the sink.  [any-thread]
 */
#include "kernel.h"

using namespace hostsim::internal;
using namespace hostsim::kernel;

namespace hostsim {
namespace kernel {

// The line is stored first and then handed to the sink, each under its own lock, so consolem is
// free while the sink runs.
void console_line(bool error, std::string text, t_object *x)
{
    Host &h = H();
    hostsim::ConsoleLine line{error, std::move(text), x, std::string()};
    // A pointer that is not a live record stays in the line but is not looked into here, and
    // source stays empty.
    if (x && is_live(x, K_RECORD))
        if (t_symbol *cs = object_classname(x)) line.source = cs->s_name;
    {
        std::lock_guard<std::mutex> g(h.consolem);
        h.console.push_back(line);
        h.console_lines.store(true, std::memory_order_release);
    }
    // Recursive, so a sink that itself posts gets back in on the same thread instead of
    // deadlocking.
    std::lock_guard<std::recursive_mutex> g(h.console_sinkm);
    if (h.console_sink) h.console_sink(line);
}

std::string vformat(const char *fmt, va_list ap)
{
    if (!fmt) return std::string();
    va_list ap2;
    // The first vsnprintf uses up ap, so a second pass needs this copy.
    va_copy(ap2, ap);
    char small[512];
    int n = std::vsnprintf(small, sizeof small, fmt, ap);
    std::string out;
    if (n < 0) {
        out.clear();
    } else if (size_t(n) < sizeof small) {
        out.assign(small, size_t(n));
    } else {
        // n leaves out the closing zero: 511 characters still fit small, while 512 come here, get
        // 513 bytes and are cut back to 512.
        out.resize(size_t(n) + 1);
        std::vsnprintf(&out[0], out.size(), fmt, ap2);
        out.resize(size_t(n));
    }
    va_end(ap2);
    return out;
}

}  // namespace kernel
}  // namespace hostsim

extern "C" {

/* The text as formatted, with the object it is about (ConsoleLine). */
void object_post(t_object *x, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    console_line(false, vformat(fmt, ap), x);
    va_end(ap);
}

void object_error(t_object *x, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    console_line(true, vformat(fmt, ap), x);
    va_end(ap);
}

}  // extern "C"

namespace hostsim {

const std::vector<ConsoleLine> &console() { return H().console; }

void clear_console()
{
    Host &h = H();
    // With nothing posted since the last clear, this returns without taking the lock.
    if (!h.console_lines.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> g(h.consolem);
    h.console.clear();
    h.console_lines.store(false, std::memory_order_release);
}

void set_console_sink(std::function<void(const ConsoleLine &)> fn)
{
    Host &h = H();
    std::lock_guard<std::recursive_mutex> g(h.console_sinkm);
    h.console_sink = std::move(fn);
}

}  // namespace hostsim
