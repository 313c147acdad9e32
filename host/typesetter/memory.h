// How the typesetting process keeps the memory its jobs free.
#pragma once

#include <cstddef>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tessalind {

// glibc by default moves its mmap threshold with what the program has freed, so from one process to the next
// a job's page buffers and glyph tables land either in reused heap or in fresh mappings whose every page is
// faulted in anew: the live sample took 21 ms in one process and 35 ms in another. Fixed thresholds keep what
// a job frees for the next; past `kFreedMemoryKept` it goes back once the process has been idle a while.
inline void keep_freed_memory_between_jobs() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 32 << 20);   // the largest glibc takes; a whole book's PDF still gets its own mapping
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

// What a live sample leaves freed (about 25 MB) is kept for the next one, however long the writer pauses;
// a book at print resolution frees hundreds of megabytes, and those go back.
constexpr size_t kFreedMemoryKept = size_t{64} << 20;

// Gives back what the jobs freed and the process keeps under `keep_freed_memory_between_jobs`, when that is
// more than `kFreedMemoryKept`.
inline void release_free_memory_beyond_kept() {
#if defined(__GLIBC__)
#if __GLIBC_PREREQ(2, 33)
  if (mallinfo2().fordblks <= kFreedMemoryKept) return;
#endif
  malloc_trim(0);
#endif
}

}  // namespace tessalind
