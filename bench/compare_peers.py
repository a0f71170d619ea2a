#!/usr/bin/python3
"""Renders the same work with tonbank-run, with its peers -- Pure Data in
batch mode, Csound and SuperCollider's scsynth in non-realtime mode -- and
with tonbank's own floor (bench/floor/floor.cpp: the objects' arithmetic on
plain arrays, no framework, no host), and compares the time each takes.

    bench/compare_peers.py [--build DIR] [--floor EXE] [--runs N]
                           [--seconds S] [--cores 1,2] [--on CPUS]
                           [--cases ...] [--peers ...] [--keep] [--no-profile]

A case is KIND-BUFFER-PLACE-vsN[-chC], e.g. loop-1s-spread-vs64 (44.1 kHz,
nothing written out but scsynth's required output file):

  loop     256 mono voices looping a mono sound file at speed 1.0123:
           tblooper~ (4-point Catmull-Rom); Pd phasor~ -> *~ -> tabread4~
           (4-point Lagrange); Csound flooper2 (linear) and phasor ->
           table3 (4-point Lagrange); scsynth PlayBuf (Catmull-Rom);
  vary     the same at a speed that changes every sample, 1.0123 + 0.01
           sin(pi t), made once and fed to every voice: to tblooper~ from a
           looper playing the speed curve, connected to every voice; Pd
           osc~ -> +~ -> *~ into every phasor~; Csound one instrument
           making the speed for all (a-rate for phasor, k-rate for
           flooper2, whose pitch is k-rate); scsynth one synth writing it
           to a bus every PlayBuf reads;
  xfade    the loop with a crossfade of 4096 frames inside the loop at its
           seam: tblooper~ @xfade 3 @xzone 4096, Csound flooper2 with its
           crossfade.  tblooper~'s "print" must report that zone, or the
           case refuses to run; the table says which share of the vectors
           meet it;
  reader   256 position players driven by a ramp of 0.1987 frames per
           sample: tbreader~ (the runner's ramp source); Pd line~ ->
           tabread4~; Csound line -> table3; scsynth Line -> BufRd;
  record   256 mono recorders, each looping over a buffer of its own:
           tbcapture~; Pd tabwrite~ (restarted when the buffer is full);
           Csound phasor -> tablew; scsynth RecordBuf.  Recording costs
           little per sample: with a buffer of 120 s per recorder, loading
           and clearing the buffers outweighs the run and the difference
           of two runs is noise, so the default cases record into 1 s;

BUFFER is 1s or 120s, or short: the first 8192 frames of the 1 s buffer
looped (tblooper~ max 8192; Pd's phasor~ and Csound's over that length;
flooper2's loop end), the crossfade then of 2048 frames, so that a third of
the vectors meet the zone (the case refuses to run below a quarter); no
scsynth, whose PlayBuf loops the whole buffer.  PLACE is "one" (every voice
starts at the same frame) or "spread" (the voices start evenly over the
loop); vsN is the vector size (Pd: block~ in a subpatch; Csound: ksmps;
scsynth: -z).  -chC (2, 4 or 8; loop and vary) plays a buffer of C
channels: tblooper~ C, Pd one tabread4~ per channel after one phasor~,
PlayBuf with C outputs; the Csound opcodes read one channel and are left
out.

Within each repetition a case is also set against its base case (vary and
xfade against the loop, -chC against mono), program by program: the ratio
of the two costs of that repetition, so that the load of the machine,
which changes between repetitions, weighs on both alike.  With perf
installed (package linux-perf), the recording case is also recorded with
perf, and tonbank's cost is split by where the samples fall: the module,
the host (hostsim and the runner) and the rest.

The floor (tonbank_floor) runs vectors of fewer than eight samples one
sample at a time, inline, so that its figure at vs1 is the work itself and
not the calls of a vector's set-up.

Every case runs --runs times per program, the programs in turn, once for
each entry of --cores (1: all pinned to CPU 0 with taskset -c 0; 2: to CPUs
0 and 1; --on 13 pins one table to CPU 13 instead, --on 12,13 to those two),
each time for --seconds and for --short of that; the time taken
is the processor time of the program (user and system, every thread), not
the wall clock, so that waiting for a processor that others load is left
out.  The difference of the two is the cost of the voices alone, without the program's
start-up, the loading of files and the voices' set-up.  The table gives,
per case and program, the median cost per voice and sample in ns with the
spread (lowest and highest run) in brackets, each program's figure divided
by tonbank's in the same run ("tb/x" > 1: tonbank is faster) and by the
floor's, medians over the runs.  Interpolations differ: this compares
cost, not output.

Needs python3, taskset and a build of tonbank-run; the floor is built with
-DTONBANK_BENCH=ON (build/bin/tonbank_floor) and left out when missing,
as are the peers that are not installed:
    apt-get install puredata-core csound supercollider-server
(scsynth is driven by a binary command file and SynthDef file that this
script writes; no sclang is needed).
"""

