// The HTTP client against a server of our own on 127.0.0.1 that misbehaves on purpose. Every
// case must end with its outcome within its time bound, keeping no more than its byte cap.

#include "platform/net/http_client.h"
#include "platform/net/net_test_util.h"
#include "platform/render/texture.h"
#include "platform/scene/engine.h"
#include "support/local_http_server.h"

#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace siren {
namespace {

using testkit::HttpRoute;
using testkit::LocalHttpServer;
using testkit::wait_for;

// Short limits so the slow cases end in a second or two.
NetSettings quick_settings() {
    // The total limit of 4 seconds is what the slow cases are measured against: their bound of 4.5
    // leaves half a second of slack. A transfer slower than 16 bytes per second for a whole second
    // also counts as too slow.
    NetSettings s;
    s.connect_timeout_seconds = 2.0f;
    s.total_timeout_seconds = 4.0f;
    s.low_speed_bytes_per_second = 16;
    s.low_speed_seconds = 1.0f;
    return s;
}

// A loopback port with nothing listening: bound, then closed.
int closed_port() {
    // The address asks for port 0, since the struct starts zeroed, so the system picks a free port
    // and getsockname() reads back which one. As listen() is never called, a connection to it is
    // refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    // The port is kept in network byte order in the struct and must be swapped before it goes into
    // a URL as text.
    return ntohs(addr.sin_port);
}

// GoogleTest builds a new fixture for each test, so routes, hit counts and dropped-connection
// counts start afresh and tests can assert exact numbers.
class HttpClientTest : public ::testing::Test {
protected:
    // Must stay above the client, whose initializer uses it: members are built in declaration
    // order and destroyed in reverse.
    Log log;
    HttpClient client{log, quick_settings()};
    LocalHttpServer server{30.0};

