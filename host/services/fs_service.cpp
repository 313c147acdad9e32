// File operations for the page: any path of the machine except the web view's own data folder; reading
// lines only in the application's own folders.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/files.h"
#include "core/permissions.h"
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

// The project folder a change is made in, when the page names one (`root`): below it no link is followed.
using Root = std::optional<std::string>;

Root root_of(const Args& a) {
  Root root = a.optional_string("root");
  if (root && !fs::path(*root).is_absolute()) throw CallError(*root + ": the folder must be an absolute path");
  return root;
}

// True when `path` names the root folder itself.
bool is_root(const Root& root, const std::string& path) {
  auto plain = [](fs::path p) {
    p = p.lexically_normal();
    return p.has_filename() ? p : p.parent_path();
  };
  return root && plain(*root) == plain(path);
}

// The entry a write, create or remove touches: the path is checked as it reads, then its folder is opened and
// checked again where it really is. The entry's own name is never followed. Without a root the folder is
// opened as the system reaches it; with one, each folder below the root is opened from the one before and
// none may be a link, so the check and the change are one step. A write or create refuses a link into the
// denied folder as it refuses the folder itself, though it would not follow it; a remove may take such a link
// away.
EntryFolder entry_to_change(const PathRules& rules, const std::string& raw, const Root& root, bool removing = false,
                            bool make_missing = false) {
  if (!removing) checked(rules, raw);
  checked(rules, raw, PathScope::AnyPath, true);
  if (root) checked(rules, *root);
  EntryFolder f = root ? EntryFolder(fs::path(*root), fs::path(raw), make_missing) : EntryFolder(fs::path(raw));
  if (!f.error.empty()) throw CallError(raw + f.error);
  fs::path real = f.real_folder();
  if (real.empty() || !check_path(rules, (real / f.name()).string(), PathScope::AnyPath, true).error.empty())
    throw CallError("forbidden path: " + raw);
  return f;
}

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

// A file is written only at a path that names a file: one ending in "/" (or "/.") names a folder.
void refuse_folder_name(const std::string& raw) {
  if (names_a_folder(raw)) throw CallError(raw + ": the path ends with a folder separator, so it names no file to write");
}

