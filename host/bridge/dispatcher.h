// The sorted table of everything the page may call: service operations ("plugin:fs|exists") and the
// program's own commands ("typeset_pdf").
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bridge/call.h"

namespace tessalind {

// A handler answers through reply exactly once, now or later, from any thread the service chooses. It may
// throw CallError before answering; the dispatcher turns that into the call's error.
using Handler = std::function<void(BridgeCall& call, ReplyFn reply)>;

class Dispatcher {
 public:
  void add(const std::string& name, Handler handler);
  bool has(const std::string& name) const { return table_.count(name) != 0; }
  // Every name the page may call, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : table_) out.push_back(entry.first);
    return out;
  }
  void dispatch(BridgeCall call, ReplyFn reply) const;

 private:
  std::map<std::string, Handler, std::less<>> table_;
};

}  // namespace tessalind
