#!/usr/bin/env python3
"""The most voices tonbank, Pd and scsynth each play in real time on one
JACK server with no xrun, found by bisection.

    bench/live_peers.py [--trial 60] [--coarse S] [--core 3] [--own]
                        [--programs tonbank,pd,scsynth] [--kinds loop,record]
                        [--floods 0,10000] [--build build] [--start 256]
                        [--most 16384] [--attempts 2] [--confirm-attempts K]
                        [--steps 8] [--idle 1] [--server NAME] [--json FILE]

One `jackd -R -d dummy -r 48000 -p 64` (a period of 1.333 ms) runs pinned
to one core (`taskset -c CORE`), and every program under test, and the
monitor, are pinned to that same core:

* loop: voices looping a 10 s buffer at speed 1.0123, their starts spread
  evenly over it, all summed into one output port: `tblooper~` (4-point),
  Pd `phasor~` -> `*~` -> `tabread4~` -> `dac~`, scsynth `PlayBuf` -> `Out`;
* record: recorders each looping over a 1 s buffer of its own:
  `tbcapture~ @loop 1` recording its inlet (fed by nothing: silence), Pd
  `sig~ 0.25` -> `tabwrite~` (restarted by a `metro` when the buffer is
  full), scsynth `DC` -> `RecordBuf`; recording costs the same whatever
  the values, and the inlet costs tonbank no feed.

Pd runs with `-callback`, so that its signal chain runs inside JACK's
process callback as tonbank's and scsynth's do (in Pd's default polling
mode its scheduler fills a FIFO from a thread of its own, and a late
chain shows as a dropout of Pd's, not as an xrun of the server).

A trial starts a monitor (a `tonbank-run --live --progress` client that
runs no chain and reports the server's xruns and DSP load every 2 s; it
runs on the core under test too, so that no client of the trial waits for
a thread on the other, loaded cores, and connects first), then the program
with N voices, waits until it plays, counts the xruns over the trial's
seconds (rounded up to the monitor's reports), and kills the program.  The
server's log tells each xrun's kind: the program's own (its callback
still running at the deadline), the timer's (the server's own thread woke
too late: the machine's), or a client not yet woken.  With a flood, a
client sends that many OSC messages a second meanwhile, one voice after
the other: tonbank `/send lpK pos FRAME` (or `recK`), Pd `/vK PHASE` to
the voice's `phasor~` phase (or a restart of its `tabwrite~`) through
`netreceive` and `oscparse`, scsynth `/n_set NODE rate 1.0123` (or `run
1`).  Run the script itself off the core under test (`taskset -c 0-11`
...): its flood must not share the core with the programs.

A trial passes with no xrun at all (with --own: none of the program's
own); a trial that fails is run again, up to --attempts times in all, and
N passes when one of them passed.  The search doubles N from --start until
a trial fails, then bisects to within 1/16.  With --coarse S, the search
runs trials of S seconds, and the count found is then confirmed by trials
of --trial seconds (--confirm-attempts of them), stepping down by a 16th
while they fail, at most --steps times.  Before the searches, the monitor
alone runs --idle trials: the machine's own xruns.
"""
import argparse
import json
import math
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, '..', 'tests', 'live'))
import compare_peers as cp  # noqa: E402
import oscmin  # noqa: E402

SR = 48000
PERIOD = 64
LOOP_FRAMES = 10 * SR
REC_FRAMES = SR
SPEED = 1.0123
SERVER = 'tonbank-live-bench'
TB_OSC, PD_OSC, SC_PORT = 17611, 17612, 17613


def write_loop_wav(path):
    """A mono 16-bit file of two sines, 10 s."""
    import array
    a = array.array('h', (int(32767 * (0.5 * math.sin(2 * math.pi * 220 * i / SR) +
                                       0.2 * math.sin(2 * math.pi * 331.7 * i / SR)))
                          for i in range(LOOP_FRAMES)))
    if sys.byteorder != 'little':
        a.byteswap()
    data = a.tobytes()
    with open(path, 'wb') as f:
        f.write(b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVEfmt ' +
                struct.pack('<IHHIIHH', 16, 1, 1, SR, SR * 2, 2, 16) +
                b'data' + struct.pack('<I', len(data)) + data)


