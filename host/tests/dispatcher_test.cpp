/*
 * Sends calls through a Dispatcher holding three sample commands and compares the replies and
 * error texts exactly. The helper that makes a call also checks that it was answered once by the
 * time dispatch returned, so the sample handlers must reply synchronously. The last test leaves
 * the dispatcher aside and asks serve_embedded for paths, checking status and MIME type.
 */
#include <gtest/gtest.h>

#include "core/embedded.h"
#include "bridge/args.h"
#include "bridge/dispatcher.h"

using namespace tessalind;

namespace {

// The reply callback writes to locals by reference, so it must not run after this function
// returns. `out` starts as a failure, which shows up if no answer comes.
BridgeReply call(const Dispatcher& d, const std::string& name, Json args) {
  BridgeReply out = BridgeReply::fail("no answer");
  int answers = 0;
  d.dispatch({name, std::move(args), std::nullopt, {}}, [&](BridgeReply r) {
    ++answers;
    out = std::move(r);
  });
  EXPECT_EQ(answers, 1);
  return out;
}

// Reads arguments in a fixed order, as the typesetting commands do.
Dispatcher sample() {
  Dispatcher d;
  d.add("typeset_preview", [](BridgeCall& c, ReplyFn reply) {
    Args a(c);
    Json out = Json::object();
    // Each argument is read in its own statement, so with several bad ones the error names the
    // first in the order document, bundle, ppi, wanted.
    out["document"] = a.string("document");
    out["bundle"] = a.optional_string("bundle").value_or("none");
    out["ppi"] = a.number("ppi");
    out["wanted"] = a.unsigned_list("wanted");
    reply(BridgeReply::ok(out));
  });
  d.add("plugin:fs|exists", [](BridgeCall&, ReplyFn reply) { reply(BridgeReply::ok(true)); });
  d.add("throws_after_answer", [](BridgeCall&, ReplyFn reply) {
    // The throw follows a finished answer: call() would count a second reply, so the late error
    // has to be dropped and the value 1 kept.
    reply(BridgeReply::ok(1));
    throw CallError("late");
  });
  return d;
}

}  // namespace

TEST(Dispatcher, UnknownNamesAndUngrantedOperations) {
  Dispatcher d = sample();
  // Names are matched by exact case. An unregistered plain name is "not found", while an
  // unregistered plugin: name is "not allowed".
  EXPECT_EQ(*call(d, "typeset_png", {}).error, "Command typeset_png not found");
  EXPECT_EQ(*call(d, "Typeset_preview", {}).error, "Command Typeset_preview not found");
  EXPECT_EQ(*call(d, "plugin:dialog|confirm", {}).error,
            "plugin:dialog|confirm not allowed: the application does not grant this operation");
  EXPECT_EQ(*call(d, "plugin:fs|copy_file", {}).error,
            "plugin:fs|copy_file not allowed: the application does not grant this operation");
  EXPECT_EQ(call(d, "plugin:fs|exists", {}).value, true);
  EXPECT_EQ(call(d, "throws_after_answer", {}).value, 1);
}

TEST(Dispatcher, ArgumentErrorTexts) {
  Dispatcher d = sample();
  // An array in place of the argument object counts as having no keys. 2.5 is the wrong type for a
  // page number, while -1 is an integer with the wrong value, hence the two wordings.
  struct Case {
    const char* name;
    Json args;
    std::string error;
  } cases[] = {
      {"everything missing names the first", Json::object(),
       "invalid args `document` for command `typeset_preview`: command typeset_preview missing required key document"},
      {"args not an object", Json::array(),
       "invalid args `document` for command `typeset_preview`: command typeset_preview missing required key document"},
      {"ppi as text", {{"document", "{}"}, {"ppi", "96"}, {"wanted", Json::array()}},
       "invalid args `ppi` for command `typeset_preview`: invalid type: string \"96\", expected a number"},
      {"bundle as a number", {{"document", "{}"}, {"bundle", 3}, {"ppi", 96}, {"wanted", Json::array()}},
       "invalid args `bundle` for command `typeset_preview`: invalid type: integer `3`, expected a string"},
      {"fractional page", {{"document", "{}"}, {"ppi", 96}, {"wanted", {2.5}}},
       "invalid args `wanted` for command `typeset_preview`: invalid type: floating point `2.5`, expected an unsigned "
       "64-bit integer"},
      {"negative page", {{"document", "{}"}, {"ppi", 96}, {"wanted", {-1}}},
       "invalid args `wanted` for command `typeset_preview`: invalid value: integer `-1`, expected an unsigned 64-bit "
       "integer"},
      {"missing later key", {{"document", "{}"}, {"ppi", 96.0}},
       "invalid args `wanted` for command `typeset_preview`: command typeset_preview missing required key wanted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BridgeReply r = call(d, "typeset_preview", c.args);
    // Ends the test before *r.error could read an empty optional.
    ASSERT_TRUE(r.error.has_value());
    EXPECT_EQ(*r.error, c.error);
  }
}

TEST(Dispatcher, NumbersAndOptionalArguments) {
  Dispatcher d = sample();
  // The two calls differ in form only: bundle absent or null, ppi 96 or 96.0. The list keeps its
  // order and its repeated 3.
  BridgeReply a = call(d, "typeset_preview", {{"document", "{}"}, {"ppi", 96}, {"wanted", {3, 1, 3}}});
  BridgeReply b =
      call(d, "typeset_preview", {{"document", "{}"}, {"bundle", nullptr}, {"ppi", 96.0}, {"wanted", {3, 1, 3}}});
  ASSERT_FALSE(a.error);
  EXPECT_EQ(a.value, b.value);
  EXPECT_EQ(a.value["bundle"], "none");
  EXPECT_EQ(a.value["wanted"], Json({3, 1, 3}));
  // The largest unsigned 64-bit number, 2^64 - 1; a detour through double would round it to 2^64.
  EXPECT_EQ(call(d, "typeset_preview", {{"document", "{}"}, {"ppi", 96}, {"wanted", {18446744073709551615ull}}})
                .value["wanted"][0],
            18446744073709551615ull);
}

TEST(EmbeddedFiles, PathsMimeTypesAndMisses) {
  std::vector<EmbeddedFile> files = {{"/index.html", "<html>"}, {"/assets/index.js", "js"}, {"/dict/en-gb.dic", "d"},
                                     {"/fonts/a b.woff2", "w"}};
  // A query is ignored and %20 stands for a space, but `..` is not resolved, so
  // /assets/../index.html misses although /index.html exists. A miss is plain text even for a .png
  // path.
  struct Case {
    const char* path;
    int status;
    const char* mime;
  } cases[] = {
      {"/", 200, "text/html; charset=utf-8"},
      {"/index.html?x=1", 200, "text/html; charset=utf-8"},
      {"/assets/index.js", 200, "text/javascript; charset=utf-8"},
      {"/dict/en-gb.dic", 200, "text/plain; charset=utf-8"},
      {"/fonts/a%20b.woff2", 200, "font/woff2"},
      {"/assets/../index.html", 404, "text/plain; charset=utf-8"},
      {"/missing.png", 404, "text/plain; charset=utf-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ServedFile f = serve_embedded(files, c.path);
    EXPECT_EQ(f.status, c.status);
    EXPECT_EQ(f.mime, c.mime);
  }
  EXPECT_EQ(serve_embedded({}, "/").status, 200);  // a program built without the interface says so
  EXPECT_EQ(serve_embedded({}, "/assets/index.js").status, 404);
}
