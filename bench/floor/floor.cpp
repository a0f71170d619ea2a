// tonbank_floor: the floor under the comparison with the peers
// (bench/compare_peers.py).  The same work as a case of the comparison,
// with the same arithmetic as the objects -- the position rules of
// dsp/loop.h and dsp/zone.h, the play kernels of dsp/play.h, the recording
// kernels of dsp/reckernel.h -- called directly on plain arrays: no host,
// no framework, no object, no signal chain, no input copies, no outlet.
// What tonbank costs above this is what the objects and the host add.
//
//   tonbank_floor CASE VOICES SECONDS VS FRAMES SPREAD [LOOP [CHANNELS [ZONE]]]
//
// CASE: loop, vary, xfade, reader, record or empty; VOICES voices (or
// recorders) at 44.1 kHz for SECONDS, VS samples per vector, a buffer of
// FRAMES frames (each recorder its own) and CHANNELS channels (1 unless
// given; loop and vary only); the players loop its first LOOP frames (all
// unless given), the crossfade with a zone of ZONE frames (4096 unless
// given); SPREAD 1 places the voices evenly over the loop, 0 all at one
// place.  Vectors of fewer than eight samples of one channel take the
// positions and the 4-point reading one sample at a time, inline, as the
// lean form of the same steps.  Prints a checksum of the outputs so that
// nothing is left out.
#include "dsp/fade.h"
#include "dsp/loop.h"
#include "dsp/play.h"
#include "dsp/reckernel.h"
#include "dsp/zone.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const double sr = 44100;
const double speed = 1.0123;