def start_of(v, n):
    return 1 + int((LOOP_FRAMES - 8) * v / max(n, 1))


# ---- the programs -------------------------------------------------------------

class Program:
    """One program under test with N voices; start() returns once it plays."""
    proc = None

    def stop(self):
        # At once: the threads of an overloaded program starve on the core,
        # and the server drops a client that is gone.
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.proc = None


def wait_line(stream, pattern, timeout, proc):
    """Reads lines until one matches; the rest of the stream is drained by a
    thread so the program never blocks on it."""
    found = threading.Event()
    lines = []

    def read():
        for line in stream:
            lines.append(line)
            if re.search(pattern, line):
                found.set()
        found.set()

    threading.Thread(target=read, daemon=True).start()
    found.wait(timeout)
    if proc.poll() is not None:
        raise RuntimeError('exited: ' + ''.join(lines[-5:]))
    if not any(re.search(pattern, l) for l in lines):
        raise RuntimeError('not ready in %ds: %s' % (timeout, ''.join(lines[-5:])))


class Tonbank(Program):
    name = 'tonbank'
    what = {'loop': 'tblooper~ 4-point', 'record': 'tbcapture~'}
    osc_port = TB_OSC

    def __init__(self, args, work, env):
        self.runner = os.path.join(args.build, 'bin', 'tonbank-run')
        self.work, self.env, self.core = work, env, args.core

    def start(self, kind, n):
        lines = []
        if kind == 'loop':
            lines.append('load big %s/loop.wav' % self.work)
            for v in range(n):
                lines += ['new lp%d tblooper~ 1 big @units 0' % v,
                          'send lp%d pos %d' % (v, start_of(v, n)),
                          'sig lp%d %r' % (v, SPEED), 'jack out lp%d:0 mix' % v,
                          'send lp%d start' % v]
        else:
            for v in range(n):
                lines += ['buffer rb%d %d' % (v, REC_FRAMES),
                          'new rec%d tbcapture~ 1 rb%d @loop 1' % (v, v),
                          'send rec%d start' % v]
        lines += ['dsp on', 'echo ready']
        path = os.path.join(self.work, 'tb.tb')
        with open(path, 'w') as f:
            f.write('\n'.join(lines) + '\n')
        self.proc = subprocess.Popen(
            ['taskset', '-c', str(self.core), self.runner, '--live', '--quiet',
             '--name', 'tonbank', '--osc', str(TB_OSC), path, '-'],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            text=True, env=self.env)
        wait_line(self.proc.stdout, r'^ready', 120, self.proc)

    def message(self, kind, v):
        if kind == 'loop':
            return oscmin.encode('/send', 'lp%d' % v, 'pos', float(start_of(v, 1000) % 1000))
        return oscmin.encode('/send', 'rec%d' % v, 'pos', 10.0)

