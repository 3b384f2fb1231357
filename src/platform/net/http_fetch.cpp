// The HTTP client in the browser build: transfers run on the browser's fetch (emscripten's
// fetch API, no threads), under the same limits as on the desktop where the browser lets us
// see them: the body is counted as it arrives and the transfer cut off past its cap, the total
// time and a stall (no byte for the low-speed time) end it, only http and https leave the page.
// The browser itself follows redirects (to http and https only) and checks TLS; it does not say
// how many it followed. file: addresses read the page's packed files (the bundled feed).

#include "platform/core/file_read.h"
#include "platform/core/log.h"
#include "platform/net/http_client.h"
#include "platform/net/http_url.h"
#include "platform/net/picture_decoder.h"
#include "platform/render/texture.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <emscripten/fetch.h>

namespace siren {

namespace {

using Clock = std::chrono::steady_clock;
using net_url::has_prefix;
using net_url::shown;

// The clock is steady, so a change of the system time cannot trip or stretch a timeout.
double seconds_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

/// The path of a file:/// address, its %XX escapes decoded; empty when malformed.
std::string file_path(std::string_view url) {
    std::string out;
    const std::string_view rest = url.substr(7); // after "file://"
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            out.push_back(rest[i]);
            continue;
        }
        // Both digits must be there: in "a%4" the percent sign is at 1 and 1 + 2 reaches the size
        // 3, so the address is malformed.
        if (i + 2 >= rest.size()) return {};
        auto hex = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            return -1;
        };
        const int hi = hex(rest[i + 1]), lo = hex(rest[i + 2]);
        // "%00" is refused along with bad digits, because a zero byte would end the path early
        // wherever it is read as a C string. "%2F" gives 2 and 15, so 2 * 16 + 15 = 47, a slash.
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return {};
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return out;
}

} // namespace

// One request on the client's side, from the queue to its end. The browser callbacks only set
// flags and counters here; HttpClient::poll() reads them, decides the outcome and writes it to the
// state shared with the handle, which can outlive this object.
struct FetchTransfer {
    std::shared_ptr<HttpRequestState> state;
    std::string url;
    bool image = false;
    bool is_file = false;
    std::size_t cap = 0;
    NetSettings settings;
    // Null while queued and for file addresses, which start no browser request.
    emscripten_fetch_t* fetch = nullptr;
    // Set when the transfer leaves the queue, so time spent waiting for a free slot does not count
    // toward the timeouts.
    Clock::time_point started;
    Clock::time_point last_progress;
    std::uint64_t bytes_seen = 0;
    bool over_cap = false;
    bool succeeded = false;
    bool failed = false;
    // Set once the outcome has been handed over, unlike succeeded and failed, which are the
    // browser's report still to be acted on. It marks the transfer for removal in poll().
    bool finished = false;

    // Closing also frees the response buffer, so finish() must have copied or decoded the body
    // before the transfer is erased.
    ~FetchTransfer() {
        if (fetch) emscripten_fetch_close(fetch);
    }
};

namespace {

FetchTransfer* transfer_of(emscripten_fetch_t* f) {
    return static_cast<FetchTransfer*>(f->userData);
}

// Every progress event restarts the stall clock. The offset plus the chunk size is the position
// reached in the body, and the maximum keeps the count from falling back. A body of exactly the
// cap passes; one byte more sets over_cap, which poll() acts on.
void on_progress(emscripten_fetch_t* f) {
    FetchTransfer* t = transfer_of(f);
    if (!t) return;
    t->last_progress = Clock::now();
    const std::uint64_t seen = f->dataOffset + f->numBytes;
    t->bytes_seen = std::max(t->bytes_seen, seen);
    // Counted as it arrives and by its declared length: chunked bodies have none.
    if (t->bytes_seen > t->cap || f->totalBytes > t->cap) t->over_cap = true;
}

void on_success(emscripten_fetch_t* f) {
    if (FetchTransfer* t = transfer_of(f)) t->succeeded = true;
}

// Also runs for an answer outside 2xx, such as a 404, so failed alone does not mean that no
// response came; finish() looks at the status as well.
void on_error(emscripten_fetch_t* f) {
    if (FetchTransfer* t = transfer_of(f)) t->failed = true;
}

// Shared by file and browser transfers. The caller fills in status, seconds and byte count first,
// and they are kept on failure too. A 404 page ends here as BadPicture, where a text request would
// be Completed with status 404.
HttpResult picture_result(HttpResult r, std::span<const std::uint8_t> bytes, int max_side) {
    if (r.status < 200 || r.status > 299) {
        r.outcome = HttpOutcome::BadPicture;
        r.error = "the server answered HTTP " + std::to_string(r.status) + " instead of a picture";
        return r;
    }
    DecodedPicture pic = decode_picture(bytes, max_side);
    if (!pic.ok()) {
        r.outcome = HttpOutcome::BadPicture;
        r.error = pic.message;
        return r;
    }
    r.texture = Texture::adopt_rgba(pic.image.width, pic.image.height, std::move(pic.image.rgba));
    if (!r.texture) {
        r.outcome = HttpOutcome::BadPicture;
        r.error = "the picture could not be made into a texture";
        return r;
    }
    r.outcome = HttpOutcome::Completed;
    return r;
}

// Reads the whole file within the call, so the transfer is complete as soon as poll() reaches it.
HttpResult read_file_url(const FetchTransfer& t) {
    HttpResult r;
    const std::string path = file_path(t.url);
    if (path.empty()) return HttpResult::failed(HttpOutcome::Refused, "malformed file address");
    FileReadResult read = read_regular_file(path, t.cap);
    r.seconds = seconds_between(t.started, Clock::now());
    if (!read.ok()) {
        r.outcome = read.status == FileReadStatus::TooLarge ? HttpOutcome::TooLarge
                                                            : HttpOutcome::NetworkError;
        r.error = read.error;
        return r;
    }
    // A file has no HTTP status; 200 lets it pass the 2xx check in picture_result().
    r.status = 200;
    r.bytes_received = read.text.size();
    if (!t.image) {
        r.outcome = HttpOutcome::Completed;
        r.body = std::move(read.text);
        return r;
    }
    return picture_result(
        std::move(r),
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(read.text.data()),
                                      read.text.size()),
        t.settings.max_image_side);
}

