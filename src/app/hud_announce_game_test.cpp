// The whole game over the built sample data plays announcements and notices: in the attract
// demo's battle, with the HUD shown again, a "fight" call holds the HUD unready (the flow waits
// for it) until its action has played, and its title is drawn meanwhile; a five-hit combo
// notice of a computer player shows its count with the grade "great" and no points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/whole_game_test_support.h"
#include "app/sprite_frame_test_support.h"
#include "battle/base/message.h"
#include "battle/base/unit.h"
#include "battle/hud/announce/announce_unit.h"
#include "battle/hud/hud_unit.h"
#include "battle/hud/notice/notice_unit.h"
#include "battle/system/battle_system.h"
#include "platform/afx_device.h"
#include "platform/afx_system.h"
#include "shim/d3d9/d3d9_call_log.h"
#include "shim/d3d9/d3d9_device.h"

namespace Prelk {
namespace {

namespace Battle = Game::Battle;
namespace Hud = Game::Battle::Hud;

constexpr uint64_t kDemoFrames = Testing::kDemoSuiteFrames;
// The sample titles are 480 x 96, centred at (640, 330).
constexpr float kTitleWidth = 480.0f;
constexpr float kTitleCentre = 640.0f;
// Battle frames with a started HUD before the test shows it and calls "fight".
constexpr int32_t kCallAt = 240;
constexpr int32_t kComboHits = 5;

// Widths of the frame's sprite quads of a title's size at its place.
std::vector<float> TitleQuads(const std::vector<D3D9::CallRecord>& records) {
    std::vector<float> found;
    for (const Testing::DeviceQuad& q : Testing::DeviceSpriteQuads(records)) {
        if (std::fabs((q.left + q.right) / 2.0f - kTitleCentre) > 0.5f) continue;
        if (std::fabs((q.right - q.left) - kTitleWidth) > 0.5f) continue;
        found.push_back(q.right - q.left);
    }
    return found;
}

class HudAnnounceGameTest : public Testing::WholeGameTest {};

TEST_F(HudAnnounceGameTest, AFightCallHoldsTheHudUntilItsActionEndsAndACombosGradeShows) {
    D3D9::ResetTestMachine();
    D3D9::TestMachine().callLog = true;

    int32_t readyFrames = 0;  // battle frames with the HUD started, the announcements idle
    bool called = false;
    bool over = false;
    bool unreadyAtOnce = false;
    int32_t unreadyFrames = 0;
    int32_t titleFrames = 0;
    bool fightPlayedToTheEnd = false;
    bool comboShown = false, greatShown = false, pointsShown = true;
    const auto onFrame = [&](Afx::System&, uint64_t) {
        D3D9::Device* device = Afx::Device::GetInstance().GetD3DDevice();
        const std::vector<D3D9::CallRecord> records =
            device != nullptr ? device->Log().Take() : std::vector<D3D9::CallRecord>{};
        if (over || Testing::CurrentRootScene() != "DemoBattle") return;
        Battle::System* system = Battle::System::GetInstance();
        auto* hud = dynamic_cast<Hud::Unit*>(system->GetUnit(Battle::kUnitHud));
        if (hud == nullptr || hud->GetAnnounce() == nullptr || hud->GetNotice() == nullptr)
            return;
        Hud::Announce::View* announce = hud->GetAnnounce()->GetAnnounceView();
        Hud::Notice::View* notice = hud->GetNotice()->GetNoticeView();
        if (announce == nullptr || notice == nullptr || !announce->IsStarted()) return;
        if (!called) {
            if (!hud->IsHudReady()) return;
            if (++readyFrames < kCallAt) return;
            system->Broadcast(Hud::DisplayMessage(-1, 1, 0));
            const int32_t none[1] = {0};
            system->Broadcast(Hud::AnnounceMessage(Hud::Announce::kFight, none, 0));
            const int32_t combo[3] = {0, kComboHits, 1500};
            system->Broadcast(Hud::NoticeMessage(Hud::Notice::kCombo, combo, 3));
            unreadyAtOnce = !hud->IsHudReady();
            called = true;
            return;
        }
        // The frame's update has run: the fight call plays from the first one on.
        const Hud::Notice::Combo& c = notice->GetPlayer(0)->GetCombo();
        if (c.IsStarted()) {
            comboShown = comboShown || notice->GetDrawList()->Contains(c.GetComboNode().get());
            greatShown = greatShown || notice->GetDrawList()->Contains(
                                           c.GetGradeNode(Hud::Notice::GradeOf(kComboHits)).get());
            pointsShown = c.ShowsPoints();
        }
        if (!TitleQuads(records).empty()) ++titleFrames;
        const bool fightPlays = announce->GetCurrent() == announce->GetControl(Hud::Announce::kFight);
        if (!hud->IsHudReady()) {
            ++unreadyFrames;
            if (!fightPlays) over = true;  // unready for something else: stop counting
            return;
        }
        fightPlayedToTheEnd = !fightPlays && unreadyFrames > 0;
        over = true;
    };
    const int32_t result = RunGame({"-runsuite", "demo"}, kDemoFrames, onFrame);

    EXPECT_EQ(result, 0) << "the demo suite";
    ASSERT_TRUE(called) << "no idle announcements in the demo battle";
    EXPECT_TRUE(unreadyAtOnce) << "a queued call counts before it plays";
    EXPECT_TRUE(fightPlayedToTheEnd);
    // The sample "fight" lasts 60 frames at a frame step of at most two.
    EXPECT_GE(unreadyFrames, 30);
    EXPECT_GT(titleFrames, 0) << "the fight title was drawn";
    EXPECT_TRUE(comboShown);
    EXPECT_TRUE(greatShown);
    EXPECT_FALSE(pointsShown) << "no points for the computer";
    std::printf("announce: HUD unready for %d frames, title drawn in %d\n", unreadyFrames,
                titleFrames);
}

}  // namespace
}  // namespace Prelk