class Pd(Program):
    name = 'pd'
    what = {'loop': 'tabread4~', 'record': 'tabwrite~'}
    osc_port = PD_OSC

    def __init__(self, args, work, env):
        self.work, self.env, self.core = work, env, args.core

    def patch(self, kind, n):
        p = cp.Patch(64)
        lb = p.obj('loadbang')
        trig = p.obj('t b b b')
        p.connect(lb, 0, trig, 0)
        if kind == 'loop':
            p.obj('table take %d' % LOOP_FRAMES)
            rd = p.msg('read -resize %s/loop.wav take' % self.work)
            sf = p.obj('soundfiler')
            p.connect(trig, 2, rd, 0)
            p.connect(rd, 0, sf, 0)
        dsp = p.msg('\\; pd dsp 1')
        p.connect(trig, 1, dsp, 0)
        ready = p.obj('print ready')
        p.connect(trig, 0, ready, 0)
        # OSC: /vK X sends X to the receiver vK
        nr = p.obj('netreceive -u -b %d' % PD_OSC)
        op = p.obj('oscparse')
        lt = p.obj('list trim')
        fw = p.msg('\\; $1 $2')
        p.connect(nr, 0, op, 0)
        p.connect(op, 0, lt, 0)
        p.connect(lt, 0, fw, 0)
        dac = p.obj('dac~ 1')
        if kind == 'loop':
            hz = SPEED * SR / LOOP_FRAMES
            for v in range(n):
                ph = p.obj('phasor~ %r' % hz)
                m = p.msg('%r' % (start_of(v, n) / LOOP_FRAMES))
                p.connect(trig, 0, m, 0)
                p.connect(m, 0, ph, 1)
                r = p.obj('r v%d' % v)
                p.connect(r, 0, ph, 1)
                mul = p.obj('*~ %d' % LOOP_FRAMES)
                rd4 = p.obj('tabread4~ take')
                p.connect(ph, 0, mul, 0)
                p.connect(mul, 0, rd4, 0)
                p.connect(rd4, 0, dac, 0)
        else:
            src = p.obj('sig~ 0.25')
            metro = p.obj('metro %r' % (REC_FRAMES * 1000.0 / SR))
            p.connect(trig, 0, metro, 0)
            for v in range(n):
                p.obj('table b%d %d' % (v, REC_FRAMES))
                tw = p.obj('tabwrite~ b%d' % v)
                p.connect(src, 0, tw, 0)
                p.connect(metro, 0, tw, 0)
                r = p.obj('r v%d' % v)
                b = p.obj('t b')
                p.connect(r, 0, b, 0)
                p.connect(b, 0, tw, 0)
        return p.text()

    def start(self, kind, n):
        path = os.path.join(self.work, 'live.pd')
        with open(path, 'w') as f:
            f.write(self.patch(kind, n))
        self.proc = subprocess.Popen(
            ['taskset', '-c', str(self.core), 'pd', '-nogui', '-jack', '-callback',
             '-nojackconnect', '-jackname', 'pd', '-r', str(SR), '-inchannels', '0',
             '-outchannels', '1', '-nomidi', path],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            text=True, env=self.env)
        wait_line(self.proc.stderr, r'ready: bang', 120, self.proc)

    def message(self, kind, v):
        return oscmin.encode('/v%d' % v, 0.25 if kind == 'loop' else 0.0)


class ScDef(cp.SynthDef):
    """A SynthDef with named controls."""

    def __init__(self, name, params):
        cp.SynthDef.__init__(self, name)
        self.params = params

    def bytes(self):
        b = cp.pstr(self.name)
        b += struct.pack('>i', len(self.consts))
        b += b''.join(struct.pack('>f', v) for v in self.consts)
        b += struct.pack('>i', len(self.params))
        b += b''.join(struct.pack('>f', v) for _, v in self.params)
        b += struct.pack('>i', len(self.params))
        for i, (n, _) in enumerate(self.params):
            b += cp.pstr(n) + struct.pack('>i', i)
        b += struct.pack('>i', len(self.ugens))
        for cls, rate, ins, outs in self.ugens:
            b += cp.pstr(cls) + struct.pack('>biih', rate, len(ins), outs, 0)
            for u, k in ins:
                b += struct.pack('>ii', u, k)
            b += b''.join(struct.pack('>b', rate) for _ in range(outs))
        b += struct.pack('>h', 0)
        return b


