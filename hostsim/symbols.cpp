/*
 * symbols.cpp - interned strings.  [any-thread]
 */
#include "kernel.h"

using namespace hostsim::internal;
using namespace hostsim::kernel;

namespace hostsim {
namespace kernel {

Symbols &symbols()
{
    // Never deleted, so symbol pointers still work while other statics are destroyed at exit.
    static Symbols *s = new Symbols;
    return *s;
}

t_symbol *sym(const char *s) { return gensym(s); }

}  // namespace kernel
}  // namespace hostsim

extern "C" {

t_symbol *gensym(const char *s)
{
    // Null and "" yield the same symbol.
    if (!s) s = "";
    Symbols &st = symbols();
    // Held from lookup through insertion, so two threads interning the same new text get one
    // pointer.
    std::lock_guard<std::mutex> g(st.m);
    auto it = st.table.find(s);
    if (it != st.table.end()) return it->second;
    size_t n = std::strlen(s);
    char *text = new char[n + 1];
    // Copies the terminator too; the caller may then reuse its buffer.
    std::memcpy(text, s, n + 1);
    t_symbol *sy = new t_symbol{text, nullptr};
    st.table.emplace(std::string(s, n), sy);
    return sy;
}

}  // extern "C"
