// Whether a sanitizer's allocator stands in for the C library's heap: it
// touches and keeps memory of its own, so page and heap figures differ.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define LUMERIS_OWN_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LUMERIS_OWN_ALLOCATOR 1
#endif
