/*
 * obtransport.h - the transport of a signal routine (position, direction,
 * running), the commands that change it, and the folding of any number of
 * commands into one delta that has the same effect as applying them one by
 * one, in order.
 *
 * The transport belongs to the signal routine: it moves the position
 * itself, and stops at a range end.  The message side changes it only by
 * commands.  Each command is described once, by a row of the command table
 * (what it does to each field); a delta holds, for each field, the net
 * effect of the commands folded into it:
 *
 *  - run and dir are set or kept: a later command that sets a field
 *    supersedes every earlier effect on it;
 *  - pos is a map of the position: kept, set to a value, clamped into a
 *    range, or a step (below a threshold, or NaN, one value, else another).
 *    Any sequence of sets and clamps composes into one of these four, with
 *    the values of the sequence (the maps only compare and select, so the
 *    result is the same bits).
 *
 * A delta is a few plain values: any burst of commands folds into one, so
 * the hand-off to the signal routine never runs out of room.
 *
 * Threads: plain values; whoever owns them.
 */
#ifndef OBRIX_SOURCE_OBTRANSPORT_H
#define OBRIX_SOURCE_OBTRANSPORT_H

#include <cstdint>

// What the signal routine owns: the play or recording position (frames),
// the direction (+1 or -1, back and forth) and whether it runs (plays or
// records).
struct obrix_transport {
    double pos = 0;
    float dir = 1;
    bool run = false;
};

// A command for the transport.  Bounds of a clamp are numbers (never NaN).
struct obrix_cmd {
    enum Op : int32_t {
        run = 1,   // run = (a != 0)
        setpos,    // pos = a
        clamp,     // pos clamped into [a, b]; a NaN position goes to a
        reset,     // pos = 0, dir = +1
        dir        // dir = +1
    };
    int32_t op;
    double a, b;
};

// The command table: what each command does to each field.
struct obrix_cmd_row {
    enum Effect : int8_t {
        keep,      // the field is left alone
        from_a,    // set from the command's a (run: a != 0)
        to_start,  // set to its start value (pos 0, dir +1)
        clamp_ab   // pos clamped into [a, b]
    };
    int32_t op;
    Effect run, pos, dir;
};

inline constexpr obrix_cmd_row obrix_cmd_table[] = {
    {obrix_cmd::run, obrix_cmd_row::from_a, obrix_cmd_row::keep,
     obrix_cmd_row::keep},
    {obrix_cmd::setpos, obrix_cmd_row::keep, obrix_cmd_row::from_a,
     obrix_cmd_row::keep},
    {obrix_cmd::clamp, obrix_cmd_row::keep, obrix_cmd_row::clamp_ab,
     obrix_cmd_row::keep},
    {obrix_cmd::reset, obrix_cmd_row::keep, obrix_cmd_row::to_start,
     obrix_cmd_row::to_start},
    {obrix_cmd::dir, obrix_cmd_row::keep, obrix_cmd_row::keep,
     obrix_cmd_row::to_start},
};

// The row of op, or null for an unknown command (which does nothing).
inline const obrix_cmd_row *obrix_cmd_find(int32_t op)
{
    for (const obrix_cmd_row &r : obrix_cmd_table)
        if (r.op == op) return &r;
    return nullptr;
}

// x clamped into [lo, hi], tested low end first; a NaN gives lo.
inline double obrix_clampinto(double x, double lo, double hi)
{
    if (x < lo) return lo;
    if (x > hi) return hi;
    return x == x ? x : lo;
}

// The net effect of position commands.
struct obrix_posmap {
    enum Kind : int32_t { keep = 0, to, clamp, step };
    Kind kind = keep;
    double a = 0, b = 0, c = 0;   // to: a; clamp: [a, b]; step: below a
                                  // (or NaN) b, else c

    double operator()(double x) const {
        switch (kind) {
        case to: return a;
        case clamp: return obrix_clampinto(x, a, b);
        case step: return (x < a || x != x) ? b : c;
        default: return x;
        }
    }

    static obrix_posmap Set(double v) { return obrix_posmap{to, v, 0, 0}; }
    // The clamp into [lo, hi]; an inverted one (lo > hi) takes whatever is
    // below lo (or NaN) to lo and everything else to hi: a step.
    static obrix_posmap Clamp(double lo, double hi) {
        if (lo > hi) return obrix_posmap{step, lo, lo, hi};
        return obrix_posmap{clamp, lo, hi, 0};
    }

    // This map, then h.
    void Then(const obrix_posmap &h) {
        switch (h.kind) {
        case keep: return;
        case to: *this = h; return;
        default: break;
        }
        switch (kind) {
        case keep: *this = h; return;
        case to: a = h(a); return;
        case step:
            b = h(b);
            c = h(c);
            return;
        default: break;
        }
        // this is a clamp into [a, b]: its results are never NaN
        if (h.kind == clamp) {
            if (b < h.a)
                *this = Set(h.a);
            else if (a > h.b)
                *this = Set(h.b);
            else {
                a = a > h.a ? a : h.a;
                b = b < h.b ? b : h.b;
            }
            return;
        }
        // h is a step at h.a
        if (b < h.a)
            *this = Set(h.b);
        else if (a >= h.a)
            *this = Set(h.c);
        else
            *this = h;   // below h.a exactly where x (or NaN) is
    }
};

// The net effect of a sequence of commands.
struct obrix_delta {
    int8_t run = -1;     // -1 kept, else the value set
    bool dir = false;    // dir set to +1
    obrix_posmap pos;

    bool Empty() const { return run < 0 && !dir && pos.kind == obrix_posmap::keep; }

    // This delta, then the command c.
    void Then(const obrix_cmd &c) {
        const obrix_cmd_row *r = obrix_cmd_find(c.op);
        if (!r) return;
        if (r->run == obrix_cmd_row::from_a) run = c.a != 0 ? 1 : 0;
        if (r->dir == obrix_cmd_row::to_start) dir = true;
        switch (r->pos) {
        case obrix_cmd_row::from_a: pos.Then(obrix_posmap::Set(c.a)); break;
        case obrix_cmd_row::to_start: pos.Then(obrix_posmap::Set(0)); break;
        case obrix_cmd_row::clamp_ab: pos.Then(obrix_posmap::Clamp(c.a, c.b)); break;
        default: break;
        }
    }
    // This delta, then the delta d.
    void Then(const obrix_delta &d) {
        if (d.run >= 0) run = d.run;
        if (d.dir) dir = true;
        pos.Then(d.pos);
    }
    void Apply(obrix_transport &t) const {
        if (run >= 0) t.run = run != 0;
        if (dir) t.dir = 1;
        t.pos = pos(t.pos);
    }
};

#endif
