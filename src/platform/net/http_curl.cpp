// The HTTP client on libcurl's multi interface: no threads of ours, no blocking calls; poll()
// advances every transfer as far as it can without waiting.

#include "platform/core/log.h"
#include "platform/net/http_client.h"
#include "platform/net/http_url.h"
#include "platform/net/picture_decoder.h"
#include "platform/render/texture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <curl/curl.h>
#include <mutex>

namespace siren {

namespace {

using Clock = std::chrono::steady_clock;

// The once_flag makes this once per process, however many clients are built. The constructor calls
// it before curl_multi_init, so libcurl's global state is in place before any handle exists.
void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Zero, negative and NaN all fail the comparison and become 1 ms, because libcurl takes a total
// timeout of 0 as no timeout at all. The one-hour cap is applied before the cast, so a huge value
// cannot overflow a long: 2.5 gives 2500, 7200 gives 3600000.
long to_millis(float seconds) {
    if (!(seconds > 0.0f)) return 1;
    return static_cast<long>(std::min(seconds, 3600.0f) * 1000.0f);
}

using net_url::has_prefix;
using net_url::shown;

} // namespace

// One GET from start() to its result. After configure() libcurl holds raw pointers to this object
// and to its error buffer, so it must stay at one address; the lists hold it by unique_ptr, which
// lets them grow and shift without moving it.
struct Transfer {
    std::shared_ptr<HttpRequestState> state;
    std::string url;
    bool image = false;
    bool allow_file = false;
    // Largest body in bytes, fixed by start(). on_body() keeps body.size() at or below it.
    std::size_t cap = 0;
    NetSettings settings;
    CURL* easy = nullptr;
    std::string body;
    // Set by on_body() so that finish() can tell its own abort from other write errors.
    bool over_cap = false;
    // Set once the result is delivered; poll() then drops the transfer from the running list.
    bool finished = false;
    Clock::time_point started;
    char error[CURL_ERROR_SIZE] = {};

    // The handle is cleaned up before the members are destroyed, so the error buffer it points to
    // still exists. It must already be out of the multi handle by then.
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
    }
};

namespace {

// libcurl calls this from curl_multi_perform() for each piece of the body. Returning anything
// other than the piece's size ends the transfer with an error.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    // Counted here rather than trusted to a Content-Length: chunked bodies have none.
    if (n > t->cap - t->body.size()) {
        t->over_cap = true;
        return CURL_WRITEFUNC_ERROR;
    }
    // Grow by doubling but never past the cap, so a body near the cap keeps at most cap bytes.
    const std::size_t needed = t->body.size() + n;
    // With a cap of 100, a capacity of 64 and 70 bytes needed, doubling would ask for 128 and the
    // cap brings the request down to 100.
    if (needed > t->body.capacity())
        t->body.reserve(std::min(t->cap, std::max(needed, t->body.capacity() * 2)));
    t->body.append(data, n);
    return n;
}

} // namespace

struct HttpClient::Impl {
    CURLM* multi = nullptr;
    std::vector<std::unique_ptr<Transfer>> queued;
    std::vector<std::unique_ptr<Transfer>> running;
};

HttpClient::HttpClient(Log& log, NetSettings settings)
    : m_log(&log), m_settings(settings), m_impl(std::make_unique<Impl>()) {
    init_curl_once();
    m_impl->multi = curl_multi_init();
    if (!m_impl->multi)
        m_log->error("HTTP: the transfer engine could not start; every request will fail");
}

HttpClient::~HttpClient() {
    // A result that was already delivered stays as it is; only unfinished requests turn into
    // Cancelled.
    auto drop = [](Transfer& t) {
        if (!t.state->done)
            t.state->result =
                HttpResult::failed(HttpOutcome::Cancelled, "cancelled: the client closed");
        t.state->done = true;
    };
    for (auto& t : m_impl->running) {
        curl_multi_remove_handle(m_impl->multi, t->easy);
        drop(*t);
    }
    for (auto& t : m_impl->queued)
        drop(*t);
    // Destroying the transfers cleans up their easy handles, which has to come before the multi
    // handle goes.
    m_impl->running.clear();
    m_impl->queued.clear();
    if (m_impl->multi) curl_multi_cleanup(m_impl->multi);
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

// Only queues the request: no network work happens until the next poll(). A refused address gives
// a handle that is already done, so the caller sees the failure without polling.
HttpRequest HttpClient::start(std::string_view url, bool image, HttpRequestOptions options) {
    auto state = std::make_shared<HttpRequestState>();
    if (!is_fetchable_url(url, options.allow_file) || !m_impl->multi) {
        state->done = true;
        state->result.outcome = HttpOutcome::Refused;
        state->result.error =
            m_impl->multi ? "refused address '" + shown(url) + "': only http and https are fetched"
                          : "the transfer engine is not running";
        return HttpRequest(state);
    }
    auto t = std::make_unique<Transfer>();
    t->state = state;
    t->url = std::string(url);
    t->image = image;
    // Permission alone does not switch the protocol: an http address started with allow_file still
    // gets only http and https in configure().
    t->allow_file = options.allow_file && has_prefix(url, "file:");
    // A copy, so a later set_settings() leaves this request's limits alone.
    t->settings = m_settings;
    t->cap = image ? m_settings.max_image_bytes : m_settings.max_text_bytes;
    m_impl->queued.push_back(std::move(t));
    return HttpRequest(state);
}

namespace {

// On failure the handle stays in the transfer, whose destructor frees it.
bool configure(Transfer& t) {
    CURL* e = curl_easy_init();
    if (!e) return false;
    t.easy = e;
    const NetSettings& s = t.settings;
    bool ok = true;
    // Failures stick: one rejected option makes configure() return false, so no request runs with
    // a limit or TLS check missing.
    auto set = [&](CURLcode c) { ok = ok && c == CURLE_OK; };
    set(curl_easy_setopt(e, CURLOPT_URL, t.url.c_str()));
    set(curl_easy_setopt(e, CURLOPT_PRIVATE, &t));
    set(curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.error));
    set(curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L));
    set(curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, t.allow_file ? "file" : "http,https"));
    set(curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
    set(curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L));
    set(curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(std::max(0, s.max_redirects))));
    set(curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, to_millis(s.connect_timeout_seconds)));
    set(curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, to_millis(s.total_timeout_seconds)));
    set(curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, std::max(1L, s.low_speed_bytes_per_second)));
    set(curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME,
                         static_cast<long>(std::max(1.0f, std::ceil(s.low_speed_seconds)))));
    set(curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.cap)));
    set(curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L));
    set(curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L));
    set(curl_easy_setopt(e, CURLOPT_USERAGENT, "SirenStunts/0.1"));
    set(curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body));
    set(curl_easy_setopt(e, CURLOPT_WRITEDATA, &t));
    return ok;
}

