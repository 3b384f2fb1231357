#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests of the HTTP client: it answers from a table of
// routes, can misbehave on purpose (trickle, never answer, chunked bodies of any size, redirects),
// and stops by itself after `lifetime_seconds` even if a test forgets it. It listens on loopback
// only, on a port the kernel picks.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace siren::testkit {

/// `relative` under the source tree (SIREN_SOURCE_DIR, set by CTest; "." otherwise).
std::string source_path(const std::string& relative);
/// The bytes of a file under the source tree; empty when it cannot be read.
std::string read_file_for_tests(const std::string& relative);

/// A PNG signature and a valid header chunk claiming `width` x `height`, and nothing more.
std::string png_header_for_tests(std::uint32_t width, std::uint32_t height);

struct HttpRoute {
    int status = 200;
    std::string body;
    std::string content_type = "application/octet-stream";
    bool chunked = false;          ///< Transfer-Encoding: chunked, no Content-Length
    std::string location;          ///< a Location header (for redirects)
    double seconds_per_byte = 0.0; ///< > 0: the body trickles out one byte at a time
    bool never_answer = false;     ///< read the request, then keep the connection silent

    HttpRoute& with_status(int v) {
        status = v;
        return *this;
    }
    HttpRoute& with_body(std::string v) {
        body = std::move(v);
        return *this;
    }
    HttpRoute& with_type(std::string v) {
        content_type = std::move(v);
        return *this;
    }
    HttpRoute& with_chunked() {
        chunked = true;
        return *this;
    }
    HttpRoute& with_location(std::string v) {
        location = std::move(v);
        return *this;
    }
    HttpRoute& with_trickle(double v) {
        seconds_per_byte = v;
        return *this;
    }
    HttpRoute& with_silence() {
        never_answer = true;
        return *this;
    }
};

class LocalHttpServer {
public:
    explicit LocalHttpServer(double lifetime_seconds = 60.0);
    /// Stops the server and joins every connection.
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    bool ok() const { return m_listen_fd >= 0; }
    int port() const { return m_port; }
    /// "http://127.0.0.1:PORT" followed by `path`.
    std::string url(const std::string& path) const;

    void route(const std::string& path, HttpRoute route);
    /// Requests received for `path` so far.
    int hits(const std::string& path) const;
    /// Connections the client closed before the server finished answering.
    int dropped_by_client() const { return m_dropped.load(); }
    /// Connections open right now.
    int open_connections() const { return m_open.load(); }

private:
    void accept_loop();
    void serve(int fd);
    bool stopping() const;

    int m_listen_fd = -1;
    int m_port = 0;
    std::chrono::steady_clock::time_point m_deadline;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_dropped{0};
    std::atomic<int> m_open{0};
    mutable std::mutex m_mutex;
    std::map<std::string, HttpRoute> m_routes;
    std::map<std::string, int> m_hits;
    std::vector<std::thread> m_workers;
    std::thread m_acceptor;
};

} // namespace siren::testkit
