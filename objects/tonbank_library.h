// The library's main routine and the registration functions of its classes.
#ifndef TONBANK_OBJECTS_TONBANK_LIBRARY_H
#define TONBANK_OBJECTS_TONBANK_LIBRARY_H

// Posts the banner and registers the three classes (main thread, at load).
void tonbank_main();
void tbcapture_tilde_setup();
void tbreader_tilde_setup();
void tblooper_tilde_setup();

// What the exported entry does: lib_init("tonbank", tonbank_main).  Tests
// that link the classes statically call it once instead of the entry.
void tonbank_load();

#endif
