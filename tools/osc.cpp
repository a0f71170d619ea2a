// The OSC server of tonbank-run, on liblo.
#include "osc.h"

#include "numfmt.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>

#if defined(TONBANK_HAVE_LIBLO)
#include <arpa/inet.h>
#include <lo/lo.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace tbrun {

#if defined(TONBANK_HAVE_LIBLO)

// Receives OSC over a UDP socket and turns each message into the words of a script line; liblo
// only decodes and encodes, the socket is handled here. After a successful open, poll() takes
// waiting datagrams, packet() unpacks bundles, and words() fills a request that goes to the
// caller's handler. The handler may answer through that request, from the same socket. A message
// that cannot be used reaches the handler too, with the reason in bad. Built without liblo, the
// same interface only reports that there is no support.
bool have_osc_support() { return true; }

namespace {

// A string argument is one word of the line; one that would not stay one
// word (a blank in it, or nothing) is a quoted word.
Word string_word(const char *s)
{
    Word w;
    w.text = s;
    bool blank = w.text.empty();
    // The cast is needed because isspace is undefined for negative values, which bytes above 127
    // have where char is signed.
    for (char c : w.text) blank = blank || std::isspace(static_cast<unsigned char>(c));
    w.quoted = blank;
    return w;
}

// One message and its sender. The socket is borrowed from the server and not closed here. The
// request lives on packet()'s stack, so a handler must not keep it after returning.
class LoRequest final : public OscRequest {
public:
    LoRequest(int fd, const sockaddr_storage &from, socklen_t len)
        : fd_(fd), from_(from), len_(len)
    {
    }
    void answer(const std::string &ref, const std::string &selector,
                const std::vector<t_atom> &atoms) override
    {
        lo_message m = lo_message_new();
        lo_message_add_string(m, ref.c_str());
        lo_message_add_string(m, selector.c_str());
        for (const t_atom &a : atoms) {
            if (a.a_type == A_LONG) {
                const t_atom_long v = a.a_w.w_long;
                // The 64-bit type is optional in OSC, so it is used only when needed: 100 goes out
                // as int32, 3000000000 (above 2147483647) as int64.
                if (v >= INT32_MIN && v <= INT32_MAX)
                    lo_message_add_int32(m, static_cast<int32_t>(v));
                else
                    lo_message_add_int64(m, v);
            } else if (a.a_type == A_FLOAT) {
                lo_message_add_float(m, static_cast<float>(a.a_w.w_float));
            } else if (a.a_type == A_SYM && a.a_w.w_sym) {
                lo_message_add_string(m, a.a_w.w_sym->s_name);
            } else {
                // Other atom types, and a symbol atom with a null pointer, go out as the text the
                // transcript would show.
                lo_message_add_string(m, format_atom(a).c_str());
            }
        }
        send("/reply", m);
    }
    void error(const std::string &reason) override
    {
        lo_message m = lo_message_new();
        lo_message_add_string(m, reason.c_str());
        // The line as words() put it together; empty for a packet that did not decode, since
        // words() never ran.
        lo_message_add_string(m, text.c_str());
        send("/error", m);
    }

private:
    // From the listening socket, so the reply comes from the port the
    // sender wrote to.
    void send(const char *path, lo_message m)
    {
        // Given no buffer, liblo allocates one, which has to be freed here.
        size_t size = 0;
        void *data = lo_message_serialise(m, path, nullptr, &size);
        if (data) {
            sendto(fd_, data, size, 0, reinterpret_cast<const sockaddr *>(&from_), len_);
            std::free(data);
        }
        // send() takes over the message, so answer() and error() must not free it.
        lo_message_free(m);
    }
    int fd_;
    sockaddr_storage from_;
    socklen_t len_;
};

// Owns the socket. fd_ stays -1 until open() has bound one, and buf_ gets its size there too, so
// poll() needs an open() that succeeded.
class LoServer final : public OscServer {
public:
    ~LoServer() override
    {
        if (fd_ >= 0) close(fd_);
    }

