/*
 * Serves canned HTTP answers on the loopback address to tests that need a real connection, and
 * supplies them with source files and the start of a PNG. One thread accepts connections and
 * starts a worker for each, which reads one request, looks up its route and sends the answer.
 * Routes and hit counts are shared under a mutex. Blocking waits are cut into short polls, so the
 * threads notice the end of the server or of its lifetime. Routes should be set before the client
 * asks for them; an unknown path gets a 404.
 */
#include "support/local_http_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace siren::testkit {

namespace {

// The longest a single wait lasts before the stop condition is looked at again, and also the step
// in which slow answers are paced.
constexpr int kPollMillis = 20;

const char* reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

std::string source_path(const std::string& relative) {
    const char* dir = std::getenv("SIREN_SOURCE_DIR");
    return std::string(dir ? dir : ".") + "/" + relative;
}

std::string read_file_for_tests(const std::string& relative) {
    // A file that cannot be opened gives an empty string and no error, so callers have to check
    // for that.
    std::ifstream in(source_path(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives 33 bytes: the 8-byte signature and one IHDR chunk, made of a length, the type, 13 bytes of
// data and a checksum. No image data follows, so it suits code that reads just the size.
std::string png_header_for_tests(std::uint32_t width, std::uint32_t height) {
    auto be32 = [](std::string& s, std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            s.push_back(static_cast<char>((v >> shift) & 0xff));
    };
    std::string chunk = "IHDR";
    be32(chunk, width);
    be32(chunk, height);
    // The explicit length is needed because the bytes contain zeros, at which a plain literal
    // would end.
    chunk += std::string("\x08\x06\x00\x00\x00", 5);
    // The CRC-32 that PNG uses, taken bit by bit over type and data but not over the length. 0 -
    // (crc & 1) is all ones or all zeros and so selects the polynomial without a branch.
    std::uint32_t crc = 0xffffffffu;
    for (const unsigned char b : chunk) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    std::string png("\x89PNG\r\n\x1a\n", 8);
    be32(png, 13);
    png += chunk;
    be32(png, crc ^ 0xffffffffu);
    return png;
}

LocalHttpServer::LocalHttpServer(double lifetime_seconds)
    : m_deadline(std::chrono::steady_clock::now() +
                 std::chrono::milliseconds(static_cast<long long>(lifetime_seconds * 1000.0))) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, so servers can run side by side; getsockname then
    // tells which one it was.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        return;
    }
    // Both members are set before the thread starts, because the accept loop reads the socket at
    // once.
    m_listen_fd = fd;
    m_port = ntohs(addr.sin_port);
    m_acceptor = std::thread([this] { accept_loop(); });
}

LocalHttpServer::~LocalHttpServer() {
    m_stop = true;
    // The acceptor goes first, as it is the one that adds workers; after that the list no longer
    // changes and can be walked. The socket is closed last, when nothing polls it any more.
    if (m_acceptor.joinable()) m_acceptor.join();
    for (auto& w : m_workers)
        if (w.joinable()) w.join();
    if (m_listen_fd >= 0) ::close(m_listen_fd);
}

std::string LocalHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void LocalHttpServer::route(const std::string& path, HttpRoute r) {
    std::lock_guard lock(m_mutex);
    m_routes[path] = std::move(r);
}

int LocalHttpServer::hits(const std::string& path) const {
    std::lock_guard lock(m_mutex);
    auto it = m_hits.find(path);
    return it == m_hits.end() ? 0 : it->second;
}

bool LocalHttpServer::stopping() const {
    // The deadline ends the server as a stop does, so a test that hangs on an answer is released
    // in the end.
    return m_stop.load() || std::chrono::steady_clock::now() >= m_deadline;
}

void LocalHttpServer::accept_loop() {
    while (!stopping()) {
        pollfd p{m_listen_fd, POLLIN, 0};
        if (::poll(&p, 1, kPollMillis) <= 0) continue;
        const int fd = ::accept4(m_listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Counted before the worker starts, so the connection is included from the moment it is
        // accepted.
        ++m_open;
        m_workers.emplace_back([this, fd] {
            serve(fd);
            ::close(fd);
            --m_open;
        });
    }
}

void LocalHttpServer::serve(int fd) {
    // Waits until the socket is writable (or readable) or the server stops; false when the
    // peer went away or the server stops.
    auto wait = [&](short events) {
        while (!stopping()) {
            pollfd p{fd, events, 0};
            const int n = ::poll(&p, 1, kPollMillis);
            if (n < 0 && errno != EINTR) return false;
            // A hang-up does not count as an error here: data may still be waiting, and the recv
            // or send that follows finds out about the close.
            if (n > 0) return (p.revents & (POLLERR | POLLNVAL)) == 0;
        }
        return false;
    };
    auto send_all = [&](const char* data, std::size_t size) {
        while (size > 0) {
            if (!wait(POLLOUT)) return false;
            // Without MSG_NOSIGNAL a client that has gone away would raise SIGPIPE and end the
            // whole test process. A send may also take only part of the data, hence the loop.
            const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
            if (n <= 0) return false;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    };
    auto peer_closed = [&] {
        char c;
        // Peeks without waiting, so no byte is consumed. 0 means the peer has closed; EAGAIN means
        // that it is there but silent.
        const ssize_t n = ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    };

    std::string request;
    // Reads up to the blank line that ends the headers, or until 16384 bytes have come in. A
    // request body is not waited for.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
        if (!wait(POLLIN)) return;
        char buf[2048];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            ++m_dropped;
            return;
        }
        request.append(buf, static_cast<std::size_t>(n));
    }
    std::string path = "/";
    // "GET /a HTTP/1.1" has its spaces at 3 and 6, so two characters from 4 on are taken: "/a". A
    // query string stays part of the path and so of the route's key.
    if (const auto sp = request.find(' '); sp != std::string::npos)
        path = request.substr(sp + 1, request.find(' ', sp + 1) - sp - 1);
    HttpRoute r;
    {
        std::lock_guard lock(m_mutex);
        ++m_hits[path];
        auto it = m_routes.find(path);
        if (it == m_routes.end()) {
            r.status = 404;
            r.body = "not found";
        } else {
            // Copied so that the lock is not held while a slow answer is sent, and so that
            // changing the route does not touch an answer under way.
            r = it->second;
        }
    }
    if (r.never_answer) {
        while (!stopping()) {
            if (peer_closed()) {
                ++m_dropped;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMillis));
        }
        return;
    }
    std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + reason(r.status) + "\r\n";
    head += "Content-Type: " + r.content_type + "\r\nConnection: close\r\n";
    if (!r.location.empty()) head += "Location: " + r.location + "\r\n";
    if (r.chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else
        head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
    head += "\r\n";
    if (!send_all(head.data(), head.size())) return;
    auto send_piece = [&](const char* data, std::size_t size) {
        if (!r.chunked) return send_all(data, size);
        char size_line[32];
        // A chunk is its size in hex, the data and a line end: one byte goes out as "1", a full
        // piece of 16384 as "4000".
        const int n = std::snprintf(size_line, sizeof size_line, "%zx\r\n", size);
        return send_all(size_line, static_cast<std::size_t>(n)) && send_all(data, size) &&
               send_all("\r\n", 2);
    };
    bool finished = true;
    if (r.seconds_per_byte > 0.0) {
        for (std::size_t i = 0; i < r.body.size() && finished; ++i) {
            if (!send_piece(&r.body[i], 1)) finished = false;
            // The pause is cut to whole milliseconds, so less than one means none, and it is slept
            // in steps of kPollMillis: 50 ms takes about 60.
            const auto until =
                std::chrono::steady_clock::now() +
                std::chrono::milliseconds(static_cast<long long>(r.seconds_per_byte * 1000.0));
            while (finished && std::chrono::steady_clock::now() < until) {
                if (stopping() || peer_closed()) finished = false;
                std::this_thread::sleep_for(std::chrono::milliseconds(kPollMillis));
            }
        }
    } else {
        constexpr std::size_t kPiece = 16384;
        for (std::size_t at = 0; at < r.body.size() && finished; at += kPiece)
            finished = send_piece(r.body.data() + at, std::min(kPiece, r.body.size() - at));
    }
    // The empty chunk marks the end of the body. It is left out after a failure, so the client can
    // tell that the answer was cut off.
    if (finished && r.chunked) finished = send_all("0\r\n\r\n", 5);
    // An answer broken off because the server is stopping is not counted as dropped by the client.
    if (!finished && !stopping()) ++m_dropped;
}

} // namespace siren::testkit
