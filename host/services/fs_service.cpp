// File operations for the page: any path of the machine except the web view's own data folder; reading
// lines only in the application's own folders.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/application.h"
#include "app/permissions.h"
#include "bridge/args.h"
#include "services/env.h"

namespace tessalind {

namespace fs = std::filesystem;

namespace {

PathRules rules_of(const ServiceEnv& env) { return page_path_rules(env.folders); }

// Checks a path on a worker: resolving it reads the disk, which may be slow.
fs::path checked(const PathRules& rules, const std::string& raw, PathScope scope = PathScope::AnyPath,
                 bool keep_last_link = false) {
  PathCheck c = check_path(rules, raw, scope, keep_last_link);
  if (!c.error.empty()) throw CallError(c.error);
  return c.resolved;
}

std::string system_error(const std::string& path, int err) { return path + ": " + std::strerror(err); }

// The path was resolved with every link followed; a link that appears in its place after the check is not
// followed (O_NOFOLLOW), so it cannot lead into the denied folder.
std::string read_whole(const fs::path& p, const std::string& shown) {
  // Not blocking on open: a named pipe with no writer would hold a worker for good.
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) throw CallError(system_error(shown, errno));
  struct stat st{};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw CallError(system_error(shown, EISDIR));
  }
  // A device or a pipe may never end (/dev/zero) or never answer; only files are read.
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw CallError(shown + ": not a regular file");
  }
  std::string out;
  if (st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      throw CallError(system_error(shown, e));
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

void append_to(const fs::path& p, const std::string& shown, std::string_view bytes) {
  int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) throw CallError(system_error(shown, errno));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int e = errno;
      ::close(fd);
      throw CallError(system_error(shown, e));
    }
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

void write_to(const fs::path& p, const std::string& shown, std::string_view bytes, bool append, unsigned pause_ms) {
  if (append) return append_to(p, shown, bytes);
  std::string err = write_file_atomically(p, bytes, pause_ms);
  if (!err.empty()) throw CallError(shown + err.substr(p.string().size()));
}

// Runs a file operation, its path check included, on the file pool so that neither a large file nor a
// slow disk ever holds up the window.
template <typename F>
void on_worker(ServiceEnv& env, BridgeCall& call, ReplyFn reply, F work) {
  env.run_job([work = std::move(work), reply, call = std::move(call)]() mutable {
    try {
      reply(work(call));
    } catch (const CallError& e) {
      reply(BridgeReply::fail(e.what()));
    } catch (const std::exception& e) {
      reply(BridgeReply::fail(e.what()));
    }
  });
}

