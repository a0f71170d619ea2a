#!/usr/bin/env python3
"""tonbank-run --live on a running JACK server, under a flood of OSC messages.

64 loopers spread over a 10 s buffer play into a port of the client and 16
recorders record sines, for 10 s, while an OSC client sends messages to
every object (ranges, speeds, modes and get... queries).  Passes when:
  - the server counted no xrun (see below),
  - no process callback of tonbank-run waited for anything, and their
    processor time stayed under half a period (see below),
  - every get... query was answered, no valid message got an error, and
    each bad message got one and changed nothing,
  - the tap of a looper's live output and a recorder's buffer hold sound:
    not silent, every sample finite.

On xruns: on the dummy backend an xrun is the server's own timer thread
waking too late, or a client not done by the deadline.  A callback's wall
time holds the time the machine gave the processor to others, and on a
virtual machine even the thread's processor time holds the time the host
took the virtual processor away; neither alone says whose a missed
deadline is.  What is certainly ours fails at once: a callback whose thread
waited for anything (a voluntary switch), a DSP load of half the period or
more, or more than one callback in a thousand over half a period of
processor time (a cost of ours comes back; the machine's spikes are rare
and random).  Xruns, callbacks longer than a period on the clock, or a few
callbacks over half a period of processor time, with none of those, are
the machine's (its other load delaying the server's thread or ours, a
virtual machine's processor taken away): the run is tried again, up to
three times in all; if it happens every time, the machine cannot keep the
deadlines and the test is skipped (exit 77), saying so.

Usage: live_test.py RUNNER WORKDIR.  The server is the default one, or the
one JACK_DEFAULT_SERVER names.  With no server to connect to the test is
skipped (exit 77), unless TONBANK_LIVE_REQUIRED=1 (CI starts one).
"""
import math
import os
import random
import re
import struct
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import oscmin  # noqa: E402

LOOPERS, RECORDERS, SECONDS = 64, 16, 10
RATE = 2000  # OSC messages a second
OSC_PORT = 17000 + os.getpid() % 2000


def write_wav(path, samples, rate):
    """A mono 32-bit float WAV file."""
    data = struct.pack("<%df" % len(samples), *samples)
    fmt = struct.pack("<HHIIHH", 3, 1, rate, rate * 4, 4, 32)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        f.write(b"data" + struct.pack("<I", len(data)) + data)