// Turns a transfer the browser has ended into a result, while its fetch is still open. The cap is
// checked again against the final size, since the progress events may not have covered the last
// bytes.
HttpResult finish(FetchTransfer& t) {
    HttpResult r;
    r.seconds = seconds_between(t.started, Clock::now());
    const emscripten_fetch_t* f = t.fetch;
    r.status = f ? f->status : 0;
    const std::size_t bytes = f ? static_cast<std::size_t>(f->numBytes) : 0;
    r.bytes_received = bytes;
    if (t.over_cap || bytes > t.cap) {
        r.outcome = HttpOutcome::TooLarge;
        r.error = "the response is larger than " + std::to_string(t.cap) + " bytes";
        return r;
    }
    // The browser reports a refused, unreachable or cross-origin-blocked request as status 0.
    if (t.failed && r.status == 0) {
        r.outcome = HttpOutcome::NetworkError;
        r.error = "the browser could not fetch it (network, TLS or cross-origin policy)";
        return r;
    }
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(f->data), bytes);
    // A 404 arrives with failed set but a nonzero status, so it gets here and counts as a
    // completed response with its body.
    if (!t.image) {
        r.outcome = HttpOutcome::Completed;
        r.body.assign(reinterpret_cast<const char*>(data.data()), data.size());
        return r;
    }
    return picture_result(std::move(r), data, t.settings.max_image_side);
}

} // namespace

struct HttpClient::Impl {
    std::vector<std::unique_ptr<FetchTransfer>> queued;
    // The transfers are held by pointer because the browser keeps their raw address as user data;
    // it must not change when a vector grows or erases.
    std::vector<std::unique_ptr<FetchTransfer>> running;
};

HttpClient::HttpClient(Log& log, NetSettings settings)
    : m_log(&log), m_settings(settings), m_impl(std::make_unique<Impl>()) {}

// Handles may outlive the client, so each unfinished request is given an outcome and marked done,
// or a waiting routine would never resume. Results already delivered stay as they are. The open
// fetches close when m_impl is destroyed afterwards.
HttpClient::~HttpClient() {
    auto drop = [](FetchTransfer& t) {
        if (!t.state->done)
            t.state->result =
                HttpResult::failed(HttpOutcome::Cancelled, "cancelled: the client closed");
        t.state->done = true;
    };
    for (auto& t : m_impl->running)
        drop(*t);
    for (auto& t : m_impl->queued)
        drop(*t);
}

std::size_t HttpClient::active_requests() const {
    return m_impl->queued.size() + m_impl->running.size();
}

HttpRequest HttpClient::get_text(std::string_view url, HttpRequestOptions options) {
    return start(url, false, options);
}

HttpRequest HttpClient::get_image(std::string_view url, HttpRequestOptions options) {
    return start(url, true, options);
}

