#pragma once
// Limits of the HTTP client. Everything fetched is outside input, so every resource a server
// could make us spend (time, memory, where the request goes) has a bound here with a default
// that suits small feeds and pictures.

#include <cstddef>

namespace siren {

struct NetSettings {
    /// Largest text body accepted (bytes), with or without a Content-Length.
    std::size_t max_text_bytes = 256 * 1024;
    /// Largest picture body accepted (bytes), with or without a Content-Length.
    std::size_t max_image_bytes = 8 * 1024 * 1024;
    /// Largest picture side accepted (pixels); checked before any pixel buffer is allocated.
    int max_image_side = 4096;
    /// Seconds to wait for the connection (name lookup and TLS included).
    float connect_timeout_seconds = 5.0f;
    /// Seconds the whole request may take, redirects included.
    float total_timeout_seconds = 20.0f;
    /// A transfer slower than low_speed_bytes_per_second for low_speed_seconds (whole seconds,
    /// rounded up) is cut off; this also ends a server that accepts and then says nothing.
    long low_speed_bytes_per_second = 64;
    float low_speed_seconds = 5.0f;
    /// Redirects followed at most; one more ends the request as a network failure.
    int max_redirects = 3;
    /// Requests running at once; more wait in a queue (first come, first served).
    int max_parallel_requests = 4;
};

} // namespace siren
