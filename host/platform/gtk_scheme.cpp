// The tessalind:// scheme: the embedded interface files, and bridge calls that carry bytes as POST bodies.
#include <libsoup/soup.h>

#include <cstring>

#include "platform/gtk_internal.hh"

namespace tessalind::platform {

namespace {

constexpr const char* kBridgePath = "/.bridge/invoke";

void respond(WebKitURISchemeRequest* request, int status, const std::string& mime, GInputStream* stream,
             gint64 length) {
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void respond_owned(WebKitURISchemeRequest* request, int status, const std::string& mime, std::string body) {
  auto* heap = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(heap->data(), heap->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, heap);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  respond(request, status, mime, stream, static_cast<gint64>(g_bytes_get_size(bytes)));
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

struct PendingPost {
  GtkPlatform* platform;
  WebKitURISchemeRequest* request;
  BridgeCall call;
  GOutputStream* sink;
};

void finish_call(GtkPlatform* platform, WebKitURISchemeRequest* request, BridgeCall call) {
  g_object_ref(request);
  platform->delegate.invoke(std::move(call), [request](BridgeReply r) {
    if (r.error) respond_owned(request, 400, "text/plain; charset=utf-8", *r.error);
    else if (r.bytes) respond_owned(request, 200, "application/octet-stream", std::move(*r.bytes));
    else if (r.json_text) respond_owned(request, 200, "application/json", std::move(*r.json_text));
    else respond_owned(request, 200, "application/json", r.value.dump(-1, ' ', false, Json::error_handler_t::replace));
    g_object_unref(request);
  });
}

void body_read(GObject* src, GAsyncResult* res, gpointer data) {
  auto* pending = static_cast<PendingPost*>(data);
  GError* err = nullptr;
  g_output_stream_splice_finish(G_OUTPUT_STREAM(src), res, &err);
  if (err) {
    respond_owned(pending->request, 400, "text/plain; charset=utf-8",
                  std::string("could not read the request body: ") + err->message);
    g_error_free(err);
  } else {
    auto* mem = G_MEMORY_OUTPUT_STREAM(pending->sink);
    gsize n = g_memory_output_stream_get_data_size(mem);
    auto* bytes = static_cast<char*>(g_memory_output_stream_get_data(mem));
    pending->call.body = std::string(bytes ? bytes : "", n);
    finish_call(pending->platform, pending->request, std::move(pending->call));
  }
  g_object_unref(pending->sink);
  g_object_unref(pending->request);
  delete pending;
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
    Json msg = Json::parse(query_value(webkit_uri_scheme_request_get_uri(request), "call"), nullptr, false);
    if (msg.is_discarded() || !msg.is_object() || !msg.contains("cmd") || !msg["cmd"].is_string()) {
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
    auto* pending = new PendingPost{this, request, std::move(call), g_memory_output_stream_new_resizable()};
    g_object_ref(request);
    g_output_stream_splice_async(pending->sink, body,
                                 GOutputStreamSpliceFlags(G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE |
                                                          G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET),
                                 G_PRIORITY_DEFAULT, nullptr, body_read, pending);
    g_object_unref(body);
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
