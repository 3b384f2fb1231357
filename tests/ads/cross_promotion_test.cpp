/*
 * Runs the cross-promotion popup against a small HTTP server on this machine and checks which game
 * it draws from a feed and what it leaves on screen. Some tests call GetGame, the colour parser or
 * the store link directly on a popup that is not loading; the others let a popup fetch its feed,
 * then the picture, and fill its widgets. For those, the address and percentage go into the shared
 * database first, then make() builds the popup and run_until() steps the engine until the load
 * shows a result. A load ends in one of two ways: widgets filled and CrossPromotion_Finished
 * false, or widgets untouched and the flag true.
 */
#include "ads/cross_promotion.h"
#include "platform/net/http_client.h"
#include "platform/render/texture.h"
#include "platform/system/system_services.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "support/local_http_server.h"

#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <thread>

namespace siren {
namespace {

using testkit::HttpRoute;

// The id is pasted in as raw JSON, so a caller can pass 12 for a number or "\"12\"" for text.
// `extra` goes in just before the closing brace and must bring its own leading comma.
std::string entry(const std::string& name, const std::string& id_json,
                  const std::string& extra = {}) {
    return "{\"name\":\"" + name + "\",\"image\":\"http://127.0.0.1:1/" + name +
           ".png\",\"playStoreID\":\"com.x." + name +
           "\",\"appStoreID\":\"1\",\"hexColor\":\"1CF3FF\",\"price\":\"FREE\",\"id\":" + id_json +
           extra + "}";
}

// "newGame" and game0..game(n-1), ids 100, 0, 1, ...
std::string feed(int numbered, const std::string& extra_members = {}) {
    // The ids stay clear of the fixture's gameID of 12 as long as `numbered` is at most 12; a
    // game12 would be skipped as the player's own game.
    std::string s = "{\"newGame\":" + entry("new", "100");
    for (int i = 0; i < numbered; ++i)
        s += ",\"game" + std::to_string(i) +
             "\":" + entry("g" + std::to_string(i), std::to_string(i));
    return s + extra_members + "}";
}

// Holds one engine, one database and one server for each test. The popups share `db`, so a change
// to it reaches those already made as well. Members are destroyed in reverse order, so the server
// goes before the engine that owns the HTTP client.
class CrossPromotionTest : public ::testing::Test {
protected:
    Engine engine;
    HttpClient* http = nullptr;
    std::shared_ptr<CrossPromotion_Database> db = std::make_shared<CrossPromotion_Database>();
    testkit::LocalHttpServer server{30.0};

    void SetUp() override {
        // Short limits keep the stalled transfers short in real time; the `within` times of the
        // failure table depend on them, so change both together.
        NetSettings s;
        s.connect_timeout_seconds = 2.0f;
        s.total_timeout_seconds = 3.0f;
        s.low_speed_seconds = 1.0f;
        http = &engine.add_system<HttpClient>(engine.log(), s);
        engine.add_system<SystemServices>(engine.log()); // records links
        db->gameID = 12;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_TRUE(server.ok());
    }

    // A popup with every widget, on an object of its own. With `start` false the behaviour
    // does not load at once (it is created inactive; activate it to start).
    CrossPromotion& make(bool start = true) {
        GameObject& o = engine.create_object("Promo");
        // Must come before add(): the behaviour then joins an object that is already inactive and
        // does not start. The fields below are filled only after add(), so a started popup relies
        // on them not being read before the next engine step.
        if (!start) o.set_active(false);
        auto& p = o.add<CrossPromotion>();
        p.crossPromotion_Database = db;
        // The panel hangs under the popup's object and the widgets under the panel, so destroying
        // the popup's object takes the whole tree with it.
        GameObject& panel = engine.create_object("Panel", &o.transform());
        p.Panel_CrossPromotion = &panel;
        p.Image_Background =
            &engine.create_object("Background", &panel.transform()).add<ui::Image>();
        p.Text_Corner = &engine.create_object("Corner", &panel.transform()).add<ui::Text>();
        p.Image_Tag = &engine.create_object("Tag", &panel.transform()).add<ui::Image>();
        p.Image_Frame = &engine.create_object("Frame", &panel.transform()).add<ui::Image>();
        // A marker no feed here supplies: if it is still there, no price was applied, which an
        // empty text could not show because a missing price also gives one.
        p.Text_Corner->text = "unset";
        return p;
    }

