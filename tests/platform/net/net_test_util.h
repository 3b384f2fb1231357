#pragma once
// Helpers of the HTTP client's tests: reading the bundled pictures, building PNG headers, and
// polling a client until a request ends.

#include "platform/net/http_client.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace siren::testkit {

inline std::string source_dir() {
    const char* dir = std::getenv("SIREN_SOURCE_DIR");
    return dir ? dir : ".";
}

inline std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string promo_file(const std::string& name) {
    return read_bytes(source_dir() + "/assets/promo/" + name);
}

inline std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t c = 0xffffffffu;
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return c ^ 0xffffffffu;
}

inline void put_be32(std::string& s, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        s.push_back(static_cast<char>((v >> shift) & 0xff));
}

/// A PNG signature and a valid IHDR chunk claiming `width` x `height` (8-bit RGBA), then
/// `tail` (nothing: the file ends there).
inline std::string png_header(std::uint32_t width, std::uint32_t height,
                              const std::string& tail = {}) {
    std::string s("\x89PNG\r\n\x1a\n", 8);
    std::string chunk = "IHDR";
    put_be32(chunk, width);
    put_be32(chunk, height);
    chunk += std::string("\x08\x06\x00\x00\x00", 5);
    put_be32(s, 13);
    s += chunk;
    put_be32(s, crc32(chunk));
    return s + tail;
}

struct Timed {
    HttpResult result;
    double seconds = 0.0;
};

/// Polls until the request is done or `limit` seconds passed (then the result is Pending).
inline Timed wait_for(HttpClient& client, HttpRequest& request, double limit = 15.0) {
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    while (!request.is_done() && elapsed() < limit) {
        client.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Timed t;
    t.seconds = elapsed();
    t.result = request.is_done() ? request.take_result() : HttpResult{};
    return t;
}

} // namespace siren::testkit
