#!/usr/bin/python3
"""Renders the same work with tonbank-run and with Pure Data in batch mode
and compares the time each takes.

    bench/compare_pd.py [--build DIR] [--runs N] [--seconds S] [--keep]

Cases (44.1 kHz, vector size 64, nothing written out):

  loop     256 mono voices looping a mono sound file of 12 s with 4-point
           interpolation at a constant speed: tblooper~ against Pd's
           phasor~ -> *~ -> tabread4~;
  reader   256 tbreader~ against 256 tabread4~, each driven by a ramp
           (the runner's ramp source, Pd's line~);
  record   64 mono tbcapture~ against 64 tabwrite~, looping over a 10 s
           buffer each (tabwrite~ restarted every 10 s);
  empty    the signal chain running with no objects in it: the host's own
           cost per vector.

Each case runs --runs times, tonbank and Pd in turn; the median wall-clock
time of each whole process is printed with their ratio (Pd / tonbank), and
the cost per voice and sample after subtracting the median of the empty
chain of the same length.  Pd's 4-point interpolation is another
polynomial: this compares cost, not output.

Needs python3 and Pd (Debian packages python3 and puredata-core) and a
build of tonbank-run.
"""

import argparse
import math
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import wave

SR = 44100
VS = 64
SPEED = 1.0123          # looping speed, frames per sample
RAMP_STEP = 0.1987      # reader ramp, frames per sample: stays in the file
FILE_SECONDS = 12
RECORD_SECONDS = 10