import argparse
import array
import math
import os
import re
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile

SR = 44100
SPEED = 1.0123          # looping speed, frames per sample
VARY = 0.01             # amplitude of the varying speed's sine
VARY_HZ = 0.5
RAMP_STEP = 0.1987      # reader ramp, frames per sample
XFADE = 4096            # crossfade frames
SHORT = 8192            # the short loop: frames 0 to 8192 of the 1 s buffer
XFADE_SHORT = 2048      # its crossfade frames
MIN_ZONE_SHARE = 0.25   # a short-loop crossfade must crossfade this often
BUFFERS = {'1s': 1, '120s': 120, 'short': 1}

DEFAULT_CASES = ','.join([
    'loop-1s-one-vs64', 'loop-1s-spread-vs1', 'loop-1s-spread-vs16',
    'loop-1s-spread-vs64', 'loop-1s-spread-vs512', 'loop-120s-spread-vs64',
    'loop-1s-spread-vs64-ch2', 'loop-1s-spread-vs64-ch8',
    'vary-1s-spread-vs64', 'xfade-1s-spread-vs64', 'loop-short-spread-vs64',
    'xfade-short-spread-vs64', 'reader-120s-spread-vs64',
    'record-1s-one-vs64'])


class Case:
    def __init__(self, name, voices, recorders):
        m = re.fullmatch(r'(loop|vary|xfade|reader|record)-(1s|120s|short)-'
                         r'(one|spread)-vs(\d+)(?:-ch(\d+))?', name)
        if not m:
            sys.exit('unknown case %s (KIND-1s|120s|short-one|spread-vsN'
                     '[-chN])' % name)
        self.name = name
        self.kind = m.group(1)
        self.short = m.group(2) == 'short'
        self.bufname = '1s' if self.short else m.group(2)
        self.frames = SR * BUFFERS[m.group(2)]
        self.loop = SHORT if self.short else self.frames   # frames looped
        self.zone = XFADE_SHORT if self.short else XFADE
        self.spread = m.group(3) == 'spread'
        self.vs = int(m.group(4))
        self.chans = int(m.group(5) or 1)
        if self.chans not in (1, 2, 4, 8) or (self.chans > 1 and
                                              self.kind not in ('loop', 'vary')):
            sys.exit('%s: -chN is 2, 4 or 8, for loop and vary only' % name)
        if self.short and self.kind not in ('loop', 'xfade'):
            sys.exit('%s: the short loop is for loop and xfade only' % name)
        self.voices = recorders if self.kind == 'record' else voices
        self.src = 'src-%s%s.wav' % (self.bufname, '-ch%d' % self.chans
                                     if self.chans > 1 else '')

    def start(self, v, room=None):
        """The starting frame of voice v."""
        room = self.loop - 8 if room is None else room
        if not self.spread or room <= 0:
            return 1
        return 1 + int(room * v / self.voices)

    def base(self):
        """The case this one is compared with within each repetition: the
        loop at a constant speed for vary and xfade, mono for -chN."""
        if self.chans > 1:
            return self.name.rsplit('-ch', 1)[0]
        if self.kind in ('vary', 'xfade'):
            return 'loop' + self.name[len(self.kind):]
        return None


def write_wav16(path, frames, silent=False, chans=1):
    """A 16-bit file: two sines (a third of a tone higher on each further
    channel), or silence."""
    if silent:
        a = array.array('h', bytes(2 * frames * chans))
    else:
        a = array.array('h', (int(32767 * (0.5 * math.sin(2 * math.pi * 220 *
                                                           (1 + c / 3.0) *
                                                           i / SR) +
                                           0.2 * math.sin(2 * math.pi *
                                                          331.7 * i / SR)))
                              for i in range(frames) for c in range(chans)))
    if sys.byteorder != 'little':
        a.byteswap()
    data = a.tobytes()
    with open(path, 'wb') as f:
        f.write(b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVEfmt ' +
                struct.pack('<IHHIIHH', 16, 1, chans, SR, SR * 2 * chans,
                            2 * chans, 16) +
                b'data' + struct.pack('<I', len(data)) + data)


