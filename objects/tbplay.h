// Playback kernel definitions (included by tbvoice.h).
#ifndef TONBANK_OBJECTS_TBPLAY_H
#define TONBANK_OBJECTS_TBPLAY_H
#endif
