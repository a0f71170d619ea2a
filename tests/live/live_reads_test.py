#!/usr/bin/env python3
"""Outlets that a live run reads only later are written all the same.

The runner counts as read only the outlets its script files read (an object
may leave an unread outlet unwritten); lines that come over OSC are not
known beforehand.  A live run of a script file with --osc, where a tap of a
looper's position outlet arrives over OSC while it plays, must record the
positions, not silence.

Usage: live_reads_test.py RUNNER WORKDIR.  The server is the default one,
or the one JACK_DEFAULT_SERVER names; with none the test is skipped (exit
77), unless TONBANK_LIVE_REQUIRED=1.
"""
import os
import socket
import struct
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import oscmin  # noqa: E402

PORT = 19000 + os.getpid() % 1000


def floats(path):
    """The samples of a 32-bit float WAV file."""
    with open(path, "rb") as f:
        data = f.read()
    at = data.find(b"data", 12)
    size = struct.unpack("<I", data[at + 4:at + 8])[0]
    return struct.unpack("<%df" % (size // 4), data[at + 8:at + 8 + size])


def main():
    runner, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    tap = os.path.join(work, "position.wav")
    if os.path.exists(tap):
        os.remove(tap)
    script = os.path.join(work, "reads.tb")
    with open(script, "w") as f:
        f.write("buffer snd 96000\n"
                "new lp tblooper~ 1 snd @units 0\n"
                "sig lp 1\n"
                "jack out lp:0 mix\n"
                "send lp start\n"
                "dsp on\n"
                "echo ready\n"
                "run 2s\n")
    proc = subprocess.Popen([runner, "--live", "--quiet", "--osc", str(PORT),
                             "--name", "tonbank-reads", script],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    ready = threading.Event()
    out = []

    def read():
        for line in proc.stdout:
            out.append(line)
            if line.strip() == "ready":
                ready.set()
        ready.set()

    threading.Thread(target=read, daemon=True).start()
    ready.wait(30)
    if ready.is_set() and proc.poll() is None:
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.sendto(oscmin.encode("/tap", "lp:1", tap, "float"), ("127.0.0.1", PORT))
        s.close()
    try:
        _, err = proc.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        proc.kill()
        print("FAIL: the live run did not end")
        return 1
    if "cannot connect to a JACK server" in err:
        if os.environ.get("TONBANK_LIVE_REQUIRED") == "1":
            print("FAIL: no JACK server to connect to\n" + err)
            return 1
        print("skipped: no JACK server running (start one: jackd -d dummy -r 48000 -p 64)")
        return 77
    if proc.returncode != 0 or not os.path.exists(tap):
        print("FAIL: status %d, tap %s\n%s" %
              (proc.returncode, "written" if os.path.exists(tap) else "missing", err))
        return 1
    pos = floats(tap)
    # At speed 1 the position moves on by one frame a sample, from where the
    # tap began.
    steps = sum(1 for a, b in zip(pos, pos[1:]) if b - a == 1.0)
    if len(pos) < 4800 or steps < len(pos) * 9 // 10:
        print("FAIL: the tapped position outlet holds %d samples, %d of them one frame on "
              "from the last (first ones: %r)" % (len(pos), steps, pos[:4]))
        return 1
    print("the position tapped over OSC: %d samples, moving on" % len(pos))
    return 0


if __name__ == "__main__":
    sys.exit(main())
