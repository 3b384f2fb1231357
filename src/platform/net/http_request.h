#pragma once
// A handle on one HTTP request of an HttpClient. Move-only; letting go of it (destruction, a move
// over it) cancels the request if it is still running, so a routine that waits on a request and
// ends with its object takes the request with it and nothing arrives afterwards.
//
//   HttpRequest request = http.get_text(url);
//   HttpResult result = co_await request;     // in a Routine: resumes once it is done
//
// The handle may outlive its client: it then reads as done with the outcome Cancelled.

#include "platform/net/http_result.h"

#include <memory>

namespace siren {

/// The state a request shares between its handle and its client (main thread only).
struct HttpRequestState {
    HttpResult result;
    bool done = false;
    bool abandoned = false; ///< the handle let go; the client drops the transfer
};

class HttpRequest {
public:
    /// A handle on nothing: done at once, outcome Cancelled.
    HttpRequest() = default;
    explicit HttpRequest(std::shared_ptr<HttpRequestState> state) : m_state(std::move(state)) {}
    ~HttpRequest() { cancel(); }
    HttpRequest(HttpRequest&&) noexcept = default;
    HttpRequest& operator=(HttpRequest&& other) noexcept {
        if (this != &other) {
            cancel();
            m_state = std::move(other.m_state);
        }
        return *this;
    }
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    /// True once the request has an outcome (or the handle holds nothing).
    bool is_done() const { return !m_state || m_state->done; }
    /// The result so far; outcome Pending until done.
    const HttpResult& result() const;
    /// Moves the result out (for co_await); call once it is done.
    HttpResult take_result();
    /// Stops the request; its outcome becomes Cancelled unless it was already done.
    void cancel();

private:
    std::shared_ptr<HttpRequestState> m_state;
};

} // namespace siren
