// White-box view of a tblooper~ for the tests that need what no outlet
// shows exactly: the play position and direction as the main thread
// observes them (what the signal routine published, or what the commands
// not yet applied make of it), the crossfade zone, the zone vectors' size,
// the fade table and the engine chosen.  Reads the object's members
// through member pointers taken in a derived class, which the language
// allows; nothing is changed.
#ifndef TONBANK_TESTS_SUPPORT_LOOPER_PROBE_H
#define TONBANK_TESTS_SUPPORT_LOOPER_PROBE_H

#include "tblooper.h"

namespace tbtest {

struct looper_probe : tblooper {
    static double play_pos(const tblooper *l) { return l->ObservedPos(); }
    static float play_dir(const tblooper *l) { return l->ObservedDir(); }
    // the message side's plan
    static const LooperSig &plan(const tblooper *l) { return l->*&looper_probe::main_plan; }
    static float zone_len(const tblooper *l) { return plan(l).zonelen; }
    static int zone_min(const tblooper *l) { return plan(l).zonemin; }
    static int zone_max(const tblooper *l) { return plan(l).zonemax; }
    static int zone_block(const tblooper *l) { return plan(l).zoneblk; }
    static const float *fade_table(const tblooper *l) { return plan(l).fadetab; }
    // The engine (eng_*) the signal routine runs.
    static int engine_of(const tblooper *l)
    {
        return l->ObservedPlaying() ? plan(l).engine : int(eng_off);
    }
};

}  // namespace tbtest

#endif
