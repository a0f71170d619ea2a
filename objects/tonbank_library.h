// The library's main routine and the registration functions of its classes.
#ifndef TONBANK_OBJECTS_TONBANK_LIBRARY_H
#define TONBANK_OBJECTS_TONBANK_LIBRARY_H

// Posts the banner and registers the three classes [main-thread], at load.
void tonbank_main();

// The "helpname" message of the shared host class (A_CANT) [main-thread]:
// writes the name the object was created under into the host's buffer of
// at least 256 characters.
struct object;
void tonbank_helpname(object *x, char *name);

// What the exported entry does: lib_init("tonbank", tonbank_main).  Tests
// that link the classes statically call it once instead of the entry.
void tonbank_load();

#endif