// One function per operation, each named as the page calls it.
namespace op {

void exists(ServiceEnv& env, BridgeCall& call, ReplyFn reply) {
  std::string raw = Args(call).string("path");
  on_worker(env, call, reply, [rules = rules_of(env), raw](BridgeCall&) {
    fs::path p = checked(rules, raw);
    std::error_code ec;
    return BridgeReply::ok(fs::exists(p, ec));
  });
}

void mkdir(ServiceEnv& env, BridgeCall& call, ReplyFn reply) {
  Args a(call);
  std::string raw = a.string("path");
  bool recursive = a.boolean("recursive", false);
  on_worker(env, call, reply, [rules = rules_of(env), raw, recursive](BridgeCall&) {
    fs::path p = checked(rules, raw);
    std::error_code ec;
    if (recursive) fs::create_directories(p, ec);
    else if (!fs::create_directory(p, ec) && !ec) ec = std::make_error_code(std::errc::file_exists);
    if (ec) throw CallError(raw + ": " + ec.message());
    return BridgeReply::ok(nullptr);
  });
}

void read_dir(ServiceEnv& env, BridgeCall& call, ReplyFn reply) {
  std::string raw = Args(call).string("path");
  on_worker(env, call, reply, [rules = rules_of(env), raw](BridgeCall&) {
    fs::path p = checked(rules, raw);
    std::error_code ec;
    Json out = Json::array();
    for (fs::directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code e2;
      bool link = it->is_symlink(e2);
      out.push_back({{"name", it->path().filename().string()},
                     {"isDirectory", it->is_directory(e2)},
                     {"isFile", it->is_regular_file(e2)},
                     {"isSymlink", link}});
    }
    if (ec) throw CallError(raw + ": " + ec.message());
    return BridgeReply::ok(std::move(out));
  });
}

void read_file(ServiceEnv& env, BridgeCall& call, ReplyFn reply) {
  std::string raw = Args(call).string("path");
  on_worker(env, call, reply, [rules = rules_of(env), raw](BridgeCall&) {
    return BridgeReply::data(read_whole(checked(rules, raw), raw));
  });
}

void read_text_file(ServiceEnv& env, BridgeCall& call, ReplyFn reply) {
  std::string raw = Args(call).string("path");
  on_worker(env, call, reply, [rules = rules_of(env), raw](BridgeCall&) {
    return BridgeReply::ok(read_whole(checked(rules, raw), raw));
  });
}

void read_text_file_lines(ServiceEnv& env, BridgeCall& call, ReplyFn reply) {
  std::string raw = Args(call).string("path");
  on_worker(env, call, reply, [rules = rules_of(env), raw](BridgeCall&) {
    std::string text = read_whole(checked(rules, raw, PathScope::AppFolders), raw);
    Json lines = Json::array();
    size_t start = 0;
    while (start < text.size()) {
      size_t nl = text.find('\n', start);
      size_t end = nl == std::string::npos ? text.size() : nl;
      std::string line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(std::move(line));
      start = nl == std::string::npos ? text.size() : nl + 1;
    }
    return BridgeReply::ok(std::move(lines));
  });
}

void write_text_file(ServiceEnv& env, BridgeCall& call, ReplyFn reply) {
  Args a(call);
  std::string raw = a.string("path");
  (void)a.string("contents");
  bool append = a.boolean("append", false);
  on_worker(env, call, reply, [rules = rules_of(env), raw, append, pause = env.write_pause_ms](BridgeCall& c) {
    fs::path p = checked(rules, raw);
    write_to(p, raw, Args(c).string("contents"), append, pause);
    return BridgeReply::ok(nullptr);
  });
}

void write_file(ServiceEnv& env, BridgeCall& call, ReplyFn reply) {
  Args a(call);
  std::string raw = a.string("path");
  std::string data = a.bytes("data");
  bool append = a.boolean("append", false);
  call.body.reset();
  on_worker(env, call, reply, [rules = rules_of(env), raw, append, data = std::move(data), pause = env.write_pause_ms](BridgeCall&) {
    write_to(checked(rules, raw), raw, data, append, pause);
    return BridgeReply::ok(nullptr);
  });
}

void remove(ServiceEnv& env, BridgeCall& call, ReplyFn reply) {
  Args a(call);
  std::string raw = a.string("path");
  bool recursive = a.boolean("recursive", false);
  on_worker(env, call, reply, [rules = rules_of(env), raw, recursive](BridgeCall&) {
    // A link is removed as a link; what it points at is never touched.
    fs::path p = checked(rules, raw, PathScope::AnyPath, true);
    if (recursive && contains_denied(rules, p)) throw CallError("forbidden path: " + raw);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(p, ec))) throw CallError(system_error(raw, ENOENT));
    if (recursive) fs::remove_all(p, ec);  // walks entries without following directory links
    else fs::remove(p, ec);
    if (ec) throw CallError(raw + ": " + ec.message());
    return BridgeReply::ok(nullptr);
  });
}

}  // namespace op

constexpr ServiceOperation kOperations[] = {
    {"plugin:fs|exists", op::exists},
    {"plugin:fs|mkdir", op::mkdir},
    {"plugin:fs|read_dir", op::read_dir},
    {"plugin:fs|read_file", op::read_file},
    {"plugin:fs|read_text_file", op::read_text_file},
    {"plugin:fs|read_text_file_lines", op::read_text_file_lines},
    {"plugin:fs|write_text_file", op::write_text_file},
    {"plugin:fs|write_file", op::write_file},
    {"plugin:fs|remove", op::remove},
};

}  // namespace

void register_fs_service(Dispatcher& d, ServiceEnv& env) {
  add_operations(d, env, kOperations);
}

}  // namespace tessalind
