// One call from the page and its answer.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tessalind {

using Json = nlohmann::json;

// A channel the page made for a call: messages sent on it reach the page's handler in the order sent, from
// any thread, and all of them before the call's answer.
class ChannelSink {
 public:
  virtual ~ChannelSink() = default;
  virtual void send(Json message) = 0;
  // A message already written as JSON text; its members keep the order they were written in.
  virtual void send_text(std::string json) = 0;
  virtual uint64_t sent() const = 0;
};

struct BridgeCall {
  std::string command;
  Json args = Json::object();
  // The POST body of a call made on the scheme: the bytes the page sent.
  std::optional<std::string> body;
  // The channels found in the arguments, by the id the page gave them.
  std::map<int64_t, std::shared_ptr<ChannelSink>> channels;
};

struct BridgeReply {
  std::optional<std::string> error;  // set: the call failed with this one string
  Json value;                        // the answer, when no bytes
  std::optional<std::string> bytes;  // a byte answer; travels only as a response body on the scheme
  Json channel_counts;               // id -> messages sent, so the page can wait for all of them
  std::optional<std::string> json_text;  // an answer already written as JSON text (member order kept)

  static BridgeReply ok(Json v) { return {std::nullopt, std::move(v), std::nullopt, nullptr, std::nullopt}; }
  static BridgeReply fail(std::string e) { return {std::move(e), nullptr, std::nullopt, nullptr, std::nullopt}; }
  static BridgeReply data(std::string b) { return {std::nullopt, nullptr, std::move(b), nullptr, std::nullopt};
  }
  static BridgeReply text(std::string json) {
    return {std::nullopt, nullptr, std::nullopt, nullptr, std::move(json)}; }
};

using ReplyFn = std::function<void(BridgeReply)>;

}  // namespace tessalind
