// One bridge call made by a host test, answered as the page would read it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "app/application.h"

namespace tessalind::test_bridge {

// The answer of one call: empty on success, else the error text.
inline std::string call(Application& app, const std::string& name, Json args) {
  std::promise<BridgeReply> done;
  app.invoke({name, std::move(args), std::nullopt, {}}, [&](BridgeReply r) { done.set_value(std::move(r)); });
  auto answer = done.get_future();
  EXPECT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready) << name;
  BridgeReply r = answer.get();
  return r.error ? *r.error : std::string();
}

}  // namespace tessalind::test_bridge
