// The tessalind:// scheme: the embedded interface files, and bridge calls that carry bytes as POST bodies.
#include <libsoup/soup.h>

#include <cstring>

#include "bridge/body.h"
#include "platform/gtk_internal.hh"

namespace tessalind::platform {

namespace {

constexpr const char* kBridgePath = "/.bridge/invoke";
constexpr const char* kChannelCountsHeader = "X-Tessalind-Channels";

// `extra` is one more header, when its name is not empty.
void respond(WebKitURISchemeRequest* request, int status, const std::string& mime, GInputStream* stream,
             gint64 length, const std::pair<std::string, std::string>& extra = {}) {
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  if (!extra.first.empty()) soup_message_headers_append(headers, extra.first.c_str(), extra.second.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void respond_owned(WebKitURISchemeRequest* request, int status, const std::string& mime, std::string body,
                   const std::pair<std::string, std::string>& extra = {}) {
  auto* heap = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(heap->data(), heap->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, heap);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  respond(request, status, mime, stream, static_cast<gint64>(g_bytes_get_size(bytes)), extra);
  g_bytes_unref(bytes);
  g_object_unref(stream);
}

std::string query_value(const char* uri, const char* key) {
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_ENCODED_QUERY, nullptr);
  if (!parsed) return {};
  std::string out;
  const char* q = g_uri_get_query(parsed);
  if (q) {
    GHashTable* params = g_uri_parse_params(q, -1, "&", G_URI_PARAMS_NONE, nullptr);
    if (params) {
      auto* v = static_cast<const char*>(g_hash_table_lookup(params, key));
      if (v) out = v;
      g_hash_table_unref(params);
    }
  }
  g_uri_unref(parsed);
  return out;
}

void finish_call(GtkPlatform* platform, WebKitURISchemeRequest* request, BridgeCall call) {
  g_object_ref(request);
  platform->delegate.invoke(std::move(call), [request](BridgeReply r) {
    // How many channel messages the call sent: the page settles the call only once it has seen them all.
    std::pair<std::string, std::string> counts;
    if (!r.channel_counts.is_null()) counts = {kChannelCountsHeader, r.channel_counts.dump()};
    if (r.error) respond_owned(request, 400, "text/plain; charset=utf-8", std::move(*r.error), counts);
    else if (r.bytes) respond_owned(request, 200, "application/octet-stream", std::move(*r.bytes), counts);
    else respond_owned(request, 200, "application/json",
                       r.json_text ? std::move(*r.json_text)
                                   : r.value.dump(-1, ' ', false, Json::error_handler_t::replace),
                       counts);
    g_object_unref(request);
  });
}

// A call whose body is still being read. The body is read straight into the call: whatever the stream
// has ready is taken at once, and only a stream that would block is waited for.
struct PendingPost {
  GtkPlatform* platform;
  WebKitURISchemeRequest* request;
  GInputStream* stream;
  BridgeCall call;
  std::string chunk;
};

constexpr gsize kChunk = 1 << 20;

void read_body(PendingPost* pending);

void end_read(PendingPost* pending, GError* err) {
  if (err) {
    respond_owned(pending->request, 400, "text/plain; charset=utf-8",
                  std::string("could not read the request body: ") + err->message);
    g_error_free(err);
  } else {
    finish_call(pending->platform, pending->request, std::move(pending->call));
  }
  g_object_unref(pending->stream);
  g_object_unref(pending->request);
  delete pending;
}

void chunk_read(GObject* src, GAsyncResult* res, gpointer data) {
  auto* pending = static_cast<PendingPost*>(data);
  GError* err = nullptr;
  gssize n = g_input_stream_read_finish(G_INPUT_STREAM(src), res, &err);
  if (n <= 0) return end_read(pending, err);
  pending->call.body->append(pending->chunk.data(), static_cast<size_t>(n));
  read_body(pending);
}

void read_body(PendingPost* pending) {
  std::string& body = *pending->call.body;
  auto* pollable = G_IS_POLLABLE_INPUT_STREAM(pending->stream) &&
                           g_pollable_input_stream_can_poll(G_POLLABLE_INPUT_STREAM(pending->stream))
                       ? G_POLLABLE_INPUT_STREAM(pending->stream)
                       : nullptr;
  while (pollable) {
    size_t had = body.size();
    body.resize(had + kChunk);
    GError* err = nullptr;
    gssize n = g_pollable_input_stream_read_nonblocking(pollable, body.data() + had, kChunk, nullptr, &err);
    body.resize(had + static_cast<size_t>(n > 0 ? n : 0));
    if (n == 0) return end_read(pending, nullptr);
    if (n > 0) continue;
    if (!g_error_matches(err, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) return end_read(pending, err);
    g_error_free(err);
    break;
  }
  pending->chunk.resize(kChunk);
  g_input_stream_read_async(pending->stream, pending->chunk.data(), kChunk, G_PRIORITY_DEFAULT, nullptr, chunk_read,
                            pending);
}

}  // namespace

void GtkPlatform::handle_scheme_request(WebKitURISchemeRequest* request) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  std::string p = path ? path : "/";

  if (p == kBridgePath) {
    // Only the program's own page may call the bridge: the request must come from our view while it shows a
    // page of our origin, and a browser-set Origin header, when present, must be ours.
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
    bool own_view = webkit_uri_scheme_request_get_web_view(request) == view && is_own_page();
    if (!own_view || (origin && std::strcmp(origin, kOrigin) != 0) || !method || std::strcmp(method, "POST")) {
      respond_owned(request, 403, "text/plain; charset=utf-8", "not allowed");
      return;
    }
    Json msg = parse_call_json(query_value(webkit_uri_scheme_request_get_uri(request), "call"));
    // A frame of opaque origin resolves the bridge's address to ours too; only our page's script has the key.
    if (!msg.is_object() || !key_matches(msg)) {
      respond_owned(request, 403, "text/plain; charset=utf-8", "not allowed");
      return;
    }
    if (!msg.contains("cmd") || !msg["cmd"].is_string()) {
      respond_owned(request, 400, "text/plain; charset=utf-8", "malformed call");
      return;
    }
    BridgeCall call;
    call.command = msg["cmd"].get<std::string>();
    if (msg.contains("args")) call.args = std::move(msg["args"]);
    GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
    if (!body) {
      finish_call(this, request, std::move(call));
      return;
    }
    call.body.emplace();
    g_object_ref(request);
    read_body(new PendingPost{this, request, body, std::move(call), {}});  // takes the stream
    return;
  }

  ServedFile f = serve_embedded(ctx.files, p);
  if (f.status != 200) {
    respond_owned(request, f.status, f.mime, std::string(f.body));
    return;
  }
  // The embedded bytes live as long as the program: no copy.
  GInputStream* stream = g_memory_input_stream_new_from_data(f.body.data(), static_cast<gssize>(f.body.size()), nullptr);
  respond(request, 200, f.mime, stream, static_cast<gint64>(f.body.size()));
  g_object_unref(stream);
}

}  // namespace tessalind::platform
