#pragma once
// The HTTP client: GET requests for text and for pictures, run by libcurl's multi interface
// without threads of our own. It is an engine system polled once a frame on the main thread
// (at frame begin), so requests advance, complete and resume their routines on the main thread.
//
// Every request is bounded by NetSettings: body bytes (counted as they arrive, so a chunked body
// without a length is cut off too), connect and total timeouts, a low-speed cut-off, a few
// redirects, http and https only, TLS verification on. file: addresses are allowed only where the
// caller says so (the bundled feed), and never as a redirect target. Pictures are decoded with
// their dimensions checked before any pixel buffer exists.

#include "platform/net/http_request.h"
#include "platform/net/net_settings.h"
#include "platform/scene/engine.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace siren {

class Log;

struct HttpRequestOptions {
    /// Allow a file: address (absolute path) for this request; redirects still never go there.
    bool allow_file = false;
};

class HttpClient final : public EngineSystem {
public:
    explicit HttpClient(Log& log, NetSettings settings = {});
    /// Drops every running transfer; handles still held read Cancelled.
    ~HttpClient() override;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// Limits for requests started from now on.
    const NetSettings& settings() const { return m_settings; }
    void set_settings(const NetSettings& settings) { m_settings = settings; }

    /// Starts a GET whose body is kept as text (at most max_text_bytes).
    HttpRequest get_text(std::string_view url, HttpRequestOptions options = {});
    /// Starts a GET whose body (at most max_image_bytes) is decoded as a PNG or JPEG picture
    /// into a texture (sides at most max_image_side).
    HttpRequest get_image(std::string_view url, HttpRequestOptions options = {});

    /// Advances the transfers without waiting and completes the finished ones. The engine calls
    /// it at frame begin; tests and tools without an engine call it in a loop.
    void poll();
    /// Transfers running or queued.
    std::size_t active_requests() const;

    void on_frame_begin() override { poll(); }

private:
    struct Impl;
    HttpRequest start(std::string_view url, bool image, HttpRequestOptions options);

    Log* m_log;
    NetSettings m_settings;
    std::unique_ptr<Impl> m_impl;
};

/// True when `url` is an address the client may fetch: http:// or https:// with a host, or
/// file:/// with an absolute path when `allow_file`; printable ASCII without spaces, at most
/// 2048 bytes.
bool is_fetchable_url(std::string_view url, bool allow_file);

/// The file: address of an absolute or relative path (made absolute against the working folder,
/// with characters outside [A-Za-z0-9/._-] percent-encoded).
std::string file_url(const std::string& path);

} // namespace siren
