// The library module's one export: the host calls `main` once at load.
#include "tonbank_library.h"

#if defined(_WIN32)
#include <windows.h>

extern "C" __declspec(dllexport) int main()
{
    tonbank_load();
    return 0;
}

// Called by the start-up code on load and unload; nothing to do.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
#else
// The host looks the export up by this name, with C linkage.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wmain"
#endif
extern "C" __attribute__((visibility("default"))) int main()
{
    tonbank_load();
    return 0;
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
#endif