def make_sound(path):
    """A 12 s mono 16-bit file: two sines."""
    n = SR * FILE_SECONDS
    frames = bytearray()
    for i in range(n):
        v = 0.5 * math.sin(2 * math.pi * 220 * i / SR) + \
            0.2 * math.sin(2 * math.pi * 331.7 * i / SR)
        frames += struct.pack('<h', int(v * 32767))
    with wave.open(path, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(SR)
        w.writeframes(bytes(frames))
    return n


# ---- tonbank-run scripts ---------------------------------------------------

def tb_script(case, voices, seconds):
    out = ['sr %d' % SR, 'vs %d' % VS]
    if case == 'loop':
        out.append('load take src.wav')
        for v in range(voices):
            out += ['new l%d tblooper~ 1 take' % v, 'sig l%d %r' % (v, SPEED)]
        out.append('dsp on')
        out += ['send l%d start' % v for v in range(voices)]
    elif case == 'reader':
        out.append('load take src.wav')
        for v in range(voices):
            out += ['new r%d tbreader~ 1 take' % v, 'send r%d units 0' % v,
                    'sig r%d ramp %d %r' % (v, 1 + v, RAMP_STEP)]
        out.append('dsp on')
        out += ['send r%d start' % v for v in range(voices)]
    elif case == 'record':
        for v in range(voices):
            out += ['buffer b%d %d' % (v, SR * RECORD_SECONDS),
                    'new c%d tbcapture~ 1 b%d' % (v, v),
                    'send c%d loop 1' % v, 'sig c%d 0.25' % v]
        out.append('dsp on')
        out += ['send c%d start' % v for v in range(voices)]
    else:  # empty
        out.append('dsp on')
    out.append('run %gs' % seconds)
    return '\n'.join(out) + '\n'


# ---- Pd patches ------------------------------------------------------------

class Patch:
    def __init__(self):
        self.lines = ['#N canvas 0 0 800 600 12;']
        self.count = 0
        self.conns = []

    def obj(self, text, kind='obj'):
        self.lines.append('#X %s 10 %d %s;' % (kind, 10 + self.count, text))
        self.count += 1
        return self.count - 1

    def msg(self, text):
        return self.obj(text, 'msg')

    def connect(self, a, outlet, b, inlet):
        self.conns.append('#X connect %d %d %d %d;' % (a, outlet, b, inlet))

    def text(self):
        return '\n'.join(self.lines + self.conns) + '\n'


def pd_patch(case, voices, seconds, frames):
    p = Patch()
    lb = p.obj('loadbang')
    trig = p.obj('t b b b')
    p.connect(lb, 0, trig, 0)
    # right to left: load, dsp on, then the stop after the given time
    if case in ('loop', 'reader'):
        p.obj('table take')
        rd = p.msg('read -resize src.wav take')
        sf = p.obj('soundfiler')
        p.connect(trig, 2, rd, 0)
        p.connect(rd, 0, sf, 0)
    dsp = p.msg('\\; pd dsp 1')
    p.connect(trig, 1, dsp, 0)
    stop = p.obj('delay %g' % (seconds * 1000.0))
    quit_ = p.msg('\\; pd quit')
    p.connect(trig, 0, stop, 0)
    p.connect(stop, 0, quit_, 0)

    if case == 'loop':
        hz = SPEED * SR / frames
        for v in range(voices):
            ph = p.obj('phasor~ %r' % hz)
            mul = p.obj('*~ %d' % frames)
            rd4 = p.obj('tabread4~ take')
            p.connect(ph, 0, mul, 0)
            p.connect(mul, 0, rd4, 0)
    elif case == 'reader':
        ms = seconds * 1000.0
        for v in range(voices):
            start = 1 + v
            end = start + RAMP_STEP * seconds * SR
            m = p.msg('%d \\, %r %r' % (start, end, ms))
            ln = p.obj('line~')
            rd4 = p.obj('tabread4~ take')
            p.connect(trig, 0, m, 0)
            p.connect(m, 0, ln, 0)
            p.connect(ln, 0, rd4, 0)
    elif case == 'record':
        src = p.obj('sig~ 0.25')
        metro = p.obj('metro %d' % (RECORD_SECONDS * 1000))
        p.connect(trig, 0, metro, 0)
        for v in range(voices):
            p.obj('table b%d %d' % (v, SR * RECORD_SECONDS))
            tw = p.obj('tabwrite~ b%d' % v)
            p.connect(src, 0, tw, 0)
            p.connect(metro, 0, tw, 0)
    return p.text()


# ---- running ---------------------------------------------------------------

def timed(cmd, cwd):
    t0 = time.perf_counter()
    r = subprocess.run(cmd, cwd=cwd, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE)
    t = time.perf_counter() - t0
    if r.returncode != 0:
        sys.exit('%s failed (%d): %s' % (' '.join(cmd), r.returncode,
                                         r.stderr.decode(errors='replace')))
    return t


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--build', default=os.path.join(here, '..', 'build'),
                    help='build directory holding bin/tonbank-run')
    ap.add_argument('--runs', type=int, default=5)
    ap.add_argument('--seconds', type=float, default=60.0)
    ap.add_argument('--voices', type=int, default=256)
    ap.add_argument('--recorders', type=int, default=64)
    ap.add_argument('--cases', default='empty,loop,reader,record')
    ap.add_argument('--keep', action='store_true',
                    help='keep the work directory (scripts and patches)')
    a = ap.parse_args()

    runner = os.path.abspath(os.path.join(a.build, 'bin', 'tonbank-run'))
    pd = shutil.which('pd') or shutil.which('puredata')
    if not os.path.exists(runner):
        sys.exit('no runner at %s: build first' % runner)
    if not pd:
        sys.exit('no pd: apt-get install puredata-core')

    work = tempfile.mkdtemp(prefix='tbcompare-')
    frames = make_sound(os.path.join(work, 'src.wav'))
    cases = a.cases.split(',')
    if 'empty' not in cases:
        cases.insert(0, 'empty')

    results = {}
    for case in cases:
        voices = {'loop': a.voices, 'reader': a.voices,
                  'record': a.recorders}.get(case, 0)
        tb = os.path.join(work, case + '.tb')
        pdf = os.path.join(work, case + '.pd')
        with open(tb, 'w') as f:
            f.write(tb_script(case, voices, a.seconds))
        with open(pdf, 'w') as f:
            f.write(pd_patch(case, voices, a.seconds, frames))
        ttb, tpd = [], []
        for _ in range(a.runs):
            ttb.append(timed([runner, tb], work))
            tpd.append(timed([pd, '-nogui', '-batch', '-noaudio', '-nomidi',
                              pdf], work))
        results[case] = (voices, statistics.median(ttb),
                         statistics.median(tpd))

    samples = a.seconds * SR
    vectors = math.ceil(samples / VS)
    print('%d runs each, %g s at %d Hz, vector size %d (%d vectors)'
          % (a.runs, a.seconds, SR, VS, vectors))
    print('%-8s %7s %12s %12s %9s %14s %14s' %
          ('case', 'voices', 'tonbank s', 'Pd s', 'Pd/tb',
           'tb ns/v/smp', 'Pd ns/v/smp'))
    _, etb, epd = results['empty']
    for case in cases:
        voices, ttb, tpd = results[case]
        if voices:
            vs = voices * samples
            per = '%14.2f %14.2f' % ((ttb - etb) / vs * 1e9,
                                     (tpd - epd) / vs * 1e9)
        else:
            per = '%14s %14s' % ('-', '-')
        print('%-8s %7d %12.3f %12.3f %9.2f %s' %
              (case, voices, ttb, tpd, tpd / ttb, per))
    print('empty chain per vector: tonbank-run %.2f us, Pd %.2f us '
          '(whole process / vectors)' % (etb / vectors * 1e6,
                                         epd / vectors * 1e6))
    if 'loop' in results:
        print('runner share of the loop case (empty chain / loop): %.1f %%'
              % (100.0 * etb / results['loop'][1]))
    if a.keep:
        print('work directory: ' + work)
    else:
        shutil.rmtree(work)


if __name__ == '__main__':
    main()
