/*
 * Checks how materials store colours by name and how renderers share or copy them. A renderer
 * starts out drawing the shared material it was given; asking it for its own material makes a
 * private copy, which it then draws until a shared one is assigned again. The renderer tests
 * compare pointers to tell sharing from copying, and colours to show which users a change reaches.
 */
#include "platform/render/mesh_builders.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/sprite_renderer.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

const Color kRed{1, 0, 0, 1};
const Color kGreen{0, 1, 0, 1};
const Color kBlue{0, 0, 1, 1};

TEST(Material, ColourPropertiesByName) {
    Material m(ShaderKind::Lit, kRed);
    struct Case {
        const char* name;
        Color set;
    };
    for (const Case& c : {Case{"_BaseColor", kGreen}, Case{"_EmissionColor", kBlue},
                          Case{"_RimColor", Color{0.5f, 0.25f, 0.125f, 1}}}) {
        m.set_color(c.name, c.set);
        EXPECT_EQ(m.get_color(c.name), c.set) << c.name;
        EXPECT_TRUE(m.has_color(c.name)) << c.name;
    }
    // The main colour and the emission colour are the two named properties the shaders read.
    EXPECT_EQ(m.color(), kGreen);
    EXPECT_EQ(m.emission_color(), kBlue);
    // The setter without a name writes the same property as "_BaseColor", so the two ways in
    // cannot disagree.
    m.set_color(kRed);
    EXPECT_EQ(m.get_color("_BaseColor"), kRed);

    EXPECT_FALSE(m.has_color("_Missing"));
    // An unknown name reads as the clear colour, while an emission colour that was not set reads
    // as black.
    EXPECT_EQ(m.get_color("_Missing"), Color::clear());
    EXPECT_EQ(Material().emission_color(), Color::black());
}

TEST(Material, CopiesAreIndependent) {
    Material a(ShaderKind::Unlit, kRed);
    a.set_color("_RimColor", kGreen);
    Material b = a;
    // Changes both a named property and the main colour of the copy, so a property table shared
    // with the original would show up in the checks below.
    b.set_color("_RimColor", kBlue);
    b.set_color(kBlue);
    EXPECT_EQ(a.get_color("_RimColor"), kGreen);
    EXPECT_EQ(a.color(), kRed);
    EXPECT_EQ(b.shader(), ShaderKind::Unlit);
}

// GoogleTest builds a new fixture for each test, so a change to the shared paint in one test does
// not reach the next.
class RendererMaterials : public ::testing::Test {
protected:
    Engine engine;
    std::shared_ptr<Material> paint = Material::create(ShaderKind::Lit, kRed, "Paint");
    MeshRenderer& make(const char* name) {
        return engine.create_object(name).add<MeshRenderer>(make_box({1, 1, 1}), paint);
    }
};

TEST_F(RendererMaterials, SharedMaterialChangesEveryUser) {
    MeshRenderer& a = make("A");
    MeshRenderer& b = make("B");
    a.shared_material()->set_color("_BaseColor", kGreen);
    EXPECT_EQ(b.shared_material()->color(), kGreen);
    EXPECT_EQ(paint->color(), kGreen);
    // Reading or editing through shared_material() makes no private copy.
    EXPECT_FALSE(a.has_own_material());
}

TEST_F(RendererMaterials, OwnMaterialIsACopyMadeOnFirstAccess) {
    MeshRenderer& a = make("A");
    MeshRenderer& b = make("B");
    // Holding this pointer also keeps the first copy alive to the end of the test, so the later
    // check that the second copy is a different object cannot be upset by a reused address.
    const std::shared_ptr<Material> own = a.material();
    ASSERT_TRUE(own);
    EXPECT_NE(own, paint);
    EXPECT_EQ(own->color(), kRed) << "the copy starts as the shared material is";
    EXPECT_TRUE(a.has_own_material());

    own->set_color("_BaseColor", kBlue);
    own->set_color("_EmissionColor", kGreen);
    EXPECT_EQ(paint->color(), kRed);
    EXPECT_EQ(b.shared_material()->color(), kRed);
    EXPECT_EQ(b.shared_material()->emission_color(), Color::black());

    // From now on this renderer draws its copy, and asking again gives the same copy.
    EXPECT_EQ(a.material(), own);
    EXPECT_EQ(a.shared_material(), own);

    // Assigning a shared material goes back to sharing; the next own copy is a fresh one.
    a.set_shared_material(paint);
    EXPECT_FALSE(a.has_own_material());
    EXPECT_EQ(a.shared_material(), paint);
    const std::shared_ptr<Material> second = a.material();
    EXPECT_NE(second, own);
    // Red comes from the shared paint; the blue given to the first copy is not carried over.
    EXPECT_EQ(second->color(), kRed);
}

TEST_F(RendererMaterials, OwnMaterialWithoutASharedOneIsTheRendererDefault) {
    MeshRenderer& mesh = engine.create_object("M").add<MeshRenderer>();
    // Has to come before material(), because that call creates the renderer's own material, which
    // shared_material() would then return.
    EXPECT_EQ(mesh.shared_material(), nullptr);
    EXPECT_EQ(mesh.material()->shader(), ShaderKind::Lit);
    EXPECT_EQ(mesh.material()->color(), Color::white());

    SpriteRenderer& sprite = engine.create_object("S").add<SpriteRenderer>();
    EXPECT_EQ(sprite.material()->shader(), ShaderKind::Sprite);
    EXPECT_TRUE(sprite.material()->is_transparent());
}

} // namespace
} // namespace siren
