/*
 * Names the outcomes for log lines and lets a request handle read, take or cancel the state it
 * shares with the client. A handle without a state acts as a cancelled request.
 */
#include "platform/net/http_request.h"

namespace siren {

std::string_view http_outcome_name(HttpOutcome outcome) {
    switch (outcome) {
    case HttpOutcome::Pending:
        return "pending";
    case HttpOutcome::Completed:
        return "completed";
    case HttpOutcome::NetworkError:
        return "network error";
    case HttpOutcome::TooLarge:
        return "too large";
    case HttpOutcome::TimedOut:
        return "timed out";
    case HttpOutcome::Refused:
        return "refused";
    case HttpOutcome::BadPicture:
        return "bad picture";
    case HttpOutcome::Cancelled:
        return "cancelled";
    }
    return "unknown";
}

namespace {
const HttpResult& cancelled_result() {
    static const HttpResult r = HttpResult::failed(HttpOutcome::Cancelled, "cancelled");
    return r;
}
} // namespace

const HttpResult& HttpRequest::result() const {
    return m_state ? m_state->result : cancelled_result();
}

HttpResult HttpRequest::take_result() {
    // Returns a copy, so the shared static result stays whole for other empty handles.
    if (!m_state) return cancelled_result();
    return std::move(m_state->result);
}

void HttpRequest::cancel() {
    if (!m_state) return;
    if (!m_state->done) {
        m_state->done = true;
        m_state->result = HttpResult::failed(HttpOutcome::Cancelled, "cancelled");
    }
    // Tells the client's next poll() to drop the transfer. The reset then makes a second cancel()
    // do nothing.
    m_state->abandoned = true;
    m_state.reset();
}

} // namespace siren
