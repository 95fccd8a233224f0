// The whole game over the built sample data runs a battle of the claw fighter (9, drawn in
// colour 10) against fighter 37 (whose special look always moves) in the attract demo's scene,
// and each battle frame about to be played is decoded: the fighters' drawing reaches the device
// with its constants' values. Side 0's claw, thrown through the fighter's drop operation, draws
// with its model's lists where it flies and where it lies; the colour-10 fighter's outline and
// both fighters' colour constants and looks go to their pixel registers; the shadow set-up hands
// the shaders both lights' matrices with the texture-space matrix of the maps' size and the
// fitted range; the alpha plane's strip lies under the two fighters; the shadow-map pass draws
// the fighters with light 0's matrices and the background's projection the loose claw's shadow
// with its projected point, the velocity pass the fighters with the camera's matrices, the
// second-target pass with the fade range switched on; and the sample fighters' stand and walks
// blend their bodies in by region (the data's blend records).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/demo_battle_test_support.h"
#include "app/whole_game_test_support.h"
#include "battle/base/unit.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_draw.h"
#include "battle/fighter/actor/chara_frame_test_support.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/fighter/items/item.h"
#include "battle/system/battle_system.h"
#include "battle/system/request.h"
#include "battle/testing/battle_system_puppets.h"
#include "battle/testing/sample_battle_fixture.h"
#include "battle/view/camera_unit.h"
#include "battle/view/render_param.h"
#include "input/pad_types.h"
#include "platform/graphics_profile.h"
#include "render/core/em_render_state_test_support.h"
#include "scenes/offline/boot/game_demo.h"

namespace Prelk {
namespace {

namespace Battle = Game::Battle;
namespace Chara = Game::Battle::Chara;
using Lines = std::vector<std::string>;

constexpr uint64_t kGameFrames = 20000;
constexpr int32_t kClawFighter = 9;
constexpr int32_t kLookFighter = 37;
constexpr int32_t kOutlineColour = 10;
// Groups of the frame: the shadow casters, the second target's pass, the velocity pass.
constexpr unsigned kShadowGroup = 4;
constexpr unsigned kSecondTargetGroup = 20;
constexpr unsigned kVelocityGroup = 28;
// The fighting frames decoded besides those of the claw's flight and landing, and how many
// frames of the claw on the floor are looked at.
constexpr int32_t kSampleEvery = 10;
constexpr int32_t kFloorFrames = 5;
// Side 1 walks toward side 0 for a while, then stands again: both blend their bodies in.
constexpr int32_t kWalkFrom = 20;
constexpr int32_t kWalkTo = 50;

Battle::System* BattleSystem() {
    return Battle::System::GetInstance();
}
Chara::Actor* Fighter(int32_t side) {
    auto* unit = dynamic_cast<Chara::Unit*>(BattleSystem()->GetUnit(Battle::kUnitChara));
    return unit != nullptr ? unit->GetFighter(side) : nullptr;
}
Chara::ItemCollection* Items() {
    auto* unit = dynamic_cast<Chara::Unit*>(BattleSystem()->GetUnit(Battle::kUnitChara));
    return unit != nullptr ? unit->GetItemCollection() : nullptr;
}

// The demo scene's battle: the two fighters' versus request on scripted pads.
class FighterFrameBattle final : public Testing::SampleVersusDemoBattle {
public:
    explicit FighterFrameBattle(GameEvents::IDemoBattle* system)
        : SampleVersusDemoBattle(system, kClawFighter, kLookFighter, 77) {}

    void Update() override {
        pads_.Clear();
        if (BattleSystem()->IsFighting()) {
            ++fightFrames;
            // Side 1 faces left, toward side 0.
            if (fightFrames >= kWalkFrom && fightFrames < kWalkTo) pads_.hold[1] = Pad::Left;
        }
        system_->Update();
    }
    void Teardown() override {
        SampleVersusDemoBattle::Teardown();
        BattleSystem()->SetPadSystem(nullptr);
    }