class Scsynth(Program):
    name = 'scsynth'
    what = {'loop': 'PlayBuf', 'record': 'RecordBuf'}
    osc_port = SC_PORT

    def __init__(self, args, work, env):
        self.work, self.env, self.core = work, env, args.core

    def synthdefs(self):
        AR, KR = 2, 1
        lp = ScDef('lp', [('buf', 0.0), ('rate', SPEED), ('start', 0.0)])
        ctl = lp.ugen('Control', KR, [], 3)
        pb = lp.ugen('PlayBuf', AR, [(ctl, 0), (ctl, 1), 1, (ctl, 2), 1, 0], 1)
        lp.ugen('Out', AR, [0, (pb, 0)], 0)
        rec = ScDef('rec', [('buf', 0.0), ('run', 1.0)])
        ctl = rec.ugen('Control', KR, [], 2)
        dc = rec.ugen('DC', AR, [0.25], 1)
        rec.ugen('RecordBuf', AR, [(ctl, 0), 0, 1, 0, (ctl, 1), 1, 1, 0, (dc, 0)], 1)
        return cp.synthdef_file([lp, rec])

    def start(self, kind, n):
        self.proc = subprocess.Popen(
            ['taskset', '-c', str(self.core), 'scsynth', '-u', str(SC_PORT), '-z', '64',
             '-i', '0', '-o', '1', '-n', str(n + 64), '-b', str(n + 64), '-m', '262144',
             '-R', '0', '-l', '4'],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
            text=True, env=self.env)
        wait_line(self.proc.stdout, r'server ready', 60, self.proc)
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8 << 20)
        s.bind(('127.0.0.1', 0))
        to = ('127.0.0.1', SC_PORT)

        def sync(i):
            s.sendto(cp.osc_msg('/sync', i), to)
            s.settimeout(60)
            while True:
                data, _ = s.recvfrom(65536)
                if data.startswith(b'/synced'):
                    return

        s.sendto(cp.osc_msg('/d_recv', self.synthdefs()), to)
        if kind == 'loop':
            s.sendto(cp.osc_msg('/b_allocRead', 0, os.path.join(self.work, 'loop.wav')), to)
        sync(1)
        for v in range(n):
            if kind == 'loop':
                m = cp.osc_msg('/s_new', 'lp', 1000 + v, 1, 0, 'buf', 0.0, 'rate', SPEED,
                               'start', float(start_of(v, n)))
            else:
                s.sendto(cp.osc_msg('/b_alloc', 1 + v, REC_FRAMES, 1), to)
                m = cp.osc_msg('/s_new', 'rec', 1000 + v, 1, 0, 'buf', float(1 + v))
            s.sendto(m, to)
            if v % 100 == 99:
                sync(2 + v)
        sync(0)
        s.close()

    def message(self, kind, v):
        if kind == 'loop':
            return cp.osc_msg('/n_set', 1000 + v, 'rate', SPEED)
        return cp.osc_msg('/n_set', 1000 + v, 'run', 1.0)

PROGRAMS = {'tonbank': Tonbank, 'pd': Pd, 'scsynth': Scsynth}


# ---- trials -------------------------------------------------------------------

class Monitor:
    """A client that runs no chain and reports, every 2 s, the xruns the
    server counted and its DSP load.  It connects before the program under
    test starts, and runs off the core under test."""

    def __init__(self, args, env):
        runner = os.path.join(args.build, 'bin', 'tonbank-run')
        self.proc = subprocess.Popen(['taskset', '-c', str(args.core), runner, '--live',
                                      '--quiet', '--progress', '--name', 'monitor', '-'],
                                     stdin=subprocess.PIPE,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                     text=True, env=env)
        self.reports = []  # (xruns, load)
        self.cv = threading.Condition()
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        for line in self.proc.stderr:
            m = re.search(r'live: [\d.]+ s: (\d+) xruns, DSP load ([\d.]+)%', line)
            if m:
                with self.cv:
                    self.reports.append((int(m.group(1)), float(m.group(2))))
                    self.cv.notify_all()

    def next(self, timeout=30):
        """The index of the next report."""
        with self.cv:
            n = len(self.reports)
            self.cv.wait_for(lambda: len(self.reports) > n, timeout)
            if len(self.reports) <= n:
                raise RuntimeError('the monitor reports nothing')
            return len(self.reports) - 1

    def window(self, seconds, log):
        """Xruns over the next reports covering seconds: (all the server
        counted, the program's own, the timer's, highest DSP load).  The
        server's log (file `log`) tells them apart: the program's own are
        those where a client other than the monitor was still running its
        callback at the deadline; the timer's, those where the server's own
        timer woke too late to start the cycle in time (the machine's)."""
        a = self.next()
        start = os.path.getsize(log)
        b = a
        for _ in range(max(1, int(math.ceil(seconds / 2.0)))):
            b = self.next()
        with open(log, 'rb') as f:
            f.seek(start)
            text = f.read().decode(errors='replace')
        own = sum(1 for c in re.findall(r'client = (\S+) was not finished, state = Running',
                                        text) if c != 'monitor')
        timer = len(re.findall(r'TimedDriver::Process XRun', text))
        return (self.reports[b][0] - self.reports[a][0], own, timer,
                max(r[1] for r in self.reports[a + 1:b + 1]))

    def stop(self):
        self.proc.kill()
        self.proc.wait()