// Only queues the request; nothing is sent until poll() runs. A refused address yields a handle
// that is already done and never enters the queue.
HttpRequest HttpClient::start(std::string_view url, bool image, HttpRequestOptions options) {
    auto state = std::make_shared<HttpRequestState>();
    if (!is_fetchable_url(url, options.allow_file)) {
        state->done = true;
        state->result.outcome = HttpOutcome::Refused;
        state->result.error =
            "refused address '" + shown(url) + "': only http and https are fetched";
        return HttpRequest(state);
    }
    auto t = std::make_unique<FetchTransfer>();
    t->state = state;
    t->url = std::string(url);
    t->image = image;
    t->is_file = options.allow_file && has_prefix(url, "file:");
    t->settings = m_settings;
    // The cap is fixed here by the kind of request: by default 262144 bytes for text and 8388608
    // for a picture.
    t->cap = image ? m_settings.max_image_bytes : m_settings.max_text_bytes;
    m_impl->queued.push_back(std::move(t));
    return HttpRequest(state);
}

// Drives all transfers and must be called repeatedly: it drops dead ones, starts queued ones, then
// judges the running ones by their flags and times.
void HttpClient::poll() {
    Impl& m = *m_impl;
    if (m.queued.empty() && m.running.empty()) return;
    auto gone = [](const std::unique_ptr<FetchTransfer>& t) {
        return t->finished || t->state->abandoned;
    };
    // Done before the queue is served, so that abandoned transfers free their slots and abandoned
    // queued requests are never sent.
    std::erase_if(m.running, gone);
    std::erase_if(m.queued, gone);

    auto complete = [this](FetchTransfer& t, HttpResult r) {
        if (r.outcome != HttpOutcome::Completed)
            m_log->info("HTTP GET " + shown(t.url) + ": " +
                        std::string(http_outcome_name(r.outcome)) + ": " + r.error);
        t.state->result = std::move(r);
        t.state->done = true;
        t.finished = true;
    };

    // At least one, so a setting of zero or less cannot leave the queue stuck.
    const auto parallel = static_cast<std::size_t>(std::max(1, m_settings.max_parallel_requests));
    while (!m.queued.empty() && m.running.size() < parallel) {
        std::unique_ptr<FetchTransfer> t = std::move(m.queued.front());
        m.queued.erase(m.queued.begin());
        t->started = t->last_progress = Clock::now();
        // File reads finish on the spot and take no slot, so several can complete in one poll.
        if (t->is_file) {
            complete(*t, read_file_url(*t));
            continue;
        }
        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strcpy(attr.requestMethod, "GET");
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        // Kept between 1 ms and one hour, because a browser timeout of 0 would mean no limit. The
        // default 20 s becomes 20000.
        attr.timeoutMSecs = static_cast<std::uint32_t>(
            std::clamp(t->settings.total_timeout_seconds, 0.001f, 3600.0f) * 1000.0f);
        attr.userData = t.get();
        attr.onsuccess = on_success;
        attr.onerror = on_error;
        attr.onprogress = on_progress;
        t->fetch = emscripten_fetch(&attr, t->url.c_str());
        if (!t->fetch) {
            complete(*t, HttpResult::failed(HttpOutcome::NetworkError,
                                            "the request could not be set up"));
            continue;
        }
        m.running.push_back(std::move(t));
    }

    const Clock::time_point now = Clock::now();
    for (auto& t : m.running) {
        FetchTransfer& x = *t;
        const double total = seconds_between(x.started, now);
        const double still = seconds_between(x.last_progress, now);
        // Until the first byte, the longer of the connect and low-speed times applies, as
        // connecting shows no progress. With 10 s and 5 s, a silent server gets 10 s and a body
        // that stops midway gets 5 s.
        const double stall =
            static_cast<double>(x.bytes_seen == 0 ? std::max(x.settings.connect_timeout_seconds,
                                                             x.settings.low_speed_seconds)
                                                  : x.settings.low_speed_seconds);
        // Tested before success, so an oversized body is TooLarge even if it arrived whole.
        if (x.over_cap) {
            complete(x, HttpResult::failed(HttpOutcome::TooLarge, "the response is larger than " +
                                                                      std::to_string(x.cap) +
                                                                      " bytes"));
        } else if (x.succeeded || x.failed) {
            // The browser's own timeout also shows up as an error with status 0; the elapsed time
            // tells it from a network failure.
            const bool timed_out = x.failed && x.fetch && x.fetch->status == 0 &&
                                   total >= static_cast<double>(x.settings.total_timeout_seconds);
            complete(x, timed_out ? HttpResult::failed(HttpOutcome::TimedOut, "timed out")
                                  : finish(x));
        } else if (total > static_cast<double>(x.settings.total_timeout_seconds) || still > stall) {
            complete(
                x, HttpResult::failed(HttpOutcome::TimedOut, "no answer within the time allowed"));
        }
    }
    // Finished transfers close their fetch (and with it the browser's request) as they go.
    std::erase_if(m.running, gone);
}

} // namespace siren
