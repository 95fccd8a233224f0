// The menu sound players over the sound manager and the audio kit stand-in, every sheet served
// at once from memory: the uses each player counts, which sheet, cue and volume category each
// of its plays takes, the fades that end in an unload, and the lobby's random music sheet.
#include "data/menu/sound_player.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/menu/menu_hooks.h"
#include "data/menu/network_sound_players.h"
#include "data/menu/sound_player_manager.h"
#include "data/tables/fighter_table.h"
#include "data/tables/stage_table.h"
#include "engine/em_random.h"
#include "sound/sheet_file.h"
#include "sound/sound_resource.h"
#include "sound/sound_test_support.h"

namespace Prelk::Game::Menu {
namespace {

// Every sheet has the cues the plays ask for (up to 222, the battle's common cue), each a tenth
// of a second: six frames of the kit.
constexpr uint32_t kCues = 223;
constexpr uint32_t kCueMs = 100;

std::map<std::string, std::unique_ptr<Testing::FakeSheetFile>>& Files() {
    static std::map<std::string, std::unique_ptr<Testing::FakeSheetFile>> files;
    return files;
}

// Any path is served: the requests are what the tests look at.
Eva::IEmFile* OpenAny(const char* path, uint32_t) {
    auto& file = Files()[path];
    file = std::make_unique<Testing::FakeSheetFile>();
    file->bytes = Testing::CueSheetImage(kCues, kCueMs);
    file->state = 6;
    return file.get();
}

float frameStep = 1.0f;
int32_t commonSheet = -1;

class SoundPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Sound::SetSheetFileOpener(&OpenAny);
        frameStep = 1.0f;
        commonSheet = -1;
        MenuHooks hooks;
        hooks.getFrameStep = [] { return frameStep; };
        hooks.getBattleCueSheetId = [] { return commonSheet; };
        SetMenuHooks(hooks);
        // Distinct category volumes show which category a voice played in.
        Sound::SetMasterVolume(1.0f);
        Sound::SetCategoryVolume(1, 0.5f);
        Sound::SetCategoryVolume(3, 0.25f);
        Sound::SetCategoryVolume(4, 0.125f);
        AudioKit::KitTest().logCalls = true;
        manager_ = std::make_unique<SoundPlayerManager>();
    }
    void TearDown() override {
        manager_.reset();
        SetMenuHooks(MenuHooks{});
        Sound::SetSheetFileOpener(nullptr);
        Files().clear();
    }

    SoundPlayer* Player(int32_t index) { return manager_->GetPlayer(index); }
    // Takes a use and waits for the sheets.
    SoundPlayer* Ready(int32_t index) {
        SoundPlayer* player = Player(index);
        EXPECT_TRUE(player->Acquire());
        for (int i = 0; i < 8 && !player->IsLoaded(); ++i) {
        }
        EXPECT_TRUE(player->IsLoaded()) << index;
        return player;
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) EmSoundExecute();
    }
    // The kit's cue starts since the last look: "<sheet> <cue>" by the sheet's creation order
    // since the fixture started (0 the first sheet registered).
    std::vector<std::string> Starts() {
        std::vector<std::string> out;
        for (const std::string& line : AudioKit::DecodeKitLog()) {
            const std::string created = "CueSheetCreate ";
            const std::string set = "PlayerSetCue ";
            if (line.rfind(created, 0) == 0) {
                serials_.push_back(line.substr(created.size(), line.find(' ', created.size()) -
                                                                   created.size()));
            } else if (line.rfind(set, 0) == 0) {
                const size_t at = set.size();
                const size_t space = line.find(' ', at);
                const std::string serial = line.substr(at, space - at);
                int32_t order = -1;
                for (size_t i = 0; i < serials_.size(); ++i)
                    if (serials_[i] == serial) order = static_cast<int32_t>(i);
                out.push_back(std::to_string(order) + " " + line.substr(space + 1));
            }
        }
        AudioKit::ClearKitLog();
        return out;
    }

    Testing::ScopedSoundLayer layer_;
    std::unique_ptr<SoundPlayerManager> manager_;
    std::vector<std::string> serials_;
};

enum class Play { kBgm, kSe, kVoice };