def idle(args, env, seconds):
    """(xruns, the timer's, highest load) of the server with the monitor alone."""
    m = Monitor(args, env)
    try:
        m.next()
        xruns, _, timer, load = m.window(seconds, args.jack_log)
        return xruns, timer, load
    finally:
        m.stop()


def flood(prog, kind, n, rate, stop):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    to = ('127.0.0.1', prog.osc_port)
    msgs = [prog.message(kind, v) for v in range(n)]
    t0 = time.monotonic()
    k = 0
    while not stop.is_set():
        # in steps of a millisecond
        due = int((time.monotonic() - t0) * rate)
        while k < due:
            try:
                s.sendto(msgs[k % n], to)
            except OSError:
                pass
            k += 1
        time.sleep(0.001)
    s.close()
    return k


class Trial:
    """What one trial of N voices found."""

    def __init__(self, xruns=-1, own=0, timer=0, load=0.0, why=''):
        self.xruns, self.own, self.timer, self.load, self.why = xruns, own, timer, load, why

    def ok(self, args):
        if self.why:
            return False
        return (self.own if args.own else self.xruns) == 0

    def text(self):
        if self.xruns < 0:
            return self.why
        return '%d xruns (%d its own, %d the timer\'s), DSP load up to %.1f%% %s' % (
            self.xruns, self.own, self.timer, self.load, self.why)


def trial(args, env, prog, kind, n, rate, seconds):
    """A Trial of N voices over seconds."""
    mon = Monitor(args, env)
    try:
        mon.next()
        prog.start(kind, n)
    except Exception as e:  # a program that cannot start N voices fails
        prog.stop()
        mon.stop()
        return Trial(why=str(e)[:200])
    time.sleep(1.0)
    stop = threading.Event()
    t = None
    if rate:
        t = threading.Thread(target=flood, args=(prog, kind, n, rate, stop), daemon=True)
        t.start()
    r = Trial()
    try:
        r.xruns, r.own, r.timer, r.load = mon.window(seconds, args.jack_log)
    except RuntimeError:
        r.why = 'no report from the monitor'
    finally:
        stop.set()
        if t:
            t.join()
        alive = prog.proc is not None and prog.proc.poll() is None
        prog.stop()
        mon.stop()
    if not r.why and not alive:
        r.why = 'the program stopped'
    return r


