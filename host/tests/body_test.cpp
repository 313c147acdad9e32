// Arguments carried as spans of a call's POST body.
#include <gtest/gtest.h>

#include "bridge/args.h"
#include "bridge/body.h"

using namespace tessalind;

namespace {

BridgeCall with_body(Json args, std::string body) {
  BridgeCall c;
  c.command = "typeset_pdf";
  c.args = std::move(args);
  c.body = std::move(body);
  return c;
}

TEST(BodyTexts, TextsBecomeStringsAndBytesStayInTheBody) {
  // Spans count bytes, not characters: the JSON text is 13 bytes and the dash 3, so the first text
  // is [0, 16], the image bytes are [16, 4] and the last text is [20, 2].
  const std::string body = "{\"blocks\":[]}\xE2\x80\x94" "PNG!{}";
  BridgeCall c = with_body({{"document", {{"__text__", {0, 16}}}},
                            {"data", {{"__body__", {16, 4}}}},
                            {"printStyle", {{"__text__", {20, 2}}}},
                            {"note", {{"__text__", {0, 1}}, {"other", 1}}}},
                           body);
  ASSERT_EQ(take_body_texts(c), std::nullopt);
  EXPECT_EQ(c.args["document"], "{\"blocks\":[]}\xE2\x80\x94");
  EXPECT_EQ(c.args["printStyle"], "{}");
  EXPECT_TRUE(c.args["note"].is_object()) << "not a marker: an ordinary object argument";
  // Spans count from the start of the original body, so taking the texts must leave the body uncut
  // while a byte span still refers to it.
  EXPECT_EQ(Args(c).bytes("data"), "PNG!");
  EXPECT_TRUE(c.body.has_value());

  BridgeCall texts_only = with_body({{"document", {{"__text__", {0, 2}}}}}, "{}");
  ASSERT_EQ(take_body_texts(texts_only), std::nullopt);
  EXPECT_FALSE(texts_only.body.has_value()) << "a body holding only texts is released once they are taken";
}

TEST(BodyTexts, BadSpansAreArgumentErrors) {
  // {0, 5} runs past a two-byte body, {3, 0} is empty but starts beyond its end, and \xC3 opens a
  // two-byte sequence that \x28 cannot continue.
  struct Case {
    Json span;
    std::string body;
    std::string error;
  } cases[] = {
      {{0, 5}, "{}", "invalid args `document` for command `typeset_pdf`: the text lies outside the request body"},
      {{3, 0}, "{}", "invalid args `document` for command `typeset_pdf`: the text lies outside the request body"},
      {{0, 2}, "\xC3\x28", "invalid args `document` for command `typeset_pdf`: the text is not valid UTF-8"},
  };
  for (const Case& k : cases) {
    BridgeCall c = with_body({{"document", {{"__text__", k.span}}}}, k.body);
    EXPECT_EQ(take_body_texts(c), k.error) << k.span.dump();
  }
  // 1 + 9 ends at 10 in a body of 3 bytes. Here bytes() throws the error, while take_body_texts
  // returns its own as text.
  BridgeCall bytes = with_body({{"data", {{"__body__", {1, 9}}}}}, "abc");
  EXPECT_THROW(Args(bytes).bytes("data"), CallError) << "a byte span outside the body is not bytes";
}

}  // namespace

namespace {

// Ill-formed text arrives as U+FFFD however short it is, never as a call that cannot be read.
TEST(CallJson, LoneSurrogatesBecomeReplacementCharacters) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string json;
    std::string text;  // the `t` argument once read
  } cases[] = {
      {R"({"t":"a\ud800b"})", "a" + fffd + "b"},
      {R"({"t":"\udc00"})", fffd},
      {R"({"t":"\ud800\ud800\udc00"})", fffd + "\xF0\x90\x80\x80"},
      {R"({"t":"\ud83d\udcd6 pair"})", "\xF0\x9F\x93\x96 pair"},
      {R"({"t":"\\ud800 is text"})", "\\ud800 is text"},
      {R"({"t":"end\ud800"})", "end" + fffd},
  };
  for (const Case& k : cases) {
    Json v = parse_call_json(k.json);
    ASSERT_FALSE(v.is_discarded()) << k.json;
    EXPECT_EQ(v["t"], k.text) << k.json;
  }
  EXPECT_TRUE(parse_call_json("{\"t\":").is_discarded()) << "what is not JSON stays unreadable";
}

}  // namespace
