#pragma once
// What became of an HTTP request. Every request ends with exactly one outcome; only Completed
// carries a response (any status: a 404 page is a response, not a network failure).

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace siren {

class Texture;

enum class HttpOutcome {
    Pending,      ///< not finished yet
    Completed,    ///< a response arrived whole: see status and body
    NetworkError, ///< no response: refused, unresolved name, TLS failure, too many redirects...
    TooLarge,     ///< the body went past its byte cap (declared or counted); nothing is kept
    TimedOut,     ///< the connect or total timeout passed, or the transfer stalled
    Refused,      ///< the address was not allowed (scheme, form); nothing was sent
    BadPicture,   ///< an image request whose body is not a PNG or JPEG within the limits
    Cancelled     ///< the request's owner let go of it first
};

/// "completed", "network error", "too large", ...: for log lines and tests.
std::string_view http_outcome_name(HttpOutcome outcome);

struct HttpResult {
    HttpOutcome outcome = HttpOutcome::Pending;
    /// The HTTP status of the last response (0 when none, 200 for a file: read).
    long status = 0;
    /// The response body (text requests; empty for image requests and failures).
    std::string body;
    /// The decoded picture of an image request that completed with a picture.
    std::shared_ptr<Texture> texture;
    /// What went wrong, readable by a player's support person; empty when Completed.
    std::string error;
    /// Body bytes received before the request ended.
    std::size_t bytes_received = 0;
    /// Real seconds from the start of the transfer to its end.
    double seconds = 0.0;

    /// True when no response was had at all (every outcome but Completed): the flag the game's
    /// callers test before they use the body.
    bool is_network_error() const { return outcome != HttpOutcome::Completed; }

    /// A result with no response: `outcome` and why.
    static HttpResult failed(HttpOutcome outcome, std::string error) {
        HttpResult r;
        r.outcome = outcome;
        r.error = std::move(error);
        return r;
    }
};

} // namespace siren