    // Steps frames (real time passes too) until `done` or `seconds` of real time.
    template <class F> bool run_until(F done, double seconds = 5.0) {
        // The deadline is in real time because the network needs it, while each pass advances the
        // game by 1/60 s and sleeps only 2 ms, so game time may run ahead of the clock. With a
        // `done` that returns false this serves as a plain wait.
        const auto end = std::chrono::steady_clock::now() +
                         std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        while (std::chrono::steady_clock::now() < end) {
            engine.step(1.0f / 60.0f);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // One last check after the deadline, which also gives an answer when `seconds` is 0 and no
        // step was made.
        return done();
    }

    void serve_feed(const std::string& text, int status = 200) {
        // Serving again under the same path replaces the earlier answer, which the tests that loop
        // over several feeds count on.
        server.route("/feed",
                     HttpRoute().with_status(status).with_body(text).with_type("application/json"));
        db->jsonRawURL = server.url("/feed");
    }
};

// Draws straight from the text on an inactive popup, so no request is involved. The limits are
// wide enough for chance: 600 draws over five games average 120 each with a spread of about 10, so
// 70 is some five spreads away; 1000 draws at 50% average 500 with a spread of about 16, against a
// margin of 80.
TEST_F(CrossPromotionTest, PercentageDecidesBetweenTheNewGameAndTheNumberedOnes) {
    CrossPromotion& p = make(false);
    const std::string text = feed(5);
    db->percentage = 100;
    for (int i = 0; i < 200; ++i) {
        const CrossPromotion_Game* g = p.GetGame(text);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->name, "new");
    }
    db->percentage = 0;
    std::map<std::string, int> seen;
    for (int i = 0; i < 600; ++i) {
        const CrossPromotion_Game* g = p.GetGame(text);
        ASSERT_TRUE(g);
        ++seen[g->name];
    }
    EXPECT_EQ(seen.count("new"), 0u);
    // The loop below sees only names that were drawn, so a game that never came up would pass
    // unnoticed without this count.
    ASSERT_EQ(seen.size(), 5u); // g0..g4, each about 120 times
    for (const auto& [name, n] : seen)
        EXPECT_GT(n, 70) << name;
    db->percentage = 50;
    int news = 0;
    for (int i = 0; i < 1000; ++i)
        news += p.GetGame(text)->name == "new";
    EXPECT_NEAR(news, 500, 80);
}

// The index of a numbered game is drawn from the feed's member count less one, whatever the
// members are called. Here newGame, game0 to game4 and version make 7, so the index has 6 values,
// and 5 asks for a "game5" that does not exist.
TEST_F(CrossPromotionTest, AnUnrelatedMemberMakesAMissingIndexDrawable) {
    CrossPromotion& p = make(false);
    db->percentage = 0;
    const std::string text = feed(5, ",\"version\":2"); // 7 members: k runs 0..5
    int nulls = 0;
    for (int i = 0; i < 600; ++i)
        nulls += p.GetGame(text) == nullptr;
    EXPECT_NEAR(nulls, 100, 40); // index 5 is one draw in six
    EXPECT_TRUE(engine.log().has_line(LogLevel::Warning, "Game is null!"));

    // Loading ends there with the finished flag.
    db->percentage = 0;
    engine.random().set_seed(3);
    // Two members leave a single index value, 0, and with the percentage at 0 newGame is not
    // chosen, so the draw must miss.
    serve_feed("{\"newGame\":" + entry("new", "1") + ",\"other\":1}"); // k is always 0: no "game0"
    CrossPromotion& loaded = make();
    ASSERT_TRUE(run_until([&] { return loaded.CrossPromotion_Finished; }));
    EXPECT_EQ(loaded.Text_Corner->text, "unset");
}

// An entry whose id equals gameID is drawn again, whether the id is a number or text. Only game1
// is left, and one draw finds it a quarter of the time (half for a numbered game, half of that for
// index 1). The bound on draws must therefore be generous: a bound of 10 would leave about 6% of
// the calls with null.
TEST_F(CrossPromotionTest, SkipsItsOwnIdWrittenAsNumberOrText) {
    CrossPromotion& p = make(false);
    db->percentage = 50;
    const std::string text = "{\"newGame\":" + entry("number", "12") +
                             ",\"game0\":" + entry("text", "\"12\"") +
                             ",\"game1\":" + entry("other", "\"3\"") + "}";
    for (int i = 0; i < 100; ++i) {
        const CrossPromotion_Game* g = p.GetGame(text);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->name, "other");
        EXPECT_EQ(g->id, "3");
    }
}

// With both entries carrying the player's own id no draw can succeed, whatever the percentage;
// GetGame must give up with null and a warning instead of looping.
TEST_F(CrossPromotionTest, DrawsAreBoundedWhenEveryEntryIsThisGame) {
    CrossPromotion& p = make(false);
    const std::string text =
        "{\"newGame\":" + entry("self", "12") + ",\"game0\":" + entry("self", "12") + "}";
    EXPECT_EQ(p.GetGame(text), nullptr);
    EXPECT_TRUE(engine.log().has_line(LogLevel::Warning, "Game is null!"));
}

TEST_F(CrossPromotionTest, HexColours) {
    struct Case {
        const char* text;
        bool ok;
        int r, g, b;
    };
    // The results follow from reading the text in pairs of characters. " 1CF3F" splits into " 1",
    // "CF" and "3F", giving 1, 207 and 63, and "1 " also counts as 1, but a pair of two spaces or
    // one with a sign ("-1" in "00-100") is refused. Eight digits are accepted with the last two
    // ignored, so alpha stays 1.
    const Case cases[] = {
        {"1CF3FF", true, 28, 243, 255},   {"1cf3ff", true, 28, 243, 255},
        {"1CF3FF80", true, 28, 243, 255}, {"#1CF3FF", false, 0, 0, 0},
        {"1CF3F", false, 0, 0, 0},        {"", false, 0, 0, 0},
        {" 1CF3F", true, 1, 207, 63},     {"1 CF3F", true, 1, 207, 63},
        {"  CF3F", false, 0, 0, 0},       {"GG0000", false, 0, 0, 0},
        {"00-100", false, 0, 0, 0},       {"000000", true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const auto colour = CrossPromotion::HexColor_Parser(c.text);
        // Fatal, so a wrong result stops here before an empty colour could be read below.
        ASSERT_EQ(colour.has_value(), c.ok) << c.text;
        if (!colour) continue;
        EXPECT_NEAR(colour->r * 255.0f, static_cast<float>(c.r), 1e-3f) << c.text;
        EXPECT_NEAR(colour->g * 255.0f, static_cast<float>(c.g), 1e-3f) << c.text;
        EXPECT_NEAR(colour->b * 255.0f, static_cast<float>(c.b), 1e-3f) << c.text;
        EXPECT_EQ(colour->a, 1.0f) << c.text;
    }
}

TEST_F(CrossPromotionTest, FillsThePopupFromTheFeedAndItsPicture) {
    const std::string picture = testkit::read_file_for_tests("assets/promo/pixel_peaks.png");
    server.route("/peaks.png", HttpRoute().with_body(picture).with_type("image/png"));
    db->percentage = 100;
    serve_feed("{\"newGame\":{\"name\":\"Peaks\",\"image\":\"" + server.url("/peaks.png") +
               "\",\"playStoreID\":\"com.example.peaks\",\"hexColor\":\"1CF3FF\",\"price\":\"$0."
               "99\",\"id\":2}}");
    CrossPromotion& p = make();
    // The wait ends on the frame the picture appears and the checks follow without another step,
    // so price and colours must be applied by that same frame.
    ASSERT_TRUE(run_until([&] { return !p.Image_Background->sprite.empty(); }));
    EXPECT_TRUE(engine.log().has_line("Initilize Cross Promotion..."));
    EXPECT_EQ(p.Text_Corner->text, "$0.99");
    EXPECT_NEAR(p.Image_Tag->color.g * 255.0f, 243.0f, 1e-3f);
    EXPECT_EQ(p.Image_Tag->color, p.Image_Frame->color);
    EXPECT_EQ(p.Image_Background->sprite.pixel_size, Vec2(640.0f, 360.0f));
    // A successful load leaves the flag false, as the popup is still open; closing it, further
    // down, sets the flag and hides the panel.
    EXPECT_FALSE(p.CrossPromotion_Finished);

    p.OpenPlatformStore();
    auto& sys = engine.service<SystemServices>();
    ASSERT_EQ(sys.opened_urls().size(), 1u);
    EXPECT_EQ(sys.opened_urls()[0], "market://details?id=com.example.peaks");
    p.CloseCrossPromotion();
    EXPECT_TRUE(p.CrossPromotion_Finished);
    EXPECT_FALSE(p.Panel_CrossPromotion->active_self());
}

TEST_F(CrossPromotionTest, AFailedPictureStillAppliesPriceAndColours) {
    db->percentage = 100;
    // Three ways to lose the picture: a path with no route, a page that is not an image, and an
    // address that is not HTTP. None of them may hold back the price and colours or count as
    // finished.
    for (const char* image : {"/nothing.png", "/page.html", "ftp://127.0.0.1/x.png"}) {
        server.route("/page.html", HttpRoute().with_body("<html></html>"));
        const std::string url = image[0] == '/' ? server.url(image) : image;
        serve_feed("{\"newGame\":{\"image\":\"" + url +
                   "\",\"hexColor\":\"1CF3FF\",\"price\":\"FREE\",\"id\":1}}");
        CrossPromotion& p = make();
        ASSERT_TRUE(run_until([&] { return p.Text_Corner->text == "FREE"; })) << image;
        EXPECT_TRUE(p.Image_Background->sprite.empty()) << image;
        EXPECT_NEAR(p.Image_Frame->color.r * 255.0f, 28.0f, 1e-3f) << image;
        EXPECT_FALSE(p.CrossPromotion_Finished) << image;
        engine.destroy(p.game_object());
    }
}

TEST_F(CrossPromotionTest, MissingPriceAndPackageIdAndABadColour) {
    db->percentage = 100;
    CrossPromotion& before = make(false);
    // Even without a drawn game a link is opened, with nothing after "id=". It is the first of the
    // two links counted at the end; the second comes from the feed entry that has no package id.
    before.OpenPlatformStore(); // no game drawn yet
    serve_feed("{\"newGame\":{\"image\":\"\",\"hexColor\":\"#1CF3FF\",\"id\":1}}");
    CrossPromotion& p = make();
    ASSERT_TRUE(run_until([&] { return p.Text_Corner->text.empty(); }));
    // The wait above stops as soon as the price is written, so these extra frames give a late
    // colour change time to show.
    run_until([] { return false; }, 0.1);
    EXPECT_EQ(p.Image_Tag->color, Color::white()); // "#1CF3FF" leaves the colours
    p.OpenPlatformStore();
    auto& sys = engine.service<SystemServices>();
    ASSERT_EQ(sys.opened_urls().size(), 2u);
    EXPECT_EQ(sys.opened_urls()[0], "market://details?id=");
    EXPECT_EQ(sys.opened_urls()[1], "market://details?id=");
}

// Sets the package id directly, without a feed. Separators, spaces, a line break, a leading dash
// and a non-ASCII letter are refused and logged, while letters, digits, dots and underscores pass.
// A missing id is a separate case and still opens a link, as the test before this one shows.
TEST_F(CrossPromotionTest, APackageIdThatIsNoPlainNameIsNotOpened) {
    CrossPromotion& p = make(false);
    for (const char* id : {"com.x&y=1", "com.x/../y", "-x", "com x", "com.x\n", "ç.x"}) {
        p.crossPromotion_JSON.play_store_ID = id;
        p.OpenPlatformStore();
    }
    EXPECT_TRUE(engine.service<SystemServices>().opened_urls().empty());
    EXPECT_TRUE(engine.log().contains("not opening the store for the package id 'com.x&y=1'"));
    p.crossPromotion_JSON.play_store_ID = "com.Example_2.game";
    p.OpenPlatformStore();
    EXPECT_EQ(engine.service<SystemServices>().opened_urls().size(), 1u);
}

TEST_F(CrossPromotionTest, FeedFailuresEndTheLoadingWithTheFinishedFlag) {
    struct Case {
        const char* what;
        std::string body;
        int status;
        const char* log;
    };
    // Text that fails to parse is logged with the feed prefix; text that parses but has no newGame
    // to draw gives the null-game warning. Both must end the same way for the popup.
    const Case cases[] = {
        {"not JSON", "<html>oops</html>", 200, "Cross promotion feed: "},
        {"100000 levels deep", std::string(100000, '[') + std::string(100000, ']'), 200,
         "Cross promotion feed: "},
        {"no newGame", "{\"game0\":{}}", 200, "Game is null!"},
        {"an array", "[1,2,3]", 200, "Game is null!"},
    };
    db->percentage = 100;
    for (const Case& c : cases) {
        // Cleared for each case, or a line left by an earlier one could satisfy the check below.
        engine.log().clear();
        serve_feed(c.body, c.status);
        CrossPromotion& p = make();
        ASSERT_TRUE(run_until([&] { return p.CrossPromotion_Finished; })) << c.what;
        EXPECT_TRUE(engine.log().contains(c.log)) << c.what;
        EXPECT_EQ(p.Text_Corner->text, "unset") << c.what;
        engine.destroy(p.game_object());
    }

    // A 404 whose body is a feed is read as the feed.
    serve_feed("{\"newGame\":{\"price\":\"FREE\",\"id\":1}}", 404);
    // The entry has only a price and an id, so this also shows that a missing picture address and
    // colour do not keep the price from being applied.
    CrossPromotion& p404 = make();
    ASSERT_TRUE(run_until([&] { return p404.Text_Corner->text == "FREE"; }));

    // A network failure logs "ERROR: " and the error text.
    engine.log().clear();
    db->jsonRawURL = "http://127.0.0.1:1/feed";
    CrossPromotion& down = make();
    ASSERT_TRUE(run_until([&] { return down.CrossPromotion_Finished; }));
    EXPECT_TRUE(engine.log().contains("ERROR: "));
}

// The failure table, end to end: each fault of the feed or of the picture, what the popup must
// show for it, and the time it must end within (the client's limits here: 2 s to connect, 3 s in
// all, cut off below 16 bytes/s for 1 s).
TEST_F(CrossPromotionTest, EveryFaultEndsAsTheFailureTableSays) {
    const std::string game =
        "{\"newGame\":{\"image\":\"IMAGE\",\"price\":\"FREE\",\"hexColor\":\"1CF3FF\",\"id\":1}}";
    auto feed_with = [&](const std::string& image) {
        std::string f = game;
        // The search is case-sensitive, so it passes over the key "image" and replaces only the
        // capital placeholder, whose length is the 5.
        f.replace(f.find("IMAGE"), 5, image);
        return f;
    };
    // A real feed on disk: if the redirect to it were followed, the popup could fill from it, so
    // ending untouched shows that the file was not used.
    const std::string secret = testkit::source_path("assets/promo/feed.json");
    const std::string big(300 * 1024, ' ');
    const std::string jpeg = testkit::read_file_for_tests("assets/promo/neon_drift.jpg");
    server.route("/big", HttpRoute().with_body(big));
    server.route("/big-chunked", HttpRoute().with_body(big).with_chunked());
    server.route("/to-file", HttpRoute().with_status(302).with_location("file://" + secret));
    server.route("/loop-a", HttpRoute().with_status(302).with_location("/loop-b"));
    server.route("/loop-b", HttpRoute().with_status(302).with_location("/loop-a"));
    // The body is a valid feed of 67 bytes, over a minute at one byte a second, so only the
    // client's limits can end this case within its 3 s.
    server.route("/trickle", HttpRoute().with_body(feed_with("x")).with_trickle(1.0));
    server.route("/silent", HttpRoute().with_silence());
    server.route("/missing", HttpRoute().with_status(404).with_body(feed_with("/none.png")));
    server.route("/deep",
                 HttpRoute().with_body(std::string(100000, '[') + std::string(100000, ']')));
    server.route("/page.png", HttpRoute().with_body("<html>not a picture</html>"));
    // Only a header, but decoding the size it claims would need about 40 GB at four bytes a pixel,
    // so it has to be refused before any such buffer is made.
    server.route("/huge.png", HttpRoute().with_body(testkit::png_header_for_tests(100000, 100000)));
    server.route("/cut.jpg", HttpRoute().with_body(jpeg.substr(0, jpeg.size() / 3)));
    server.route("/slow.png", HttpRoute().with_body(jpeg).with_trickle(1.0));
    // Sent chunked, so no length is announced and the excess can be noticed only while the data
    // arrives.
    server.route("/big.png",
                 HttpRoute().with_body(std::string(9 * 1024 * 1024, 'p')).with_chunked());

    // Finished means the flag is set and the widgets are untouched; Filled means price and colours
    // are in, the picture is missing and the flag is still false.
    enum class Want { Finished, Filled };
    struct Case {
        const char* what;
        std::string feed_path; // served feed route, or a full address
        std::string image;     // for picture faults: the picture's address in a good feed
        Want want;
        double within;
    };
    // DNS allows at most 63 characters between dots, so a name with a 70-character part cannot
    // resolve on any network.
    const std::string long_label(70, 'a');
    const Case cases[] = {
        {"feed: connection refused", "http://127.0.0.1:1/feed", "", Want::Finished, 1.0},
        {"feed: name does not resolve", "http://" + long_label + ".invalid/feed", "",
         Want::Finished, 1.0},
        {"feed: 404 with a feed body", "/missing", "", Want::Filled, 1.0},
        {"feed: over the cap, with a length", "/big", "", Want::Finished, 1.0},
        {"feed: over the cap, chunked", "/big-chunked", "", Want::Finished, 1.0},
        {"feed: redirect to file:", "/to-file", "", Want::Finished, 1.0},
        {"feed: redirect loop", "/loop-a", "", Want::Finished, 1.0},
        {"feed: one byte a second", "/trickle", "", Want::Finished, 3.0},
        {"feed: never answers", "/silent", "", Want::Finished, 3.0},
        {"feed: 100000 levels deep", "/deep", "", Want::Finished, 1.0},
        {"picture: not an image", "", "/page.png", Want::Filled, 1.0},
        {"picture: PNG claiming 100000 x 100000", "", "/huge.png", Want::Filled, 1.0},
        {"picture: truncated JPEG", "", "/cut.jpg", Want::Filled, 1.0},
        {"picture: over 8 MB, chunked", "", "/big.png", Want::Filled, 2.0},
        {"picture: one byte a second", "", "/slow.png", Want::Filled, 3.0},
        {"picture: a file: address", "", "file://" + secret, Want::Filled, 1.0},
    };
    db->percentage = 100;
    for (const Case& c : cases) {
        // Each row sets either `image` or `feed_path`. A leading slash marks a route on the test
        // server; anything else is used as a complete address.
        if (!c.image.empty()) {
            serve_feed(feed_with(c.image[0] == '/' ? server.url(c.image) : c.image));
        } else {
            db->jsonRawURL = c.feed_path[0] == '/' ? server.url(c.feed_path) : c.feed_path;
        }
        const auto start = std::chrono::steady_clock::now();
        CrossPromotion& p = make();
        // Filled: the price and colours arrive once the picture request has ended.
        auto ended = [&] {
            return c.want == Want::Finished ? p.CrossPromotion_Finished
                                            : p.Text_Corner->text == "FREE";
        };
        // Waits 2 s past the limit, so a late end is reported as too slow by the time check and
        // only a load that hangs fails `done`.
        const bool done = run_until(ended, c.within + 2.0);
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_TRUE(done) << c.what;
        EXPECT_LT(took, c.within) << c.what;
        EXPECT_TRUE(p.Image_Background->sprite.empty()) << c.what; // never a picture
        if (c.want == Want::Filled) {
            EXPECT_FALSE(p.CrossPromotion_Finished) << c.what;
            EXPECT_NEAR(p.Image_Tag->color.b, 1.0f, 1e-6f) << c.what;
        } else {
            EXPECT_EQ(p.Text_Corner->text, "unset") << c.what;
        }
        // Whatever the fault, the client must have let go of its request by the time the popup
        // reports the end.
        EXPECT_EQ(http->active_requests(), 0u) << c.what;
        std::printf("  %-40s -> %-32s %.3f s\n", c.what,
                    c.want == Want::Finished ? "finished, popup left as it was"
                                             : "price and colours, no picture",
                    took);
        engine.destroy(p.game_object());
        engine.step(1.0f / 60.0f);
    }
}

// Destroys the popup while its picture is still on the way: the request must be cancelled and
// nothing written afterwards. The 200 bytes trickle in far more slowly than the test waits, so the
// transfer cannot complete first.
TEST_F(CrossPromotionTest, TheRoutinesEndWithTheirObjectAndApplyNothing) {
    db->percentage = 100;
    server.route("/slow.png", HttpRoute().with_body(std::string(200, 'p')).with_trickle(0.2));
    serve_feed("{\"newGame\":{\"image\":\"" + server.url("/slow.png") +
               "\",\"price\":\"FREE\",\"hexColor\":\"1CF3FF\",\"id\":1}}");
    CrossPromotion& p = make();
    Ref<ui::Text> corner = p.Text_Corner;
    // The picture is asked for only after the feed has been read, so one hit here means the load
    // is in its second stage with that request open.
    ASSERT_TRUE(run_until([&] { return server.hits("/slow.png") == 1; }));
    EXPECT_EQ(http->active_requests(), 1u);
    engine.destroy(p.game_object());
    run_until([] { return false; }, 0.2);
    EXPECT_EQ(http->active_requests(), 0u);
    EXPECT_FALSE(corner); // gone with its object, never written
    // The server notices the closed connection a little after the client drops it, so this polls
    // for up to 1 s (100 times 10 ms) without stepping the engine.
    for (int i = 0; i < 100 && server.dropped_by_client() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(server.dropped_by_client(), 1);
}

// With no feed address set, the popup reads the feed file named in the database, and its picture
// loads without any route on the server. The draw is random, so six runs give the player's own
// entry, id 7 here, several chances to turn up wrongly.
TEST_F(CrossPromotionTest, TheBundledFeedWorksOffline) {
    db->jsonRawURL.clear();
    db->gameID = 7;
    db->bundled_feed_path = testkit::source_path("assets/promo/feed.json");
    for (int run = 0; run < 6; ++run) {
        CrossPromotion& p = make();
        ASSERT_TRUE(run_until([&] { return !p.Image_Background->sprite.empty(); }))
            << engine.log().entries().back().text;
        EXPECT_EQ(p.Image_Background->sprite.pixel_size, Vec2(640.0f, 360.0f));
        EXPECT_NE(p.crossPromotion_JSON.name, "Siren Stunts");
        EXPECT_FALSE(p.Text_Corner->text.empty());
        engine.destroy(p.game_object());
    }
}

} // namespace
} // namespace siren
