/*
 * multichannel.h - the control side of multichannel cords in the
 * substitute host (the rest of the control side is hostsim.h).
 *
 * How dsp_start counts channels, sources before the objects they feed and
 * before any "dsp64": a "multichannelsignal" outlet carries what the object
 * answers to "multichanneloutputs" (A_CANT, t_mcoutputsmethod, with the
 * outlet's index, 0 leftmost; 1 without the method, kept within 1 to
 * MC_MAX_CHANS), a "signal" outlet one channel.  A signal inlet has one
 * channel, or, when the object set Z_MC_INLETS in z_misc, as many as the
 * widest cord to it (1 when none is connected; a cord from an object placed
 * later, in a feedback loop, counts 1); several cords to one inlet sum
 * channel by channel, and an inlet without Z_MC_INLETS takes the first
 * channel of each.  An object with "inputchanged" (A_CANT,
 * t_inputchangedmethod) is told each signal inlet's count after its outlets
 * were asked, and asked again when it answers nonzero for any.  In its
 * "dsp64" the object may ask the chain with object_method for
 * "getnuminputchannels" and "getnumoutputchannels" (x, index); the perform
 * routine gets one vector per channel, inlets (outlets) in order.  The
 * counts stay as they are until the next dsp_start: a cord made while the
 * chain runs feeds only the channels its inlet has.
 *
 * signal_input feeds an inlet's first channel; signal_output gives an
 * outlet's first channel.  [main-thread]
 */
#ifndef TONBANK_HOSTSIM_MULTICHANNEL_H
#define TONBANK_HOSTSIM_MULTICHANNEL_H

#include "hostsim.h"

namespace hostsim {

/* True when outlet n was created as a "multichannelsignal" outlet (which
 * outlet_is_signal counts as a signal outlet). */
MAXAPI_EXPORT bool outlet_is_multichannel(t_object *x, int n);

/* Channel `channel` (from 0) of what signal outlet n of x carried in the
 * last vector; null when x has no such outlet or channel or the chain is
 * not running. */
MAXAUDIO_EXPORT const double *signal_output(t_object *x, int outlet,
                                            int channel);
/* Channels of signal outlet n / signal inlet m of x in the running chain;
 * 0 when x is not in it or has no such port. */
MAXAUDIO_EXPORT int signal_output_channels(t_object *x, int outlet);
MAXAUDIO_EXPORT int signal_input_channels(t_object *x, int inlet);

}  // namespace hostsim

#endif
