// How the typesetting process keeps the memory its jobs free.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tessalind {

// glibc by default moves its mmap threshold with what the program has freed, so from one process to the next
// a job's page buffers and glyph tables land either in reused heap or in fresh mappings whose every page is
// faulted in anew: the live sample took 21 ms in one process and 35 ms in another. Fixed thresholds keep what
// a job frees for the next; `IdleGiveBack` hands back the excess once the process is idle.
inline void keep_freed_memory_between_jobs() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 32 << 20);   // the largest glibc takes; a whole book's PDF still gets its own mapping
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

// The process's resident memory, or 0 when it cannot be read.
inline size_t resident_bytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long size = 0, resident = 0;
  const bool read = std::fscanf(f, "%lu %lu", &size, &resident) == 2;
  std::fclose(f);
  return read ? resident * static_cast<size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

// Once the process is idle, gives back what its jobs freed when it has grown by more than `kept` since the
// last time: a book at print resolution leaves a hundred megabytes and more, and those go back; what a live
// sample uses (about 25 MB) stays for the next one, however long the writer pauses, also after a book.
// glibc's own count of free bytes cannot tell the two apart: memory handed back still counts as free.
class IdleGiveBack {
 public:
  static constexpr size_t kept = size_t{64} << 20;

  IdleGiveBack() : after_last_(resident_bytes()) {}

  void on_idle() {
    const size_t now = resident_bytes();
    if (now != 0 && now <= after_last_ + kept) return;
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    after_last_ = resident_bytes();
  }

 private:
  size_t after_last_;  // resident after the last give-back, or at the start
};

}  // namespace tessalind
