/*
 * Checks the numbers behind UI layout and drawing: where anchored widgets and grid cells land on
 * screen, what the draw data carries, and how text is measured and wrapped. The fixture tests
 * build a widget tree, run frame() so that layout and drawing catch up, and then compare screen
 * rectangles or vertices with values worked out by hand. Coordinates grow rightwards and downwards
 * from the top-left corner, so a negative y offset lifts a widget. scale_for and cell_rect take
 * their sizes as arguments and are called without a frame in between. The font test needs no
 * engine and builds its own atlas and log.
 */
#include "platform/ui/font_atlas.h"
#include "platform/ui/grid_layout.h"
#include "platform/ui/text.h"
#include "ui_fixture.h"

#include <algorithm>
#include <memory>

namespace siren::ui {
namespace {

using testkit::UiFixture;

// A failure is reported at a line in this helper, the same for every caller, so `what` has to name
// the widget. The tolerance is a thousandth of a pixel, enough for float rounding only.
void expect_rect(const UiRect& r, Vec2 min, Vec2 max, const char* what) {
    EXPECT_NEAR(r.min.x, min.x, 1e-3f) << what;
    EXPECT_NEAR(r.min.y, min.y, 1e-3f) << what;
    EXPECT_NEAR(r.max.x, max.x, 1e-3f) << what;
    EXPECT_NEAR(r.max.y, max.y, 1e-3f) << what;
}

TEST_F(UiFixture, AnchoredWidgetsFollowTheScreenSize) {
    GameObject& canvas = make_canvas();
    canvas.get<Canvas>()->match_width_or_height = 1.0f; // scale by height
    // Pinned 20 units in from the top-right corner.
    GameObject& corner = engine.create_object("Corner", &canvas.transform());
    corner.add<RectTransform>().set_fixed({1.0f, 0.0f}, {200.0f, 100.0f}, {-20.0f, 20.0f});
    // A bar along the bottom, 10 units from the sides, 60 high.
    GameObject& bar = engine.create_object("Bar", &canvas.transform());
    RectTransform& bar_rt = bar.add<RectTransform>();
    // The anchors span the full width, so size_delta.x is added to the screen width: -20 with a
    // centred pivot leaves 10 on each side. Vertically the anchors coincide, so 60 is the plain
    // height, measured up from the bottom pivot, and the offset of -10 gives a span of 70 to 10
    // units above the screen's edge.
    bar_rt.anchor_min = {0.0f, 1.0f};
    bar_rt.anchor_max = {1.0f, 1.0f};
    bar_rt.pivot = {0.5f, 1.0f};
    bar_rt.size_delta = {-20.0f, 60.0f};
    bar_rt.anchored_position = {0.0f, -10.0f};
    // Centred, with a child filling it inset by 5, scaled up twice about its centre.
    GameObject& center = engine.create_object("Center", &canvas.transform());
    // Scaling doubles 100x40 to 200x80, hence the half size of (100, 40) expected below. The child
    // is inset before the scale applies: 90x30 becomes 180x60, half of which is (90, 30).
    center.add<RectTransform>().size_delta = {100.0f, 40.0f};
    center.transform().set_local_scale({2.0f, 2.0f, 1.0f});
    GameObject& inner = engine.create_object("Inner", &center.transform());
    inner.add<RectTransform>().set_stretch(5.0f, 5.0f, 5.0f, 5.0f);

    struct Case {
        Vec2 screen;
        float k; // expected pixels per canvas unit
    };
    // The same widgets are laid out again for each screen. 1560x720 is wider than the reference,
    // yet its scale stays 1 because only the height counts: 720 / 720.
    for (const Case c :
         {Case{{1280, 720}, 1.0f}, Case{{1920, 1080}, 1.5f}, Case{{1560, 720}, 1.0f}}) {
        ui.set_screen_size(c.screen);
        frame();
        const float k = c.k;
        EXPECT_FLOAT_EQ(canvas.get<Canvas>()->scale(), k);
        expect_rect(corner.get<RectTransform>()->screen_rect(), {c.screen.x - 220 * k, 20 * k},
                    {c.screen.x - 20 * k, 120 * k}, "corner");
        expect_rect(bar_rt.screen_rect(), {10 * k, c.screen.y - 70 * k},
                    {c.screen.x - 10 * k, c.screen.y - 10 * k}, "bar");
        const Vec2 mid = c.screen * 0.5f;
        expect_rect(center.get<RectTransform>()->screen_rect(), mid - Vec2(100, 40) * k,
                    mid + Vec2(100, 40) * k, "scaled centre");
        expect_rect(inner.get<RectTransform>()->screen_rect(), mid - Vec2(90, 30) * k,
                    mid + Vec2(90, 30) * k, "child of the scaled centre");
    }

    // Blending width and height matches neither alone.
    Canvas& cv = *canvas.get<Canvas>();
    // The width ratio is 2560 / 1280 = 2 and the height ratio 720 / 720 = 1. An even blend is
    // their geometric mean, the square root of 2, and not the average 1.5.
    cv.match_width_or_height = 0.5f;
    EXPECT_NEAR(cv.scale_for({2560, 720}), std::sqrt(2.0f), 1e-5f);
    cv.match_width_or_height = 0.0f;
    EXPECT_FLOAT_EQ(cv.scale_for({2560, 720}), 2.0f);
    cv.scale_mode = CanvasScaleMode::Expand; // the reference fits whole
    // Expand takes the smaller ratio: min(2, 1) = 1 here, min(0.625, 0.833) = 0.625 for 800x600,
    // and min(1.828, 1.5) = 1.5 for 2340x1080.
    EXPECT_FLOAT_EQ(cv.scale_for({2560, 720}), 1.0f);
    EXPECT_FLOAT_EQ(cv.scale_for({800, 600}), 0.625f);
    EXPECT_FLOAT_EQ(cv.scale_for({2340, 1080}), 1.5f);
}

TEST_F(UiFixture, GridPlacesChildrenCellByCell) {
    GameObject& canvas = make_canvas();
    GameObject& grid_object = make_rect("Grid", canvas, {100, 100}, {400, 300});
    GridLayout& grid = grid_object.add<GridLayout>();
    grid.cell_size = {100.0f, 50.0f};
    grid.spacing = {10.0f, 20.0f};
    grid.padding_left = 5.0f;
    grid.padding_top = 7.0f;
    grid.constraint = GridConstraint::FixedColumnCount;
    grid.constraint_count = 3;
    std::vector<GameObject*> cells;
    for (int i = 0; i < 5; ++i) {
        cells.push_back(&make_rect("Cell" + std::to_string(i), grid_object, {0, 0}, {1, 1}));
        cells.back()->add<Image>();
    }
    GameObject& hidden = make_rect("Hidden", grid_object, {0, 0}, {1, 1});
    hidden.set_active(false);
    // Index 2 puts it between Cell1 and Cell2. If it were counted, Cell2 would be pushed to the
    // start of the second row.
    hidden.transform().set_sibling_index(2); // inactive children take no cell
    frame();
    frame(); // the grid sets the children's fields as it lays them out

    // The grid's corner (100, 100) plus its padding (5, 7). Cells repeat every 100 + 10 across and
    // 50 + 20 down.
    const Vec2 origin(105, 107);
    auto cell = [&](int column, int row) {
        return origin + Vec2(110.0f * static_cast<float>(column), 70.0f * static_cast<float>(row));
    };
    const Vec2 expected[5] = {cell(0, 0), cell(1, 0), cell(2, 0), cell(0, 1), cell(1, 1)};
    for (int i = 0; i < 5; ++i)
        expect_rect(cells[static_cast<std::size_t>(i)]->get<RectTransform>()->screen_rect(),
                    expected[i], expected[i] + Vec2(100, 50),
                    cells[static_cast<std::size_t>(i)]->name().c_str());

    // From the top-right corner, filling columns first, and the flexible count.
    grid.start_corner = GridCorner::UpperRight;
    grid.start_axis = GridAxis::Vertical;
    grid.constraint = GridConstraint::FixedRowCount;
    grid.constraint_count = 2;
    // Five cells in two rows need three columns. Index 0 takes the rightmost column at 2 * 110 =
    // 220, index 1 goes below it, and index 2 starts the next column to the left. The right edge
    // is that of the block of cells, 5 + 320 = 325, not that of the 400-wide rectangle.
    EXPECT_EQ(grid.cell_rect(0, 5, {400, 300}).min, Vec2(5 + 220, 7));
    EXPECT_EQ(grid.cell_rect(1, 5, {400, 300}).min, Vec2(5 + 220, 7 + 70));
    EXPECT_EQ(grid.cell_rect(2, 5, {400, 300}).min, Vec2(5 + 110, 7));
    grid.start_corner = GridCorner::UpperLeft;
    grid.start_axis = GridAxis::Horizontal;
    grid.constraint = GridConstraint::Flexible;
    // Three 100-wide cells with their spacing fit in 395, a fourth would not.
    EXPECT_EQ(grid.cell_rect(2, 5, {400, 300}).min, Vec2(5 + 220, 7));
    // Three cells need 3 * 100 + 2 * 10 = 320 units and four need 430, so index 3 wraps to the
    // second row.
    EXPECT_EQ(grid.cell_rect(3, 5, {400, 300}).min, Vec2(5, 7 + 70));
}

TEST_F(UiFixture, DrawDataHoldsCanvasesInOrderWithTheirTexturesAndPlacement) {
    auto sprite_texture = std::make_shared<int>(7); // stands in for a renderer texture
    GameObject& front = make_canvas("Front", 2);
    GameObject& back = make_canvas("Back", 1);
    GameObject& picture = make_rect("Picture", back, {10, 10}, {64, 32});
    Image& image = picture.add<Image>();
    image.sprite.texture = sprite_texture;
    image.color = {1.0f, 0.0f, 0.0f, 1.0f};
    GameObject& label = make_rect("Label", front, {200, 300}, {400, 60});
    Text& text = label.add<Text>();
    text.set_text("LEVEL 12");
    text.font_size = 40.0f;
    text.alignment = TextAnchor::MiddleCenter;
    frame();

    const UiDrawData& d = ui.draw_data();
    // Must stop the test on failure, since both lists are indexed below. Back comes first by its
    // sort order although Front was made first.
    ASSERT_EQ(d.lists.size(), 2u);
    EXPECT_EQ(d.lists[0].sort_order, 1);
    EXPECT_EQ(d.lists[1].sort_order, 2);
    EXPECT_GT(d.font.width, 0);
    EXPECT_EQ(d.font.alpha.size(), static_cast<std::size_t>(d.font.width * d.font.height));

    auto uses = [](const UiDrawList& l, const void* texture) {
        return std::any_of(l.commands.begin(), l.commands.end(),
                           [&](const UiDrawCommand& c) { return c.texture == texture; });
    };
    EXPECT_TRUE(uses(d.lists[0], sprite_texture.get()));
    EXPECT_TRUE(uses(d.lists[1], d.font.texture));
    const UiVertex& v = d.lists[0].vertices.front();
    EXPECT_EQ(v.rgba, 0xFF0000FFu) << "opaque red, R in the lowest byte";

    // The label's glyphs sit centred in its rectangle.
    Vec2 lo(1e9f), hi(-1e9f);
    // The label is the only widget on Front, so the bounds of this list's vertices are those of
    // its text. The label spans 200 to 600 across and 300 to 360 down, which puts its centre at
    // (400, 330).
    for (const UiVertex& gv : d.lists[1].vertices) {
        lo = glm::min(lo, gv.pos);
        hi = glm::max(hi, gv.pos);
    }
    const Vec2 size = ui.fonts().measure("LEVEL 12", FontStyle::Regular, 40.0f);
    EXPECT_GT(size.x, 100.0f);
    EXPECT_NEAR((lo.x + hi.x) * 0.5f, 400.0f, 3.0f);
    EXPECT_NEAR((lo.y + hi.y) * 0.5f, 330.0f, 8.0f);
    EXPECT_NEAR(hi.x - lo.x, size.x, 8.0f); // glyph boxes sit inside the advances

    // Fill amounts cut the picture.
    image.type = ImageType::Filled;
    // The picture spans x from 10 to 74, so half of it, kept from the left, ends at 10 + 32 = 42.
    image.fill_amount = 0.5f;
    frame();
    float max_x = 0.0f;
    for (const UiVertex& pv : ui.draw_data().lists[0].vertices)
        max_x = std::max(max_x, pv.pos.x);
    EXPECT_NEAR(max_x, 10.0f + 32.0f, 1e-3f);
    image.fill_method = FillMethod::Radial360;
    image.fill_amount = 0.25f;
    frame();
    for (const UiVertex& pv : ui.draw_data().lists[0].vertices) {
        // A quarter sweep clockwise from the bottom covers the lower-left quarter.
        EXPECT_LE(pv.pos.x, 42.0f + 1e-3f);
        EXPECT_GE(pv.pos.y, 26.0f - 1e-3f);
    }
}

TEST(FontAtlas, MissingFontFilesFallBackToTheBuiltInFont) {
    Log log;
    FontSettings settings;
    settings.regular_path = "/nonexistent/font.ttf";
    settings.sizes = {20.0f};
    auto atlas = FontAtlas::create(settings, log);
    // The fallback is decided for each style: the bad path was given for Regular alone, and Bold
    // is unaffected.
    EXPECT_TRUE(atlas->uses_fallback(FontStyle::Regular));
    EXPECT_FALSE(atlas->uses_fallback(FontStyle::Bold));
    EXPECT_TRUE(log.contains("cannot read the font file '/nonexistent/font.ttf'"));
    EXPECT_GT(atlas->measure("abc", FontStyle::Regular, 20.0f).x, 0.0f);
    // Wrapping breaks between words.
    const Vec2 one = atlas->measure("alpha beta", FontStyle::Bold, 20.0f);
    // At 70% of the one-line width both words no longer fit together, so the text takes two lines
    // and exactly twice the height.
    const Vec2 two = atlas->measure("alpha beta", FontStyle::Bold, 20.0f, one.x * 0.7f);
    EXPECT_FLOAT_EQ(two.y, 2.0f * one.y);
}

} // namespace
} // namespace siren::ui