def write_wavf(path, values):
    """A mono 32-bit float file."""
    a = array.array('f', values)
    if sys.byteorder != 'little':
        a.byteswap()
    data = a.tobytes()
    with open(path, 'wb') as f:
        f.write(b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVEfmt ' +
                struct.pack('<IHHIIHH', 16, 3, 1, SR, SR * 4, 4, 32) +
                b'data' + struct.pack('<I', len(data)) + data)


def speed_curve():
    """One period of the varying speed (2 s at 0.5 Hz)."""
    n = int(SR / VARY_HZ)
    return [SPEED + VARY * math.sin(2 * math.pi * VARY_HZ * i / SR)
            for i in range(n)]


# ---- tonbank-run scripts ---------------------------------------------------

def tb_script(case, seconds):
    out = ['sr %d' % SR, 'vs %d' % case.vs]
    k, V = case.kind, case.voices
    src = case.src
    if k in ('loop', 'vary', 'xfade'):
        out.append('load take ' + src)
        if k == 'vary':
            out += ['load spd speed.wav', 'new sp tblooper~ 1 spd', 'sig sp 1']
        for v in range(V):
            out += ['new l%d tblooper~ %d take @units 0' % (v, case.chans)]
            if case.short:
                out += ['send l%d max %d' % (v, case.loop)]
            if k == 'xfade':
                out += ['send l%d xfade 3' % v,
                        'send l%d xzone %d' % (v, case.zone)]
            out.append('connect sp:0 l%d:0' % v if k == 'vary'
                       else 'sig l%d %r' % (v, SPEED))
        if k == 'xfade':
            out.append('send l0 print')
        out.append('dsp on')
        if k == 'vary':
            out.append('send sp start')
        out += ['send l%d pos %d' % (v, case.start(v)) for v in range(V)]
        out += ['send l%d start' % v for v in range(V)]
    elif k == 'reader':
        out.append('load take ' + src)
        room = case.frames - 8 - int(RAMP_STEP * seconds * SR)
        for v in range(V):
            out += ['new r%d tbreader~ 1 take @units 0' % v,
                    'sig r%d ramp %d %r' % (v, case.start(v, room), RAMP_STEP)]
        out.append('dsp on')
        out += ['send r%d start' % v for v in range(V)]
    elif k == 'record':
        # from a silent file, so that the buffer's memory is touched before
        # the run, as the peers' zero-filled tables are
        for v in range(V):
            out += ['load b%d silence-%s.wav' % (v, case.bufname),
                    'new c%d tbcapture~ 1 b%d' % (v, v),
                    'send c%d loop 1' % v, 'sig c%d 0.25' % v]
        out.append('dsp on')
        out += ['send c%d start' % v for v in range(V)]
    out.append('run %gs' % seconds)
    return '\n'.join(out) + '\n'


def zone_share(case, zone):
    """The share of the vectors that meet a crossfade zone of zone frames:
    with the zone inside the loop (@xfade 3) the looped length is the range
    less one zone, and a vector of vs samples meets the zone when it starts
    in it or less than vs * speed frames before it."""
    looped = case.loop - zone
    return min(1.0, (zone + case.vs * SPEED) / looped) if looped > 0 else 1.0


def check_zone(case, transcript):
    """The crossfade case must crossfade: the zone "print" reports; the
    short loop's must crossfade in at least MIN_ZONE_SHARE of its vectors."""
    m = re.search(r'loop crossfade zone = ([-0-9.]+)', transcript)
    if not m:
        sys.exit('%s: tblooper~ printed no crossfade zone' % case.name)
    if not float(m.group(1)) > 0:
        sys.exit('%s: the crossfade zone is %s: no crossfade, the case '
                 'would compare a plain loop' % (case.name, m.group(1)))
    z = float(m.group(1))
    if case.short and zone_share(case, z) < MIN_ZONE_SHARE:
        sys.exit('%s: only %.0f%% of the vectors meet the zone of %g frames'
                 % (case.name, 100 * zone_share(case, z), z))
    return z


# ---- Pd patches ------------------------------------------------------------