// Each player's row of the operations: the sheet and cue a play starts (sheets by load order:
// the player's own, then the battle's common sheet) and the volume category it plays in.
TEST_F(SoundPlayerTest, EachPlayerStartsItsOwnCuesInTheirCategories) {
    struct Row {
        const char* what;
        int32_t index;
        Play play;
        int32_t cue;
        bool ok;
        const char* started;  // "" when nothing starts
        int32_t category;
    };
    const Row rows[] = {
        {"select music", 0, Play::kBgm, 5, true, "0 5", 1},
        {"select effect", 0, Play::kSe, 6, true, "1 6", 4},
        {"select voice: on the effect sheet", 0, Play::kVoice, 7, true, "1 7", 3},
        {"versus music", 1, Play::kBgm, 2, true, "0 2", 1},
        {"versus voice", 1, Play::kVoice, 40, true, "1 40", 3},
        {"lobby music", 2, Play::kBgm, 3, true, "0 3", 1},
        {"lobby has no effects", 2, Play::kSe, 3, false, "", 0},
        {"lobby has no voice", 2, Play::kVoice, 3, false, "", 0},
        {"channel music: always its first cue", 3, Play::kBgm, 9, true, "0 0", 1},
        {"channel effect", 3, Play::kSe, 4, true, "0 4", 4},
        {"channel has no voice", 3, Play::kVoice, 4, false, "", 0},
        {"team battle music", 4, Play::kBgm, 2, true, "0 2", 1},
        {"team battle effect", 4, Play::kSe, 4, true, "0 4", 4},
        {"team battle voice: always cue 7", 4, Play::kVoice, 9, true, "0 7", 3},
        {"team battle's battle effect", 4, Play::kSe, 0xFFFF, true, "1 222", 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        serials_.clear();
        AudioKit::ClearKitLog();
        SoundPlayer* player = Ready(row.index);
        std::unique_ptr<Sound::SoundResource> common(Sound::SoundResource::Create("common", 0x4000));
        common->Start();
        ASSERT_TRUE(common->Update() || common->IsReady());
        commonSheet = common->GetCueSheetHandle();
        bool ok = false;
        if (row.play == Play::kBgm) ok = player->PlayBgm(row.cue);
        if (row.play == Play::kSe) ok = player->PlaySe(row.cue);
        if (row.play == Play::kVoice) ok = player->PlayVoice(row.cue);
        EXPECT_EQ(ok, row.ok);
        const std::vector<std::string> starts = Starts();
        if (row.started[0] == '\0') {
            EXPECT_TRUE(starts.empty());
            EXPECT_EQ(player->GetFadeState(), SoundPlayer::kIdle) << "a failed play changes nothing";
            continue;
        }
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0], row.started);
        EXPECT_EQ(player->GetFadeState(), SoundPlayer::kActive);
        // The voice that plays is the only one whose volume is its category's.
        const float expected = Sound::GetCategoryVolume(row.category) *
                               Sound::GetGroupVolume(Sound::GetCategoryGroup(row.category)) *
                               Sound::GetMasterVolume();
        bool found = false;
        for (int32_t v = 0; v < 3; ++v) {
            const int32_t voice = static_cast<SheetSoundPlayer*>(player)->GetVoice(v);
            if (voice >= 0 && Sound::IsPlaying(voice)) {
                EXPECT_FLOAT_EQ(Sound::GetEffectiveVolume(voice), expected);
                found = true;
            }
        }
        EXPECT_TRUE(found);
        common.reset();
    }
}