void append_to(const EntryFolder& entry, const std::string& shown, std::string_view bytes) {
  int fd = open_entry(entry, O_WRONLY | O_CREAT | O_APPEND);
  if (fd < 0) throw CallError(shown + entry_error(errno));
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

// A file the page may hold open: a regular file, never opened through a link in its place, and without
// blocking on a named pipe. To read, the path is resolved first (a link the writer chose is read where it
// leads); to write, the entry is named in its own folder and a link there is refused.
int open_regular(const PathRules& rules, const std::string& raw, const Root& root, int flags) {
  const std::string& shown = raw;
  int fd = -1;
  if ((flags & O_ACCMODE) != O_RDONLY) {
    refuse_folder_name(raw);
    fd = open_entry(entry_to_change(rules, raw, root), flags | O_NONBLOCK);
    if (fd < 0) throw CallError(shown + entry_error(errno));
  } else {
    fd = ::open(checked(rules, raw).c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) throw CallError(system_error(shown, errno));
  }
  struct stat st{};
  int err = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  if (err || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw CallError(err ? system_error(shown, err) : shown + ": not a regular file");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

void write_all(int fd, const std::string& shown, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw CallError(system_error(shown, errno));
    done += static_cast<size_t>(n);
  }
}

// The next line of an open file without its line break (a "\r\n" loses both), or nothing at its end.
std::optional<std::string> next_line(FileHandle& h) {
  for (;;) {
    size_t nl = h.buffer.find('\n');
    if (nl != std::string::npos || (h.at_end && !h.buffer.empty())) {
      size_t end = nl == std::string::npos ? h.buffer.size() : nl;
      std::string line = h.buffer.substr(0, end);
      h.buffer.erase(0, nl == std::string::npos ? end : nl + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    if (h.at_end) return std::nullopt;
    char chunk[1 << 16];
    ssize_t n = ::read(h.fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw CallError(system_error(h.shown, errno));
    if (n == 0) h.at_end = true;
    h.buffer.append(chunk, static_cast<size_t>(n > 0 ? n : 0));
  }
}

int64_t handle_id(const Args& a) {
  const Json& v = a.required("rid");
  if (!v.is_number_integer() || v.get<int64_t>() <= 0) a.mismatch("rid", v, "a file handle number");
  return v.get<int64_t>();
}

std::shared_ptr<FileHandle> handle_of(ServiceEnv& env, int64_t id) {
  auto h = env.file_handles.find(id);
  if (!h) throw CallError("no open file with the handle " + std::to_string(id));
  return h;
}

void write_to(const PathRules& rules, const std::string& raw, const Root& root, std::string_view bytes, bool append,
              unsigned pause_ms) {
  refuse_folder_name(raw);
  EntryFolder entry = entry_to_change(rules, raw, root);
  if (append) return append_to(entry, raw, bytes);
  std::string err = write_entry_atomically(entry, bytes, pause_ms);
  if (!err.empty()) throw CallError(raw + err);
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
  Root root = root_of(a);
  on_worker(env, call, reply, [rules = rules_of(env), raw, root, recursive, jobs = env.job_folders](BridgeCall&) {
    checked(rules, raw, PathScope::AnyPath, true);
    std::error_code ec;
    // Missing parents are made as the system reaches them: a dangling link on the way is an error, never
    // a folder made where it points. Below a root they are made one inside the other, never through a link.
    fs::path parent = fs::path(raw).lexically_normal().parent_path();
    bool by_path = !root || is_root(root, raw);
    if (recursive && by_path && !parent.empty()) fs::create_directories(parent, ec);
    if (ec) throw CallError(raw + ": " + ec.message());
    EntryFolder entry = entry_to_change(rules, raw, by_path ? Root() : root, false, recursive);
    std::string err = make_entry_folder(entry, recursive);
    if (!err.empty()) throw CallError(raw + err);
    if (jobs) jobs->made(entry.real_folder() / entry.name());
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
      // A link is reported as a link, never as what it points at: a received folder may hold one that leads
      // elsewhere, and the page decides what to do with it.
      std::error_code e2;
      fs::file_status st = it->symlink_status(e2);
      bool link = fs::is_symlink(st);
      Json entry = {{"name", it->path().filename().string()},
                    {"isDirectory", !link && fs::is_directory(st)},
                    {"isFile", !link && fs::is_regular_file(st)},
                    {"isSymlink", link}};
      if (!link && fs::is_regular_file(st)) {
        uintmax_t size = it->file_size(e2);
        if (!e2) entry["size"] = size;
      }
      out.push_back(std::move(entry));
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
  Root root = root_of(a);
  on_worker(env, call, reply, [rules = rules_of(env), raw, root, append, pause = env.write_pause_ms](BridgeCall& c) {
    write_to(rules, raw, root, Args(c).string("contents"), append, pause);
    return BridgeReply::ok(nullptr);
  });
}

void write_file(ServiceEnv& env, BridgeCall& call, ReplyFn reply) {
  Args a(call);
  std::string raw = a.string("path");
  std::string data = a.bytes("data");
  bool append = a.boolean("append", false);
  Root root = root_of(a);
  call.body.reset();
  on_worker(env, call, reply, [rules = rules_of(env), raw, root, append, data = std::move(data), pause = env.write_pause_ms](BridgeCall&) {
    write_to(rules, raw, root, data, append, pause);
    return BridgeReply::ok(nullptr);
  });
}

// Opens a file and answers a handle for `write` and `read_text_file_lines_next`; `options` as the page's
// file service gives them: read, write, append, truncate, create, createNew (read alone when none is set).
void open(ServiceEnv& env, BridgeCall& call, ReplyFn reply) {
  Args a(call);
  std::string raw = a.string("path");
  const Json* given = a.optional("options");
  if (given && !given->is_object()) a.mismatch("options", *given, "an object of open options");
  Json o = given ? *given : Json::object();
  auto flag = [&](const char* name) {
    if (!o.contains(name) || o[name].is_null()) return false;
    if (!o[name].is_boolean()) a.mismatch("options", o, "an object of open options");
    return o[name].get<bool>();
  };
  bool write = flag("write"), append = flag("append"), truncate = flag("truncate"), create = flag("create"),
       create_new = flag("createNew");
  bool read = o.contains("read") && !o["read"].is_null() ? flag("read") : !(write || append);
  if (!read && !write && !append) throw CallError(raw + ": a file must be opened to read, write or append");
  if ((truncate || create || create_new) && !(write || append))
    throw CallError(raw + ": creating or truncating a file needs write or append");
  if (truncate && append) throw CallError(raw + ": a file cannot be truncated and appended to at once");
  int flags = read && (write || append) ? O_RDWR : read ? O_RDONLY : O_WRONLY;
  if (append) flags |= O_APPEND;
  if (truncate) flags |= O_TRUNC;
  if (create_new) flags |= O_CREAT | O_EXCL;
  else if (create) flags |= O_CREAT;
  Root root = root_of(a);
  on_worker(env, call, reply, [&env, rules = rules_of(env), raw, root, flags, read, writable = write || append](BridgeCall&) {
    auto h = std::make_shared<FileHandle>(open_regular(rules, raw, root, flags));
    h->shown = raw;
    h->readable = read;
    h->writable = writable;
    h->in_app_folders = check_path(rules, raw, PathScope::AppFolders).error.empty();
    int64_t id = env.file_handles.add(h);
    if (id == 0) throw CallError(raw + ": too many files are open; close some first");
    return BridgeReply::ok(id);
  });
}

// Writes bytes (or a text, as UTF-8) at the handle's place; answers how many were written.
void write(ServiceEnv& env, BridgeCall& call, ReplyFn reply) {
  Args a(call);
  auto h = handle_of(env, handle_id(a));
  const Json& v = a.required("data");
  std::string data = v.is_string() ? v.get<std::string>() : a.bytes("data");
  call.body.reset();
  on_worker(env, call, reply, [h, data = std::move(data)](BridgeCall&) {
    if (!h->writable) throw CallError(h->shown + ": the file was not opened for writing");
    std::lock_guard<std::mutex> lock(h->busy);
    write_all(h->fd, h->shown, data);
    return BridgeReply::ok(data.size());
  });
}

// The next line of a file opened to read in the application's own folders; null at its end.
void read_text_file_lines_next(ServiceEnv& env, BridgeCall& call, ReplyFn reply) {
  auto h = handle_of(env, handle_id(Args(call)));
  on_worker(env, call, reply, [h](BridgeCall&) {
    if (!h->in_app_folders) throw CallError("forbidden path: " + h->shown);
    if (!h->readable) throw CallError(h->shown + ": the file was not opened for reading");
    std::lock_guard<std::mutex> lock(h->busy);
    std::optional<std::string> line = next_line(*h);
    return BridgeReply::ok(line ? Json(std::move(*line)) : Json(nullptr));
  });
}

// Closes a handle of `open`; closing one that is not open is an error, as using it would be.
void close_resource(ServiceEnv& env, BridgeCall& call, ReplyFn reply) {
  int64_t id = handle_id(Args(call));
  if (!env.file_handles.close(id)) throw CallError("no open file with the handle " + std::to_string(id));
  reply(BridgeReply::ok(nullptr));
}

void remove(ServiceEnv& env, BridgeCall& call, ReplyFn reply) {
  Args a(call);
  std::string raw = a.string("path");
  bool recursive = a.boolean("recursive", false);
  Root root = root_of(a);
  on_worker(env, call, reply, [rules = rules_of(env), raw, root, recursive](BridgeCall&) {
    // A link is removed as a link; what it points at is never touched.
    EntryFolder entry = entry_to_change(rules, raw, root, true);
    if (recursive && contains_denied(rules, entry.real_folder() / entry.name())) throw CallError("forbidden path: " + raw);
    std::string err = remove_entry(entry, recursive);
    if (!err.empty()) throw CallError(raw + err);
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
    {"plugin:fs|open", op::open},
    {"plugin:fs|write", op::write},
    {"plugin:fs|read_text_file_lines_next", op::read_text_file_lines_next},
    {"plugin:resources|close", op::close_resource},
};

}  // namespace

void register_fs_service(Dispatcher& d, ServiceEnv& env) {
  add_operations(d, env, kOperations);
}

}  // namespace tessalind