class Patch:
    """A patch whose objects all sit in one subpatch, so that block~ can set
    its vector size."""

    def __init__(self, vs):
        self.lines = []
        self.count = 0
        self.conns = []
        if vs != 64:
            self.obj('block~ %d' % vs)

    def obj(self, text, kind='obj'):
        self.lines.append('#X %s 10 %d %s;' % (kind, 10 + self.count, text))
        self.count += 1
        return self.count - 1

    def msg(self, text):
        return self.obj(text, 'msg')

    def connect(self, a, outlet, b, inlet):
        self.conns.append('#X connect %d %d %d %d;' % (a, outlet, b, inlet))

    def text(self):
        return '\n'.join(['#N canvas 0 0 800 600 12;',
                          '#N canvas 0 0 800 600 voices 0;'] + self.lines +
                         self.conns + ['#X restore 10 10 pd voices;']) + '\n'


def pd_patch(case, seconds):
    p = Patch(case.vs)
    lb = p.obj('loadbang')
    trig = p.obj('t b b b')
    p.connect(lb, 0, trig, 0)
    # right to left: load, dsp on, then the stop after the given time
    k, V, F = case.kind, case.voices, case.frames
    C = case.chans
    tables = ['take'] if C == 1 else ['take%d' % c for c in range(C)]
    if k in ('loop', 'vary', 'reader'):
        for t in tables:
            p.obj('table ' + t)
        rd = p.msg('read -resize %s %s' % (case.src, ' '.join(tables)))
        sf = p.obj('soundfiler')
        p.connect(trig, 2, rd, 0)
        p.connect(rd, 0, sf, 0)
    dsp = p.msg('\\; pd dsp 1')
    p.connect(trig, 1, dsp, 0)
    stop = p.obj('delay %g' % (seconds * 1000.0))
    quit_ = p.msg('\\; pd quit')
    p.connect(trig, 0, stop, 0)
    p.connect(stop, 0, quit_, 0)

    if k in ('loop', 'vary'):
        L = case.loop
        hz = SPEED * SR / L
        if k == 'vary':
            osc = p.obj('osc~ %r' % VARY_HZ)
            amp = p.obj('*~ %r' % (VARY * SR / L))
            add = p.obj('+~ %r' % hz)
            p.connect(osc, 0, amp, 0)
            p.connect(amp, 0, add, 0)
        for v in range(V):
            ph = p.obj('phasor~ %r' % (0 if k == 'vary' else hz))
            if k == 'vary':
                p.connect(add, 0, ph, 0)
            if case.spread:
                m = p.msg('%r' % (case.start(v) / L))
                p.connect(trig, 0, m, 0)
                p.connect(m, 0, ph, 1)
            mul = p.obj('*~ %d' % L)
            p.connect(ph, 0, mul, 0)
            for t in tables:
                rd4 = p.obj('tabread4~ ' + t)
                p.connect(mul, 0, rd4, 0)
    elif k == 'reader':
        ms = seconds * 1000.0
        room = F - 8 - int(RAMP_STEP * seconds * SR)
        for v in range(V):
            start = case.start(v, room)
            end = start + RAMP_STEP * seconds * SR
            m = p.msg('%d \\, %r %r' % (start, end, ms))
            ln = p.obj('line~')
            rd4 = p.obj('tabread4~ take')
            p.connect(trig, 0, m, 0)
            p.connect(m, 0, ln, 0)
            p.connect(ln, 0, rd4, 0)
    elif k == 'record':
        src = p.obj('sig~ 0.25')
        metro = p.obj('metro %r' % (F * 1000.0 / SR))
        p.connect(trig, 0, metro, 0)
        for v in range(V):
            p.obj('table b%d %d' % (v, F))
            tw = p.obj('tabwrite~ b%d' % v)
            p.connect(src, 0, tw, 0)
            p.connect(metro, 0, tw, 0)
    return p.text()


# ---- Csound orchestras and scores -------------------------------------------

