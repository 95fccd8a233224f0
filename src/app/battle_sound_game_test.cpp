// The whole game over the built sample data plays the attract demo's battle through the real
// battle sound unit and the audio kit stand-in: a battle of kind 2 has no music and no
// announcer, its fighters' effects and voices (kinds 4 to 7) play on the kit, and its own kinds
// 0 to 3 let only cues 128, 141 and 142 through.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/root_event.h"
#include "app/whole_game_test_support.h"
#include "autotest/test_system.h"
#include "battle/base/unit.h"
#include "battle/system/battle_system.h"
#include "battle/sound/battle_sound.h"
#include "battle/sound/sound_player_manager.h"
#include "battle/sound/sound_unit.h"
#include "engine/em_signature.h"
#include "platform/afx_system.h"
#include "scene/event_controller.h"
#include "shim/audio/audio_kit.h"
#include "shim/steam/steam_api.h"
#include "shim/steam/steam_test_api.h"
#include "shim/win/message_box.h"
#include "shim/win/window.h"
#include "sound/em_sound.h"
#include "sound/sound_manager.h"
#include "testsupport/sample_data.h"
#include "testsupport/temp_dir.h"

namespace Prelk {
namespace {

namespace Sound = Game::Battle::Sound;

constexpr uint64_t kDemoFrames = Testing::kDemoSuiteFrames;

class BattleSoundGameTest : public Testing::WholeGameTest {};

TEST_F(BattleSoundGameTest, TheAttractDemoPlaysItsFightersAndOnlyThreeCuesOfItsOwn) {
    AudioKit::KitTest().logCalls = true;

    int32_t battleFrames = 0;
    bool musicOrNarration = false;
    bool soundModeSeen = false;
    bool restricted = true;
    std::map<int32_t, int32_t> playsByKind;
    std::set<int32_t> ownCues;
    int32_t fighterPlaysOnTheKit = 0;
    // The sample fighters voice only their throws and one punch, which some draws never reach
    // in a whole battle: the draw `RunGame` pins is one whose fighters voice.
    const auto onFrame = [&](Afx::System&, uint64_t) {
        if (Testing::CurrentRootScene() != "DemoBattle") return;
        auto* unit = dynamic_cast<Sound::Unit*>(
            Game::Battle::System::GetInstance()->GetUnit(Game::Battle::kUnitSound));
        if (unit == nullptr || unit->GetManager(0) == nullptr) return;
        ++battleFrames;
        soundModeSeen = true;
        restricted = restricted && unit->IsRestricted();
        if (unit->GetBgmPlayer() != nullptr || unit->GetNarrationPlayer() != nullptr)
            musicOrNarration = true;
        for (const Sound::LogEntry& e : Sound::GetLog()) {
            if (e.operation != Sound::LogEntry::kPlay) continue;
            ++playsByKind[e.kind];
            if (e.kind < 4) ownCues.insert(e.cue);
            if (e.kind < 4 || e.sheet == -1) continue;
            // The voice's player sounds on the kit.
            auto* manager = dynamic_cast<Sound::SoundPlayerManager*>(unit->GetManager(e.kind));
            const Sound::SoundPlayerManager::Record* record =
                manager != nullptr ? manager->Find(e.voice) : nullptr;
            if (record != nullptr && EmSoundIsPlaying(Game::Sound::GetPlayerSlot(record->player)))
                ++fighterPlaysOnTheKit;
        }
        Sound::ClearLog();
    };
    const int32_t result = RunGame({"-runsuite", "demo"}, kDemoFrames, onFrame);
    const std::vector<std::string> kitLog = AudioKit::DecodeKitLog();

    EXPECT_EQ(result, 0) << "the demo suite";
    ASSERT_TRUE(soundModeSeen) << "no demo battle with its sound unit";
    EXPECT_GT(battleFrames, 300);
    EXPECT_FALSE(musicOrNarration) << "a battle of kind 2 has no music and no announcer";
    EXPECT_TRUE(restricted);
    int32_t fighterPlays = 0;
    for (int32_t kind = 4; kind < 8; ++kind) fighterPlays += playsByKind[kind];
    EXPECT_GT(fighterPlays, 10);
    EXPECT_GT(playsByKind[4] + playsByKind[5], 0);
    EXPECT_GT(playsByKind[6] + playsByKind[7], 0) << "the fighters' voices";
    EXPECT_GT(fighterPlaysOnTheKit, 10);
    for (int32_t cue : ownCues)
        EXPECT_TRUE(cue == 128 || cue == 141 || cue == 142) << "cue " << cue << " on kinds 0-3";
    EXPECT_FALSE(kitLog.empty()) << "the kit's log holds the plays";
    std::printf("demo battle: %d frames, %d fighter plays (%d sounding on the kit), %zu own cues\n",
                battleFrames, fighterPlays, fighterPlaysOnTheKit, ownCues.size());
}

}  // namespace
}  // namespace Prelk