struct Voice {
    double o;
    std::vector<double> pos, out, zp, zg, zs;
};

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 7 || argc > 10) {
        std::fprintf(stderr,
                     "usage: tonbank_floor CASE VOICES SECONDS VS FRAMES "
                     "SPREAD [LOOP [CHANNELS [ZONE]]]\n");
        return 2;
    }
    const std::string kind = argv[1];
    const int voices = std::atoi(argv[2]);
    const double seconds = std::atof(argv[3]);
    const int n = std::atoi(argv[4]);
    const int frames = std::atoi(argv[5]);
    const bool spread = std::atoi(argv[6]) != 0;
    const int loop = argc > 7 ? std::atoi(argv[7]) : frames;
    const int chans = argc > 8 ? std::atoi(argv[8]) : 1;
    const float zonelen = argc > 9 ? float(std::atof(argv[9])) : 4096.f;
    if (n <= 0 || frames <= 8 || voices < 0 || loop <= 8 || loop > frames ||
        chans < 1 || chans > 8)
        return 2;
    const long vectors = long(std::ceil(seconds * sr / n));
    const size_t len = size_t(n);

    std::vector<float> snd(size_t(frames) * size_t(chans));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < chans; ++c)
            snd[size_t(i) * size_t(chans) + size_t(c)] =
                float(0.5 * std::sin(2 * M_PI * 220 * (c + 1) * i / sr));
    std::vector<Voice> v(static_cast<size_t>(voices));
    std::vector<std::vector<double>> extra(size_t(voices) * size_t(chans - 1),
                                           std::vector<double>(len, 0));
    for (int k = 0; k < voices; ++k) {
        Voice &x = v[size_t(k)];
        x.o = spread ? double(loop) * k / (voices ? voices : 1) : 0;
        x.pos.assign(len, 0);
        x.out.assign(len, 0);
    }
    double sum = 0;

    if ((kind == "loop" || kind == "vary") && n < 8 && chans == 1) {
        // one sample at a time: the loop rule's step and the 4-point
        // reading inline, as the chain and the kernel compute them
        typedef tbdsp::interp_cubic I;
        const tbdsp::loop_rule r{0, double(loop), double(loop)};
        const double lo = double(I::before), hi = double(loop) - I::after;
        const bool vary = kind == "vary";
        double spd[8];
        for (int i = 0; i < n; ++i) spd[i] = speed;
        for (long t = 0; t < vectors; ++t) {
            if (vary)
                for (int i = 0; i < n; ++i)
                    spd[i] = speed + 0.01 * std::sin(1e-4 * double(t * n + i));
            for (Voice &x : v) {
                double o = x.o;
                for (int i = 0; i < n; ++i) {
                    const double sp = spd[i];
                    r.apply(o);
                    int64_t fr[I::taps];
                    const float f = tbdsp::detail::at<I, true>(
                        o, 0, loop - 1, loop, lo, hi, fr);
                    float q[I::taps];
                    for (int j = 0; j < I::taps; ++j) q[j] = snd[size_t(fr[j])];
                    x.out[size_t(i)] =
                        I::eval<tbdsp::lanes_double>(q, f);
                    o = r.step(o, sp);
                }
                x.o = o;
            }
        }
    } else if (kind == "loop" || kind == "vary" || kind == "reader") {
        // positions by the loop rule (the reader: a ramp, handed over as
        // positions), the 4-point kernel over them
        std::vector<double> spd(len, speed);
        const tbdsp::loop_rule rule{0, double(loop), double(loop)};
        // the member the players select for the layout
        const tbdsp::kernel k4 = tbdsp::select(4, true, chans, chans);
        for (long t = 0; t < vectors; ++t) {
            if (kind == "vary")
                for (int i = 0; i < n; ++i)
                    spd[size_t(i)] =
                        speed + 0.01 * std::sin(1e-4 * double(t * n + i));
            for (size_t vi = 0; vi < v.size(); ++vi) {
                Voice &x = v[vi];
                tbdsp::loop_rule r = rule;
                if (kind == "reader") {
                    for (int i = 0; i < n; ++i)
                        x.pos[size_t(i)] = x.o + 0.1987 * i;
                    x.o += 0.1987 * n;
                    if (x.o >= frames - 4) x.o = 1;
                } else
                    tbdsp::positions(r, x.o, spd.data(), x.pos.data(), n);
                double *outv[8] = {x.out.data()};
                for (int c = 1; c < chans; ++c)
                    outv[c] = extra[vi * size_t(chans - 1) + size_t(c - 1)].data();
                if (kind == "reader")
                    tbdsp::play4<1, 1, false>(snd.data(), 0, frames, n, 1, 1,
                                               x.pos.data(), outv);
                else
                    k4(snd.data(), 0, loop, n, chans, chans, x.pos.data(),
                       outv);
            }
        }
    } else if (kind == "xfade") {
        // the crossfading engine's work: the zone pass, both readers, the
        // two gain lookups, the weighted sum; a zone of 4096 frames inside
        // a loop over the whole buffer
        tbdsp::zone z{0, 0, 0};
        tbdsp::place_zone(0, loop, zonelen, tbdsp::inside_loop, frames, z);
        const tbdsp::zone_geometry g(z.zonemin, z.zonemax, z.zonelen);
        std::vector<float> fl(tbdsp::fade_entries);
        tbdsp::fill_fade<tbdsp::fade_linear>(fl.data());
        std::vector<double> spd(len, speed);
        for (Voice &x : v) {
            x.zp.assign(len, 0);
            x.zg.assign(len, 0);
            x.zs.assign(len, 0);
            if (x.o < g.lo || !(g.hi > x.o)) x.o = g.lo;
        }
        for (long t = 0; t < vectors; ++t)
            for (Voice &x : v) {
                bool bang = false;
                double *outv[1] = {x.out.data()};
                const int lo = int(z.zonemin), hi = int(z.zonemax);
                if (tbdsp::ramp(g, x.o, spd.data(), x.pos.data(), n)) {
                    tbdsp::play4<1, 1, true>(snd.data(), lo, hi, n, 1, 1,
                                              x.pos.data(), outv);
                    continue;
                }
                const bool in = tbdsp::zone_pass(g, x.o, spd.data(),
                                                 x.pos.data(), x.zp.data(),
                                                 x.zg.data(), n, bang);
                tbdsp::play4<1, 1, true>(snd.data(), lo, hi, n, 1, 1,
                                          x.pos.data(), outv);
                if (!in) continue;
                double *zsv[1] = {x.zs.data()};
                tbdsp::play4<1, 1, true>(snd.data(), lo, hi, n, 1, 1,
                                          x.zp.data(), zsv);
                for (int i = 0; i < n; ++i)
                    x.zp[size_t(i)] = x.zg[size_t(i)] * -1 + 512;
                double *zgv[1] = {x.zg.data()}, *zpv[1] = {x.zp.data()};
                tbdsp::play2<1, 1, false>(fl.data(), 0, tbdsp::fade_entries,
                                           n, 1, 1, x.zg.data(), zgv);
                tbdsp::play2<1, 1, false>(fl.data(), 0, tbdsp::fade_entries,
                                           n, 1, 1, x.zp.data(), zpv);
                tbdsp::crossmix(x.out.data(), x.zs.data(), x.zg.data(),
                                x.zp.data(), n);
            }
    } else if (kind == "record") {
        // a looping recorder per buffer, message mode, no mix, the
        // position written by nobody
        std::vector<std::vector<float>> bufs(
            static_cast<size_t>(voices),
            std::vector<float>(static_cast<size_t>(frames)));
        std::vector<double> a(len, 0.25), gate(len, 1);
        const double *in[2] = {a.data(), gate.data()};
        const tbrec::RecKernel k = tbrec::select_any(false, tbrec::mix_none,
                                                     true);
        std::vector<int> rp(static_cast<size_t>(voices), 0);
        for (long t = 0; t < vectors; ++t)
            for (int c = 0; c < voices; ++c) {
                tbrec::RecBlock b{bufs[size_t(c)].data(), 1, frames, 0, frames,
                                  0, 1.f, 1, in, nullptr, n, rp[size_t(c)],
                                  true, true, false, false};
                k(b);
                rp[size_t(c)] = b.pos;
            }
        for (auto &b : bufs) sum += b[size_t(frames) / 2];
    } else if (kind != "empty") {
        std::fprintf(stderr, "tonbank_floor: unknown case %s\n", kind.c_str());
        return 2;
    }
    for (const Voice &x : v) sum += x.out[0] + x.out[len - 1];
    std::printf("%.17g\n", sum);
    return 0;
}