    int32_t fightFrames = 0;

private:
    void Adjust(Game::Request* request) override {
        BattleSystem()->SetPadSystem(&pads_);
        request->SetColor(0, kOutlineColour);
    }
    Battle::Puppets::ScriptedPadSystem pads_;
};

// A float as the decoder writes it.
std::string Text(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}
std::string Floats(const float* v, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += (i == 0 ? "" : " ") + Text(v[i]);
    return out;
}
// The floats after the colon of a decoded constant line.
std::vector<float> Values(const std::string& line) {
    std::vector<float> out;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) return out;
    const char* p = line.c_str() + colon + 1;
    char* end = nullptr;
    for (float v = std::strtof(p, &end); end != p; v = std::strtof(p, &end)) {
        out.push_back(v);
        p = end;
    }
    return out;
}
bool Near(const std::vector<float>& a, const float* b, std::size_t n, float tolerance) {
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (!(std::fabs(a[i] - b[i]) <= tolerance * std::max(1.0f, std::fabs(b[i])))) return false;
    return true;
}
// A matrix transposed, as the vertex registers take it.
std::vector<float> Transposed(const Eva::EmMatrix& m) {
    std::vector<float> out;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) out.push_back(m.m[r][c]);
    return out;
}
Eva::EmMatrix Product(const Eva::EmMatrix& a, const Eva::EmMatrix& b) {
    Eva::EmMatrix out;
    Eva::EmMatrixMultiply(out, a, b);
    return out;
}
Eva::EmMatrix WorldOf(const Chara::Actor& fighter) {
    Eva::EmMatrix world;
    std::memcpy(world.m, fighter.Fields().charaWorldMatrix, sizeof world.m);
    return world;
}
bool HasLine(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}
// Whether a constant line of that register prefix carries these values.
bool HasValues(const Lines& lines, const std::string& prefix, const std::vector<float>& values,
               float tolerance = 1e-4f) {
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0 && Near(Values(l), values.data(), values.size(), tolerance))
            return true;
    return false;
}

class CharaFrameGameTest : public Testing::WholeGameTest {};

