// The versus road over the built sample data, to its paused battle's command list: once the list
// of the fighter decided in the fighter-select window has faded in, the frame holds no battle,
// the option background under UI layer 2's key with the fighter's portrait, and the list movie's
// display under UI layer 3's (beside the faded versus menu's); the list was started for that fighter, its icons are the 31 of the
// icon archive under their img:// names, and the list shows them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/whole_game_test_support.h"
#include "battle/hud/pause/command_list.h"
#include "battle/hud/pause/panel_pause_menu_manager.h"
#include "battle/hud/pause/pause_unit.h"
#include "battle/system/battle_system.h"
#include "render/core/em_draw.h"
#include "render/core/em_draw_test_support.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_state_test_support.h"
#include "shim/win/window.h"

namespace Prelk {
namespace {

namespace Pause = Game::Pause;

// The road reaches its command list in its sixth test; the run ends once the list is seen.
constexpr uint64_t kFrameCap = 80000;
// Frames of the list's opening (its fade-in takes ten).
constexpr int kOpeningFrames = 12;

// The open pause menu's manager while its command list runs, else null.
Pause::PanelPauseMenuManager* ManagerShowingTheList() {
    auto* pause = dynamic_cast<Game::Battle::Pause::Unit*>(
        Game::Battle::System::GetInstance()->GetUnit(Game::Battle::kUnitPause));
    auto* manager = dynamic_cast<Pause::PanelPauseMenuManager*>(
        pause != nullptr && pause->IsOpen() ? pause->GetManager() : nullptr);
    if (manager == nullptr || manager->GetLayout().commandList < 0) return nullptr;
    return manager->GetPanelStep(manager->GetLayout().commandList) == Pause::kStepRunning &&
                   manager->GetCommandList().GetStep() == Pause::kCommandStepList
               ? manager
               : nullptr;
}

// The movie displays (callback 0) the decoded frame holds under that key.
int CountDisplays(const std::vector<std::string>& decoded, const std::string& key) {
    int displays = 0;
    bool inside = false;
    for (const std::string& line : decoded) {
        if (line.rfind("key ", 0) == 0)
            inside = line == key;
        else if (inside && line == "Callback 0")
            ++displays;
    }
    return displays;
}

class CommandListGameTest : public Testing::WholeGameTest {};

TEST_F(CommandListGameTest, TheListStandsFullScreenOverTheBackgroundWithThePortraitAndEveryIcon) {
    int listFrames = 0;
    bool seen = false;
    bool battleDrawn = true;
    int backgrounds = 0;
    bool portrait = false;
    int layer3 = 0;
    int32_t fighter = -1;
    std::vector<std::vector<std::string>> starts;
    std::set<std::string> iconNames;
    size_t pictures = 0;
    const auto onFrame = [&](Afx::System& platform, uint64_t frame) {
        if (seen) return;
        Pause::PanelPauseMenuManager* manager = ManagerShowingTheList();
        if (manager == nullptr || !manager->IsFullScreen()) {
            listFrames = 0;
            return;
        }
        if (++listFrames < kOpeningFrames) return;
        Afx::CommandArena* merged = Testing::MergedFrame(platform);
        if (merged == nullptr) return;
        seen = true;
        const std::vector<std::string> decoded = Eva::Testing::DecodeArena(*merged);
        // Nothing of the battle: every list that draws sorts with the UI.
        battleDrawn = false;
        bool scene = false;
        for (const std::string& line : decoded) {
            if (line.rfind("key ", 0) == 0) scene = line.rfind("key 3 ", 0) != 0;
            else if (scene && line.rfind("Draw", 0) == 0) battleDrawn = true;
        }
        backgrounds = CountDisplays(decoded, "key 3 33 12 2");
        layer3 = CountDisplays(decoded, "key 3 33 12 3");
        // UI layer 2's key: 0xE1C00002.
        const uint32_t backgroundKey = 0xE1C00002;
        static_assert(0xE1C00002 == ((3u << 30) | (33u << 24) | (12u << 20) | 2u));
        for (const Eva::Testing::RecordedDraw& d : Eva::Testing::FindRecordedDraws(*merged))
            if (d.sortKey == backgroundKey && d.stride == sizeof(Eva::EmColorTexVertex)) portrait = true;
        Pause::CommandList& list = manager->GetCommandList();
        fighter = manager->GetFighter();
        const auto* log = list.GetListMovie()->GetCallLog();
        if (log != nullptr)
            for (const auto& e : *log)
                if (e.kind == GFxKit::CallLogEntry::kInvoke && e.name == "Start") starts.push_back(e.args);
        const GFx::FileTableHandle& icons = list.GetIcons().GetFileTable();
        for (uint32_t i = 0; icons && i < icons->GetCount(); ++i)
            if (!icons->GetEntry(i).name.empty()) iconNames.insert(icons->GetEntry(i).name);
        const auto snapshot = list.GetListMovie()->GetRecord()->view->TakeSnapshot();
        for (const auto& q : snapshot->quads) pictures += q.image != nullptr ? 1 : 0;
        Win::WindowTest::SetCloseAfterFrames(frame + 1);
    };
    RunGame({"-runsuite", "road"}, kFrameCap, onFrame);

    ASSERT_TRUE(seen) << "the road never showed its command list";
    EXPECT_FALSE(battleDrawn) << "the battle was drawn under the full-screen list";
    EXPECT_EQ(backgrounds, 1) << "the option background under UI layer 2's key";
    EXPECT_TRUE(portrait) << "no portrait drawn with the background";
    // The versus menu (faded out) and the list.
    EXPECT_EQ(layer3, 2) << "the list's display under UI layer 3's key";
    EXPECT_GE(fighter, 0);
    EXPECT_EQ(starts, (std::vector<std::vector<std::string>>{{std::to_string(fighter)}}));
    EXPECT_EQ(iconNames.size(), 31u) << "the icon archive's pictures under their img:// names";
    EXPECT_TRUE(iconNames.count("img://CMD_236") == 1 && iconNames.count("img://>>") == 1);
    EXPECT_GE(pictures, 31u) << "the list shows every icon of its notation key";
}

}  // namespace
}  // namespace Prelk
