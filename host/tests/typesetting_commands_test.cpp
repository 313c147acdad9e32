#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <future>
#include <mutex>

#include "commands/typesetting.h"

using namespace tessalind;
namespace fs = std::filesystem;

namespace {

class RecordingChannel final : public ChannelSink {
 public:
  void send(Json m) override { send_text(m.dump()); }
  void send_text(std::string json) override {
    std::lock_guard<std::mutex> lock(mutex);
    messages.push_back(std::move(json));
  }
  uint64_t sent() const override { return messages.size(); }
  std::mutex mutex;
  std::vector<std::string> messages;
};

struct Fixture {
  fs::path root = fs::temp_directory_path() / ("tessalind-typeset-test-" + std::to_string(::getpid()));
  AppContext ctx = build_app_context({});
  Folders folders;
  std::unique_ptr<ServiceEnv> env;
  Dispatcher d;
  std::shared_ptr<RecordingChannel> channel = std::make_shared<RecordingChannel>();

  explicit Fixture(TypesetEngine engine) {
    fs::remove_all(root);
    fs::create_directories(root / "job");
    folders = resolve_folders({root / "c", root / "d", root / "k", root / "t", root / "r"}, "com.kelvarin.tessalind");
    env = std::make_unique<ServiceEnv>(ctx, folders);
    register_typesetting_commands(d, *env, std::move(engine));
  }
  ~Fixture() { fs::remove_all(root); }

  BridgeReply call(const std::string& name, Json args) {
    std::promise<BridgeReply> done;
    BridgeCall c{name, std::move(args), std::nullopt, {{1, channel}}};
    d.dispatch(std::move(c), [&](BridgeReply r) { done.set_value(std::move(r)); });
    return done.get_future().get();
  }

  Json pdf_args(const fs::path& out) {
    return {{"document", "{}"}, {"printStyle", "{}"}, {"resources", (root / "r").string()}, {"out", out.string()}};
  }
};

TypesetEngine fake_engine() {
  TypesetEngine e;
  e.render_pdf = [](const std::string& document, const std::string&, const fs::path&,
                    const std::optional<fs::path>& bundle,
                    std::vector<std::string>& warnings) -> std::variant<std::string, std::vector<uint8_t>> {
    if (document == "bad") return std::string("document: expected value at line 1 column 1");
    if (document == "throw") throw std::runtime_error("invariant broken in layout");
    warnings.push_back(bundle ? "with bundle" : "no bundle");
    return std::vector<uint8_t>{'%', 'P', 'D', 'F'};
  };
  e.render_preview = [](const std::string&, const std::string&, const fs::path&, const std::optional<fs::path>&,
                        double ppi, const std::vector<uint64_t>& wanted, const fs::path&,
                        PageReport on_page) -> std::variant<std::string, PreviewOutcome> {
    PreviewOutcome r;
    r.page_count = 212;
    for (uint64_t p = 1; p <= 212; ++p) {
      r.names.push_back("page-" + std::string(5 - std::to_string(p).size(), '0') + std::to_string(p) + ".png");
      on_page(212, p, r.names.back());
    }
    r.sheet = {ppi * 4.5, 648.0, 396.0, 612.0, 0.5, 36.0, 54.0, 54.0, 0.375, NAN};
    (void)wanted;
    return r;
  };
  return e;
}

}  // namespace

TEST(TypesetJson, NumbersMessagesAndResults) {
  EXPECT_EQ(write_json_number(432), "432.0");
  EXPECT_EQ(write_json_number(0.1), "0.1");
  EXPECT_EQ(write_json_number(-36.25), "-36.25");
  EXPECT_EQ(write_json_number(NAN), "null");
  EXPECT_EQ(write_json_number(INFINITY), "null");
  EXPECT_EQ(write_page_message(212, 7, "page-00007.png"), R"({"count":212,"page":7,"name":"page-00007.png"})");
  PreviewOutcome r{2, {"page-00001.png", "page-00002.png"}, {432, 648, 396, 612, 1, 2, 3, 4, 5, INFINITY}};
  EXPECT_EQ(write_preview_result(r),
            R"([2,["page-00001.png","page-00002.png"],{"width":432.0,"height":648.0,"trimWidth":396.0,)"
            R"("trimHeight":612.0,"inside":1.0,"outside":2.0,"top":3.0,"bottom":4.0,"safeGutter":5.0,"safeEdge":null}])");
  EXPECT_EQ(write_warning_list({}), "[]");
}

