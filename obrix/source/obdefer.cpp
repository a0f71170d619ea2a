// Output held back while the calling thread is inside an object's lock
// (see obdefer.h).
#include "obdefer.h"
#include "obthread.h"

#include <string>
#include <utility>
#include <vector>

namespace {

enum Kind { k_bang, k_float, k_anything, k_post, k_error };

struct Held {
    Kind kind;
    obrix_target target;   // empty for a console line
    int outlet;
    float f;
    const t_symbol *selector;
    std::vector<t_atom> atoms;
    std::string text;
};

struct ThreadState {
    int depth = 0;            // object locks held by this thread
    std::vector<Held> held;   // in the order made
};

OBRIX_THREAD_LOCAL ThreadState t_state;

}  // namespace

namespace obrix_defer {

void Enter() { ++t_state.depth; }

bool Leave() { return --t_state.depth == 0; }

bool Holding() { return t_state.depth > 0; }

void OutBang(obrix_target target, int outlet)
{
    t_state.held.push_back(Held{k_bang, target, outlet, 0, nullptr, {}, {}});
}

void OutFloat(obrix_target target, int outlet, float f)
{
    t_state.held.push_back(Held{k_float, target, outlet, f, nullptr, {}, {}});
}

void Out(obrix_target target, int outlet, const t_symbol *selector, int argc,
         const t_atom *argv)
{
    Held h{k_anything, target, outlet, 0, selector, {}, {}};
    if (argc > 0 && argv) h.atoms.assign(argv, argv + argc);
    t_state.held.push_back(std::move(h));
}

void Post(bool error, const char *text)
{
    t_state.held.push_back(Held{error ? k_error : k_post, {nullptr, nullptr}, 0, 0,
                                nullptr, {}, text ? text : ""});
}

void Send()
{
    // What a receiver sends in turn is held again by its own lock and sent
    // when it leaves it, inside this loop: depth first, as outlets go.
    while (!t_state.held.empty() && t_state.depth == 0) {
        std::vector<Held> batch;
        batch.swap(t_state.held);
        for (Held &h : batch) {
            switch (h.kind) {
            case k_bang: h.target.fns->bang(h.target.self, h.outlet); break;
            case k_float:
                h.target.fns->number(h.target.self, h.outlet, h.f);
                break;
            case k_anything:
                h.target.fns->anything(
                    h.target.self, h.outlet, h.selector, int(h.atoms.size()),
                    h.atoms.empty() ? nullptr : h.atoms.data());
                break;
            case k_post: object_post(nullptr, "%s", h.text.c_str()); break;
            case k_error: object_error(nullptr, "%s", h.text.c_str()); break;
            }
        }
    }
}

}  // namespace obrix_defer