TEST_F(CharaFrameGameTest, TheFightersDrawingReachesTheDeviceWithItsConstants) {
    // Anti-aliased: the scene draws into multisampled canvases and the fighters draw again into
    // the second target in their own pass.
    home_.Write("Documents/TARSIL/XKOVRAIVII/config.ini", "[GRAPHICS]\r\nMSAA=4x\r\n");
    FighterFrameBattle battle(GameEvents::GameDemo::GetBattle());
    GameEvents::GameDemo::SetBattle(&battle);

    bool thrown = false;
    int32_t flightFrames = 0, flightDraws = 0, floorFrames = 0, floorDraws = 0, itemShadows = 0;
    int32_t sampled = 0, outlines = 0, colours = 0, itemColours = 0, shadowConstants = 0;
    int32_t shadowRanges = 0, planes = 0, shadowPasses = 0, velocityPasses = 0, fadeRanges = 0;
    int32_t blends = 0, partialBlends = 0;
    std::set<std::string> looks;
    std::vector<std::string> faults;
    const auto fault = [&](const std::string& what) {
        if (faults.size() < 8) faults.push_back(what);
    };
    const auto onFrame = [&](Afx::System& platform, uint64_t frame) {
        if (Testing::CurrentRootScene() != "DemoBattle" || !BattleSystem()->IsFighting()) return;
        Chara::Actor* claw = Fighter(0);
        Chara::Actor* look = Fighter(1);
        Chara::ItemCollection* items = Items();
        if (claw == nullptr || look == nullptr || items == nullptr) return;
        // The region blends the data asks for, every fighting frame.
        for (Chara::Actor* f : {claw, look}) {
            const Chara::RegionBlendParams* blend = f->GetRegionBlend();
            if (blend == nullptr) continue;
            ++blends;
            if (blend->regionWeights[0] > 0.0f && blend->regionWeights[0] < 1.0f) ++partialBlends;
        }
        // Side 0's claw leaves its hand once the fight runs.
        Chara::impl::Item* item = items->GetItem(claw->Fields().itemRefs[0]);
        if (item == nullptr) return;
        if (!thrown && battle.fightFrames > 5) {
            claw->DropItem(0, true);
            thrown = true;
            return;
        }
        const int32_t state = item->GetState().state;
        const bool flying = thrown && state == Chara::kItemFlying;
        const bool lying = thrown && state == Chara::kItemOnFloor && floorFrames < kFloorFrames;
        if (!flying && !lying && battle.fightFrames % kSampleEvery != 0) return;
        Afx::CommandArena* merged = Testing::MergedFrame(platform);
        if (merged == nullptr) return;
        const Lines decoded = Eva::Testing::DecodeArena(*merged);
        const std::string at = "frame " + std::to_string(frame) + ": ";

        // The claw's grip draws with its world at the item's place (Metal_W reads the world's
        // three rows at VS 36: the translation ends each row).
        if (flying || lying) {
            (flying ? flightFrames : floorFrames)++;
            const float* t = item->GetState().currentTransform.m[3];
            bool drawn = false;
            for (const std::string& l : decoded) {
                if (l.rfind("VsFloat 36 3:", 0) != 0) continue;
                const std::vector<float> w = Values(l);
                if (w.size() == 12 && std::fabs(w[3] - t[0]) < 1e-4f &&
                    std::fabs(w[7] - t[1]) < 1e-4f && std::fabs(w[11] - t[2]) < 1e-4f)
                    drawn = true;
            }
            if (drawn) ++(flying ? flightDraws : floorDraws);
            // Its shadow in the shadow passes: drawn with the projected point switched on, which
            // is switched off after it.
            const Lines shadow = Eva::Testing::ListsOf(decoded, 0, kShadowGroup);
            const auto on = std::find(shadow.begin(), shadow.end(), "VsBool 2 1: 1");
            const auto draw = std::find_if(on, shadow.end(), [](const std::string& l) {
                return l.rfind("DrawIndexedPrimitive ", 0) == 0;
            });
            const auto off = std::find(draw, shadow.end(), "VsBool 2 1: 0");
            if (draw != shadow.end() && off != shadow.end()) ++itemShadows;
            return;
        }
        ++sampled;
        // The outline of fighter 0 (colour 10; fighter 9 with no outline colour of its own) and
        // the colour constants' defaults before each fighter and after it; the items' zero.
        const Chara::ActorFields& f0 = claw->Fields();
        float outline[4];
        Chara::GetOutlineConstants(f0.charaId, f0.facing, outline);
        if (f0.members.colourFadeActive == 0 &&
            HasLine(decoded, "PsFloat 102 2: " + Floats(outline, 4) + " 0 0 0.2 1"))
            ++outlines;
        if (HasLine(decoded, "PsFloat 100 2: 0 0 0 0 1 1 0 0")) ++colours;
        if (BattleSystem()->IsFightShown() && HasLine(decoded, "PsFloat 100 1: 0 0 0 0")) ++itemColours;
        // Fighter 37's look, and fighter 9's none.
        const std::string lookLine = "PsFloat 56 1: " + Floats(look->Fields().lookValue, 4);
        if (HasLine(decoded, lookLine) && HasLine(decoded, "PsFloat 56 1: 0 0 0 0"))
            looks.insert(lookLine);
        else
            fault(at + "no " + lookLine);
        // The shadow constants: each light's two matrices and its map's texture matrix.
        const ShadowMapSize& size = GraphicsProfile::GetInstance().GetSoftShadowMapSize();
        Eva::EmMatrix texture;
        Chara::MakeShadowTextureMatrix(size.widthF, size.heightF, &texture.m[0][0]);
        bool constants = true;
        for (int32_t light = 0; light < 2; ++light) {
            Eva::EmMatrix m1, m2;
            Battle::RenderParam::GetShadowMapMatrices(light, &m1, &m2);
            const unsigned base = Chara::kCharaShadowRegister + 12u * static_cast<unsigned>(light);
            constants = constants &&
                        HasValues(decoded, "VsFloat " + std::to_string(base) + " 4:", Transposed(m1)) &&
                        HasValues(decoded, "VsFloat " + std::to_string(base + 4) + " 4:", Transposed(m2)) &&
                        HasValues(decoded, "VsFloat " + std::to_string(base + 8) + " 4:", Transposed(texture));
        }
        if (constants) ++shadowConstants;
        float nearPlane = 0.0f, farPlane = 0.0f;
        Battle::RenderParam::GetShadowMapRange(0, &nearPlane, &farPlane);
        if (HasValues(decoded, "PsFloat 0 1:", {size.widthF, 1.0f / size.widthF, nearPlane, farPlane}))
            ++shadowRanges;
        // The alpha plane: 10 along x and 2 along z around the fighters' mean ground point.
        const float mx = (f0.groundPoint[0] + look->Fields().groundPoint[0]) * 0.5f;
        const float mz = (f0.groundPoint[2] + look->Fields().groundPoint[2]) * 0.5f;
        for (const std::vector<float>& strip : Chara::Testing::StripVertices(*merged)) {
            const float expected[4][3] = {{mx - 5.0f, 0.0f, mz + 1.0f},
                                          {mx + 5.0f, 0.0f, mz + 1.0f},
                                          {mx - 5.0f, -0.02f, mz - 1.0f},
                                          {mx + 5.0f, -0.02f, mz - 1.0f}};
            bool same = true;
            for (int v = 0; v < 4; ++v)
                for (int c = 0; c < 3; ++c)
                    same = same && std::fabs(strip[4 * v + c] - expected[v][c]) < 1e-4f;
            if (same) ++planes;
        }
        // The shadow-map pass draws a fighter's shadow caster from light 0's matrices (VS 16:
        // the world times both).
        Eva::EmMatrix m1, m2;
        Battle::RenderParam::GetShadowMapMatrices(0, &m1, &m2);
        const Lines shadow = Eva::Testing::ListsOf(decoded, 0, kShadowGroup);
        bool cast = false;
        for (Chara::Actor* f : {claw, look})
            cast = cast || HasValues(shadow, "VsFloat 16 4:",
                                     Transposed(Product(Product(WorldOf(*f), m1), m2)), 1e-3f);
        if (cast) ++shadowPasses;
        // The velocity pass draws a fighter from the camera's matrices (VS 0).
        const auto* camera = dynamic_cast<const Battle::Camera::IUnit*>(
            BattleSystem()->GetUnit(Battle::kUnitCamera));
        if (camera != nullptr) {
            const Lines velocity = Eva::Testing::ListsOf(decoded, 0, kVelocityGroup);
            const Eva::EmMatrix viewProjection =
                Product(*camera->GetViewMatrix(), *camera->GetProjectionMatrix());
            bool drawn = false;
            for (Chara::Actor* f : {claw, look})
                drawn = drawn || HasValues(velocity, "VsFloat 0 4:",
                                           Transposed(Product(WorldOf(*f), viewProjection)), 1e-3f);
            if (drawn) ++velocityPasses;
        }
        // The second target's pass: the fighters' materials take the fade range switched on.
        if (HasLine(Eva::Testing::ListsOf(decoded, 0, kSecondTargetGroup), "PsBool 4 1: 1"))
            ++fadeRanges;
    };
    const int32_t result = RunGame({}, kGameFrames, [&](Afx::System& platform, uint64_t frame) {
        onFrame(platform, frame);
        if (floorFrames >= kFloorFrames && sampled >= 6 && battle.fightFrames > kWalkTo + 20)
            Win::WindowTest::SetCloseAfterFrames(frame + 1);
    });
    GameEvents::GameDemo::SetBattle(nullptr);
    std::printf("fighter frames: %d sampled, claw %d/%d in flight and %d/%d on the floor (%d "
                "shadows), %zu looks, %d blends (%d partial)\n",
                sampled, flightDraws, flightFrames, floorDraws, floorFrames, itemShadows,
                looks.size(), blends, partialBlends);

    EXPECT_EQ(result, 0);
    ASSERT_TRUE(thrown) << "the fight never ran";
    EXPECT_TRUE(faults.empty()) << faults.front();
    // The claw draws in every frame of its flight and on the floor.
    EXPECT_GT(flightFrames, 10);
    EXPECT_EQ(flightDraws, flightFrames);
    EXPECT_EQ(floorFrames, kFloorFrames);
    EXPECT_EQ(floorDraws, floorFrames);
    EXPECT_EQ(itemShadows, flightFrames + floorFrames);
    ASSERT_GE(sampled, 6);
    EXPECT_EQ(outlines, sampled);
    EXPECT_EQ(colours, sampled);
    EXPECT_EQ(itemColours, sampled);
    EXPECT_GE(looks.size(), 3u) << "the special look moves";
    EXPECT_EQ(shadowConstants, sampled);
    EXPECT_EQ(shadowRanges, sampled);
    EXPECT_EQ(planes, sampled);
    EXPECT_EQ(shadowPasses, sampled);
    EXPECT_EQ(velocityPasses, sampled);
    EXPECT_EQ(fadeRanges, sampled);
    EXPECT_GT(partialBlends, 0) << "the walks' and the stand's blends";
}

}  // namespace
}  // namespace Prelk
