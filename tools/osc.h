// OSC control of tonbank-run (--osc): a UDP server whose messages are
// script lines, the address giving the command and the arguments its words
// (`/send lp pos 100` is `send lp pos 100`).  Main thread only: the runner
// polls it between the things it does.
#ifndef TONBANK_TOOLS_OSC_H
#define TONBANK_TOOLS_OSC_H

#include "maxhost.h"
#include "words.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tbrun {

// Whether this build has the OSC server (liblo, found at build time).
bool have_osc_support();

// One message received, and the way back to its sender.
class OscRequest {
public:
    virtual ~OscRequest() = default;
    // The words of the script line, and the line as text (for reports);
    // empty words with a reason in `bad` when the message cannot be one.
    std::vector<Word> words;
    std::string text;
    std::string bad;
    // To the sender: `/reply REF SELECTOR ATOM ...` (what an object sent
    // from outlet REF in answer to a get... query) and `/error REASON LINE`.
    virtual void answer(const std::string &ref, const std::string &selector,
                        const std::vector<t_atom> &atoms) = 0;
    virtual void error(const std::string &reason) = 0;
};

class OscServer {
public:
    // WHERE is PORT (on the loopback interface only) or HOST:PORT (HOST an
    // address of this machine to listen on, 0.0.0.0 for every interface).
    static std::unique_ptr<OscServer> open(const std::string &where,
                                           std::string &reason);
    virtual ~OscServer() = default;
    virtual int port() const = 0;
    // Waits up to ms milliseconds for a message, then takes every message
    // waiting, calling handle for each; returns how many.
    virtual int poll(int ms, const std::function<void(OscRequest &)> &handle) = 0;
    // Messages received so far.
    virtual int64_t received() const = 0;
};

}  // namespace tbrun

#endif
