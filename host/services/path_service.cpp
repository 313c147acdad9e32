// Base folders and path arithmetic for the page.
#include <filesystem>

#include "bridge/args.h"
#include "services/env.h"

namespace tessalind {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> base_directory(const ServiceEnv& env, const std::string& name) {
  const Folders& f = env.folders;
  const char* home = std::getenv("HOME");
  // Without HOME the root stands in, so "Desktop" becomes "/Desktop".
  fs::path h = home ? home : "/";
  if (name == "Resource") return f.resource;
  if (name == "Temp") return f.temp;
  if (name == "AppConfig") return f.config;
  if (name == "AppData" || name == "AppLocalData") return f.data;
  if (name == "AppCache") return f.cache;
  if (name == "AppLog") return f.log;
  if (name == "Home") return h;
  if (name == "Desktop") return h / "Desktop";
  if (name == "Document") return h / "Documents";
  if (name == "Download") return h / "Downloads";
  if (name == "Picture") return h / "Pictures";
  // The shared base is taken as the folder above the application's own: a config folder of
  // /home/u/.config/app gives /home/u/.config.
  if (name == "Config") return f.config.parent_path();
  if (name == "Data" || name == "LocalData") return f.data.parent_path();
  if (name == "Cache") return f.cache.parent_path();
  return std::nullopt;
}

std::string text(const fs::path& p) { return p.string(); }

}  // namespace

void register_path_service(Dispatcher& d, ServiceEnv& env) {
  d.add("plugin:path|resolve_directory", [&env](BridgeCall& call, ReplyFn reply) {
    Args a(call);
    std::string dir = a.string("directory");
    auto base = base_directory(env, dir);
    if (!base) throw CallError(argument_error(call.command, "directory", "unknown folder: " + dir));
    std::optional<std::string> sub = a.optional_string("path");
    fs::path out = *base;
    // An absolute `path` replaces the base, and ".." is folded as text without reading the disk:
    // /a/b with "../c" gives /a/c.
    if (sub && !sub->empty()) out = (out / *sub).lexically_normal();
    reply(BridgeReply::ok(text(out)));
  });
  d.add("plugin:path|resolve", [](BridgeCall& call, ReplyFn reply) {
    Args a(call);
    // Relative parts are taken from the process's working folder, which is also the answer when
    // the list is empty.
    fs::path out = fs::current_path();
    for (const std::string& p : a.optional_string_list("paths")) out /= p;  // an absolute part starts afresh
    reply(BridgeReply::ok(text(out.lexically_normal())));
  });
  d.add("plugin:path|normalize", [](BridgeCall& call, ReplyFn reply) {
    std::string p = Args(call).string("path");
    // Normalizing an empty path leaves it empty, so "." is answered for it instead.
    reply(BridgeReply::ok(p.empty() ? std::string(".") : text(fs::path(p).lexically_normal())));
  });
  d.add("plugin:path|join", [](BridgeCall& call, ReplyFn reply) {
    fs::path out;
    // Unlike `resolve`, nothing is put in front, so relative parts stay relative: "a" and "../b"
    // give "b".
    for (const std::string& p : Args(call).optional_string_list("paths")) out /= p;
    reply(BridgeReply::ok(text(out.lexically_normal())));
  });
  d.add("plugin:path|dirname", [](BridgeCall& call, ReplyFn reply) {
    fs::path p(Args(call).string("path"));
    // Both "/" and an empty path end here, as neither has anything after the root.
    if (!p.has_relative_path()) throw CallError("the path has no parent");
    // With its trailing slash, "/a/b/" would give "/a/b" as its own parent; stripped, it gives
    // "/a".
    std::string s = p.string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    reply(BridgeReply::ok(text(fs::path(s).parent_path())));
  });
  d.add("plugin:path|extname", [](BridgeCall& call, ReplyFn reply) {
    fs::path p(Args(call).string("path"));
    // Only the last dot counts, and a leading one does not: "a.tar.gz" gives "gz", while
    // ".profile" has no extension and fails.
    std::string ext = p.extension().string();
    if (ext.empty()) throw CallError("the path has no extension");
    reply(BridgeReply::ok(ext.substr(1)));
  });
  d.add("plugin:path|basename", [](BridgeCall& call, ReplyFn reply) {
    Args a(call);
    std::string s = a.string("path");
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    // The trailing slashes had to go first, since the filename of "/a/b/" is empty.
    std::string base = fs::path(s).filename().string();
    std::optional<std::string> ext = a.optional_string("ext");
    // The ending is matched as plain text, dot included: "a.txt" loses ".txt" to give "a", but
    // "txt" leaves "a.". A name equal to `ext` is kept whole, so the answer never becomes empty
    // this way.
    if (ext && base.size() > ext->size() && base.compare(base.size() - ext->size(), ext->size(), *ext) == 0)
      base.resize(base.size() - ext->size());
    reply(BridgeReply::ok(base));
  });
  d.add("plugin:path|is_absolute", [](BridgeCall& call, ReplyFn reply) {
    reply(BridgeReply::ok(fs::path(Args(call).string("path")).is_absolute()));
  });
}

}  // namespace tessalind
