// The online screens' sound players.
#include "data/menu/network_sound_players.h"

#include "data/menu/menu_hooks.h"
#include "data/tables/fighter_table.h"
#include "data/tables/game_helpers.h"
#include "data/tables/stage_table.h"
#include "engine/em_random.h"
#include "sound/sound_manager.h"

namespace Prelk::GameEvents::Network {

namespace {

// Names the cue sheet for three online sound players and decides what a play request does to a
// voice that may already be sounding. SheetPath supplies the sheet, and the Start methods pass a
// cue from it to PlayOn together with a voice and a category. The players differ in how they treat
// music already running: the lobby keeps it, the team battle stops and restarts it, and the replay
// channel turns the request down. EnsureVoice has to succeed before a voice is queried or stopped.
constexpr int32_t kBgmCategory = 1;
constexpr int32_t kVoiceCategory = 3;
constexpr int32_t kSeCategory = 4;
constexpr int32_t kStopParameter = 1;
constexpr const char* kTeamBattleSheet = "ui\\sound\\bgm\\BGM_TORNAMENT.csb";
constexpr const char* kReplayChannelSheet = "ui\\sound\\bgm\\BGM_CHANNELSEL.csb";

// Fighters whose battle music lies in an "_EXT" sheet.
bool HasExtraSheet(int32_t fighter) {
    return fighter == 17 || fighter == 18 || fighter == 37 || fighter == 38;
}

}  // namespace

// Each call draws again, so two calls can name different sheets. A missing code becomes an empty
// string and a path still comes back. Fighter 17 with a code "ABC" would give
// "battle/sound/bgm/BGM_ABC_EXT.csb"; a stage code gets no suffix.
std::string ChooseLobbyBgmSheet() {
    std::string code;
    if (Eva::EmRandom::GetInstance().NextBelow(2) == 0) {
        // GetRandomStage takes the mask by address, so it gets a local copy of the constant.
        uint32_t mask = kLobbyStageMask;
        const char* stage = Game::GetStageCode(Game::GetRandomStage(&mask));
        code = stage != nullptr ? stage : "";
    } else {
        const int32_t fighter = Game::GetRandomFighterAny(1, 1);
        const char* name = Game::GetFighterCode(fighter);
        code = std::string(name != nullptr ? name : "") + (HasExtraSheet(fighter) ? "_EXT" : "_2CH");
    }
    return "battle/sound/bgm/BGM_" + code + ".csb";
}

// ---- LobbySoundPlayer ----

std::string LobbySoundPlayer::SheetPath(int32_t) {
    // Kept because the choice is random: calling ChooseLobbyBgmSheet again could not tell which
    // sheet was returned here.
    path_ = ChooseLobbyBgmSheet();
    return path_;
}

// True also means that music was already playing, in which case the cue is ignored. ResetVolumes
// comes before that check, so it applies to kept music too.
bool LobbySoundPlayer::StartBgm(int32_t cue) {
    if (!Game::Menu::EnsureVoice(voices_[kBgm])) return false;
    ResetVolumes();
    // The lobby's music runs on through the lobby's screens: a play while it sounds keeps it.
    if (Game::Sound::IsPlaying(voices_[kBgm])) return true;
    return PlayOn(kBgm, SheetHandle(0), cue, kBgmCategory);
}

// ---- TeamBattleSoundPlayer ----

std::string TeamBattleSoundPlayer::SheetPath(int32_t) {
    return kTeamBattleSheet;
}

// Asking for the cue that already plays starts it again from a stopped voice.
bool TeamBattleSoundPlayer::StartBgm(int32_t cue) {
    if (!Game::Menu::EnsureVoice(voices_[kBgm])) return false;
    if (Game::Sound::IsPlaying(voices_[kBgm]))
        Game::Sound::StopPlayer(voices_[kBgm], kStopParameter);
    ResetVolumes();
    return PlayOn(kBgm, SheetHandle(0), cue, kBgmCategory);
}

bool TeamBattleSoundPlayer::StartSe(int32_t cue) {
    if (cue != kTeamBattleCommonRequest) return PlayOn(kSe, SheetHandle(0), cue, kSeCategory);
    if (!Game::Menu::EnsureVoice(voices_[kSe])) return false;
    // The battle's own common sheet, loaded while the team battle runs.
    const int32_t common = Game::Menu::GetBattleCueSheetId();
    // A negative id means there is no common sheet to play from, so the request fails before the
    // volumes are touched.
    if (common < 0) return false;
    ResetVolumes();
    return PlayOn(kSe, common, kTeamBattleCommonCue, kSeCategory);
}

// The requested cue is ignored: the call is cue 7 each time, and a new call cuts off one still
// sounding.
bool TeamBattleSoundPlayer::StartVoice(int32_t /*cue*/) {
    if (!Game::Menu::EnsureVoice(voices_[kVoice])) return false;
    if (Game::Sound::IsPlaying(voices_[kVoice]))
        Game::Sound::StopPlayer(voices_[kVoice], kStopParameter);
    return PlayOn(kVoice, SheetHandle(0), kTeamBattleVoiceCue, kVoiceCategory);
}

}  // namespace Prelk::GameEvents::Network

namespace Prelk::GameEvents::Network::ReplayChannel {

std::string SoundPlayer::SheetPath(int32_t) {
    return kReplayChannelSheet;
}

// False covers both a voice that could not be had and music that is already playing, where the
// lobby's player answers true.
bool SoundPlayer::StartBgm(int32_t /*cue*/) {
    if (!Game::Menu::EnsureVoice(voices_[kBgm])) return false;
    if (Game::Sound::IsPlaying(voices_[kBgm])) return false;
    // The channel's music is always the sheet's first cue.
    return PlayOn(kBgm, SheetHandle(0), 0, kBgmCategory);
}

bool SoundPlayer::StartSe(int32_t cue) {
    return PlayOn(kSe, SheetHandle(0), cue, kSeCategory);
}

}  // namespace Prelk::GameEvents::Network::ReplayChannel
