// Root services of the framework: console reports and memory blocks.
//
// post/error may be called from any thread: the text is formatted into a
// buffer on the caller's stack and handed to the host as the argument of a
// "%s" format, so a '%' inside a name is printed as it stands.  The host
// gets the object the line is about (the one whose lock the thread holds,
// or the one being created), so its console can show and find it; it marks
// an error as one itself, so the text carries no marking of ours.  Called
// inside an object's lock, the text is handed over when the lock is left
// (obdefer.h), so a slow console never holds up the object's signal routine.
//
// Every framework allocation carries a 64-bit size header in front of the
// payload.  The total (payload + header) decides the heap: below 32000 bytes
// the host heap, otherwise the standard heap; the release reads the stored
// total to pick the same heap again.
#include "obroot.h"
#include "obdefer.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const size_t kReportSize = 1024;      // one console line, terminator included
const size_t kHostHeapLimit = 32000;  // totals below this use the host heap

// Formats one console line and hands it on: inside an object's lock it waits
// until the lock is left, else it goes to the host now.
void report(bool err, const char *format, va_list ap) OBRIX_PRINTF(2, 0);
void report(bool err, const char *format, va_list ap)
{
    char buf[kReportSize];
    // vsnprintf cuts at kReportSize - 1 characters and always terminates.
    int n = vsnprintf(buf, sizeof buf, format, ap);
    if (n < 0) buf[0] = 0;
    if (obrix_defer::Holding())
        obrix_defer::Post(err, buf, obrix_defer::Speaker());
    else if (err)
        object_error(obrix_defer::Speaker(), "%s", buf);
    else
        object_post(obrix_defer::Speaker(), "%s", buf);
}

}  // namespace

void obrix_root_single::post(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    report(false, format, ap);
    va_end(ap);
}

void obrix_root_single::error(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    report(true, format, ap);
    va_end(ap);
}

// ---- heap choice ----------------------------------------------------------

void *obrix_root_single::HeapAlloc(size_t total)
{
    if (total < kHostHeapLimit) return sysmem_newptr(total);
    return malloc(total);
}

void obrix_root_single::HeapFree(void *raw, size_t total)
{
    if (!raw) return;
    if (total < kHostHeapLimit)
        sysmem_freeptr(raw);
    else
        free(raw);
}

// ---- sized blocks ---------------------------------------------------------

void *obrix_root_single::operator new(size_t size)
{
    const uint64_t total = (uint64_t)size + sizeof(uint64_t);
    char *raw = static_cast<char *>(HeapAlloc((size_t)total));
    if (!raw) throw std::bad_alloc();
    memcpy(raw, &total, sizeof total);
    return raw + sizeof(uint64_t);
}

void obrix_root_single::operator delete(void *p)
{
    if (!p) return;
    char *raw = static_cast<char *>(p) - sizeof(uint64_t);
    uint64_t total;
    memcpy(&total, raw, sizeof total);
    HeapFree(raw, (size_t)total);
}

void *obrix_root_single::operator new[](size_t size)
{
    return obrix_root_single::operator new(size);
}

void obrix_root_single::operator delete[](void *p)
{
    obrix_root_single::operator delete(p);
}

// ---- aligned blocks -------------------------------------------------------
//
//   raw ... slack ... [raw pointer][total] payload (aligned)
//
// The payload starts at the first aligned address at least 16 bytes past the
// block start, so the two words always fit in front of it.

void *obrix_root_single::NewAligned(size_t size, int alignbits)
{
    size_t align = alignbits >= 8 ? (size_t)alignbits / 8 : 1;
    const uint64_t total = (uint64_t)size + (align - 1) + 16;
    char *raw = static_cast<char *>(HeapAlloc((size_t)total));
    if (!raw) throw std::bad_alloc();
    uintptr_t at = (uintptr_t)raw + 16;
    at = (at + align - 1) / align * align;
    char *payload = reinterpret_cast<char *>(at);
    memcpy(payload - 16, &raw, sizeof raw);
    memcpy(payload - 8, &total, sizeof total);
    return payload;
}

void obrix_root_single::FreeAligned(void *p)
{
    if (!p) return;
    char *payload = static_cast<char *>(p);
    char *raw;
    uint64_t total;
    memcpy(&raw, payload - 16, sizeof raw);
    memcpy(&total, payload - 8, sizeof total);
    HeapFree(raw, (size_t)total);
}