def passes(args, env, prog, kind, n, rate, log, seconds, fewer=None, attempts=None):
    """Whether N voices pass a trial of seconds, tried up to --attempts
    times while it has xruns, and the DSP load.  fewer: (voices, DSP load)
    of a smaller count that passed: a count whose load is below half that
    is no longer played (an overloaded client the server stopped running)
    and fails."""
    load = 0.0
    for attempt in range(attempts or args.attempts):
        r = trial(args, env, prog, kind, n, rate, seconds)
        load = r.load
        ok = r.ok(args)
        # half: the highest load of a trial is spiky, and a client the
        # server no longer runs shows a few per cent
        if ok and fewer and fewer[0] < n and r.load < fewer[1] * 0.5:
            ok, r.why = False, '(the DSP load fell: the server no longer runs it)'
        log('  %s %s flood %d: %d voices, %g s: %s (%s)' %
            (prog.name, kind, rate, n, seconds, 'ok' if ok else 'FAIL', r.text()))
        args.trials.append({'program': prog.name, 'kind': kind, 'flood': rate, 'voices': n,
                            'seconds': seconds, 'ok': ok, 'xruns': r.xruns, 'own': r.own,
                            'timer': r.timer, 'load': r.load, 'why': r.why})
        if ok:
            return True, load
        if r.why:  # it did not start, stopped, or is no longer run
            return False, load
    return False, load


