/*
 * Turns jobs into bytes for a stream socket and back. Writer gathers a frame in memory and
 * send_all pushes it out; every Reader field comes through fill, which draws on one 64 KiB buffer.
 * Nothing in the bytes names a field, so write_job and read_job must keep the same order. Once
 * Broken is thrown, bytes already taken are not put back.
 */
#include "typesetter/wire.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

namespace tessalind::wire {

void Writer::u64(uint64_t v) {
  // Lowest byte first, whatever the machine's own order: 258 goes out as 2, 1 and six zeros.
  for (int i = 0; i < 8; ++i) u8(static_cast<uint8_t>(v >> (8 * i)));
}

void Writer::f64(double v) { u64(std::bit_cast<uint64_t>(v)); }

void Writer::str(std::string_view s) {
  u64(s.size());
  out_.append(s);
}

bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // Never SIGPIPE: a side that has gone is an answer, not a reason to end.
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void Reader::fill(char* to, size_t n) {
  while (n > 0) {
    if (at_ == end_) {
      // A large field is read straight into place.
      if (n >= buf_.size()) {
        // Reached only with the buffer empty, so no earlier byte is skipped; asking for at most n
        // leaves the next field's bytes in the socket.
        ssize_t got = ::read(fd_, to, n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw Broken(got == 0 ? "the stream ended" : std::strerror(errno));
        to += got;
        n -= static_cast<size_t>(got);
        continue;
      }
      ssize_t got = ::read(fd_, buf_.data(), buf_.size());
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) throw Broken(got == 0 ? "the stream ended" : std::strerror(errno));
      at_ = 0;
      end_ = static_cast<size_t>(got);
    }
    size_t take = std::min(n, end_ - at_);
    std::memcpy(to, buf_.data() + at_, take);
    at_ += take;
    to += take;
    n -= take;
  }
}

uint8_t Reader::u8() {
  char c;
  fill(&c, 1);
  return static_cast<uint8_t>(c);
}

Frame Reader::frame() { return static_cast<Frame>(u8()); }

uint64_t Reader::u64() {
  unsigned char b[8];
  fill(reinterpret_cast<char*>(b), 8);
  uint64_t v = 0;
  // Widened before the shift, since an int cannot be shifted by up to 56 bits.
  for (int i = 0; i < 8; ++i) v |= uint64_t{b[i]} << (8 * i);
  return v;
}

double Reader::f64() { return std::bit_cast<double>(u64()); }

std::string Reader::str(uint64_t limit) {
  uint64_t n = u64();
  if (n > limit) throw Broken("a field longer than any job's");
  std::string s(static_cast<size_t>(n), '\0');
  fill(s.data(), s.size());
  return s;
}

std::string write_job(const Job& job) {
  Writer w(job.kind);
  w.str(job.fault);
  w.str(job.document);
  w.str(job.print_style);
  w.str(job.resources);
  w.u8(job.bundle ? 1 : 0);
  if (job.bundle) w.str(*job.bundle);
  w.f64(job.ppi);
  w.u64(job.wanted.size());
  for (uint64_t p : job.wanted) w.u64(p);
  w.str(job.dir);
  // bytes() gives a reference, so without the move the whole job would be copied.
  return std::move(w.bytes());
}

Job read_job(Reader& r, Frame kind) {
  Job job;
  job.kind = kind;
  job.fault = r.str(64);
  job.document = r.str();
  job.print_style = r.str();
  job.resources = r.str();
  if (r.u8()) job.bundle = r.str();
  job.ppi = r.f64();
  uint64_t n = r.u64();
  if (n > Reader::kMostBytes / 8) throw Broken("a page list longer than any job's");
  // The count is still only a claim: at most 65536 entries, 512 KiB, are reserved up front, and a
  // longer list grows as its numbers arrive.
  job.wanted.reserve(static_cast<size_t>(std::min<uint64_t>(n, 1 << 16)));
  for (uint64_t i = 0; i < n; ++i) job.wanted.push_back(r.u64());
  job.dir = r.str();
  return job;
}

}  // namespace tessalind::wire
