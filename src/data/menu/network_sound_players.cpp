// The online screens' sound players.
#include "data/menu/network_sound_players.h"

#include "data/menu/menu_hooks.h"
#include "data/tables/fighter_table.h"
#include "data/tables/game_helpers.h"
#include "data/tables/stage_table.h"
#include "engine/em_random.h"
#include "sound/sound_manager.h"
#include "sound/sound_resource.h"

namespace Prelk::GameEvents::Network {

namespace {

using Game::Menu::ClampVolume;
using Game::Menu::DeleteMenuSheet;
using Game::Menu::EnsureVoice;
using Game::Menu::FreeVoice;
using Game::Menu::IsMenuSheetLoaded;
using Game::Menu::RequestMenuSheet;

constexpr int32_t kBgmCategory = 1;
constexpr int32_t kVoiceCategory = 3;
constexpr int32_t kSeCategory = 4;
constexpr int32_t kStopParameter = 1;
constexpr const char* kTeamBattleSheet = "ui\\sound\\bgm\\BGM_TORNAMENT.csb";
constexpr const char* kReplayChannelSheet = "ui\\sound\\bgm\\BGM_CHANNELSEL.csb";

int32_t Handle(const Game::Sound::SoundResource* sheet) {
    return sheet != nullptr ? sheet->GetCueSheetHandle() : -1;
}

// The fades of the online players move by the battle's frame step.
float BattlePacedStep(float length) {
    return Game::Menu::GetFrameStep() / length;
}

// Fighters whose battle music lies in an "_EXT" sheet.
bool HasExtraSheet(int32_t fighter) {
    return fighter == 17 || fighter == 18 || fighter == 37 || fighter == 38;
}

}  // namespace

std::string ChooseLobbyBgmSheet() {
    std::string code;
    if (Eva::EmRandom::GetInstance().NextBelow(2) == 0) {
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

LobbySoundPlayer::~LobbySoundPlayer() {
    UnloadSheets();
}

void LobbySoundPlayer::LoadSheets() {
    if (sheet_ != nullptr) return;
    path_ = ChooseLobbyBgmSheet();
    sheet_ = RequestMenuSheet(path_.c_str());
}

void LobbySoundPlayer::UnloadSheets() {
    FreeVoice(voice_);
    DeleteMenuSheet(sheet_);
}

bool LobbySoundPlayer::SheetsLoaded() const {
    return IsMenuSheetLoaded(sheet_);
}

void LobbySoundPlayer::FadeBgmStep(float length) {
    volume_ = ClampVolume(volume_ - BattlePacedStep(length));
}

void LobbySoundPlayer::FadeAllStep(float length) {
    FadeBgmStep(length);
}

bool LobbySoundPlayer::StartBgm(int32_t cue) {
    if (!EnsureVoice(voice_)) return false;
    ResetVolumes();
    // The lobby's music runs on through the lobby's screens: a play while it sounds keeps it.
    if (Game::Sound::IsPlaying(voice_)) return true;
    Game::Sound::PlayCue(Handle(sheet_), cue, kBgmCategory, voice_);
    return true;
}

void LobbySoundPlayer::StopBgmVoice(int32_t parameter) {
    Game::Sound::StopPlayer(voice_, parameter);
}

bool LobbySoundPlayer::BgmPlaying() const {
    return Game::Sound::IsPlaying(voice_);
}

void LobbySoundPlayer::ApplyVolumes() {
    Game::Sound::SetPlayerVolume(voice_, volume_);
}

// ---- TeamBattleSoundPlayer ----

TeamBattleSoundPlayer::~TeamBattleSoundPlayer() {
    UnloadSheets();
}

void TeamBattleSoundPlayer::LoadSheets() {
    if (sheet_ == nullptr) sheet_ = RequestMenuSheet(kTeamBattleSheet);
}

void TeamBattleSoundPlayer::UnloadSheets() {
    for (int32_t& voice : voices_) FreeVoice(voice);
    DeleteMenuSheet(sheet_);
}

bool TeamBattleSoundPlayer::SheetsLoaded() const {
    return IsMenuSheetLoaded(sheet_);
}

void TeamBattleSoundPlayer::FadeBgmStep(float length) {
    volumes_[kBgm] = ClampVolume(volumes_[kBgm] - BattlePacedStep(length));
}

void TeamBattleSoundPlayer::FadeAllStep(float length) {
    for (float& volume : volumes_) volume = ClampVolume(volume - BattlePacedStep(length));
}

bool TeamBattleSoundPlayer::StartBgm(int32_t cue) {
    if (!EnsureVoice(voices_[kBgm])) return false;
    if (Game::Sound::IsPlaying(voices_[kBgm]))
        Game::Sound::StopPlayer(voices_[kBgm], kStopParameter);
    ResetVolumes();
    Game::Sound::PlayCue(Handle(sheet_), cue, kBgmCategory, voices_[kBgm]);
    return true;
}

bool TeamBattleSoundPlayer::StartSe(int32_t cue) {
    if (!EnsureVoice(voices_[kSe])) return false;
    if (cue == kTeamBattleCommonRequest) {
        // The battle's own common sheet, loaded while the team battle runs.
        const int32_t common = Game::Menu::GetBattleCueSheetId();
        if (common < 0) return false;
        ResetVolumes();
        Game::Sound::PlayCue(common, kTeamBattleCommonCue, kSeCategory, voices_[kSe]);
        return true;
    }
    Game::Sound::PlayCue(Handle(sheet_), cue, kSeCategory, voices_[kSe]);
    return true;
}

bool TeamBattleSoundPlayer::StartVoice(int32_t /*cue*/) {
    if (!EnsureVoice(voices_[kVoice])) return false;
    if (Game::Sound::IsPlaying(voices_[kVoice]))
        Game::Sound::StopPlayer(voices_[kVoice], kStopParameter);
    Game::Sound::PlayCue(Handle(sheet_), kTeamBattleVoiceCue, kVoiceCategory, voices_[kVoice]);
    return true;
}

void TeamBattleSoundPlayer::StopBgmVoice(int32_t parameter) {
    Game::Sound::StopPlayer(voices_[kBgm], parameter);
}

void TeamBattleSoundPlayer::StopSeVoice(int32_t parameter) {
    Game::Sound::StopPlayer(voices_[kSe], parameter);
}

void TeamBattleSoundPlayer::StopVoiceVoice(int32_t parameter) {
    Game::Sound::StopPlayer(voices_[kVoice], parameter);
}

bool TeamBattleSoundPlayer::BgmPlaying() const {
    return Game::Sound::IsPlaying(voices_[kBgm]);
}

bool TeamBattleSoundPlayer::SePlaying() const {
    return Game::Sound::IsPlaying(voices_[kSe]);
}

bool TeamBattleSoundPlayer::VoicePlaying() const {
    return Game::Sound::IsPlaying(voices_[kVoice]);
}

void TeamBattleSoundPlayer::ResetVolumes() {
    for (float& volume : volumes_) volume = 1.0f;
}

void TeamBattleSoundPlayer::ApplyVolumes() {
    for (int32_t i = 0; i < 3; ++i) Game::Sound::SetPlayerVolume(voices_[i], volumes_[i]);
}

}  // namespace Prelk::GameEvents::Network

namespace Prelk::GameEvents::Network::ReplayChannel {

SoundPlayer::~SoundPlayer() {
    UnloadSheets();
}

void SoundPlayer::LoadSheets() {
    if (sheet_ == nullptr) sheet_ = Game::Menu::RequestMenuSheet(kReplayChannelSheet);
}

void SoundPlayer::UnloadSheets() {
    for (int32_t& voice : voices_) Game::Menu::FreeVoice(voice);
    Game::Menu::DeleteMenuSheet(sheet_);
}

bool SoundPlayer::SheetsLoaded() const {
    return Game::Menu::IsMenuSheetLoaded(sheet_);
}

void SoundPlayer::FadeBgmStep(float length) {
    volumes_[kBgm] = Game::Menu::ClampVolume(volumes_[kBgm] - BattlePacedStep(length));
}

void SoundPlayer::FadeAllStep(float length) {
    for (float& volume : volumes_) volume = Game::Menu::ClampVolume(volume - BattlePacedStep(length));
}

bool SoundPlayer::StartBgm(int32_t /*cue*/) {
    if (!Game::Menu::EnsureVoice(voices_[kBgm])) return false;
    if (Game::Sound::IsPlaying(voices_[kBgm])) return false;
    // The channel's music is always the sheet's first cue.
    Game::Sound::PlayCue(Handle(sheet_), 0, kBgmCategory, voices_[kBgm]);
    return true;
}

bool SoundPlayer::StartSe(int32_t cue) {
    if (!Game::Menu::EnsureVoice(voices_[kSe])) return false;
    Game::Sound::PlayCue(Handle(sheet_), cue, kSeCategory, voices_[kSe]);
    return true;
}

void SoundPlayer::StopBgmVoice(int32_t parameter) {
    Game::Sound::StopPlayer(voices_[kBgm], parameter);
}

void SoundPlayer::StopSeVoice(int32_t parameter) {
    Game::Sound::StopPlayer(voices_[kSe], parameter);
}

bool SoundPlayer::BgmPlaying() const {
    return Game::Sound::IsPlaying(voices_[kBgm]);
}

bool SoundPlayer::SePlaying() const {
    return Game::Sound::IsPlaying(voices_[kSe]);
}

void SoundPlayer::ResetVolumes() {
    for (float& volume : volumes_) volume = 1.0f;
}

void SoundPlayer::ApplyVolumes() {
    for (int32_t i = 0; i < 2; ++i) Game::Sound::SetPlayerVolume(voices_[i], volumes_[i]);
}

}  // namespace Prelk::GameEvents::Network::ReplayChannel
