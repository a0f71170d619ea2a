#!/usr/bin/python3
"""Renders the same work with tonbank-run and with its peers -- Pure Data
in batch mode, Csound and SuperCollider's scsynth in non-realtime mode --
and compares the time each takes.

    bench/compare_peers.py [--build DIR] [--runs N] [--seconds S]
                           [--cores 1,2] [--cases ...] [--peers ...] [--keep]

Cases (44.1 kHz, vector size 64, nothing written out but scsynth's
required output file, which its empty run writes too):

  loop     256 mono voices looping a mono sound file of 12 s at speed
           1.0123: tblooper~ (4-point Catmull-Rom); Pd phasor~ -> *~ ->
           tabread4~ (4-point Lagrange); Csound flooper2 (linear) and
           phasor -> table3 (4-point Lagrange); scsynth PlayBuf
           (Catmull-Rom);
  xfade    the same loop with a crossfade of 4096 frames at the seam:
           tblooper~ with xzone; Csound flooper2 with its crossfade;
  reader   256 position players driven by a ramp: tbreader~ (the runner's
           ramp source); Pd line~ -> tabread4~; Csound line -> table3;
           scsynth Line -> BufRd (4-point Catmull-Rom);
  record   64 mono recorders looping over a 10 s buffer each: tbcapture~;
           Pd tabwrite~ (restarted every 10 s); Csound phasor -> tablew;
           scsynth RecordBuf;
  empty    each program running for the same time with no voices: its own
           cost, taken off the others.

Every case runs --runs times per program, the programs in turn, once for
each entry of --cores (1: all pinned to CPU 0 with taskset -c 0; 2: to CPUs
0 and 1).  The table gives, per case and program, the median cost per
voice and sample in ns net of the same program's empty run, with the
spread (lowest and highest run) in brackets, and the ratio of each peer to
tonbank.  Interpolations differ: this compares cost, not output.

Needs python3, taskset and a build of tonbank-run; the peers that are
installed take part:
    apt-get install puredata-core csound supercollider-server
(scsynth is driven by a binary command file and SynthDef file that this
script writes; no sclang is needed).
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
XFADE = 4096            # crossfade frames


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
    elif case == 'xfade':
        out.append('load take src.wav')
        for v in range(voices):
            out += ['new l%d tblooper~ 1 take' % v, 'send l%d units 0' % v,
                    'send l%d xzone %d' % (v, XFADE), 'sig l%d %r' % (v, SPEED)]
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


# ---- Csound orchestras and scores -------------------------------------------

def csound_file(case, variant, voices, seconds, frames):
    """A .csd: one instrument instance per voice, no audio output (-n)."""
    orc = ['sr = %d' % SR, 'ksmps = %d' % VS, 'nchnls = 1', '0dbfs = 1']
    sco = []
    fdur = frames / float(SR)
    if case in ('loop', 'xfade', 'reader'):
        sco.append('f 1 0 %d 1 "src.wav" 0 0 0' % frames)
    if case == 'loop' and variant == 'table3':
        orc += ['instr 1', 'aph phasor %r' % (SPEED * SR / frames),
                'a1 table3 aph * %d, 1, 0' % frames, 'endin']
    elif case in ('loop', 'xfade'):
        xf = XFADE / float(SR) if case == 'xfade' else 0
        orc += ['instr 1',
                'a1 flooper2 1, %r, 0, %r, %r, 1' % (SPEED, fdur, xf),
                'endin']
    elif case == 'reader':
        orc += ['instr 1',
                'aph line p4, p3, p4 + %r' % (RAMP_STEP * seconds * SR),
                'a1 table3 aph, 1, 0', 'endin']
    elif case == 'record':
        orc += ['instr 1', 'asig = 0.25',
                'aph phasor %r' % (1.0 / RECORD_SECONDS),
                'tablew asig, aph, p4, 1', 'endin']
        for v in range(voices):
            sco.append('f %d 0 %d -2 0' % (100 + v, SR * RECORD_SECONDS))
    else:  # empty
        orc += ['instr 1', 'endin']
    for v in range(voices):
        p4 = 100 + v if case == 'record' else 1 + v
        sco.append('i 1 0 %g %d' % (seconds, p4))
    sco.append('f 0 %g' % seconds)
    return ('<CsoundSynthesizer>\n<CsOptions>\n-n -d -m0 --nodisplays\n'
            '</CsOptions>\n<CsInstruments>\n' + '\n'.join(orc) +
            '\n</CsInstruments>\n<CsScore>\n' + '\n'.join(sco) +
            '\ne\n</CsScore>\n</CsoundSynthesizer>\n')


# ---- scsynth: SynthDef file and non-realtime command file -------------------

def pstr(t):
    b = t.encode()
    return struct.pack('>B', len(b)) + b


class SynthDef:
    """A SynthDef (file format version 2) built by hand: constants and a
    list of UGens, inputs given as ('c', value) or (ugen index, output)."""

    def __init__(self, name):
        self.name = name
        self.consts = []
        self.ugens = []

    def c(self, v):
        v = float(v)
        if v not in self.consts:
            self.consts.append(v)
        return (-1, self.consts.index(v))

    def ugen(self, cls, rate, inputs, outputs):
        ins = [self.c(i) if not isinstance(i, tuple) else i for i in inputs]
        self.ugens.append((cls, rate, ins, outputs))
        return len(self.ugens) - 1

    def bytes(self):
        b = pstr(self.name)
        b += struct.pack('>i', len(self.consts))
        b += b''.join(struct.pack('>f', v) for v in self.consts)
        b += struct.pack('>ii', 0, 0)   # no parameters
        b += struct.pack('>i', len(self.ugens))
        for cls, rate, ins, outs in self.ugens:
            b += pstr(cls) + struct.pack('>biih', rate, len(ins), outs, 0)
            for u, k in ins:
                b += struct.pack('>ii', u, k)
            b += b''.join(struct.pack('>b', rate) for _ in range(outs))
        b += struct.pack('>h', 0)       # no variants
        return b


def synthdef_file(defs):
    return b'SCgf' + struct.pack('>ih', 2, len(defs)) + \
        b''.join(d.bytes() for d in defs)


def osc_msg(addr, *args):
    def pad(b):
        return b + b'\0' * (4 - len(b) % 4)
    tags = ','
    data = b''
    for a in args:
        if isinstance(a, int):
            tags += 'i'
            data += struct.pack('>i', a)
        elif isinstance(a, float):
            tags += 'f'
            data += struct.pack('>f', a)
        elif isinstance(a, bytes):
            tags += 'b'
            data += struct.pack('>i', len(a)) + a + \
                b'\0' * ((4 - len(a) % 4) % 4)
        else:
            tags += 's'
            data += pad(str(a).encode())
    return pad(addr.encode()) + pad(tags.encode()) + data


def osc_bundle(t, msgs):
    tt = struct.pack('>II', int(t), int((t - int(t)) * 4294967296.0))
    b = b'#bundle\0' + tt
    for m in msgs:
        b += struct.pack('>i', len(m)) + m
    return struct.pack('>i', len(b)) + b


def sc_score(case, voices, seconds, work):
    """The binary command file for scsynth -N."""
    AR = 2
    defs = []
    if case == 'loop':
        d = SynthDef('v')
        d.ugen('PlayBuf', AR, [0, SPEED, 1, 0, 1, 0], 1)
        defs.append(d)
    elif case == 'reader':
        d = SynthDef('v')
        ln = d.ugen('Line', AR,
                    [1, 1 + RAMP_STEP * seconds * SR, seconds, 0], 1)
        d.ugen('BufRd', AR, [0, (ln, 0), 0, 4], 1)
        defs.append(d)
    elif case == 'record':
        for v in range(voices):
            d = SynthDef('v%d' % v)
            dc = d.ugen('DC', AR, [0.25], 1)
            # bufnum, offset, recLevel, preLevel, run, loop, trigger,
            # doneAction, input
            d.ugen('RecordBuf', AR, [1 + v, 0, 1, 0, 1, 1, 1, 0, (dc, 0)], 1)
            defs.append(d)
    first = [osc_msg('/d_recv', synthdef_file(defs))] if defs else []
    if case in ('loop', 'reader'):
        first.append(osc_msg('/b_allocRead', 0,
                             os.path.join(work, 'src.wav')))
    elif case == 'record':
        for v in range(voices):
            first.append(osc_msg('/b_alloc', 1 + v, SR * RECORD_SECONDS, 1))
    news = []
    for v in range(voices):
        name = 'v%d' % v if case == 'record' else 'v'
        news.append(osc_msg('/s_new', name, 1000 + v, 0, 0))
    out = osc_bundle(0, first) if first else b''
    if news:
        out += osc_bundle(0, news)
    out += osc_bundle(seconds, [osc_msg('/c_set', 0, 0)])
    return out


# ---- programs ----------------------------------------------------------------

# What each program plays per case: (label, interpolation) or None.
PEERS = {
    'tonbank': {'loop': '4-point Catmull-Rom', 'xfade': '4-point, crossfade',
                'reader': '4-point Catmull-Rom', 'record': ''},
    'pd': {'loop': 'tabread4~: 4-point Lagrange',
           'reader': 'tabread4~: 4-point Lagrange', 'record': 'tabwrite~'},
    'csound-flooper2': {'loop': 'flooper2: linear',
                        'xfade': 'flooper2: linear, crossfade'},
    'csound-table3': {'loop': 'table3: 4-point Lagrange',
                      'reader': 'table3: 4-point Lagrange',
                      'record': 'tablew'},
    'scsynth': {'loop': 'PlayBuf: Catmull-Rom',
                'reader': 'BufRd: Catmull-Rom', 'record': 'RecordBuf'},
}


def commands(prog, case, voices, seconds, frames, work, exe):
    """The command line running one case, after writing its files."""
    base = os.path.join(work, '%s-%s' % (prog, case))
    if prog == 'tonbank':
        with open(base + '.tb', 'w') as f:
            f.write(tb_script(case, voices, seconds))
        return [exe['tonbank'], base + '.tb']
    if prog == 'pd':
        with open(base + '.pd', 'w') as f:
            f.write(pd_patch(case, voices, seconds, frames))
        return [exe['pd'], '-nogui', '-batch', '-noaudio', '-nomidi',
                base + '.pd']
    if prog.startswith('csound'):
        with open(base + '.csd', 'w') as f:
            f.write(csound_file(case, prog.split('-')[1], voices, seconds,
                                frames))
        return [exe['csound'], base + '.csd']
    with open(base + '.osc', 'wb') as f:
        f.write(sc_score(case, voices, seconds, work))
    return [exe['scsynth'], '-D', '0', '-N', base + '.osc', '_',
            base + '.aiff', str(SR), 'AIFF', 'int16', '-o', '1', '-i', '0']


def timed(cmd, cwd, cpus):
    cmd = ['taskset', '-c', cpus] + cmd
    t0 = time.perf_counter()
    r = subprocess.run(cmd, cwd=cwd, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE)
    t = time.perf_counter() - t0
    if r.returncode != 0:
        sys.exit('%s failed (%d): %s' % (' '.join(cmd), r.returncode,
                                         r.stderr.decode(errors='replace')
                                         [-2000:]))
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
    ap.add_argument('--cores', default='1,2',
                    help='core counts to run on, each a separate table')
    ap.add_argument('--cases', default='loop,xfade,reader,record')
    ap.add_argument('--peers', default=','.join(PEERS),
                    help='programs to run (those not installed are left out)')
    ap.add_argument('--keep', action='store_true',
                    help='keep the work directory (scripts and patches)')
    a = ap.parse_args()

    exe = {'tonbank': os.path.abspath(os.path.join(a.build, 'bin',
                                                   'tonbank-run')),
           'pd': shutil.which('pd') or shutil.which('puredata'),
           'csound': shutil.which('csound'),
           'scsynth': shutil.which('scsynth')}
    if not os.path.exists(exe['tonbank']):
        sys.exit('no runner at %s: build first' % exe['tonbank'])
    if not shutil.which('taskset'):
        sys.exit('no taskset (package util-linux)')
    progs = []
    for p in a.peers.split(','):
        need = 'csound' if p.startswith('csound') else p
        if exe.get(need):
            progs.append(p)
        else:
            print('left out: %s (not installed)' % p)

    work = tempfile.mkdtemp(prefix='tbcompare-')
    frames = make_sound(os.path.join(work, 'src.wav'))
    cases = [c for c in a.cases.split(',') if c != 'empty']
    samples = a.seconds * SR

    for ncores in [int(c) for c in a.cores.split(',')]:
        cpus = ','.join(str(i) for i in range(ncores))
        times = {}   # (prog, case) -> list of seconds
        for case in ['empty'] + cases:
            voices = {'record': a.recorders}.get(case, a.voices)
            if case == 'empty':
                voices = 0
            for r in range(a.runs):
                for prog in progs:
                    if case != 'empty' and case not in PEERS[prog]:
                        continue
                    cmd = commands(prog, case, voices, a.seconds, frames,
                                   work, exe)
                    times.setdefault((prog, case), []).append(
                        timed(cmd, work, cpus))
        print()
        print('%d core%s (taskset -c %s): %d runs each, %g s at %d Hz, '
              'vector size %d; ns per voice and sample net of the empty run, '
              'median [lowest-highest]' % (ncores, 's' if ncores > 1 else '',
                                          cpus, a.runs, a.seconds, SR, VS))
        for prog in progs:
            e = times[(prog, 'empty')]
            print('  empty %-16s %7.3f s [%.3f-%.3f]' %
                  (prog, statistics.median(e), min(e), max(e)))
        print('%-7s %-16s %-30s %22s %8s' % ('case', 'program', 'what',
                                             'ns/voice/sample', 'vs tb'))
        for case in cases:
            voices = a.recorders if case == 'record' else a.voices
            tbmed = None
            for prog in progs:
                if (prog, case) not in times:
                    continue
                e = statistics.median(times[(prog, 'empty')])
                per = [(t - e) / (voices * samples) * 1e9
                       for t in times[(prog, case)]]
                med = statistics.median(per)
                if prog == 'tonbank':
                    tbmed = med
                ratio = '%8.2f' % (med / tbmed) if tbmed and tbmed > 0 \
                    else '%8s' % '-'
                note = '' if med > 0 else \
                    '  (its empty run took longer: no figure)'
                print('%-7s %-16s %-30s %7.2f [%5.2f-%5.2f] %s%s' %
                      (case, prog, PEERS[prog][case], med, min(per),
                       max(per), ratio, note))
    if a.keep:
        print('work directory: ' + work)
    else:
        shutil.rmtree(work)


if __name__ == '__main__':
    main()