// Turns a finished transfer into its result. The size is read first because the body is moved out
// or freed further down.
HttpResult finish(Transfer& t, CURLcode code, std::size_t max_side) {
    HttpResult r;
    r.bytes_received = t.body.size();
    r.seconds = std::chrono::duration<double>(Clock::now() - t.started).count();
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    r.status = status;
    auto error_text = [&] {
        return t.error[0] ? std::string(t.error) : std::string(curl_easy_strerror(code));
    };
    if (code == CURLE_OK) {
        // A file: transfer has no HTTP status and reports 0; 200 lets it pass the picture check
        // below.
        if (t.allow_file && status == 0) r.status = 200;
        // Text completes whatever the HTTP status, so a 404 page arrives as Completed with status
        // 404 and the caller has to look at the status.
        if (!t.image) {
            r.outcome = HttpOutcome::Completed;
            r.body = std::move(t.body);
            return r;
        }
        if (r.status < 200 || r.status > 299) {
            r.outcome = HttpOutcome::BadPicture;
            r.error =
                "the server answered HTTP " + std::to_string(r.status) + " instead of a picture";
            return r;
        }
        DecodedPicture pic =
            decode_picture(std::span<const std::uint8_t>(
                               reinterpret_cast<const std::uint8_t*>(t.body.data()), t.body.size()),
                           static_cast<int>(max_side));
        // Swapping with an empty string releases the encoded bytes before the texture is made;
        // clear() could keep the memory.
        std::string().swap(t.body);
        if (!pic.ok()) {
            r.outcome = HttpOutcome::BadPicture;
            r.error = pic.message;
            return r;
        }
        r.texture =
            Texture::adopt_rgba(pic.image.width, pic.image.height, std::move(pic.image.rgba));
        if (!r.texture) {
            r.outcome = HttpOutcome::BadPicture;
            r.error = "the picture could not be made into a texture";
            return r;
        }
        r.outcome = HttpOutcome::Completed;
        return r;
    }
    // Tested first, since an abort by on_body() reaches here as a plain write error. The other
    // code means the announced size was already above the limit.
    if (t.over_cap || code == CURLE_FILESIZE_EXCEEDED) {
        r.outcome = HttpOutcome::TooLarge;
        r.error = "the response is larger than " + std::to_string(t.cap) + " bytes";
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        r.outcome = HttpOutcome::TimedOut;
        r.error = error_text();
    } else {
        r.outcome = HttpOutcome::NetworkError;
        r.error = error_text();
    }
    return r;
}

} // namespace

void HttpClient::poll() {
    Impl& m = *m_impl;
    if (m.queued.empty() && m.running.empty()) return;
    auto abandoned = [](const std::unique_ptr<Transfer>& t) {
        return t->finished || t->state->abandoned;
    };
    // Abandoned handles must leave the multi handle before the erase below destroys them.
    for (auto& t : m.running)
        if (t->state->abandoned) curl_multi_remove_handle(m.multi, t->easy);
    std::erase_if(m.running, abandoned);
    std::erase_if(m.queued, abandoned);

    // At least one slot, or a setting of 0 would leave the queue waiting forever.
    const auto parallel = static_cast<std::size_t>(std::max(1, m_settings.max_parallel_requests));
    while (!m.queued.empty() && m.running.size() < parallel) {
        std::unique_ptr<Transfer> t = std::move(m.queued.front());
        m.queued.erase(m.queued.begin());
        // Timing starts here, so the reported seconds leave out the wait in the queue.
        t->started = Clock::now();
        if (!configure(*t) || curl_multi_add_handle(m.multi, t->easy) != CURLM_OK) {
            t->state->done = true;
            t->state->result.outcome = HttpOutcome::NetworkError;
            t->state->result.error = "the request could not be set up";
            continue;
        }
        m.running.push_back(std::move(t));
    }

    int still_running = 0;
    curl_multi_perform(m.multi, &still_running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(m.multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* t = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
        // Copied out first, because removing the handle invalidates msg.
        const CURLcode code = msg->data.result;
        curl_multi_remove_handle(m.multi, msg->easy_handle);
        if (!t) continue;
        HttpResult r = finish(*t, code, static_cast<std::size_t>(t->settings.max_image_side));
        if (r.outcome != HttpOutcome::Completed)
            m_log->info("HTTP GET " + shown(t->url) + ": " +
                        std::string(http_outcome_name(r.outcome)) + ": " + r.error);
        // The result is stored before done is set, so whoever sees done finds it complete.
        t->state->result = std::move(r);
        t->state->done = true;
        t->finished = true;
    }
    // Slots freed here are filled from the queue at the next poll().
    std::erase_if(m.running, abandoned);
}

} // namespace siren
