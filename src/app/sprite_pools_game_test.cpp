// The whole game over the built sample data plays the attract demo's battle: every HUD package
// the battle loads has a layout file, and the bytes the running battle reads pass the sprite
// layout check as they are; the battle's HUD fills the sprite pools while it runs (it is built
// behind the title, as the battle loads), and once the battle has ended the node, player and
// draw-list entry pools hold exactly what they held at the title before the battle was set up.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <string>

#include "app/whole_game_test_support.h"
#include "battle/hud/base/hud_packages.h"
#include "battle/hud/hud_loader.h"
#include "battle/resource/hud_resource.h"
#include "battle/system/battle_system.h"
#include "platform/afx_system.h"
#include "ui/sprite/sprite_layout.h"
#include "ui/sprite/sprite_renderer.h"

namespace Prelk {
namespace {

namespace Battle = Game::Battle;
namespace Hud = Game::Battle::Hud;

// The packages a battle loads a layout for: all but the two subtitle packages, which are
// textures only.
std::set<int32_t> PackagesWithLayouts() {
    std::set<int32_t> packages;
    for (int32_t package = 0; package < Hud::kPackageSubtitle; ++package) packages.insert(package);
    return packages;
}

std::string PackageName(int32_t package) {
    return std::to_string(package) + " (" + Hud::GetPackageRow(package, Hud::kPartLayout).name +
           ")";
}

// What the renderer's three pools hold in use.
struct InUse {
    uint32_t nodes = 0, players = 0, entries = 0;
    bool operator==(const InUse&) const = default;
};

InUse PoolsInUse(const Eva::EmSpriteRenderer& renderer) {
    Eva::EmSpriteStatistics stats;
    renderer.GetStatistics(&stats);
    return {stats.nodesInUse, stats.playersInUse, stats.entriesInUse};
}

void PrintTo(const InUse& pools, std::ostream* out) {
    *out << pools.nodes << " nodes, " << pools.players << " players, " << pools.entries
         << " entries";
}

// The layout bytes a ready package's resource hands out, checked again from scratch: the check
// must accept them whole and give the very layout the resource serves.
void ExpectTheLayoutPassesTheCheck(const Hud::Package& entry, int32_t package) {
    SCOPED_TRACE("HUD package " + PackageName(package));
    const auto* sprites = dynamic_cast<const Hud::SpriteResource*>(entry.Sprites.get());
    ASSERT_NE(sprites, nullptr) << "a battle's layout is a battle resource";
    ASSERT_NE(sprites->GetData(), nullptr);
    std::string reason;
    const Eva::EmSpriteLayout* checked =
        Eva::EmSpriteLayout::Check(sprites->GetData(), sprites->GetSize(), &reason);
    ASSERT_NE(checked, nullptr) << reason;
    EXPECT_EQ(checked, sprites->GetLayout());
    EXPECT_GT(checked->GetNodeCount(), 0u);
}

class SpritePoolsGameTest : public Testing::WholeGameTest {};

TEST_F(SpritePoolsGameTest, TheDemoBattlesHudLayoutsPassTheCheckAndItsEndGivesThePoolsBack) {
    Eva::EmSpriteRenderer* renderer = Eva::EmSpriteRenderer::GetInstance();
    Battle::System* battle = Battle::System::GetInstance();
    Hud::Loader* loader = Hud::Loader::GetInstance();
    std::set<int32_t> loaded, checked, failed;
    // Per battle: the pools at the title before it was set up, their peak while it was set up
    // and running, and whether its scene has shown.
    InUse before, peak;
    bool haveBefore = false, setUp = false, sceneShown = false;
    int battlesEnded = 0;
    const auto onFrame = [&](Afx::System&, uint64_t) {
        if (!renderer->IsInitialized()) return;
        const std::string scene = Testing::CurrentRootScene();
        const InUse pools = PoolsInUse(*renderer);
        if (!setUp && battle->GetLifeCycleState() == Battle::kSystemIdle) {
            if (scene == "Title") {
                before = pools;
                haveBefore = true;
            }
            return;
        }
        if (!setUp) {
            // A demo battle is set up behind the title.
            setUp = true;
            sceneShown = false;
            peak = pools;
            EXPECT_TRUE(haveBefore) << "a battle set up before the title showed";
        }
        if (scene == "DemoBattle") sceneShown = true;
        if (sceneShown && scene != "DemoBattle") {
            ++battlesEnded;
            EXPECT_EQ(pools, before)
                << "the pools after battle " << battlesEnded << " and at the title before it";
            EXPECT_GT(peak.nodes, before.nodes) << "the HUD built no nodes";
            EXPECT_GT(peak.players, before.players);
            EXPECT_GT(peak.entries, before.entries) << "the HUD's lists took no entries";
            setUp = haveBefore = false;
            return;
        }
        peak.nodes = std::max(peak.nodes, pools.nodes);
        peak.players = std::max(peak.players, pools.players);
        peak.entries = std::max(peak.entries, pools.entries);
        for (int32_t package = 0; package < Hud::kPackageCount; ++package) {
            const Hud::Package& entry = loader->GetPackage(package);
            if (entry.Sprites == nullptr) continue;
            loaded.insert(package);
            if (entry.Sprites->IsError()) failed.insert(package);
            if (!entry.Sprites->IsReady() || !checked.insert(package).second) continue;
            ExpectTheLayoutPassesTheCheck(entry, package);
        }
    };
    // The demo suite plays the title and the demo battle (a second one when the first throws no
    // projectile) and then ends the game.
    EXPECT_EQ(RunGame({"-runsuite", "demo"}, Testing::kDemoSuiteFrames, onFrame), 0) << "the demo suite";
    EXPECT_GE(battlesEnded, 1) << "no demo battle ran to its end";
    EXPECT_EQ(loaded, PackagesWithLayouts()) << "the HUD packages a battle loads a layout for";
    EXPECT_EQ(checked, loaded) << "a loaded layout never became ready";
    EXPECT_EQ(failed, std::set<int32_t>{}) << "packages whose layout failed";
}

}  // namespace
}  // namespace Prelk