TEST(TypesetCommands, PdfWritesTheFileAndAnswersWithTheWarnings) {
  Fixture f(fake_engine());
  fs::path out = f.root / "job" / "book.pdf";
  std::ofstream(out) << "old content that is longer";
  BridgeReply r = f.call("typeset_pdf", f.pdf_args(out));
  ASSERT_FALSE(r.error) << *r.error;
  EXPECT_EQ(*r.json_text, R"(["no bundle"])");
  std::ifstream in(out);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "%PDF");
}

TEST(TypesetCommands, Failures) {
  Fixture f(fake_engine());
  fs::path good = f.root / "job" / "book.pdf";
  Json bad_doc = f.pdf_args(good);
  bad_doc["document"] = "bad";
  Json throws = f.pdf_args(good);
  throws["document"] = "throw";
  Json bundle_number = f.pdf_args(good);
  bundle_number["bundle"] = 3;
  fs::path missing_dir_out = f.root / "nowhere" / "book.pdf";
  fs::path denied_out = f.folders.webview_data / "book.pdf";
  struct Case {
    const char* name;
    Json args;
    std::string error;
  } cases[] = {
      {"everything missing", Json::object(),
       "invalid args `document` for command `typeset_pdf`: command typeset_pdf missing required key document"},
      {"engine message unchanged", bad_doc, "document: expected value at line 1 column 1"},
      {"internal failure", throws, "the typesetter did not finish: invariant broken in layout"},
      {"bundle as a number", bundle_number,
       "invalid args `bundle` for command `typeset_pdf`: invalid type: integer `3`, expected a string"},
      {"out in a missing folder", f.pdf_args(missing_dir_out), missing_dir_out.string() + ": No such file or directory"},
      {"out in the web view's data", f.pdf_args(denied_out),
       "invalid args `out` for command `typeset_pdf`: forbidden path: " + denied_out.string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BridgeReply r = f.call("typeset_pdf", c.args);
    ASSERT_TRUE(r.error.has_value());
    EXPECT_EQ(*r.error, c.error);
  }
}

TEST(TypesetCommands, PreviewSendsEveryPageInOrderBeforeTheAnswer) {
  Fixture f(fake_engine());
  Json args = {{"document", "{}"},      {"printStyle", "{}"},  {"resources", (f.root / "r").string()},
               {"bundle", nullptr},     {"ppi", 96},           {"wanted", Json::array()},
               {"dir", (f.root / "job").string()}, {"onPage", {{"__channel__", 1}}}};
  BridgeReply r = f.call("typeset_preview", args);
  ASSERT_FALSE(r.error) << *r.error;
  ASSERT_EQ(f.channel->messages.size(), 212u);
  EXPECT_EQ(f.channel->messages[6], R"({"count":212,"page":7,"name":"page-00007.png"})");
  EXPECT_EQ(f.channel->messages[211], R"({"count":212,"page":212,"name":"page-00212.png"})");
  EXPECT_EQ(r.json_text->substr(0, 40), R"([212,["page-00001.png","page-00002.png",)");
  EXPECT_NE(r.json_text->find(R"({"width":432.0,"height":648.0,)"), std::string::npos);
  EXPECT_NE(r.json_text->find(R"("safeEdge":null})"), std::string::npos);

  args["ppi"] = "96";
  EXPECT_EQ(*f.call("typeset_preview", args).error,
            "invalid args `ppi` for command `typeset_preview`: invalid type: string \"96\", expected a number");
}

TEST(TypesetCommands, AnEngineWithoutEntriesLeavesTheNamesUnknown) {
  Fixture f(TypesetEngine{});
  EXPECT_EQ(*f.call("typeset_pdf", Json::object()).error, "Command typeset_pdf not found");
}
