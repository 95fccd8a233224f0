// The battle sound unit on its own: sound modes from the set-up, what it builds for each, the
// restricted cues of a battle of kind 2, music by flow state, and the pause and dimming of the
// voice and effect groups.
#include "battle/sound/sound_unit.h"

#include <gtest/gtest.h>

#include "battle/base/battle_setup.h"
#include "battle/base/message.h"
#include "battle/base/system_link.h"
#include "battle/sound/battle_sound_test_support.h"
#include "battle/sound/bgm_player.h"
#include "battle/sound/rival_sound_handler.h"
#include "battle/sound/sound_handlers.h"
#include "battle/sound/sound_player_manager.h"

namespace Prelk::Game::Battle::Sound {
namespace {

using Testing::KitPlayer;
using Testing::LoadLoopingSheet;

// Short names keep the set-up tables below to one line a case.
constexpr int32_t L = kControlLocal;
constexpr int32_t C = kControlComputer;

// Builds a two-player set-up. The fighters are fixed at 3 and 40, and the music test relies on
// fighter 3 being below 35. A `bgm` of -1, the default, names no music.
BattleSetup MakeSetup(int32_t kind, int32_t variant, int32_t control0, int32_t control1,
                      int32_t bgm = -1) {
    BattleSetup setup;
    setup.Block.Rule.BattleKind = kind;
    setup.Block.Rule.Variant = variant;
    setup.Block.PlayerCount = 2;
    setup.Block.BgmId = bgm;
    setup.Players[0].ControlKind = control0;
    setup.Players[1].ControlKind = control1;
    setup.Players[0].Fighter = 3;
    setup.Players[1].Fighter = 40;
    return setup;
}

TEST(SoundModeTest, TheFirstMatchingRuleGivesTheMode) {
    struct Case {
        int32_t kind;
        int32_t variant;
        int32_t control0;
        int32_t control1;
        int32_t mode;
    };
    // Order matters where a set-up fits two rules. Variant 3 gives mode 3 even with two local or
    // two computer sides, which under variant 0 give 4 and 5. Kind 7 shares modes 1 and 2 with
    // kind 0 but gives -1 for variant 0 with L and C, where kind 0 gives 0.
    const Case cases[] = {
        {0, 3, L, L, 3}, {2, 3, C, C, 3},   {0, 0, C, C, 5},  {2, 0, C, C, 5}, {0, 0, L, L, 4},
        {0, 0, L, C, 0}, {0, 1, C, L, 1},   {0, 2, L, C, 2},  {0, 4, L, C, -1}, {1, 0, L, L, 4},
        {1, 1, L, C, -1}, {7, 0, L, 1, 4},  {7, 0, L, C, -1}, {7, 1, L, C, 1}, {7, 2, L, C, 2},
        {7, 5, L, C, -1}, {2, 0, L, C, 6},  {5, 0, L, L, 6},  {3, 1, L, C, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseSoundMode(MakeSetup(c.kind, c.variant, c.control0, c.control1)), c.mode)
            << c.kind << " " << c.variant << " " << c.control0 << c.control1;
}

class SoundUnitTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the sound layer and the host
    // exist before `unit_` and outlive it. `host_` refers into `scoped_` and must stay below it.
    Prelk::Testing::ScopedSoundLayer layer_;
    Testing::ScopedHost scoped_;
    Testing::ScriptedHost& host_ = scoped_.host;
    Unit unit_;
};

TEST_F(SoundUnitTest, EachModeBuildsItsPlayersAndHandler) {
    struct Case {
        BattleSetup setup;
        int32_t mode;
        int32_t tracks;  // 0: no music
        bool narration;
        const char* handler;
    };
    // The track count depends on the mode as well as the music id: id 3 gives three tracks in mode
    // 4, one in mode 3 and none in the kind 2 battle of mode 5.
    const Case cases[] = {
        {MakeSetup(0, 0, L, L, 3), 4, 3, true, "vs"},
        {MakeSetup(0, 0, C, C, 30), 5, 1, true, "vs"},
        {MakeSetup(0, 0, L, C, 125), 0, 0, true, "arcade"},
        {MakeSetup(0, 1, L, C, -1), 1, 0, true, "rival"},
        {MakeSetup(0, 2, L, C, 3), 2, 3, true, ""},
        {MakeSetup(0, 3, L, C, 3), 3, 1, false, ""},
        {MakeSetup(2, 0, C, C, 3), 5, 0, false, ""},
        {MakeSetup(5, 0, L, C, 3), 6, 3, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The same unit is bound again for each case with no Terminate between, so a bind must
        // replace what the last one built. The third case expects no tracks right after a case
        // that had one.
        unit_.BindResources(c.setup);
        EXPECT_EQ(unit_.GetSoundMode(), c.mode);
        for (int32_t kind = 0; kind < kSoundKindCount; ++kind) {
            auto* manager = dynamic_cast<SoundPlayerManager*>(unit_.GetManager(kind));
            // The cast gives null for a missing manager and for one of another type; the assertion
            // ends the test before the pointer is used.
            ASSERT_NE(manager, nullptr);
            EXPECT_EQ(manager->GetCount(), kind == 4 || kind == 5 ? 4 : 1);
        }
        auto* bgm = dynamic_cast<BgmPlayer*>(unit_.GetBgmPlayer());
        EXPECT_EQ(bgm != nullptr ? bgm->GetTrackCount() : 0, c.tracks);
        if (c.tracks == 0) {
            // Without tracks the fader reads -1, and playing, fading and stopping must still be
            // accepted and start nothing.
            EXPECT_EQ(unit_.GetBgmFader(0), -1.0f);
            unit_.PlayBgm(0);
            unit_.FadeBgm(0, 1, 60.0f);
            unit_.StopBgm(1);
            EXPECT_FALSE(unit_.IsBgmPlaying());
        } else {
            EXPECT_EQ(unit_.GetBgmFader(0), 1.0f);
        }
        EXPECT_EQ(unit_.GetNarrationPlayer() != nullptr, c.narration);
        // An empty name stands for no handler as well as for one of some other type.
        const std::string handler =
            dynamic_cast<VsSoundHandler*>(unit_.GetSoundHandler()) != nullptr        ? "vs"
            : dynamic_cast<AcNormalSoundHandler*>(unit_.GetSoundHandler()) != nullptr ? "arcade"
            : dynamic_cast<RivalSoundHandler*>(unit_.GetSoundHandler()) != nullptr    ? "rival"
                                                                                      : "";
        EXPECT_EQ(handler, c.handler);
        // The restriction follows the battle kind, not the mode: mode 5 comes up twice in the
        // table, unrestricted for kind 0 and restricted for kind 2.
        EXPECT_EQ(unit_.IsRestricted(), c.setup.Block.Rule.BattleKind == 2);
    }
    unit_.Terminate();
    EXPECT_EQ(unit_.GetManager(0), nullptr);
    EXPECT_TRUE(unit_.Play(0, -1, 0, 0, nullptr).IsEmpty());
}

TEST_F(SoundUnitTest, ABattleOfKindTwoPlaysOnlyThreeCuesOnItsOwnKinds) {
    unit_.BindResources(MakeSetup(2, 0, C, C, 3));
    const int32_t sheet = LoadLoopingSheet(200);
    // Cue 129 is refused here on kind 1 but accepted below on kinds 4 to 7, so the cue list binds
    // only the lower kinds.
    EXPECT_TRUE(unit_.Play(1, sheet, 129, 0, nullptr).IsEmpty());
    EXPECT_TRUE(unit_.Play(0, sheet, 5, 0, nullptr).IsEmpty());
    for (int32_t cue : {128, 141, 142}) EXPECT_FALSE(unit_.Play(3, sheet, cue, 0, nullptr).IsEmpty());
    const Handle voice = unit_.Play(1, sheet, 141, 0, nullptr);
    ASSERT_FALSE(voice.IsEmpty());
    EXPECT_EQ(voice.kind, 1);
    EXPECT_TRUE(unit_.IsPlaying(voice.kind, voice.voice));
    for (int32_t kind = 4; kind < 8; ++kind)
        EXPECT_FALSE(unit_.Play(kind, sheet, 129, 0, nullptr).IsEmpty()) << kind;
    // Cue 128 has just played on kind 3, so these two calls are refused for their kind, which lies
    // outside 0 to 7. IsPlaying must likewise answer false for a kind or voice out of range.
    EXPECT_TRUE(unit_.Play(8, sheet, 128, 0, nullptr).IsEmpty());
    EXPECT_TRUE(unit_.Play(-1, sheet, 128, 0, nullptr).IsEmpty());
    EXPECT_FALSE(unit_.IsPlaying(8, 0));
    EXPECT_FALSE(unit_.IsPlaying(1, -1));

    // Elsewhere every cue plays.
    unit_.BindResources(MakeSetup(0, 0, L, L, 3));
    EXPECT_FALSE(unit_.Play(1, sheet, 129, 0, nullptr).IsEmpty());
}

TEST_F(SoundUnitTest, PausingPausesVoicesAndEffectsAndDimmingHalvesTheirCategories) {
    unit_.BindResources(MakeSetup(0, 0, L, L, 3));
    const int32_t sheet = LoadLoopingSheet(4);
    const Handle voice = unit_.Play(6, sheet, 0, 0, nullptr);
    const Handle battle = unit_.Play(0, sheet, 1, 0, nullptr);
    // Kinds 6 and 0 have one player each, so player 0 is the one that took the sound.
    const int32_t voicePlayer = dynamic_cast<SoundPlayerManager*>(unit_.GetManager(6))->GetPlayer(0);
    const int32_t battlePlayer = dynamic_cast<SoundPlayerManager*>(unit_.GetManager(0))->GetPlayer(0);
    ASSERT_FALSE(voice.IsEmpty());
    ASSERT_FALSE(battle.IsEmpty());
    unit_.SetPause(1);
    EXPECT_TRUE(KitPlayer(voicePlayer).paused);
    EXPECT_FALSE(KitPlayer(battlePlayer).paused) << "kind 0 (group 3) plays on";
    EXPECT_EQ(Game::Sound::GetCategoryVolume(3), 1.0f);
    // The flags are bits: 1 pauses and 2 dims, so 3 does both. Under 1 alone category 3 stayed at
    // full volume; now categories 3, 5 and 6 drop to 0.5 while 4 keeps 1.0.
    unit_.SetPause(3);
    EXPECT_TRUE(KitPlayer(voicePlayer).paused);
    for (int32_t category : {3, 5, 6}) EXPECT_EQ(Game::Sound::GetCategoryVolume(category), 0.5f);
    EXPECT_EQ(Game::Sound::GetCategoryVolume(4), 1.0f);
    unit_.SetPause(0);
    EXPECT_FALSE(KitPlayer(voicePlayer).paused);
    for (int32_t category : {3, 5, 6}) EXPECT_EQ(Game::Sound::GetCategoryVolume(category), 1.0f);
    // The battle's stop flags pause it the same way.
    unit_.ReceiveStopFlags(kStopPaused | kStopNetworkWait);
    EXPECT_EQ(unit_.GetPauseFlags(), 1);
    unit_.Terminate();  // never leaves the categories dimmed or the voices paused
    EXPECT_EQ(unit_.GetPauseFlags(), 0);
}

TEST_F(SoundUnitTest, FlowStatesStartTheMusicByModeAndRoundStartsStopTheSounds) {
    unit_.BindResources(MakeSetup(0, 0, L, L, 30));
    unit_.Receive(FlowMessage(0));
    EXPECT_TRUE(unit_.IsBgmPlaying()) << "a versus battle's music starts at flow state 0";

    // Music from the versus battle is still playing here, so the false below also shows that a new
    // bind ends it.
    unit_.BindResources(MakeSetup(0, 2, L, C, 30));
    unit_.Receive(FlowMessage(0));
    EXPECT_FALSE(unit_.IsBgmPlaying()) << "mode 2 waits for flow state 1";
    unit_.Receive(FlowMessage(1));
    EXPECT_TRUE(unit_.IsBgmPlaying());

    // A rival battle waits when the player's fighter is below 35.
    BattleSetup rival = MakeSetup(0, 1, L, C, 30);
    unit_.BindResources(rival);
    unit_.Receive(FlowMessage(0));
    EXPECT_FALSE(unit_.IsBgmPlaying());
    // MakeSetup gave fighter 3, which waits; 36 lies on the other side of the limit and starts the
    // music at flow state 0.
    rival.Players[0].Fighter = 36;
    unit_.BindResources(rival);
    unit_.Receive(FlowMessage(0));
    EXPECT_TRUE(unit_.IsBgmPlaying());

    const int32_t sheet = LoadLoopingSheet(2);
    const Handle effect = unit_.Play(4, sheet, 0, 0, nullptr);
    // Pausing first gives flow state 14 a flag to clear, besides the effect it has to stop.
    unit_.SetPause(1);
    unit_.Receive(FlowMessage(14));
    EXPECT_FALSE(unit_.IsPlaying(effect.kind, effect.voice));
    EXPECT_EQ(unit_.GetPauseFlags(), 0);
    EXPECT_TRUE(unit_.IsBgmPlaying()) << "the music plays on into the next round";
}

TEST_F(SoundUnitTest, FadingOutAllFadesKindTwoAndStopsTheRest) {
    unit_.BindResources(MakeSetup(0, 0, L, L, 3));
    const int32_t sheet = LoadLoopingSheet(2);
    const Handle music = unit_.Play(2, sheet, 0, 0, nullptr);
    const Handle other = unit_.Play(3, sheet, 0, 0, nullptr);
    unit_.FadeOutAll(4.0f);
    EXPECT_TRUE(unit_.IsPlaying(music.kind, music.voice));
    EXPECT_FALSE(unit_.IsPlaying(other.kind, other.voice));
    // The fade length counts manager updates: after four of them the sound on kind 2 has ended,
    // while the one on kind 3 stopped within the call.
    for (int32_t frame = 0; frame < 4; ++frame) unit_.GetManager(2)->Update();
    EXPECT_FALSE(unit_.IsPlaying(music.kind, music.voice));
}

TEST_F(SoundUnitTest, TheRefereeChannelsKeepOneCueEach) {
    unit_.BindResources(MakeSetup(0, 0, L, L, 3));
    // PlayCue and PlayOnPlayer take no sheet, so the common one must be set first. It is set
    // outside the unit, hence the reset to -1 at the end.
    SetCommonCueSheet(LoadLoopingSheet(230));
    unit_.PlayCue(1, 151);
    const int32_t player = dynamic_cast<SoundPlayerManager*>(unit_.GetManager(1))->GetPlayer(0);
    EXPECT_EQ(KitPlayer(player).cueId, 151u);
    // Kind 1 has a single player, so cue 156 takes the place of 151 on it.
    unit_.PlayCue(1, 156);
    EXPECT_EQ(KitPlayer(player).cueId, 156u);
    unit_.StopCue(1);
    EXPECT_EQ(KitPlayer(player).status, AudioKit::kPlayerStop);
    // The flow's sounds answer a handle it can stop.
    const int32_t handle = unit_.PlayOnPlayer(3, 221);
    EXPECT_NE(handle, 0);
    const int32_t kind3 = dynamic_cast<SoundPlayerManager*>(unit_.GetManager(3))->GetPlayer(0);
    EXPECT_EQ(KitPlayer(kind3).status, AudioKit::kPlayerPlaying);
    unit_.StopHandle(handle);
    EXPECT_EQ(KitPlayer(kind3).status, AudioKit::kPlayerStop);
    // Handle 0 means no sound, and stopping it must simply return.
    unit_.StopHandle(0);
    SetCommonCueSheet(-1);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Sound