def csound_file(case, variant, seconds):
    """A .csd: one instrument instance per voice, no audio output (-n)."""
    orc = ['sr = %d' % SR, 'ksmps = %d' % case.vs, 'nchnls = 1', '0dbfs = 1']
    sco = []
    k, V, F = case.kind, case.voices, case.frames
    fdur = case.loop / float(SR)
    if k in ('loop', 'vary', 'xfade', 'reader'):
        sco.append('f 1 0 %d 1 "%s" 0 0 0' % (F, case.src))
    if k == 'vary':
        # the speed, made once for all voices
        orc += ['gacps init 0', 'gkpitch init 0', 'instr 1',
                'asp oscili %r, %r' % (VARY, VARY_HZ),
                'asp = asp + %r' % SPEED,
                'gacps = asp * %r' % (SR / case.loop),
                'gkpitch downsamp asp', 'endin']
        sco.append('i 1 0 %g' % seconds)
    if k in ('loop', 'vary') and variant == 'table3':
        cps = 'gacps' if k == 'vary' else '%r' % (SPEED * SR / case.loop)
        orc += ['instr 2', 'aph phasor %s, p4' % cps,
                'a1 table3 aph * %d, 1, 0' % case.loop, 'endin']
    elif k in ('loop', 'vary', 'xfade'):
        xf = case.zone / float(SR) if k == 'xfade' else 0
        pitch = 'gkpitch' if k == 'vary' else '%r' % SPEED
        orc += ['instr 2',
                'a1 flooper2 1, %s, 0, %r, %r, 1, p5' % (pitch, fdur, xf),
                'endin']
    elif k == 'reader':
        orc += ['instr 2',
                'aph line p4, p3, p4 + %r' % (RAMP_STEP * seconds * SR),
                'a1 table3 aph, 1, 0', 'endin']
    elif k == 'record':
        orc += ['instr 2', 'asig = 0.25',
                'aph phasor %r' % (SR / float(F)),
                'tablew asig, aph, p4, 1', 'endin']
        for v in range(V):
            sco.append('f %d 0 %d -2 0' % (100 + v, F))
    room = F - 8 - int(RAMP_STEP * seconds * SR)
    for v in range(V):
        if k == 'record':
            sco.append('i 2 0 %g %d' % (seconds, 100 + v))
        elif k == 'reader':
            sco.append('i 2 0 %g %d' % (seconds, case.start(v, room)))
        else:
            st = case.start(v)
            # phasor: the phase; flooper2: the start in seconds
            sco.append('i 2 0 %g %r %r' % (seconds, st / float(case.loop),
                                           st / float(SR)))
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


SPEED_BUS = 16


def sc_score(case, seconds, work):
    """The binary command file for scsynth -N."""
    AR = 2
    defs = []
    k, V, F = case.kind, case.voices, case.frames
    if k == 'vary':
        d = SynthDef('speed')
        sn = d.ugen('SinOsc', AR, [VARY_HZ, 0], 1)
        ma = d.ugen('MulAdd', AR, [(sn, 0), VARY, SPEED], 1)
        d.ugen('Out', AR, [SPEED_BUS, (ma, 0)], 0)
        defs.append(d)
    for v in range(V):
        d = SynthDef('v%d' % v)
        if k in ('loop', 'vary'):
            rate = SPEED
            if k == 'vary':
                rate = (d.ugen('In', AR, [SPEED_BUS], 1), 0)
            # as many outputs as the buffer has channels
            d.ugen('PlayBuf', AR, [0, rate, 1, case.start(v), 1, 0],
                   case.chans)
        elif k == 'reader':
            room = F - 8 - int(RAMP_STEP * seconds * SR)
            st = case.start(v, room)
            ln = d.ugen('Line', AR,
                        [st, st + RAMP_STEP * seconds * SR, seconds, 0], 1)
            d.ugen('BufRd', AR, [0, (ln, 0), 0, 4], 1)
        elif k == 'record':
            dc = d.ugen('DC', AR, [0.25], 1)
            # bufnum, offset, recLevel, preLevel, run, loop, trigger,
            # doneAction, input
            d.ugen('RecordBuf', AR, [1 + v, 0, 1, 0, 1, 1, 1, 0, (dc, 0)], 1)
        defs.append(d)
    first = [osc_msg('/d_recv', synthdef_file(defs))] if defs else []
    if V and k in ('loop', 'vary', 'reader'):
        first.append(osc_msg('/b_allocRead', 0, os.path.join(work, case.src)))
    elif V and k == 'record':
        for v in range(V):
            first.append(osc_msg('/b_alloc', 1 + v, F, 1))
    news = []
    if k == 'vary' and V:
        news.append(osc_msg('/s_new', 'speed', 999, 0, 0))   # head
    for v in range(V):
        news.append(osc_msg('/s_new', 'v%d' % v, 1000 + v, 1, 0))   # tail
    out = osc_bundle(0, first) if first else b''
    if news:
        out += osc_bundle(0, news)
    out += osc_bundle(seconds, [osc_msg('/c_set', 0, 0)])
    return out


