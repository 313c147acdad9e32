/*
 * Runs the typesetting commands through a real Dispatcher and compares their replies, page
 * messages and output files with the expected ones. A Fixture registers a TypesetEngine, in most
 * tests a fake made of lambdas, and gives it a folder of its own. Its call() sends one command and
 * blocks until the reply arrives, while pages reported on the way collect in the shared
 * RecordingChannel. The fakes let a test choose an outcome through the document string or look at
 * the arguments that arrived. The last test puts the linked engine behind the same commands.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <condition_variable>
#include <future>
#include <mutex>
#include <sstream>

#include "commands/typesetting.h"

using namespace tessalind;
namespace fs = std::filesystem;

namespace {

// Keeps the JSON text of messages in the order they were sent. Both ways of sending end in
// send_text(), so a message is stored once whichever one a command uses. The mutex allows for
// pages reported from a worker thread.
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

// Members are destroyed in reverse order, so the dispatcher with its registered commands goes
// before the env they were given, and env before the ctx and folders it was built from; keep that
// order when adding a member. The process id in root keeps test programs running at the same time
// apart.
struct Fixture {
  fs::path root = fs::temp_directory_path() / ("tessalind-typeset-test-" + std::to_string(::getpid()));
  AppContext ctx = build_app_context({});
  Folders folders;
  std::unique_ptr<ServiceEnv> env;
  Dispatcher d;
  std::shared_ptr<RecordingChannel> channel = std::make_shared<RecordingChannel>();

  explicit Fixture(TypesetEngine engine, unsigned workers = 0) {
    fs::remove_all(root);
    fs::create_directories(root / "job");
    folders = resolve_folders({root / "c", root / "d", root / "k", root / "t", root / "r"}, "com.kelvarin.tessalind");
    env = std::make_unique<ServiceEnv>(ctx, folders);
    register_typesetting_commands(d, *env, std::move(engine), workers);
  }
  ~Fixture() { fs::remove_all(root); }

  // Turns the callback style of dispatch() into a plain return value: the callback fills the
  // promise and get() waits for it, so the callback can refer to a local. A command that never
  // answers would hang here. Channel id 1 is the one preview_args() names in onPage.
  BridgeReply call(const std::string& name, Json args) {
    std::promise<BridgeReply> done;
    BridgeCall c{name, std::move(args), std::nullopt, {{1, channel}}};
    d.dispatch(std::move(c), [&](BridgeReply r) { done.set_value(std::move(r)); });
    return done.get_future().get();
  }

  Json pdf_args(const fs::path& out) {
    return {{"document", "{}"}, {"printStyle", "{}"}, {"resources", (root / "r").string()}, {"out", out.string()}};
  }

  Json preview_args() {
    return {{"document", "{}"},        {"printStyle", "{}"}, {"resources", (root / "r").string()},
            {"ppi", 96},               {"wanted", Json::array()}, {"dir", (root / "job").string()},
            {"onPage", {{"__channel__", 1}}}};
  }
};

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The document string selects the outcome of a PDF job: bad returns the string alternative, which
// means an error, throw raises an exception, and other text gives four bytes and one warning that
// tells whether a bundle arrived.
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
      // Pads the number to five digits: page 7 gets four zeros, page 212 gets two. Above 99999 the
      // unsigned subtraction would wrap.
      r.names.push_back("page-" + std::string(5 - std::to_string(p).size(), '0') + std::to_string(p) + ".png");
      on_page(212, p, r.names.back());
    }
    // The width depends on ppi so that a test can see the value went through: 96 * 4.5 is 432. NAN
    // in the last field, safeEdge, checks that a number JSON can't hold becomes null in the
    // answer.
    r.sheet = {ppi * 4.5, 648.0, 396.0, 612.0, 0.5, 36.0, 54.0, 54.0, 0.375, NAN};
    (void)wanted;
    return r;
  };
  return e;
}

}  // namespace

// Whole numbers keep a decimal point, so 432 is written 432.0, and NAN and infinity become null
// because JSON has no form for them. The ten sheet values stand in the order of the keys in the
// expected text, from width to safeEdge.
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
  // The old file has 26 bytes and the new one four, so writing without truncating would leave a
  // tail and fail the comparison. The temporary stream closes at the end of the statement, before
  // the command runs.
  std::ofstream(out) << "old content that is longer";
  BridgeReply r = f.call("typeset_pdf", f.pdf_args(out));
  ASSERT_FALSE(r.error) << *r.error;
  EXPECT_EQ(*r.json_text, R"(["no bundle"])");
  std::ifstream in(out);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "%PDF");
}

// Errors keep the form of their source: argument checks name the key and the command, text
// returned by the engine passes unchanged, an exception gets a prefix, and a failed write gives
// the path with the system's text.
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
  // The first 40 characters end with the comma after the second name, enough to check the count
  // and the start of the list without all 212 names.
  EXPECT_EQ(r.json_text->substr(0, 40), R"([212,["page-00001.png","page-00002.png",)");
  EXPECT_NE(r.json_text->find(R"({"width":432.0,"height":648.0,)"), std::string::npos);
  EXPECT_NE(r.json_text->find(R"("safeEdge":null})"), std::string::npos);

  args["ppi"] = "96";
  EXPECT_EQ(*f.call("typeset_preview", args).error,
            "invalid args `ppi` for command `typeset_preview`: invalid type: string \"96\", expected a number");
}

// Empty arguments would fail with a missing key if the command existed; the not found answer shows
// that an engine without a function leaves its command unregistered.
TEST(TypesetCommands, AnEngineWithoutEntriesLeavesTheNamesUnknown) {
  Fixture f(TypesetEngine{});
  EXPECT_EQ(*f.call("typeset_pdf", Json::object()).error, "Command typeset_pdf not found");
}

TEST(TypesetCommands, ArgumentErrors) {
  // This engine reports 212 pages on each preview it runs, so an empty channel at the end shows
  // that the checks come before the engine is called.
  Fixture f(fake_engine());
  auto with = [&](const char* key, Json v) {
    Json a = f.preview_args();
    a[key] = std::move(v);
    return a;
  };
  Json no_document = f.preview_args();
  no_document.erase("document");
  const std::string pre = "invalid args ";
  struct Case {
    const char* name;
    std::string command;
    Json args;
    std::string error;
  } cases[] = {
      {"lower-case t only", "typeset_png", f.preview_args(), "Command typeset_png not found"},
      {"names are exact", "Typeset_pdf", f.pdf_args(f.root / "job" / "b.pdf"), "Command Typeset_pdf not found"},
      {"missing document", "typeset_preview", no_document,
       pre + "`document` for command `typeset_preview`: command typeset_preview missing required key document"},
      {"ppi as a string", "typeset_preview", with("ppi", "96"),
       pre + "`ppi` for command `typeset_preview`: invalid type: string \"96\", expected a number"},
      {"fractional page", "typeset_preview", with("wanted", {2.5}),
       pre + "`wanted` for command `typeset_preview`: invalid type: floating point `2.5`, expected an unsigned 64-bit integer"},
      {"negative page", "typeset_preview", with("wanted", {-1}),
       pre + "`wanted` for command `typeset_preview`: invalid value: integer `-1`, expected an unsigned 64-bit integer"},
      {"bundle as a number", "typeset_preview", with("bundle", 7),
       pre + "`bundle` for command `typeset_preview`: invalid type: integer `7`, expected a string"},
      {"ppi of 0", "typeset_preview", with("ppi", 0),
       pre + "`ppi` for command `typeset_preview`: invalid value: integer `0`, expected pixels per inch above 0 and at most 1200"},
      {"ppi below 0", "typeset_preview", with("ppi", -96.5),
       pre + "`ppi` for command `typeset_preview`: invalid value: floating point `-96.5`, expected pixels per inch above 0 and at most 1200"},
      {"ppi too large to draw", "typeset_preview", with("ppi", 1e6),
       pre + "`ppi` for command `typeset_preview`: invalid value: floating point `1000000.0`, expected pixels per inch above 0 and at most 1200"},
      {"channel as null", "typeset_preview", with("onPage", nullptr),
       pre + "`onPage` for command `typeset_preview`: invalid type: null, expected a channel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BridgeReply r = f.call(c.command, c.args);
    ASSERT_TRUE(r.error.has_value());
    EXPECT_EQ(*r.error, c.error);
  }
  // Nothing was rendered for any of them.
  EXPECT_TRUE(f.channel->messages.empty());
}

TEST(TypesetCommands, ValuesReachTheEngineAsGiven) {
  struct Seen {
    double ppi = 0;
    std::vector<uint64_t> wanted;
    std::optional<fs::path> bundle;
  };
  auto seen = std::make_shared<std::vector<Seen>>();
  TypesetEngine e;
  e.render_preview = [seen](const std::string&, const std::string&, const fs::path&,
                            const std::optional<fs::path>& bundle, double ppi, const std::vector<uint64_t>& wanted,
                            const fs::path&, PageReport) -> std::variant<std::string, PreviewOutcome> {
    seen->push_back({ppi, wanted, bundle});
    return PreviewOutcome{};
  };
  Fixture f(std::move(e));
  Json a = f.preview_args();
  // The repeated 3 and the unsorted order must arrive as they are. The later calls check that
  // integer and floating 96 give the same value, that a null bundle equals a missing one, and that
  // 1200, the top of the allowed range, is accepted.
  a["wanted"] = {3, 1, 3};
  ASSERT_FALSE(f.call("typeset_preview", a).error);
  a["ppi"] = 96.0;
  a["bundle"] = nullptr;
  ASSERT_FALSE(f.call("typeset_preview", a).error);
  a["bundle"] = (f.root / "job").string();
  a["ppi"] = 1200;
  ASSERT_FALSE(f.call("typeset_preview", a).error);
  ASSERT_EQ(seen->size(), 3u);
  EXPECT_EQ((*seen)[0].ppi, 96.0);
  EXPECT_EQ((*seen)[1].ppi, 96.0);
  EXPECT_EQ((*seen)[0].wanted, (std::vector<uint64_t>{3, 1, 3}));
  EXPECT_FALSE((*seen)[0].bundle);
  EXPECT_FALSE((*seen)[1].bundle);
  EXPECT_EQ((*seen)[2].bundle, f.root / "job");
}

// Calls overlap up to the pool's bound: two jobs that each wait for the other both finish, and a third call
// beyond the bound runs once a worker is free.
TEST(TypesetCommands, CallsOverlapOnABoundedPool) {
  struct Meeting {
    std::mutex m;
    std::condition_variable cv;
    int arrived = 0;
  };
  auto meeting = std::make_shared<Meeting>();
  TypesetEngine e;
  e.render_pdf = [meeting](const std::string& document, const std::string&, const fs::path&,
                           const std::optional<fs::path>&,
                           std::vector<std::string>&) -> std::variant<std::string, std::vector<uint8_t>> {
    if (document == "meet") {
      std::unique_lock<std::mutex> lock(meeting->m);
      ++meeting->arrived;
      meeting->cv.notify_all();
      // The first job sleeps until the second raises arrived to 2; the second finds the condition
      // already true and goes on. If the pool ran them one after the other, the first would give
      // up after ten seconds with an error instead of hanging the test.
      if (!meeting->cv.wait_for(lock, std::chrono::seconds(10), [&] { return meeting->arrived >= 2; }))
        return std::string("the other job never started");
    }
    return std::vector<uint8_t>(document.begin(), document.end());
  };
  Fixture f(std::move(e), 2);
  std::vector<std::future<BridgeReply>> replies;
  for (int i = 0; i < 3; ++i) {
    // dispatch() is used directly because call() would wait for the first reply before sending the
    // second job, and the two could never meet. The callback shares the promise, since it may run
    // after this turn of the loop has ended.
    auto done = std::make_shared<std::promise<BridgeReply>>();
    replies.push_back(done->get_future());
    Json a = f.pdf_args(f.root / "job" / ("book-" + std::to_string(i) + ".pdf"));
    a["document"] = i < 2 ? "meet" : "after";
    f.d.dispatch(BridgeCall{"typeset_pdf", a, std::nullopt, {}}, [done](BridgeReply r) { done->set_value(r); });
  }
  for (int i = 0; i < 3; ++i) {
    BridgeReply r = replies[i].get();
    ASSERT_FALSE(r.error) << i << ": " << *r.error;
    EXPECT_EQ(*r.json_text, "[]");
  }
  // The engine returns the document's own bytes, so a file's content shows which job wrote it.
  EXPECT_EQ(read_text(f.root / "job" / "book-0.pdf"), "meet");
  EXPECT_EQ(read_text(f.root / "job" / "book-2.pdf"), "after");
}

// The linked engine on a small book: the file is a PDF, and the engine's own messages pass unchanged.
TEST(TypesetCommands, LinkedEngine) {
  Fixture f(linked_engine());
  Json a = f.pdf_args(f.root / "job" / "book.pdf");
  a["document"] = read_text(fs::path(HOST_TEST_BOOK) / "manuscript.json");
  a["printStyle"] = read_text(fs::path(HOST_TEST_BOOK) / "style.json");
  a["resources"] = HOST_TEST_RESOURCES;
  BridgeReply r = f.call("typeset_pdf", a);
  ASSERT_FALSE(r.error) << *r.error;
  EXPECT_EQ(*r.json_text, "[]");
  EXPECT_EQ(read_text(f.root / "job" / "book.pdf").substr(0, 5), "%PDF-");

  Json p = f.preview_args();
  p["document"] = a["document"];
  p["printStyle"] = a["printStyle"];
  p["resources"] = HOST_TEST_RESOURCES;
  p["wanted"] = {2, 1};
  r = f.call("typeset_preview", p);
  ASSERT_FALSE(r.error) << *r.error;
  // Both searches must stop at the first comma, the one after the page count. The names therefore
  // have to follow it directly, in the order asked for, 2 before 1, without the test fixing the
  // count.
  EXPECT_EQ(r.json_text->find(R"(,["page-00002.png","page-00001.png"],{"width":396.0,"height":612.0,)"),
            r.json_text->find(','));
  ASSERT_EQ(f.channel->messages.size(), 2u);
  EXPECT_TRUE(fs::exists(f.root / "job" / "page-00002.png"));

  a["document"] = "{";
  r = f.call("typeset_pdf", a);
  ASSERT_TRUE(r.error);
  // Searching backwards from position 0 matches only at the start, so a prefix put before the
  // engine's message would fail.
  EXPECT_EQ(r.error->rfind("document: ", 0), 0u) << *r.error;
}
