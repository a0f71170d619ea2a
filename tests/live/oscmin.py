"""The little of OSC the live test and the live benchmark need: messages
of ints, floats and strings over UDP, encoded and decoded with the
standard library only."""
import socket
import struct


def _pad(b):
    return b + b"\0" * (4 - len(b) % 4)


def encode(address, *args):
    tags = ","
    data = b""
    for a in args:
        if isinstance(a, bool):
            tags += "T" if a else "F"
        elif isinstance(a, int):
            tags += "i"
            data += struct.pack(">i", a)
        elif isinstance(a, float):
            tags += "f"
            data += struct.pack(">f", a)
        else:
            tags += "s"
            data += _pad(str(a).encode())
    return _pad(address.encode()) + _pad(tags.encode()) + data


def _string(data, at):
    end = data.index(b"\0", at)
    return data[at:end].decode(), (end // 4 + 1) * 4


def decode(data):
    """(address, [args]) of one message."""
    address, at = _string(data, 0)
    tags, at = _string(data, at)
    args = []
    for t in tags[1:]:
        if t == "i":
            args.append(struct.unpack_from(">i", data, at)[0])
            at += 4
        elif t == "h":
            args.append(struct.unpack_from(">q", data, at)[0])
            at += 8
        elif t == "f":
            args.append(struct.unpack_from(">f", data, at)[0])
            at += 4
        elif t == "d":
            args.append(struct.unpack_from(">d", data, at)[0])
            at += 8
        elif t in "sS":
            s, at = _string(data, at)
            args.append(s)
        elif t == "T":
            args.append(True)
        elif t == "F":
            args.append(False)
    return address, args


class Client:
    """One UDP socket: messages go out from it, answers come back to it."""

    def __init__(self, port, host="127.0.0.1"):
        self.target = (host, port)
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8 << 20)
        self.sock.bind(("127.0.0.1", 0))

    def send(self, address, *args):
        self.sock.sendto(encode(address, *args), self.target)

    def receive(self, timeout):
        """The next message, or None after timeout seconds."""
        self.sock.settimeout(timeout)
        try:
            data, _ = self.sock.recvfrom(65536)
        except socket.timeout:
            return None
        return decode(data)