    bool open(const std::string &where, std::string &reason)
    {
        std::string host = "127.0.0.1", port = where;
        // The last colon splits, so IPv6 works in brackets: [::1]:9000 gives ::1 and 9000. A bare
        // 9000 keeps the loopback host, and :9000 is refused for its empty host.
        const size_t colon = where.rfind(':');
        if (colon != std::string::npos) {
            host = where.substr(0, colon);
            port = where.substr(colon + 1);
            if (host.size() > 1 && host.front() == '[' && host.back() == ']')
                host = host.substr(1, host.size() - 2);
        }
        char *end = nullptr;
        const long p = std::strtol(port.c_str(), &end, 10);
        // *end catches trailing text such as 90x; a number too large for long comes back as its
        // limit and fails the range test.
        if (port.empty() || *end || p < 1 || p > 65535 || host.empty()) {
            reason = "--osc needs PORT or HOST:PORT (a UDP port from 1 to 65535), not " + where;
            return false;
        }
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_DGRAM;
        hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
        addrinfo *found = nullptr;
        const int e = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
        if (e != 0 || !found) {
            reason = "cannot listen for OSC on " + host + ":" + port + ": " + gai_strerror(e);
            return false;
        }
        std::string why;
        // Tries each address the host resolves to until one binds.
        for (addrinfo *a = found; a && fd_ < 0; a = a->ai_next) {
            int fd = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
            if (fd < 0) continue;
            if (bind(fd, a->ai_addr, a->ai_addrlen) == 0) {
                fd_ = fd;
                break;
            }
            // Saved before close(), which may change errno.
            why = std::strerror(errno);
            close(fd);
        }
        freeaddrinfo(found);
        if (fd_ < 0) {
            reason = "cannot listen for OSC on UDP " + host + ":" + port +
                     (why.empty() ? std::string() : ": " + why);
            return false;
        }
        // A flood of messages waits in the socket while the main thread is
        // busy elsewhere.
        int size = 8 << 20;
        // Asks for 8 MiB. The result is not checked: with a smaller buffer the server still works.
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        port_ = static_cast<int>(p);
        // More than the largest UDP payload, so no datagram is cut short.
        buf_.resize(65536);
        return true;
    }

    int port() const override { return port_; }
    int64_t received() const override { return received_; }

    // Waits up to ms for the first datagram, then takes what is there without waiting. The result
    // counts datagrams, received() counts messages: a bundle of three adds 1 to the one and 3 to
    // the other.
    int poll(int ms, const std::function<void(OscRequest &)> &handle) override
    {
        pollfd pf{fd_, POLLIN, 0};
        if (::poll(&pf, 1, ms) <= 0) return 0;
        // At most a batch per call: a sender that never stops must not keep
        // the main thread here; the rest waits in the socket for the next call.
        constexpr int batch = 256;
        int n = 0;
        while (n < batch) {
            sockaddr_storage from{};
            socklen_t len = sizeof from;
            // Without MSG_DONTWAIT the call after the last waiting datagram would block.
            const ssize_t got = recvfrom(fd_, buf_.data(), buf_.size(), MSG_DONTWAIT,
                                         reinterpret_cast<sockaddr *>(&from), &len);
            if (got < 0) break;
            ++n;
            packet(buf_.data(), static_cast<size_t>(got), from, len, handle, 0);
        }
        return n;
    }

private:
    // A message, or a bundle of them (taken in order; time tags are not
    // waited for).
    void packet(char *data, size_t size, const sockaddr_storage &from, socklen_t len,
                const std::function<void(OscRequest &)> &handle, int depth)
    {
        // The 8 bytes compared include the terminating zero; with the 8-byte time tag they make
        // the 16-byte header.
        if (size >= 16 && std::memcmp(data, "#bundle", 8) == 0) {
            // Bounds the recursion that nested bundles cause; deeper ones are dropped.
            if (depth > 8) return;
            size_t at = 16;
            while (at + 4 <= size) {
                uint32_t n = 0;
                std::memcpy(&n, data + at, 4);
                n = ntohl(n);
                at += 4;
                // at never exceeds size here, so the subtraction cannot wrap. With a first element
                // of 12 bytes, at goes 16, 20, 32. A length past the end stops the bundle, but the
                // elements before it have been handled.
                if (n > size - at) break;
                packet(data + at, n, from, len, handle, depth + 1);
                at += n;
            }
            return;
        }
        ++received_;
        LoRequest r(fd_, from, len);
        int result = 0;
        lo_message msg = lo_message_deserialise(data, size, &result);
        if (!msg) {
            r.bad = "not an OSC message";
            handle(r);
            return;
        }
        const char *path = lo_get_path(data, static_cast<ssize_t>(size));
        words(r, path, lo_message_get_types(msg), lo_message_get_argv(msg),
              lo_message_get_argc(msg));
        // Possible before the handler runs because words() has copied everything into the request.
        lo_message_free(msg);
        handle(r);
    }