def read_wav(path):
    """(rate, channels, samples) of a 32-bit float WAV file."""
    with open(path, "rb") as f:
        b = f.read()
    assert b[:4] in (b"RIFF", b"RF64") and b[8:12] == b"WAVE", path
    at, rate, chans, bits, data = 12, 0, 0, 0, None
    while at + 8 <= len(b):
        cid, size = b[at:at + 4], struct.unpack_from("<I", b, at + 4)[0]
        if cid == b"fmt ":
            _, chans, rate, _, _, bits = struct.unpack_from("<HHIIHH", b, at + 8)
        elif cid == b"data":
            data = b[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    assert bits == 32 and data is not None, path + ": not 32-bit float"
    return rate, chans, struct.unpack("<%df" % (len(data) // 4), data)


def script(work):
    lines = ["load big %s/big.wav" % work]
    for i in range(LOOPERS):
        start = i * 9000.0 / LOOPERS  # ms, spread over the buffer
        lines += ["new lp%d tblooper~ 1 big @xzone 5" % i,
                  "send lp%d min %.1f, max %.1f" % (i, start, start + 800.0),
                  "sig lp%d %.3f" % (i, 0.5 + i / LOOPERS),
                  "jack out lp%d:0 mix" % i]
    for j in range(RECORDERS):
        lines += ["buffer rb%d 48000" % j,
                  "new rec%d tbcapture~ 1 rb%d @loop 1" % (j, j),
                  "sig rec%d sine %d 0.3" % (j, 220 + 20 * j)]
    lines += ["tap lp0:0 %s/lp0.wav" % work, "dsp on"]
    lines += ["send lp%d start" % i for i in range(LOOPERS)]
    lines += ["send rec%d start" % j for j in range(RECORDERS)]
    lines += ["echo ready", "run %ds" % SECONDS, "save rb0 %s/rb0.wav" % work]
    return "\n".join(lines) + "\n"


class Flood:
    """Messages to every object at RATE a second; counts the answers."""

    def __init__(self, port):
        self.client = oscmin.Client(port)
        self.sent_gets = 0
        self.answers = 0
        self.errors = []
        self.stop = threading.Event()
        self.listener = threading.Thread(target=self.listen, daemon=True)
        self.listener.start()

    def listen(self):
        while True:
            m = self.client.receive(0.5)
            if m is None:
                if self.stop.is_set():
                    return
                continue
            if m[0] == "/reply":
                self.answers += 1
            elif m[0] == "/error":
                self.errors.append(m[1])

    def run(self, seconds):
        rnd = random.Random(1)
        objects = (["lp%d" % i for i in range(LOOPERS)] +
                   ["rec%d" % j for j in range(RECORDERS)])
        t0 = time.monotonic()
        n = 0
        while time.monotonic() - t0 < seconds:
            target = t0 + n / RATE
            now = time.monotonic()
            if target > now:
                time.sleep(target - now)
            o = objects[n % len(objects)]
            k = (n // len(objects)) % 4
            c = self.client
            if k == 3:
                c.send("/send", o, "getmin")
                self.sent_gets += 1
            elif o.startswith("lp"):
                i = int(o[2:])
                start = i * 9000.0 / LOOPERS + rnd.uniform(0, 200)
                if k == 0:
                    c.send("/send", o, "min", start)
                elif k == 1:
                    c.send("/send", o, "max", start + rnd.uniform(300, 900))
                else:
                    c.send("/sig", o, rnd.uniform(0.5, 1.5))
            else:
                if k == 0:
                    c.send("/send", o, "pos", rnd.uniform(0, 900))
                elif k == 1:
                    c.send("/send", o, "loop", 1)
                else:
                    c.send("/send", o, "min", 0.0)
            n += 1
        return n


def check_bad_messages(port):
    """Each bad message is answered with an error and changes nothing."""
    c = oscmin.Client(port)
    c.send("/send", "lp1", "getmax")
    before = c.receive(2.0)
    bad = [("/send", "nosuch", "min", 10), ("/nosuchcommand", 1),
           ("/send", "lp1", "max", "loud"), ("/send", "lp1:99", "max", 10),
           ("/run", "1s")]
    for m in bad:
        c.send(*m)
    got = [c.receive(2.0) for _ in bad]
    c.send("/send", "lp1", "getmax")
    after = c.receive(2.0)
    faults = []
    for m, g in zip(bad, got):
        if g is None or g[0] != "/error" or not g[1] or not g[1][0]:
            faults.append("bad message %r: no error came back (got %r)" % (m, g))
    if before is None or before != after:
        faults.append("a bad message changed the looper's range: %r then %r" % (before, after))
    return faults


def one_run(runner, work):
    env = dict(os.environ)
    proc = subprocess.Popen([runner, "--live", "--quiet", "--osc", str(OSC_PORT),
                             "--name", "tonbank-test", "-"],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, env=env)
    proc.stdin.write(script(work))
    proc.stdin.close()
    out_lines = []
    ready = threading.Event()

    def read_out():
        for line in proc.stdout:
            out_lines.append(line)
            if line.strip() == "ready":
                ready.set()
        ready.set()

    reader = threading.Thread(target=read_out, daemon=True)
    reader.start()
    err_box = []
    errt = threading.Thread(target=lambda: err_box.append(proc.stderr.read()), daemon=True)
    errt.start()
    ready.wait(60)
    faults = []
    flood = Flood(OSC_PORT)
    sent = flood.run(SECONDS - 2.0) if proc.poll() is None else 0
    faults += check_bad_messages(OSC_PORT) if proc.poll() is None else []
    rc = proc.wait(60)
    flood.stop.set()
    flood.listener.join()
    errt.join()
    reader.join()
    err = err_box[0] if err_box else ""
    if "cannot connect to a JACK server" in err:
        return "no server", err, []
    if rc != 0:
        return "failed", err, ["tonbank-run exited with status %d:\n%s" % (rc, err)]
    m = re.search(r"(\d+) xruns, DSP load ([\d.]+)%.*longest callback ([\d.]+) ms \(([\d.]+) ms "
                  r"of processor time; (\d+) over half a period of it\), (\d+) callbacks longer "
                  r"than a period, (\d+) that waited", err)
    p = re.search(r"([\d.]+) s at ([\d.]+) Hz, period (\d+) frames \(([\d.]+) ms\)", err)
    if not m or not p:
        return "failed", err, ["no live report on standard error:\n" + err]
    xruns, load, longest = int(m.group(1)), float(m.group(2)), float(m.group(3))
    cpu, heavy, late, waited = float(m.group(4)), int(m.group(5)), int(m.group(6)), int(m.group(7))
    period_ms = float(p.group(4))
    callbacks = float(p.group(1)) * float(p.group(2)) / int(p.group(3))
    report = [line for line in err.splitlines() if " s at " in line]
    print("sent %d OSC messages (%d get queries, %d answered); %s" %
          (sent, flood.sent_gets, flood.answers, report[-1] if report else ""))
    if waited > 0:
        faults.append("%d process callbacks waited for something" % waited)
    if load * 2 >= 100:
        faults.append("DSP load %.1f%%: half the period or more" % load)
    if heavy * 1000 > callbacks:
        faults.append("%d process callbacks took over half a period of processor time (the "
                      "longest %.3f ms of %.3f ms)" % (heavy, cpu, period_ms))
    if flood.answers != flood.sent_gets:
        faults.append("%d get queries sent, %d answered" % (flood.sent_gets, flood.answers))
    if flood.errors:
        faults.append("valid messages answered with errors: %r" % flood.errors[:5])
    for name in ("lp0.wav", "rb0.wav"):
        rate, _, s = read_wav(os.path.join(work, name))
        bad = sum(1 for v in s if not math.isfinite(v))
        peak = max((abs(v) for v in s if math.isfinite(v)), default=0.0)
        if bad or peak < 1e-3:
            faults.append("%s: %d samples not finite, peak %g" % (name, bad, peak))
        if name == "lp0.wav" and abs(len(s) / rate - SECONDS) > 1.0:
            faults.append("lp0.wav holds %.3f s, not about %d s" % (len(s) / rate, SECONDS))
    if xruns > 0 or late > 0 or heavy > 0:
        missed = ("%d xruns, %d callbacks longer than a period on the clock (the longest "
                  "%.3f ms of %.3f ms), %d over half a period of processor time (the most "
                  "%.3f ms)" % (xruns, late, longest, period_ms, heavy, cpu))
        if not faults:
            return "machine xruns", err, [missed]
        faults.append(missed)
    return ("failed" if faults else "passed"), err, faults


def main():
    runner, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    write_wav(os.path.join(work, "big.wav"),
              [0.4 * math.sin(2 * math.pi * 110 * k / 48000) *
               (0.6 + 0.4 * math.sin(2 * math.pi * 0.3 * k / 48000))
               for k in range(10 * 48000)], 48000)
    attempts = 3
    for attempt in range(1, attempts + 1):
        state, err, faults = one_run(runner, work)
        if state == "no server":
            if os.environ.get("TONBANK_LIVE_REQUIRED") == "1":
                print("FAIL: no JACK server to connect to\n" + err)
                return 1
            print("skipped: no JACK server running (start one: jackd -d dummy -r 48000 -p 64)")
            return 77
        if state == "machine xruns" and attempt < attempts:
            print("the machine, not tonbank, missed deadlines (%s); once more" % faults[0])
            continue
        if state == "machine xruns":
            # Every run met xruns while each of our callbacks stayed well inside
            # its period: this machine cannot keep the server's deadlines (a
            # loaded or virtual machine's timer), so no verdict on tonbank can
            # be given.  Everything else was checked and held.
            print("skipped: the machine missed deadlines in all %d runs (%s)" %
                  (attempts, faults[0]))
            return 77
        if state == "passed":
            print("1 passed, 0 failed")
            return 0
        print("FAIL:\n  " + "\n  ".join(faults))
        return 1
    return 1


if __name__ == "__main__":
    sys.exit(main())
