#pragma once

// DV_GLIBC_MALLOC: 1 when this program allocates through glibc's malloc, so that glibc's upkeep
// calls (mallopt, malloc_trim) reach the allocator in use. Under a sanitizer with an allocator of
// its own, malloc is the sanitizer's and glibc's is never set up: the first calls into it from
// two threads at once then each attach their thread to its main arena, and the second of them
// to end aborts inside glibc. There the calls are left out; they would tune an allocator nobody
// uses.

#include <cstddef>  // any header of the C library's says whether it is glibc

#if defined(__GLIBC__)
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DV_GLIBC_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define DV_GLIBC_MALLOC 0
#endif
#endif
#endif

#if !defined(DV_GLIBC_MALLOC)
#if defined(__GLIBC__)
#define DV_GLIBC_MALLOC 1
#else
#define DV_GLIBC_MALLOC 0
#endif
#endif
