#!/usr/bin/env python3
"""Peak memory of tonbank-run loading wide, short sound files.

A sound file of one frame takes memory for that frame, whatever its channel
count: this loads WAV files of 1, 256 and 1024 channels of one frame (and,
beside them, an empty buffer, the runner's own floor; and the widest at
another rate, resampled) and prints each peak resident size.  With
--limit-mb it exits 1 when one of them passes it.

    bench/runner_memory.py [--build build] [--limit-mb 20]
"""
import argparse
import os
import struct
import sys
import tempfile


def wav(path, channels, frames=1, rate=44100):
    data = struct.pack('<%df' % (frames * channels), *([0.5] * (frames * channels)))
    fmt = struct.pack('<HHIIHH', 3, channels, rate, rate * channels * 4, channels * 4, 32)
    body = b'WAVEfmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + \
        struct.pack('<I', len(data)) + data
    with open(path, 'wb') as f:
        f.write(b'RIFF' + struct.pack('<I', len(body)) + body)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--build', default='build')
    ap.add_argument('--limit-mb', type=float, default=None)
    args = ap.parse_args()
    runner = os.path.abspath(os.path.join(args.build, 'bin', 'tonbank-run'))
    with tempfile.TemporaryDirectory() as d:
        rows = []
        cases = [('empty buffer, 1 frame', 'buffer a 1\ninfo a\n', None)]
        for ch, rate in ((1, 44100), (256, 44100), (1024, 44100), (1024, 96000)):
            name = 'w%d_%d.wav' % (ch, rate)
            wav(os.path.join(d, name), ch, rate=rate)
            what = '%d channels, 1 frame%s' % (ch, '' if rate == 44100 else ', resampled')
            cases.append((what, 'load a %s\ninfo a\n' % os.path.join(d, name),
                          'a: 1 frames, %d channels' % ch))
        for what, script, expect in cases:
            with open(os.path.join(d, 's.tb'), 'w') as f:
                f.write(script)
            # Spawned, not forked, so that the peak is the runner's alone.
            out = os.path.join(d, 'out.txt')
            fd = os.open(out, os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
            pid = os.posix_spawn(runner, [runner, '--quiet', os.path.join(d, 's.tb')],
                                 os.environ, file_actions=[(os.POSIX_SPAWN_DUP2, fd, 1),
                                               (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)])
            os.close(fd)
            _, status, usage = os.wait4(pid, 0)
            with open(out) as f:
                text = f.read()
            if status != 0 or (expect and expect not in text):
                sys.exit('tonbank-run did not load %s: %s' % (what, text))
            rows.append((what, usage.ru_maxrss / 1024.0))
        for what, mb in rows:
            print('%-34s %8.1f MB peak' % (what, mb))
        over = [what for what, mb in rows if args.limit_mb is not None and mb > args.limit_mb]
        if over:
            print('over the limit of %.1f MB: %s' % (args.limit_mb, ', '.join(over)))
            return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
