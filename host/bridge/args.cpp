/*
 * Turns the named JSON arguments of a call into typed values and builds the error texts for those
 * that do not fit. The typed readers fetch a value through required() or optional(), check its
 * JSON type and hand a wrong one to mismatch(), which throws CallError. A string such as "96" is
 * not converted to a number. Channels and body bytes are looked up in the call itself, so the call
 * must outlive the reader.
 */
#include "bridge/args.h"

#include "bridge/body.h"

#include <cmath>

namespace tessalind {

std::string argument_error(const std::string& command, const std::string& name, const std::string& reason) {
  return "invalid args `" + name + "` for command `" + command + "`: " + reason;
}

std::string missing_key_error(const std::string& command, const std::string& name) {
  return argument_error(command, name, "command " + command + " missing required key " + name);
}

std::string command_not_found(const std::string& command) { return "Command " + command + " not found"; }

std::string permission_error(const std::string& command) {
  return command + " not allowed: the application does not grant this operation";
}

std::string describe_json(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::string: return "string " + v.dump();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
    case Json::value_t::number_float: return "floating point `" + v.dump() + "`";
    case Json::value_t::array: return "a sequence";
    case Json::value_t::object: return "a map";
    default: return "an unknown value";
  }
}

// A null value counts as present here, so a null text argument fails as a wrong type and not as a
// missing key. The returned reference points into the call's arguments.
const Json& Args::required(const std::string& name) const {
  if (!call_.args.is_object()) throw CallError(missing_key_error(call_.command, name));
  auto it = call_.args.find(name);
  if (it == call_.args.end()) throw CallError(missing_key_error(call_.command, name));
  return *it;
}

const Json* Args::optional(const std::string& name) const {
  if (!call_.args.is_object()) return nullptr;
  auto it = call_.args.find(name);
  if (it == call_.args.end() || it->is_null()) return nullptr;
  return &*it;
}

void Args::mismatch(const std::string& name, const Json& v, const char* expected) const {
  throw CallError(argument_error(call_.command, name, "invalid type: " + describe_json(v) + ", expected " + expected));
}

std::string Args::string(const std::string& name) const {
  const Json& v = required(name);
  if (!v.is_string()) mismatch(name, v, "a string");
  return v.get<std::string>();
}

std::optional<std::string> Args::optional_string(const std::string& name) const {
  const Json* v = optional(name);
  if (!v) return std::nullopt;
  if (!v->is_string()) mismatch(name, *v, "a string");
  return v->get<std::string>();
}

double Args::number(const std::string& name) const {
  const Json& v = required(name);
  if (!v.is_number()) mismatch(name, v, "a number");
  return v.get<double>();
}

bool Args::boolean(const std::string& name, bool fallback) const {
  const Json* v = optional(name);
  // Missing and null both give the fallback, but a 0 or the text "true" is an error.
  if (!v) return fallback;
  if (!v->is_boolean()) mismatch(name, *v, "a boolean");
  return v->get<bool>();
}

std::vector<uint64_t> Args::unsigned_list(const std::string& name) const {
  const Json& v = required(name);
  if (!v.is_array()) mismatch(name, v, "a sequence");
  std::vector<uint64_t> out;
  out.reserve(v.size());
  for (const Json& e : v) {
    // Unsigned values are taken first, since reading one above the signed 64-bit maximum as
    // int64_t would turn it negative. A -1 gets the "invalid value" text, a 2.5 the "invalid type"
    // one.
    if (e.is_number_unsigned()) out.push_back(e.get<uint64_t>());
    else if (e.is_number_integer() && e.get<int64_t>() >= 0) out.push_back(static_cast<uint64_t>(e.get<int64_t>()));
    else if (e.is_number_integer())
      throw CallError(argument_error(call_.command, name,
                                     "invalid value: " + describe_json(e) + ", expected an unsigned 64-bit integer"));
    else mismatch(name, e, "an unsigned 64-bit integer");
  }
  return out;
}

std::vector<std::string> Args::optional_string_list(const std::string& name) const {
  const Json* v = optional(name);
  std::vector<std::string> out;
  if (!v) return out;
  if (!v->is_array()) mismatch(name, *v, "a sequence");
  for (const Json& e : *v) {
    if (!e.is_string()) mismatch(name, e, "a string");
    out.push_back(e.get<std::string>());
  }
  return out;
}

std::shared_ptr<ChannelSink> Args::channel(const std::string& name) const {
  const Json& v = required(name);
  // This is the same shape find_channels in application.cpp looks for when it fills call.channels.
  // A marker whose id is not in that map falls through to the mismatch, which throws, so no return
  // follows it.
  if (v.is_object() && v.size() == 1 && v.contains("__channel__") && v["__channel__"].is_number_integer()) {
    auto it = call_.channels.find(v["__channel__"].get<int64_t>());
    if (it != call_.channels.end()) return it->second;
  }
  mismatch(name, v, "a channel");
}

std::string Args::bytes(const std::string& name) const {
  const Json& v = required(name);
  // A span outside the body gives nothing here; being an object, it then fails the array test with
  // "invalid type: a map, expected bytes".
  if (auto span = body_span(call_, v)) return std::string(*span);
  if (!v.is_array()) mismatch(name, v, "bytes");
  std::string out;
  out.reserve(v.size());
  for (const Json& e : v) {
    // An unsigned number too large for int64_t comes out negative and is refused by the same test;
    // 255 passes, 256 does not.
    if (!e.is_number_integer() || e.get<int64_t>() < 0 || e.get<int64_t>() > 255) mismatch(name, e, "a byte");
    out.push_back(static_cast<char>(e.get<int64_t>()));
  }
  return out;
}

}  // namespace tessalind