    // A fatal failure here keeps the test body from running, so no test goes on without a working
    // server.
    void SetUp() override { ASSERT_TRUE(server.ok()); }
};

TEST_F(HttpClientTest, FetchesTextAndPictures) {
    server.route("/feed.json",
                 HttpRoute().with_body(R"({"newGame":{"id":3}})").with_type("application/json"));
    server.route(
        "/peaks.png",
        HttpRoute().with_body(testkit::promo_file("pixel_peaks.png")).with_type("image/png"));
    server.route(
        "/tides.jpg",
        HttpRoute().with_body(testkit::promo_file("turbo_tides.jpg")).with_type("image/jpeg"));
    // All three requests are started before the first wait, so they are outstanding together.
    // wait_for() polls the client as a whole, not one request.
    HttpRequest text = client.get_text(server.url("/feed.json"));
    HttpRequest png = client.get_image(server.url("/peaks.png"));
    HttpRequest jpeg = client.get_image(server.url("/tides.jpg"));
    const auto t = wait_for(client, text);
    EXPECT_EQ(t.result.outcome, HttpOutcome::Completed) << t.result.error;
    EXPECT_EQ(t.result.status, 200);
    EXPECT_EQ(t.result.body, R"({"newGame":{"id":3}})");
    // Pointers, because the elements of an initializer list are const and wait_for() needs a
    // request it can change to take the result out.
    for (HttpRequest* r : {&png, &jpeg}) {
        const auto p = wait_for(client, *r);
        ASSERT_EQ(p.result.outcome, HttpOutcome::Completed) << p.result.error;
        ASSERT_TRUE(p.result.texture);
        EXPECT_EQ(p.result.texture->width(), 640);
        EXPECT_EQ(p.result.texture->height(), 360);
        // A picture arrives as a texture only; its encoded bytes are not handed over in the body
        // as well.
        EXPECT_TRUE(p.result.body.empty());
    }
    // The three handles are still in scope here, so a finished request stops counting as active
    // even while its handle lives.
    EXPECT_EQ(client.active_requests(), 0u);
}

// The failure table: each fault, the outcome it must give, and the bound it must end within.
TEST_F(HttpClientTest, EveryFaultEndsWithItsOutcomeInTime) {
    const std::string feed = R"({"newGame":{"name":"Lost","id":1}})";
    const std::string big(300 * 1024, 'x'); // over the 256 KB text cap
    // The process id in the name keeps two test runs on one machine from sharing the file. It has
    // to exist and be readable, so that a client that did open it would succeed and fail the case.
    const auto secret =
        std::filesystem::temp_directory_path() / ("siren-secret-" + std::to_string(::getpid()));
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before any request could reach it.
    std::ofstream(secret) << "secret";
    server.route("/missing",
                 HttpRoute().with_status(404).with_body(feed).with_type("application/json"));
    server.route("/big", HttpRoute().with_body(big));
    // A chunked answer does not announce its length, so the cap has to be enforced while the bytes
    // arrive. The body is 307200 bytes against a cap of 262144.
    server.route("/big-chunked", HttpRoute().with_body(big).with_chunked());
    server.route("/to-file",
                 HttpRoute().with_status(302).with_location("file://" + secret.string()));
    server.route("/loop-a", HttpRoute().with_status(302).with_location("/loop-b"));
    server.route("/loop-b", HttpRoute().with_status(302).with_location("/loop-a"));
    // At one byte a second the 100 bytes would need well over a minute, so only a time limit can
    // end this request.
    server.route("/trickle", HttpRoute().with_body(std::string(100, 'y')).with_trickle(1.0));
    server.route("/silent", HttpRoute().with_silence());
    server.route("/not-image", HttpRoute().with_body("<html>hello</html>").with_type("image/png"));
    // The header's checksum is valid, so the claimed size is what must get it refused: 100000 x
    // 100000 at 4 bytes a pixel would be 40 GB, while the body sent is only 33 + 4096 bytes.
    server.route("/huge.png",
                 HttpRoute()
                     .with_body(testkit::png_header(100000, 100000, std::string(4096, '\0')))
                     .with_type("image/png"));
    const std::string jpeg = testkit::promo_file("neon_drift.jpg");
    // The first third still begins as a real JPEG, so it passes for a picture and has to fail
    // later, in decoding.
    server.route("/cut.jpg",
                 HttpRoute().with_body(jpeg.substr(0, jpeg.size() / 3)).with_type("image/jpeg"));
    server.route("/gone.png", HttpRoute().with_status(404).with_body("no picture here"));

    struct Case {
        const char* what;
        std::string url;
        bool image;
        HttpOutcome outcome;
        // Asserted as an upper limit on the measured time; the wait itself is allowed to run
        // longer.
        double within; // seconds
        // A part of the error text, not the whole. "onnect" leaves out the first letter so that
        // either capitalisation matches.
        const char* error_has;
    };
    const std::string long_label(70, 'a'); // over DNS's 63: refused by the resolver, no query sent
    // A 404 appears twice with different outcomes. For text it is Completed, because the server
    // did answer and the body may be wanted; for a picture it is BadPicture, because there is
    // nothing to show.
    const Case cases[] = {
        {"connection refused", "http://127.0.0.1:" + std::to_string(closed_port()) + "/", false,
         HttpOutcome::NetworkError, 2.0, "onnect"},
        {"name that does not resolve", "http://" + long_label + ".invalid/", false,
         HttpOutcome::NetworkError, 2.0, "resolve"},
        {"404 with a feed body", server.url("/missing"), false, HttpOutcome::Completed, 2.0, ""},
        {"body over the cap with a length", server.url("/big"), false, HttpOutcome::TooLarge, 2.0,
         "larger than"},
        {"body over the cap, chunked", server.url("/big-chunked"), false, HttpOutcome::TooLarge,
         2.0, "larger than"},
        {"redirect to file:", server.url("/to-file"), false, HttpOutcome::NetworkError, 2.0, ""},
        {"redirect loop", server.url("/loop-a"), false, HttpOutcome::NetworkError, 2.0, "redirect"},
        {"one byte a second", server.url("/trickle"), false, HttpOutcome::TimedOut, 4.5, ""},
        {"never answers", server.url("/silent"), false, HttpOutcome::TimedOut, 4.5, ""},
        {"not a picture", server.url("/not-image"), true, HttpOutcome::BadPicture, 2.0,
         "not a PNG or JPEG"},
        {"PNG claiming 100000 x 100000", server.url("/huge.png"), true, HttpOutcome::BadPicture,
         2.0, "100000 x 100000"},
        {"truncated JPEG", server.url("/cut.jpg"), true, HttpOutcome::BadPicture, 2.0, "JPEG"},
        {"404 for a picture", server.url("/gone.png"), true, HttpOutcome::BadPicture, 2.0, "404"},
        {"file: address", "file://" + secret.string(), false, HttpOutcome::Refused, 0.5, "refused"},
        {"ftp address", "ftp://127.0.0.1/x", false, HttpOutcome::Refused, 0.5, "refused"},
    };
    for (const Case& c : cases) {
        HttpRequest r = c.image ? client.get_image(c.url) : client.get_text(c.url);
        // Waits 2 seconds beyond the bound, so a late request can still report its real outcome
        // and then fail the time check. A bound of 4.5 gives a wait of up to 6.5 seconds.
        const auto t = wait_for(client, r, c.within + 2.0);
        EXPECT_EQ(t.result.outcome, c.outcome)
            << c.what << ": " << http_outcome_name(t.result.outcome) << " " << t.result.error;
        EXPECT_LT(t.seconds, c.within) << c.what;
        EXPECT_NE(t.result.error.find(c.error_has), std::string::npos)
            << c.what << ": " << t.result.error;
        // The text cap is checked for the picture cases too, and for the oversized bodies it shows
        // that reading stopped early instead of discarding the excess afterwards.
        EXPECT_LE(t.result.bytes_received, client.settings().max_text_bytes) << c.what;
        // Only the text 404 is exempt; a failed request must not hand a partial body to its
        // caller.
        if (c.outcome != HttpOutcome::Completed) {
            EXPECT_TRUE(t.result.body.empty()) << c.what;
        }
        EXPECT_FALSE(t.result.texture) << c.what;
        std::printf("  %-30s -> %-13s %.3f s  %s\n", c.what,
                    std::string(http_outcome_name(t.result.outcome)).c_str(), t.seconds,
                    t.result.error.c_str());
    }
    // The chain runs a, b, a, b, which is two hits on each route, so the redirect limit shows only
    // in the sum.
    EXPECT_EQ(server.hits("/loop-a") + server.hits("/loop-b"),
              4); // the first request and 3 redirects
    std::filesystem::remove(secret);
}

// An error status is not a network error: callers that need a good answer must look at the status
// themselves.
TEST_F(HttpClientTest, A404KeepsItsStatusAndBody) {
    server.route("/missing", HttpRoute().with_status(404).with_body("{\"newGame\":{}}"));
    HttpRequest r = client.get_text(server.url("/missing"));
    const auto t = wait_for(client, r);
    EXPECT_FALSE(t.result.is_network_error());
    EXPECT_EQ(t.result.status, 404);
    EXPECT_EQ(t.result.body, "{\"newGame\":{}}");
}

TEST_F(HttpClientTest, ReadsALocalFileOnlyWhereAllowed) {
    const std::string path = testkit::source_dir() + "/assets/promo/feed.json";
    // Permission is given per request, not in the client's settings. A file that was read reports
    // status 200, so callers can treat it like a web answer.
    HttpRequest r = client.get_text(file_url(path), {.allow_file = true});
    const auto t = wait_for(client, r);
    EXPECT_EQ(t.result.outcome, HttpOutcome::Completed) << t.result.error;
    EXPECT_EQ(t.result.status, 200);
    EXPECT_EQ(t.result.body, testkit::read_bytes(path));
    // The result is read without a single poll, so a refusal must already be settled when
    // get_text() returns.
    EXPECT_EQ(client.get_text(file_url(path)).result().outcome, HttpOutcome::Refused);
    // The permission covers local files only: an address that names another host is refused in
    // spite of it.
    EXPECT_EQ(client.get_text("file://otherhost/etc/passwd", {.allow_file = true}).result().outcome,
              HttpOutcome::Refused);
}

TEST_F(HttpClientTest, LettingGoOfARequestClosesItsConnection) {
    // 100 bytes at 0.2 seconds each last about 20 seconds, so the answer is still under way when
    // the request is let go.
    server.route("/trickle", HttpRoute().with_body(std::string(100, 'y')).with_trickle(0.2));
    {
        // The handle's destructor at the end of this block is what the test is about; nothing else
        // cancels the request.
        HttpRequest r = client.get_text(server.url("/trickle"));
        // Until the server has the request and is answering it.
        for (int i = 0; i < 50 && server.hits("/trickle") == 0; ++i) {
            // The request moves forward only through these polls. 50 turns of 10 ms stay below the
            // one-second low-speed limit, so the client does not end the transfer by itself first.
            client.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(server.hits("/trickle"), 1);
    }
    client.poll();
    EXPECT_EQ(client.active_requests(), 0u);
    // The server notices the closed connection in its own time, so the count is awaited for up to
    // about a second. The client needs no more polls for this.
    for (int i = 0; i < 100 && server.dropped_by_client() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(server.dropped_by_client(), 1) << server.open_connections();
}

TEST_F(HttpClientTest, QueuesRequestsBeyondTheParallelLimit) {
    NetSettings s = quick_settings();
    // Set before any request exists, so four of the five have to wait for their turn.
    s.max_parallel_requests = 1;
    client.set_settings(s);
    server.route("/a", HttpRoute().with_body("a"));
    // The vector relocates its elements as it grows, so handles must stay valid when moved while
    // their requests are pending.
    std::vector<HttpRequest> requests;
    for (int i = 0; i < 5; ++i)
        requests.push_back(client.get_text(server.url("/a")));
    for (auto& r : requests)
        EXPECT_EQ(wait_for(client, r).result.body, "a");
    EXPECT_EQ(server.hits("/a"), 5);
}

// A behaviour whose routine waits on a request, as the game's code does.
class Fetcher final : public Behaviour {
public:
    // Must be set before on_start() runs. The test assigns it after add() and before the next
    // engine step.
    std::string url;
    HttpResult got;
    bool resumed = false;
    void on_start() override { start_routine(fetch()); }
    Routine fetch() {
        // The handle lives in the coroutine's frame, so when the routine is destroyed along with
        // its object, the handle goes too and the request is released.
        HttpRequest request = engine().service<HttpClient>().get_text(url);
        got = co_await request;
        // Set after the result is stored, so whoever sees it true can read the result.
        resumed = true;
    }
};

TEST_F(HttpClientTest, RoutinesAwaitRequestsAndLetGoWhenTheirObjectDies) {
    Engine engine;
    // The engine gets a client of its own, which the routines find through service(). The
    // fixture's client takes no part here; only its server is shared.
    auto& http = engine.add_system<HttpClient>(engine.log(), quick_settings());
    server.route("/feed", HttpRoute().with_body("hello"));
    server.route("/slow", HttpRoute().with_body(std::string(50, 'z')).with_trickle(0.2));

    auto& fetcher = engine.create_object("Fetcher").add<Fetcher>();
    fetcher.url = server.url("/feed");
    // Nothing polls the client directly: engine.step() has to drive both the transfer and the
    // waiting routine. The short sleep gives the server real time to answer.
    for (int i = 0; i < 300 && !fetcher.resumed; ++i) {
        engine.step(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(fetcher.resumed);
    EXPECT_EQ(fetcher.got.body, "hello");

    GameObject& doomed = engine.create_object("Doomed");
    auto& slow = doomed.add<Fetcher>();
    slow.url = server.url("/slow");
    for (int i = 0; i < 100 && server.hits("/slow") == 0; ++i) {
        engine.step(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(server.hits("/slow"), 1);
    // Shows that the request is truly in flight; without this the zero below could pass for a
    // request that never started.
    ASSERT_EQ(http.active_requests(), 1u);
    engine.destroy(doomed);
    // The count is read only after two steps, so the object's removal and the release of its
    // request need not happen inside destroy() itself.
    engine.step(1.0f / 60.0f);
    engine.step(1.0f / 60.0f);
    EXPECT_EQ(http.active_requests(), 0u);
    for (int i = 0; i < 100 && server.dropped_by_client() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(server.dropped_by_client(), 1);
}

} // namespace
} // namespace siren
