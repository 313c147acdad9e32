// Reading a call's named arguments, with the error texts the page relies on.
#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/call.h"

namespace tessalind {

// Thrown by the readers below and by services; the dispatcher answers the call with its text.
struct CallError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "invalid args `name` for command `cmd`: " followed by the reason.
std::string argument_error(const std::string& command, const std::string& name, const std::string& reason);
// "command cmd missing required key name", wrapped as an argument error.
std::string missing_key_error(const std::string& command, const std::string& name);
// "Command X not found"
std::string command_not_found(const std::string& command);
// The refusal for an operation the application does not grant.
std::string permission_error(const std::string& command);

// How a JSON value is described in a type mismatch: `string "96"`, `floating point 2.5`, `null`.
std::string describe_json(const Json& v);

class Args {
 public:
  explicit Args(const BridgeCall& call) : call_(call) {}

  const Json& required(const std::string& name) const;
  const Json* optional(const std::string& name) const;  // missing or null: nullptr

  std::string string(const std::string& name) const;
  std::optional<std::string> optional_string(const std::string& name) const;
  double number(const std::string& name) const;
  bool boolean(const std::string& name, bool fallback) const;
  std::vector<uint64_t> unsigned_list(const std::string& name) const;
  std::vector<std::string> optional_string_list(const std::string& name) const;
  std::shared_ptr<ChannelSink> channel(const std::string& name) const;
  // Bytes: a span of the POST body when the page sent them there, or a JSON array of numbers 0 to 255.
  std::string bytes(const std::string& name) const;

  [[noreturn]] void mismatch(const std::string& name, const Json& v, const char* expected) const;

 private:
  const BridgeCall& call_;
};

}  // namespace tessalind
