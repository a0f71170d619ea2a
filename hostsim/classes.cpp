/*
 * classes.cpp - classes, their names and their registered messages.
 * [main-thread]
 */
#include "kernel.h"

using namespace hostsim::internal;
using namespace hostsim::kernel;

namespace hostsim {
namespace kernel {

ClassInfo *make_class(long size, t_newmethod newfn, t_freemethod freefn)
{
    Host &h = H();
    ClassInfo *ci = new ClassInfo;
    ci->cls = new t_class{};
    ci->cls->entries[0].m_sym = sym("");
    ci->cls->entries[1].m_sym = sym("");
    ci->cls->info = ci;
    ci->newfn = newfn;
    ci->freefn = freefn;
    ci->size = size;
    h.classes.push_back(ci);
    return ci;
}

ClassInfo *class_info(const t_class *c)
{
    return c ? c->info : nullptr;
}

void add_method(ClassInfo *ci, const char *name, method f,
                std::vector<short> args)
{
    if (!ci || !name) return;
    MethodEntry e;
    e.fn = f;
    e.args = std::move(args);
    ci->methods[sym(name)] = e;
}

ClassInfo *make_host_class(const char *name, long size)
{
    ClassInfo *ci = make_class(size, nullptr, nullptr);
    set_class_sym(ci->cls, sym(name));
    ci->host_own = true;
    return ci;
}

}  // namespace kernel
}  // namespace hostsim

extern "C" {

/* Classes.  The real host names a class after the file it loads; this host
 * names it after the first name given with alias.  An alias made while a
 * class is being registered (after its setup, before the next control call
 * of hostsim.h) names that class, unless that class took names at its setup;
 * otherwise the alias waits for the next setup.  That is how a library names
 * its objects before it sets up the one class they share, and how a plain
 * external names its class after setup. */
void setup(t_class **ident, t_newmethod makefun, t_freemethod freefun,
           t_getbytes_size size, method, short, ...)
{
    Host &h = H();
    note_main_thread(false);
    ClassInfo *ci = make_class(long(std::min<t_getbytes_size>(size, 1u << 30)), makefun, freefun);
    for (t_symbol *s : h.pending_aliases) {
        h.names[s] = ci;
        if (class_sym(ci->cls)->s_name[0] == 0) set_class_sym(ci->cls, s);
    }
    ci->took_pending = !h.pending_aliases.empty();
    h.pending_aliases.clear();
    h.current = ci;
    h.registering = true;
    if (ident) *ident = ci->cls;
}

void alias(const char *name)
{
    Host &h = H();
    if (!name || !*name) return;
    t_symbol *s = sym(name);
    if (h.registering && h.current && !h.current->took_pending) {
        h.names[s] = h.current;
        if (class_sym(h.current->cls)->s_name[0] == 0)
            set_class_sym(h.current->cls, s);
    } else {
        h.pending_aliases.push_back(s);
    }
}

void addmess(method f, const char *name, int type, ...)
{
    std::vector<short> args;
    if (type != A_NOTHING) {
        args.push_back(type);
        va_list ap;
        va_start(ap, type);
        for (int i = 0; i < 16; ++i) {
            int t = va_arg(ap, int);
            if (t == A_NOTHING) break;
            args.push_back(short(t));
        }
        va_end(ap);
    }
    add_method(H().current, name, f, std::move(args));
}

void addbang(method f) { add_method(H().current, "bang", f, {}); }

void addint(method f) { add_method(H().current, "int", f, {A_LONG}); }

void addfloat(method f) { add_method(H().current, "float", f, {A_FLOAT}); }

void addinx(method f, short n)
{
    if (n < 1 || n > 9) return;
    std::string name = "in" + std::to_string(n);
    add_method(H().current, name.c_str(), f, {A_LONG});
}

void addftx(method f, short n)
{
    if (n < 1 || n > 9) return;
    std::string name = "ft" + std::to_string(n);
    add_method(H().current, name.c_str(), f, {A_FLOAT});
}

}  // extern "C"