// A second play of the music while it sounds: the lobby keeps it (and says so), the channel
// refuses, the team battle restarts it, the selection screens start it again.
TEST_F(SoundPlayerTest, APlayOfMusicStillSoundingKeepsRefusesOrRestartsIt) {
    struct Row {
        int32_t index;
        bool again;
        size_t starts;
    };
    const Row rows[] = {{0, true, 2}, {2, true, 1}, {3, false, 1}, {4, true, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        SoundPlayer* player = Ready(row.index);
        Starts();
        ASSERT_TRUE(player->PlayBgm(1));
        ASSERT_TRUE(player->IsBgmPlaying());
        EXPECT_EQ(player->PlayBgm(1), row.again);
        EXPECT_EQ(Starts().size(), row.starts);
        player->Release(true);
    }
}

// A release with a fade steps the volumes down every frame (by the battle's frame step for the
// online players) until they are exactly 0, then the player gives the use back and unloads.
TEST_F(SoundPlayerTest, AFadedReleaseReachesExactlyZeroAndUnloads) {
    struct Row {
        const char* what;
        int32_t index;
        int32_t mode;
        float length;
        float step;  // the battle's frame step
        int frames;
    };
    const Row rows[] = {
        {"select, everything over four frames", 0, 1, 4.0f, 7.0f, 4},
        {"versus, music only over two frames", 1, 0, 2.0f, 1.0f, 2},
        {"versus, a fade below a frame takes one", 1, 0, 0.5f, 1.0f, 1},
        {"lobby at half the battle's pace", 2, 0, 2.0f, 0.5f, 4},
        {"channel in thirds: clamped to 0", 3, 1, 3.0f, 1.0f, 3},
        {"team battle at twice the pace", 4, 1, 4.0f, 2.0f, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        frameStep = row.step;
        SoundPlayer* player = Ready(row.index);
        ASSERT_TRUE(player->PlayBgm(0));
        EXPECT_EQ(player->ReleaseWithFade(row.length, row.mode), row.mode == 1 ? 2 : 1);
        for (int frame = 1; frame < row.frames; ++frame) {
            manager_->Update();
            EXPECT_GT(player->GetBgmVolume(), 0.0f) << "frame " << frame;
            EXPECT_TRUE(player->IsLoaded()) << "frame " << frame;
        }
        manager_->Update();
        EXPECT_EQ(player->GetBgmVolume(), 0.0f);
        EXPECT_EQ(player->GetUses(), 0);
        EXPECT_EQ(player->GetPendingReleases(), 0);
        EXPECT_FALSE(player->IsLoaded()) << "unloaded";
        EXPECT_FALSE(player->IsBgmPlaying());
    }
}

// Fading the music only, the release waits for an effect still sounding.
TEST_F(SoundPlayerTest, AMusicFadeWaitsForTheEffectBeforeItUnloads) {
    SoundPlayer* player = Ready(0);
    ASSERT_TRUE(player->PlayBgm(0));
    ASSERT_TRUE(player->PlaySe(1));
    EXPECT_EQ(player->ReleaseWithFade(1.0f, 0), SoundPlayer::kFadingBgm);
    manager_->Update();
    EXPECT_EQ(player->GetBgmVolume(), 0.0f);
    EXPECT_EQ(player->GetSeVolume(), 1.0f);
    EXPECT_TRUE(player->IsLoaded()) << "the effect still sounds";
    Frames(10);
    manager_->Update();
    EXPECT_FALSE(player->IsLoaded());
    EXPECT_EQ(player->GetUses(), 0);
}

// The Part's edge cases of the players, and a shared player's uses.
TEST_F(SoundPlayerTest, UsesPendingFadesAndSilence) {
    EXPECT_EQ(manager_->GetPlayer(5), nullptr);
    EXPECT_EQ(manager_->GetPlayer(-1), nullptr);

    // Not in use: every call refuses.
    SoundPlayer* select = Player(0);
    EXPECT_FALSE(select->PlayBgm(0));
    EXPECT_EQ(select->ReleaseWithFade(10.0f, 1), 0);
    EXPECT_EQ(select->GetPendingReleases(), 0);

    // The channel's player is not shared: taken twice, one release unloads it.
    SoundPlayer* channel = Ready(3);
    EXPECT_TRUE(channel->Acquire());
    EXPECT_EQ(channel->GetUses(), 1);
    channel->Release();
    EXPECT_EQ(channel->GetUses(), 0);
    EXPECT_FALSE(channel->IsLoaded());

    // A shared player keeps its sheets until the last use goes.
    Ready(0);
    Ready(0);
    EXPECT_EQ(select->GetUses(), 2);
    select->Release();
    EXPECT_TRUE(select->IsLoaded());
    EXPECT_EQ(select->GetUses(), 1);

    // A second faded release during the fade keeps the first fade and counts both.
    ASSERT_TRUE(select->PlayBgm(0));
    Ready(0);
    EXPECT_EQ(select->ReleaseWithFade(8.0f, 0), SoundPlayer::kFadingBgm);
    manager_->Update();
    EXPECT_EQ(select->ReleaseWithFade(2.0f, 1), SoundPlayer::kFadingBgm);
    EXPECT_EQ(select->GetFadeLength(), 8.0f);
    EXPECT_EQ(select->GetPendingReleases(), 2);
    for (int i = 0; i < 7; ++i) manager_->Update();
    EXPECT_EQ(select->GetUses(), 0) << "both pending uses given back";
    EXPECT_FALSE(select->IsLoaded());

    // Music that has ended leaves the player idle by itself on the next frame.
    SoundPlayer* versus = Ready(1);
    ASSERT_TRUE(versus->PlayBgm(0));
    manager_->Update();
    EXPECT_EQ(versus->GetFadeState(), SoundPlayer::kActive);
    Frames(10);
    manager_->Update();
    EXPECT_EQ(versus->GetFadeState(), SoundPlayer::kIdle);

    // Stopping everything idles the player too.
    ASSERT_TRUE(versus->PlayVoice(3));
    EXPECT_TRUE(versus->IsVoicePlaying());
    versus->StopAll(1);
    EXPECT_FALSE(versus->IsVoicePlaying());
    EXPECT_EQ(versus->GetFadeState(), SoundPlayer::kIdle);
}

// The team battle's battle effect without the battle's sheet plays nothing.
TEST_F(SoundPlayerTest, TheTeamBattleEffectNeedsTheBattleSheet) {
    SoundPlayer* team = Ready(4);
    commonSheet = -1;
    EXPECT_FALSE(team->PlaySe(0xFFFF));
    EXPECT_TRUE(Starts().empty());
}

// The lobby's music is a stage's (1-21) or a fighter's, by one draw each; the sheet is chosen
// when it loads.
TEST_F(SoundPlayerTest, TheLobbyDrawsAStageOrAFighterMusicSheet) {
    std::map<std::string, int> seen;
    for (uint32_t seed = 0; seed < 400; ++seed) {
        Eva::EmRandom::GetInstance().SetSeed(seed);
        seen[GameEvents::Network::ChooseLobbyBgmSheet()]++;
    }
    int stages = 0, fighters = 0;
    for (const auto& [path, count] : seen) {
        SCOPED_TRACE(path);
        ASSERT_EQ(path.rfind("battle/sound/bgm/BGM_", 0), 0u);
        const std::string code = path.substr(21, path.size() - 21 - 4);
        if (code.size() == 3) {
            ++stages;
            const int32_t stage = FindStageByCode(code.c_str());
            EXPECT_GE(stage, 1);
            EXPECT_LE(stage, 21);
        } else {
            ++fighters;
            const int32_t fighter = FindFighterByCode(code.substr(0, 3).c_str());
            const bool extra = fighter == 17 || fighter == 18 || fighter == 37 || fighter == 38;
            EXPECT_GE(fighter, 0);
            EXPECT_EQ(code.substr(3), extra ? "_EXT" : "_2CH");
        }
    }
    EXPECT_GT(stages, 10);
    EXPECT_GT(fighters, 10);

    // The sheet is the one drawn when the player loads, kept while it stays loaded.
    auto* lobby = static_cast<GameEvents::Network::LobbySoundPlayer*>(Player(2));
    Eva::EmRandom::GetInstance().SetSeed(7);
    const std::string expected = GameEvents::Network::ChooseLobbyBgmSheet();
    Eva::EmRandom::GetInstance().SetSeed(7);
    Ready(2);
    EXPECT_EQ(lobby->GetSheetPath(), expected);
    EXPECT_EQ(Files().count(expected), 1u);
}

// A release at once gives back its own use and every use whose fade is still running; the fade
// then has nothing left to give back.
TEST_F(SoundPlayerTest, AReleaseAtOnceAlsoGivesBackTheUsesWhoseFadesArePending) {
    SoundPlayer* select = Ready(0);
    Ready(0);
    Ready(0);
    ASSERT_EQ(select->GetUses(), 3);
    ASSERT_TRUE(select->PlayBgm(0));
    EXPECT_EQ(select->ReleaseWithFade(30.0f, 0), SoundPlayer::kFadingBgm);
    EXPECT_EQ(select->GetPendingReleases(), 1);
    select->Release();
    EXPECT_EQ(select->GetUses(), 1) << "its own use and the pending one";
    EXPECT_EQ(select->GetPendingReleases(), 0);
    EXPECT_TRUE(select->IsLoaded());
    for (int i = 0; i < 40; ++i) manager_->Update();
    EXPECT_EQ(select->GetUses(), 1) << "the fade's end gives nothing back twice";
    EXPECT_TRUE(select->IsLoaded());
    select->Release();
    EXPECT_EQ(select->GetUses(), 0);
    EXPECT_FALSE(select->IsLoaded());
}

// The manager: the menu music and the players; releasing all gives one use of each back.
TEST_F(SoundPlayerTest, ReleaseAllUnloadsTheMusicAndGivesOneUseOfEachBack) {
    MenuBgm* bgm = manager_->GetMenuBgm();
    bgm->Load();
    ASSERT_TRUE(bgm->IsLoaded());
    Ready(0);
    Ready(0);
    Ready(3);
    manager_->ReleaseAll();
    EXPECT_FALSE(bgm->HasSheets());
    EXPECT_EQ(Player(0)->GetUses(), 1);
    EXPECT_TRUE(Player(0)->IsLoaded());
    EXPECT_EQ(Player(3)->GetUses(), 0);
    EXPECT_FALSE(Player(3)->IsLoaded());
}

// The menu music does not restart a track still sounding.
TEST_F(SoundPlayerTest, TheMenuMusicIgnoresAPlayWhileATrackSounds) {
    MenuBgm* bgm = manager_->GetMenuBgm();
    bgm->Load();
    ASSERT_TRUE(bgm->IsLoaded());
    bgm->Play(0);
    EXPECT_EQ(Starts().size(), 2u) << "both tracks in step";
    bgm->Play(1);
    EXPECT_TRUE(Starts().empty());
    EXPECT_EQ(bgm->GetTrack(), 0);
    EXPECT_EQ(bgm->GetVolume(0), 1.0f);
}

}  // namespace
}  // namespace Prelk::Game::Menu
