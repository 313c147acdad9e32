// How the typesetting process keeps the memory its jobs free.
#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tessalind {

// glibc by default moves its mmap threshold with what the program has freed, so from one process to the next
// a job's page buffers and glyph tables land either in reused heap or in fresh mappings whose every page is
// faulted in anew: the live sample took 21 ms in one process and 35 ms in another. Fixed thresholds keep what
// a job frees for the next; the process gives it all back once it has been idle a while.
inline void keep_freed_memory_between_jobs() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 32 << 20);   // the largest glibc takes; a whole book's PDF still gets its own mapping
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

// Gives back what the jobs freed and the process keeps under `keep_freed_memory_between_jobs`.
inline void release_free_memory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace tessalind
