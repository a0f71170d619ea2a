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
    t_object *who = nullptr;   // a console line: the object it is about
};

// What every entry touches: plain data, so that reaching it takes no
// initialisation check on the thread, and nothing to destroy when the
// thread ends (a thread-local object with a destructor is destroyed after
// its storage is gone by some toolchains' thread-exit order: MinGW's).
struct ThreadState {
    int depth;    // object locks held by this thread
    // what is held back, in the order made; made by the first output held
    // and deleted once all of it is sent, so that no thread ends with it
    std::vector<Held> *held;
    // the objects whose locks are held, innermost last (beyond the table
    // the innermost in it stands for the rest)
    static constexpr int kept = 16;
    t_object *who[kept];
    t_object *creating;
};

OBRIX_THREAD_LOCAL ThreadState t_state = {};

std::vector<Held> &hold()
{
    if (!t_state.held) t_state.held = new std::vector<Held>;
    return *t_state.held;
}

}  // namespace

namespace obrix_defer {

void Enter(t_object *who)
{
    if (t_state.depth < ThreadState::kept) t_state.who[t_state.depth] = who;
    ++t_state.depth;
}

bool Leave() { return --t_state.depth == 0; }

bool Holding() { return t_state.depth > 0; }

t_object *Speaker()
{
    const int d = t_state.depth;
    if (d > 0) return t_state.who[d <= ThreadState::kept ? d - 1 : ThreadState::kept - 1];
    return t_state.creating;
}

t_object *Creating(t_object *who)
{
    t_object *before = t_state.creating;
    t_state.creating = who;
    return before;
}

void OutBang(obrix_target target, int outlet)
{
    hold().push_back(Held{k_bang, target, outlet, 0, nullptr, {}, {}});
}

void OutFloat(obrix_target target, int outlet, float f)
{
    hold().push_back(Held{k_float, target, outlet, f, nullptr, {}, {}});
}

void Out(obrix_target target, int outlet, const t_symbol *selector, int argc,
         const t_atom *argv)
{
    Held h{k_anything, target, outlet, 0, selector, {}, {}};
    if (argc > 0 && argv) h.atoms.assign(argv, argv + argc);
    hold().push_back(std::move(h));
}

void Post(bool error, const char *text, t_object *who)
{
    hold().push_back(Held{error ? k_error : k_post, {nullptr, nullptr}, 0, 0,
                                nullptr, {}, text ? text : "", who});
}

void Send()
{
    // What a receiver sends in turn is held again by its own lock and sent
    // when it leaves it, inside this loop: depth first, as outlets go.
    if (!t_state.held || t_state.depth != 0) return;
    while (t_state.held && !t_state.held->empty() && t_state.depth == 0) {
        std::vector<Held> batch;
        batch.swap(*t_state.held);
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
            case k_post: object_post(h.who, "%s", h.text.c_str()); break;
            case k_error: object_error(h.who, "%s", h.text.c_str()); break;
            }
        }
    }
    // A receiver's own Send inside the loop may have deleted it already.
    if (t_state.held && t_state.held->empty() && t_state.depth == 0) {
        delete t_state.held;
        t_state.held = nullptr;
    }
}

}  // namespace obrix_defer