    // The address /send/lp/pos with the argument 100 and the address /send with lp, pos and 100
    // both give the words send lp pos 100. Empty parts between slashes are skipped.
    static void words(LoRequest &r, const char *path, const char *types, lo_arg **argv,
                      int argc)
    {
        // The address's parts, then the arguments, are the words.
        std::string p = path ? path : "";
        size_t at = 0;
        while (at < p.size()) {
            size_t slash = p.find('/', at);
            if (slash == std::string::npos) slash = p.size();
            if (slash > at) r.words.push_back(Word{p.substr(at, slash - at), false});
            at = slash + 1;
        }
        for (int i = 0; i < argc && r.bad.empty(); ++i) {
            // The arguments lie in the message as OSC lays them out, at
            // 4-byte boundaries: read by copying, not through lo_arg's
            // members (which would need 8).
            const char *at = reinterpret_cast<const char *>(argv[i]);
            // The argument only names the type to read; its value is overwritten.
            auto value = [at](auto v) {
                std::memcpy(&v, at, sizeof v);
                return v;
            };
            Word w;
            switch (types[i]) {
            case LO_INT32: w.text = std::to_string(value(int32_t())); break;
            case LO_INT64: w.text = std::to_string(value(int64_t())); break;
            case LO_FLOAT: w.text = format_float_atom(value(float())); break;
            case LO_DOUBLE: {
                w.text = format_double(value(double()));
                // The shortest text of 100.0 is 100, which would read back as an integer; the
                // added .0 keeps it a real number.
                if (classify_number(w.text) == NumberKind::integer) w.text += ".0";
                break;
            }
            case LO_STRING:
            case LO_SYMBOL: w = string_word(at); break;
            case LO_CHAR: w.text = std::string(1, static_cast<char>(value(int32_t()))); break;
            case LO_TRUE: w.text = "1"; break;
            case LO_FALSE: w.text = "0"; break;
            default:
                r.bad = std::string("OSC arguments of type '") + types[i] +
                        "' are not taken (int, float, double, string, symbol, "
                        "char, true and false are)";
            }
            if (r.bad.empty()) r.words.push_back(w);
        }
        // The line as text, for reports.
        for (const Word &w : r.words) {
            if (!r.text.empty()) r.text += ' ';
            r.text += w.quoted ? "\"" + w.text + "\"" : w.text;
        }
        // Reached by an address such as / without arguments. A reason found earlier is kept.
        if (r.words.empty() && r.bad.empty())
            r.bad = "the OSC address names the command: /send, /sig, /buffer, ...";
    }

    int fd_ = -1;
    int port_ = 0;
    int64_t received_ = 0;
    std::vector<char> buf_;
};

}  // namespace

// The s->open called here is LoServer's own member, which hides this static one, so nothing
// recurses. On failure the server is destroyed and reason says why.
std::unique_ptr<OscServer> OscServer::open(const std::string &where, std::string &reason)
{
    std::unique_ptr<LoServer> s(new LoServer);
    if (!s->open(where, reason)) return nullptr;
    return s;
}

#else

bool have_osc_support() { return false; }

std::unique_ptr<OscServer> OscServer::open(const std::string &, std::string &reason)
{
    reason = "this build of tonbank-run has no OSC support (it was built without liblo)";
    return nullptr;
}

#endif

}  // namespace tbrun