# ---- programs ----------------------------------------------------------------

# What each program plays per kind of case.
PEERS = {
    'tonbank': {'loop': 'tblooper~ 4-point', 'vary': 'tblooper~ 4-point',
                'xfade': 'tblooper~ 4-point, xfade',
                'reader': 'tbreader~ 4-point', 'record': 'tbcapture~'},
    'floor': {'loop': 'loop rule + play4', 'vary': 'loop rule + play4',
              'xfade': 'zone pass + 2 play4 + gains',
              'reader': 'ramp + play4', 'record': 'record kernel'},
    'pd': {'loop': 'tabread4~', 'vary': 'tabread4~',
           'reader': 'tabread4~', 'record': 'tabwrite~'},
    'csound-flooper2': {'loop': 'flooper2 linear',
                        'vary': 'flooper2 linear, k-rate pitch',
                        'xfade': 'flooper2 linear, xfade'},
    'csound-table3': {'loop': 'table3', 'vary': 'table3',
                      'reader': 'table3', 'record': 'tablew'},
    'scsynth': {'loop': 'PlayBuf', 'vary': 'PlayBuf',
                'reader': 'BufRd', 'record': 'RecordBuf'},
}


def plays(prog, case):
    """Whether prog takes part in case: its kind of work, the short loop
    (a range inside the buffer, which PlayBuf cannot loop) and more than one
    channel (flooper2 and table3 read one)."""
    if case.kind not in PEERS[prog]:
        return False
    if case.short and prog == 'scsynth':
        return False
    if case.chans > 1 and prog.startswith('csound'):
        return False
    return True


def commands(prog, case, seconds, work, exe):
    """The command line running one case, after writing its files."""
    base = os.path.join(work, '%s-%s' % (prog, case.name))
    if prog == 'tonbank':
        with open(base + '.tb', 'w') as f:
            f.write(tb_script(case, seconds))
        return [exe['tonbank'], base + '.tb']
    if prog == 'floor':
        return [exe['floor'], case.kind,
                str(case.voices), repr(seconds), str(case.vs),
                str(case.frames), '1' if case.spread else '0',
                str(case.loop), str(case.chans), str(case.zone)]
    if prog == 'pd':
        with open(base + '.pd', 'w') as f:
            f.write(pd_patch(case, seconds))
        return [exe['pd'], '-nogui', '-batch', '-noaudio', '-nomidi',
                base + '.pd']
    if prog.startswith('csound'):
        with open(base + '.csd', 'w') as f:
            f.write(csound_file(case, prog.split('-')[1], seconds))
        return [exe['csound'], base + '.csd']
    with open(base + '.osc', 'wb') as f:
        f.write(sc_score(case, seconds, work))
    return [exe['scsynth'], '-D', '0', '-N', base + '.osc', '_',
            base + '.aiff', str(SR), 'AIFF', 'int16', '-o', '1', '-i', '0',
            '-z', str(case.vs)]


def timed(cmd, cwd, cpus, check=None, wrap=None):
    """The processor time (user and system, all threads) the command took:
    on a machine that others load, the time it waited for the processor is
    left out, which the wall clock would count."""
    cmd = (wrap or []) + ['taskset', '-c', cpus] + cmd
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        p = subprocess.Popen(cmd, cwd=cwd, stdout=out, stderr=err)
        _, status, ru = os.wait4(p.pid, 0)
        p.returncode = os.waitstatus_to_exitcode(status)
        t = ru.ru_utime + ru.ru_stime
        out.seek(0)
        err.seek(0)
        stdout, stderr = out.read(), err.read()
    if p.returncode != 0:
        sys.exit('%s failed (%d): %s' % (' '.join(cmd), p.returncode,
                                         stderr.decode(errors='replace')
                                         [-2000:]))
    if check:
        check(stdout.decode(errors='replace'))
    return t


HOST_DSOS = ('libMaxAPI.so', 'libMaxAudio.so', 'tonbank-run')


def dso_samples(data):
    """Samples per shared object in a perf.data file."""
    r = subprocess.run(['perf', 'report', '-i', data, '--stdio', '-n',
                        '--sort', 'dso'], stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL)
    out = {}
    for line in r.stdout.decode(errors='replace').splitlines():
        m = re.match(r'\s*[0-9.]+%\s+(\d+)\s+(\S+)', line)
        if m:
            out[m.group(2)] = out.get(m.group(2), 0) + int(m.group(1))
    return out


