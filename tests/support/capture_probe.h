// White-box view of a tbcapture~ for the tests that need what no outlet
// shows exactly: the recording position and state as the main thread
// observes them (what the signal routine published, or what the commands
// not yet applied make of it), the channel count and the redraw interval.
// Reads the object's protected members through member pointers taken in a
// derived class, which the language allows; nothing is changed.
#ifndef TONBANK_TESTS_SUPPORT_CAPTURE_PROBE_H
#define TONBANK_TESTS_SUPPORT_CAPTURE_PROBE_H

#include "tbcapture.h"

namespace tbtest {

struct capture_probe : tbcapture {
    static int rec_pos(const tbcapture *c)
    {
        return int((c->*&capture_probe::ObservedRecPos)());
    }
    static bool recording(const tbcapture *c)
    {
        return (c->*&capture_probe::ObservedRecording)();
    }
    static int in_channels(const tbcapture *c)
    {
        return int((c->*&capture_probe::set).nins);
    }
    static float draw_interval(const tbcapture *c)
    {
        return (c->*&capture_probe::set).drawintv;
    }
};

}  // namespace tbtest

#endif