def search(args, env, prog, kind, rate, log):
    """The most voices that pass, the DSP load there, and whether the
    search stopped at --most.  With --coarse S the bisection runs trials of
    S seconds and the count found is then confirmed with trials of --trial
    seconds, stepping down by a 16th until one passes (at most --steps
    times: the last is reported as it went)."""
    coarse = args.coarse or args.trial
    best, best_load = 0, 0.0
    n = args.start
    fail = None
    while n <= args.most:
        ok, load = passes(args, env, prog, kind, n, rate, log, coarse,
                          (best, best_load) if best else None)
        if not ok:
            fail = n
            break
        best, best_load = n, load
        n *= 2
    capped = fail is None
    lo, hi = best, fail
    while not capped and hi - lo > max(1, lo // 16):
        mid = (lo + hi) // 2
        ok, load = passes(args, env, prog, kind, mid, rate, log, coarse,
                          (lo, best_load) if lo else None)
        if ok:
            lo, best_load = mid, load
        else:
            hi = mid
    if lo == 0 and not capped:
        # fewer than --start: halve down
        n = args.start // 2
        while n >= 1:
            ok, load = passes(args, env, prog, kind, n, rate, log, coarse)
            if ok:
                lo, best_load = n, load
                break
            n //= 2
    confirmed = None
    if args.coarse and args.coarse < args.trial and lo > 0:
        step = max(1, lo // 16)
        for _ in range(args.steps + 1):
            ok, load = passes(args, env, prog, kind, lo, rate, log, args.trial,
                              attempts=args.confirm_attempts)
            confirmed = args.trials[-1]
            if ok:
                best_load = load
                break
            if _ < args.steps:
                lo -= step
    return lo, best_load, capped, confirmed


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--trial', type=float, default=60.0, help='seconds per trial')
    ap.add_argument('--core', type=int, default=3)
    ap.add_argument('--programs', default='tonbank,pd,scsynth')
    ap.add_argument('--kinds', default='loop,record')
    ap.add_argument('--floods', default='0,10000')
    ap.add_argument('--build', default=os.path.join(HERE, '..', 'build'))
    ap.add_argument('--start', type=int, default=256)
    ap.add_argument('--most', type=int, default=16384)
    ap.add_argument('--attempts', type=int, default=2,
                    help='trials of N before it fails (each with xruns)')
    ap.add_argument('--coarse', type=float, default=0,
                    help='seconds per trial of the bisection, whose result is then '
                    'confirmed with trials of --trial seconds')
    ap.add_argument('--confirm-attempts', type=int, default=0,
                    help='trials of N in the confirmation (default: --attempts)')
    ap.add_argument('--steps', type=int, default=8,
                    help='steps down by a 16th when the confirming trials fail')
    ap.add_argument('--idle', type=int, default=1,
                    help='trials of the monitor alone before the searches: the '
                    "machine's own xruns")
    ap.add_argument('--own', action='store_true',
                    help="count only the program's own xruns: those where the "
                    "server found its callback still running at the deadline "
                    "(for a machine whose load delays the server now and then)")
    ap.add_argument('--server', default=SERVER, help='the JACK server name to start')
    ap.add_argument('--ports', type=int, default=17611,
                    help='the first of the three UDP ports the programs listen on')
    ap.add_argument('--json', help='write the results here too')
    args = ap.parse_args()
    args.build = os.path.abspath(args.build)
    global TB_OSC, PD_OSC, SC_PORT
    TB_OSC, PD_OSC, SC_PORT = args.ports, args.ports + 1, args.ports + 2
    Tonbank.osc_port, Pd.osc_port, Scsynth.osc_port = TB_OSC, PD_OSC, SC_PORT
    progs = [p for p in args.programs.split(',')
             if p == 'tonbank' or shutil.which({'pd': 'pd', 'scsynth': 'scsynth'}[p])]
    work = tempfile.mkdtemp(prefix='tonbank-live-bench-')
    write_loop_wav(os.path.join(work, 'loop.wav'))
    env = dict(os.environ, JACK_DEFAULT_SERVER=args.server, JACK_NO_START_SERVER='1')
    args.jack_log = os.path.join(work, 'jackd.log')
    jack_log = open(args.jack_log, 'w')
    jackd = subprocess.Popen(['taskset', '-c', str(args.core), 'jackd', '-n', args.server, '-R',
                              '-d', 'dummy', '-r', str(SR), '-p', str(PERIOD)],
                             stdout=jack_log, stderr=subprocess.STDOUT, env=env)
    results = []
    args.trials = []

    def log(text):
        print(text, flush=True)

    try:
        time.sleep(2)
        if jackd.poll() is not None:
            sys.exit('jackd did not start (is a server named %s running?): see %s' %
                     (args.server, args.jack_log))
        for i in range(args.idle):
            xruns, timer, load = idle(args, env, args.trial)
            log('the machine alone: %d xruns (%d the timer\'s) in %g s (DSP load up to '
                '%.1f%%)' % (xruns, timer, args.trial, load))
            results.append({'program': 'none', 'xruns': xruns, 'timer': timer,
                            'seconds': args.trial, 'load': load})
        for kind in args.kinds.split(','):
            for rate in [int(r) for r in args.floods.split(',')]:
                for name in progs:
                    prog = PROGRAMS[name](args, work, env)
                    n, load, capped, confirmed = search(args, env, prog, kind, rate, log)
                    log('%s %s flood %d: %s%d voices (DSP load %.1f%%)' %
                        (name, kind, rate, '>= ' if capped else '', n, load))
                    results.append({'program': name, 'what': prog.what[kind], 'kind': kind,
                                    'flood': rate, 'voices': n, 'capped': capped,
                                    'load': load, 'confirmed': confirmed})
    finally:
        jackd.terminate()
        jackd.wait()
    print()
    print('| case | flood (msg/s) | program | what | voices at 0 xruns | DSP load | tb/x | '
          'a trial of %g s there |' % args.trial)
    print('|---|---|---|---|---|---|---|---|')
    for r in results:
        if r['program'] == 'none':
            continue
        tb = [q['voices'] for q in results if q.get('kind') == r['kind'] and
              q.get('flood') == r['flood'] and q['program'] == 'tonbank']
        ratio = '%.2f' % (tb[0] / r['voices']) if tb and r['voices'] else '-'
        c = r.get('confirmed')
        there = ('%d xruns (%d its own, %d the timer\'s)' % (c['xruns'], c['own'], c['timer'])
                 if c else '-')
        print('| %s | %d | %s | %s | %s%d | %.0f%% | %s | %s |' %
              (r['kind'], r['flood'], r['program'], r['what'],
               '>= ' if r['capped'] else '', r['voices'], r['load'],
               '-' if r['program'] == 'tonbank' else ratio, there))
    if args.json:
        with open(args.json, 'w') as f:
            json.dump({'trial': args.trial, 'coarse': args.coarse, 'core': args.core,
                       'own': args.own, 'attempts': args.attempts, 'results': results,
                       'trials': args.trials}, f, indent=1)
    shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