def shares(prog, case, a, short, work, exe, cpus):
    """The module's, the host's and the rest's shares of tonbank's cost in
    the case, from perf samples of the long run less those of the short one
    (start-up and set-up left out as in the timing): {group: fraction}."""
    got = []
    for secs in (a.seconds, short):
        data = os.path.join(work, 'perf-%s-%g.data' % (case.name, secs))
        timed(commands(prog, case, secs, work, exe), work, cpus,
              wrap=['perf', 'record', '-q', '-F', '2999', '-o', data, '--'])
        got.append(dso_samples(data))
    diff = {k: got[0].get(k, 0) - got[1].get(k, 0) for k in got[0]}
    groups = {'module': 0, 'host': 0, 'other': 0}
    for k, n in diff.items():
        g = ('module' if k == 'tonbank.so' else
             'host' if k in HOST_DSOS else 'other')
        groups[g] += max(n, 0)
    total = sum(groups.values())
    return {g: n / total for g, n in groups.items()} if total else None


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--build', default=os.path.join(here, '..', 'build'),
                    help='build directory holding bin/tonbank-run')
    ap.add_argument('--floor', default=None,
                    help='the floor program (default: bin/tonbank_floor of '
                    'the build directory)')
    ap.add_argument('--runs', type=int, default=5)
    ap.add_argument('--seconds', type=float, default=5.0)
    ap.add_argument('--short', type=float, default=0.2,
                    help='the shorter run, as a fraction of --seconds')
    ap.add_argument('--voices', type=int, default=256)
    ap.add_argument('--recorders', type=int, default=256)
    ap.add_argument('--cores', default='1,2',
                    help='core counts to run on, each a separate table')
    ap.add_argument('--on', default=None, metavar='CPUS',
                    help='one table pinned to these CPUs (taskset list, e.g. '
                    '13 or 12,13) instead of the first CPUs of --cores')
    ap.add_argument('--cases', default=DEFAULT_CASES)
    ap.add_argument('--peers', default=','.join(PEERS),
                    help='programs to run (those not installed are left out)')
    ap.add_argument('--keep', action='store_true',
                    help='keep the work directory (scripts and patches)')
    ap.add_argument('--no-profile', action='store_true',
                    help='leave out the module\'s and the host\'s shares of '
                    'the recording case (taken with perf when installed)')
    a = ap.parse_args()

    exe = {'tonbank': os.path.abspath(os.path.join(a.build, 'bin',
                                                   'tonbank-run')),
           'floor': os.path.abspath(a.floor or os.path.join(
               a.build, 'bin', 'tonbank_floor')),
           'pd': shutil.which('pd') or shutil.which('puredata'),
           'csound': shutil.which('csound'),
           'scsynth': shutil.which('scsynth')}
    if not os.path.exists(exe['tonbank']):
        sys.exit('no runner at %s: build first' % exe['tonbank'])
    if not os.path.exists(exe['floor']):
        exe['floor'] = None
    if not shutil.which('taskset'):
        sys.exit('no taskset (package util-linux)')
    progs = []
    for p in a.peers.split(','):
        need = 'csound' if p.startswith('csound') else p
        if exe.get(need):
            progs.append(p)
        else:
            print('left out: %s (%s)' % (p, 'build with -DTONBANK_BENCH=ON'
                                         if p == 'floor' else
                                         'not installed'))

    cases = [Case(c, a.voices, a.recorders) for c in a.cases.split(',')]
    work = tempfile.mkdtemp(prefix='tbcompare-')
    for b, ch in sorted({(c.bufname, c.chans) for c in cases}):
        name = 'src-%s%s.wav' % (b, '-ch%d' % ch if ch > 1 else '')
        write_wav16(os.path.join(work, name), SR * BUFFERS[b], chans=ch)
        if any(c.kind == 'record' and c.bufname == b for c in cases):
            write_wav16(os.path.join(work, 'silence-%s.wav' % b),
                        SR * BUFFERS[b], silent=True)
    write_wavf(os.path.join(work, 'speed.wav'), speed_curve())
    short = a.seconds * a.short
    samples = (a.seconds - short) * SR
    zones = {}   # case name -> the zone tblooper~ reports
    profile = not a.no_profile and shutil.which('perf') is not None

    tables = ([a.on] if a.on else
              [','.join(str(i) for i in range(int(c)))
               for c in a.cores.split(',')])
    for cpus in tables:
        ncores = sum(int(r.split('-')[-1]) - int(r.split('-')[0]) + 1
                     for r in cpus.split(','))
        per = {}   # (prog, case name) -> ns per voice and sample, per run
        for r in range(a.runs):
            for case in cases:
                for prog in progs:
                    if not plays(prog, case):
                        continue
                    check = None
                    if prog == 'tonbank' and case.kind == 'xfade':
                        def check(text, case=case):
                            zones[case.name] = check_zone(case, text)
                    # the same case for two lengths: the difference leaves
                    # out start-up, loading and every voice's set-up
                    t_long = timed(commands(prog, case, a.seconds, work, exe),
                                   work, cpus, check)
                    t_short = timed(commands(prog, case, short, work, exe),
                                    work, cpus)
                    per.setdefault((prog, case.name), []).append(
                        (t_long - t_short) / (case.voices * samples) * 1e9)
        print()
        print('%d core%s (taskset -c %s): %d runs each of %g s and %g s at '
              '%d Hz; ns per voice and sample from the difference of the '
              'two, median [lowest-highest]; tb/x: the program\'s figure '
              'over tonbank\'s in the same run, median over the runs; '
              'xfloor: over the floor\'s, likewise' %
              (ncores, 's' if ncores > 1 else '', cpus, a.runs, a.seconds,
               short, SR))
        for name in sorted(zones):
            c = next(x for x in cases if x.name == name)
            print('  %s: tblooper~ reports a crossfade zone of %g frames in a '
                  'range of %d; %.0f%% of the vectors meet it' %
                  (name, zones[name], c.loop,
                   100 * zone_share(c, zones[name])))
        print('| case | program | what | ns/voice/sample | tb/x | xfloor |')
        print('|---|---|---|---|---|---|')
        for case in cases:
            tb = per.get(('tonbank', case.name))
            fl = per.get(('floor', case.name))
            for prog in progs:
                v = per.get((prog, case.name))
                if not v:
                    continue

                def rel(ref):
                    if not ref or ref is v:
                        return '-'
                    q = [x / y for x, y in zip(v, ref) if y > 0]
                    return '%.2f' % statistics.median(q) if q else '-'
                print('| %s | %s | %s | %.2f [%.2f-%.2f] | %s | %s |' %
                      (case.name, prog, PEERS[prog][case.kind],
                       statistics.median(v), min(v), max(v), rel(tb),
                       rel(fl)))
        # each case against its base case, within each repetition
        rows = []
        for case in cases:
            b = case.base()
            for prog in progs:
                v, w = per.get((prog, case.name)), per.get((prog, b))
                if not v or not w:
                    continue
                q = [x / y for x, y in zip(v, w) if y > 0]
                if q:
                    rows.append('| %s / %s | %s | %.2f [%.2f-%.2f] |' %
                                (case.name, b, prog, statistics.median(q),
                                 min(q), max(q)))
        if rows:
            print()
            print('Cost against the base case, the two taken in the same '
                  'repetition: median [lowest-highest] of the ratios')
            print('| cases | program | ratio |')
            print('|---|---|---|')
            print('\n'.join(rows))
        if profile and 'tonbank' in progs:
            for case in cases:
                if case.kind != 'record':
                    continue
                sh = shares('tonbank', case, a, short, work, exe, cpus)
                tb = per.get(('tonbank', case.name))
                if not sh or not tb:
                    continue
                ns = statistics.median(tb)
                print()
                print('%s, tonbank\'s cost by where it is spent (perf '
                      'samples of the long run less the short one): the '
                      'module (tonbank.so) %.0f%% = %.2f ns, the host '
                      '(libMaxAPI, libMaxAudio, tonbank-run) %.0f%% = %.2f '
                      'ns, the rest (C library, kernel) %.0f%% = %.2f ns' %
                      (case.name, 100 * sh['module'], sh['module'] * ns,
                       100 * sh['host'], sh['host'] * ns, 100 * sh['other'],
                       sh['other'] * ns))
        sys.stdout.flush()
    if a.keep:
        print('work directory: ' + work)
    else:
        shutil.rmtree(work)


if __name__ == '__main__':
    main()
