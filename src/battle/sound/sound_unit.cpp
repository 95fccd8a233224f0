/*
 * Binds the music, effects and announcer of a battle to its set-up and drives them each frame.
 * BindResources chooses the sound mode first, because the music player, the narration player and
 * the handler are all built from it. Afterwards flow messages start the music and silence the
 * effects, direct calls play and stop sounds by kind, and the task added by RegisterTasks updates
 * every part. A part may be absent, depending on the set-up, so calls to it test its pointer
 * first. Pausing also changes groups and categories of the game sound manager, which outlive this
 * unit's players, so Terminate lifts the pause before it releases them.
 */
#include "battle/sound/sound_unit.h"

#include "battle/base/battle_setup.h"
#include "battle/base/message.h"
#include "battle/base/system_link.h"
#include "battle/sound/bgm_player.h"
#include "battle/sound/narration_player.h"
#include "battle/sound/rival_sound_handler.h"
#include "battle/sound/sound_battle_host.h"
#include "battle/sound/sound_handlers.h"
#include "battle/sound/sound_loader.h"
#include "battle/sound/sound_player_manager.h"
#include "data/tables/stage_table.h"
#include "engine/em_task.h"
#include "sound/sound_manager.h"

namespace Prelk::Game::Battle::Sound {

namespace {

// Both tables are indexed by sound kind. A kind with one player cuts its last sound with each new
// one, while kinds 4 and 5 can layer four sounds each.
constexpr int32_t kKindPlayers[kSoundKindCount] = {1, 1, 1, 1, 4, 4, 1, 1};
constexpr int32_t kKindCategories[kSoundKindCount] = {4, 3, 0, 0, 5, 5, 3, 3};
constexpr int32_t kFadingKind = 2;
constexpr uint32_t kSoundUpdatePriority = 0x1600000;
constexpr int32_t kBattleKindSilent = 2;
constexpr int32_t kBattleKindOnline = 7;
constexpr int32_t kVariantNoNarration = 3;
constexpr int32_t kLastMusicId = 124;
constexpr int32_t kBgmCategoryStage = 0;
// Mode 1 waits with its music at the first flow state for fighters below this index.
constexpr int32_t kRivalMusicWaitFighter = 35;
// The cues that still play in a restricted battle; on kinds 0 to 3 Play refuses the others.
constexpr int32_t kRestrictedCues[] = {128, 141, 142};
// Pause groups and dimmed categories.
constexpr int32_t kPausedGroups[] = {2, 4};
constexpr int32_t kDimmedCategories[] = {3, 5, 6};

bool IsKind(int32_t kind) {
    // One unsigned compare covers both ends: -1 turns into 4294967295 and fails like any kind that
    // is too large.
    return static_cast<uint32_t>(kind) < static_cast<uint32_t>(kSoundKindCount);
}

bool IsRestrictedCue(int32_t cue) {
    for (int32_t allowed : kRestrictedCues)
        if (cue == allowed) return true;
    return false;
}

// Stops at PlayerCount, so a side beyond the players in the battle is not counted, whatever its
// control kind says.
int32_t CountComputers(const BattleSetup& setup) {
    int32_t count = 0;
    for (int32_t side = 0; side < kSideCount && side < setup.Block.PlayerCount; ++side)
        count += setup.Players[side].ControlKind == kControlComputer ? 1 : 0;
    return count;
}

// Every kind of control but the computer counts here, so a remote opponent makes a versus battle
// just as a second local player does.
bool IsVersus(const BattleSetup& setup) {
    int32_t others = 0;
    for (int32_t side = 0; side < kSideCount && side < setup.Block.PlayerCount; ++side)
        others += setup.Players[side].ControlKind != kControlComputer ? 1 : 0;
    return others >= 2;
}

// Steered by a player: local, remote or the local replay's kind.
bool IsPlayerKind(int32_t controlKind) {
    return controlKind == 0 || controlKind == 1 || controlKind == 3;
}

int32_t SheetHandle(int32_t group, int32_t index) {
    return Loader::GetInstance()->GetCueSheetHandle(group, index);
}

// The handle PlayOnPlayer answers: never 0, the kind in the top byte.
int32_t PackHandle(const Handle& handle) {
    if (handle.IsEmpty()) return 0;
    // The kind is stored plus one so that kind 0 with voice 0 does not pack to 0, the value for no
    // sound. Kind 0 with voice 5 packs to 0x01000005.
    return static_cast<int32_t>(static_cast<uint32_t>(handle.kind + 1) << 24 |
                                (static_cast<uint32_t>(handle.voice) & 0xFFFFFFu));
}

Handle UnpackHandle(int32_t packed) {
    // Undoes the packing: 0x01000005 gives kind 0 and voice 5. A top byte of 0 gives kind -1,
    // which is refused like any kind outside the tables.
    const int32_t kind = static_cast<int32_t>(static_cast<uint32_t>(packed) >> 24) - 1;
    if (packed == 0 || !IsKind(kind)) return {};
    return {kind, static_cast<int32_t>(static_cast<uint32_t>(packed) & 0xFFFFFFu)};
}

}  // namespace

int32_t GetKindPlayerCount(int32_t kind) {
    return IsKind(kind) ? kKindPlayers[kind] : 0;
}

int32_t GetKindCategory(int32_t kind) {
    return IsKind(kind) ? kKindCategories[kind] : -1;
}

// The order of the tests matters. Variant 3 wins over everything, then two computers, and only
// after that does the battle kind count. A kind 0 battle of variant 1 is thus rival mode against a
// computer but versus mode between two players.
int32_t ChooseSoundMode(const BattleSetup& setup) {
    const int32_t kind = setup.Block.Rule.BattleKind;
    const int32_t sub = setup.Block.Rule.Variant;
    if (sub == kVariantNoNarration) return kSoundModeSilentNarration;
    if (CountComputers(setup) == 2) return kSoundModeComputers;
    const auto byVariant = [sub]() -> int32_t {
        return sub == 0 ? kSoundModeArcade : sub == 1 ? kSoundModeRival
                                         : sub == 2 ? kSoundModeExtraBoss
                                                    : -1;
    };
    switch (kind) {
        case 0:
            return IsVersus(setup) ? kSoundModeVersus : byVariant();
        case 1:
            return IsVersus(setup) ? kSoundModeVersus : -1;
        case kBattleKindOnline:
            // Only variant 0 looks at who plays here. Unlike kind 0, variants 1 and 2 keep their
            // own mode even with two players.
            if (sub == 0) return IsVersus(setup) ? kSoundModeVersus : -1;
            return sub == 1 ? kSoundModeRival : sub == 2 ? kSoundModeExtraBoss : -1;
        default:
            return kSoundModeOther;
    }
}

Unit::~Unit() {
    ReleaseAll();
}

// Runs from the destructor, from Terminate and at each new binding. Every pointer is cleared after
// its release, so a second call finds nothing left to free.
void Unit::ReleaseAll() {
    if (bgm_ != nullptr) bgm_->Release();
    bgm_ = nullptr;
    for (ISoundPlayerManager*& manager : managers_) {
        if (manager != nullptr) manager->Release();
        manager = nullptr;
    }
    // The handler holds the narration player; it goes first.
    if (handler_ != nullptr) handler_->Release();
    handler_ = nullptr;
    if (narration_ != nullptr) narration_->Release();
    narration_ = nullptr;
}

void Unit::BindResources(const BattleSetup& setup) {
    // A unit may be bound again for another battle, so the old players go before the new ones are
    // made.
    ReleaseAll();
    ClearLog();
    const int32_t kind = setup.Block.Rule.BattleKind;
    const int32_t sub = setup.Block.Rule.Variant;
    mode_ = ChooseSoundMode(setup);
    firstLocalFighter_ = -1;
    // Stops at the first local side: with two local players it is side 0 whose fighter decides in
    // Receive whether the music waits.
    for (int32_t side = 0; side < kSideCount; ++side)
        if (setup.Players[side].ControlKind == kControlLocal) {
            firstLocalFighter_ = setup.Players[side].Fighter;
            break;
        }
    for (int32_t k = 0; k < kSoundKindCount; ++k)
        managers_[k] = new SoundPlayerManager(kKindPlayers[k]);
    // A kind 2 battle gets its effect managers but no music, narration or handler.
    if (kind != kBattleKindSilent) {
        // Ids compare unsigned: every negative id has no music.
        const int32_t bgm = setup.Block.BgmId;
        if (static_cast<uint32_t>(bgm) <= static_cast<uint32_t>(kLastMusicId)) {
            // Only music of the stage category gets several tracks, and not in the mode of variant
            // 3.
            const bool multiTrack =
                GetBgmIdCategory(bgm) == kBgmCategoryStage && mode_ != kSoundModeSilentNarration;
            ISystem* system = ISystem::GetInstance();
            bgm_ = new BgmPlayer(SheetHandle(1, bgm), multiTrack,
                                 system != nullptr ? system->GetTaskList(0) : nullptr);
        }
        if (sub != kVariantNoNarration) {
            const int32_t a = GetNarrationCueSheet(0);
            const int32_t b = GetNarrationCueSheet(1);
            switch (mode_) {
                case kSoundModeRival:
                    narration_ = new NarrationPlayer(a, b, 2);
                    break;
                case kSoundModeVersus:
                case kSoundModeComputers:
                    // The second sheet is left out: these modes hand over -1 in its place.
                    narration_ = new NarrationPlayer(a, -1, 0);
                    break;
                default:
                    narration_ = new NarrationPlayer(a, b, 1);
                    break;
            }
            // The handler needs the player's fighter, not the opponent's. Side 1 is taken whenever
            // side 0 is not steered by a player, without a look at side 1 itself.
            const int32_t playerSide = IsPlayerKind(setup.Players[0].ControlKind) ? 0 : 1;
            switch (mode_) {
                case kSoundModeArcade:
                    // The set-up names no narration cue of its own: the player's sheet speaks
                    // its first cue.
                    handler_ = new AcNormalSoundHandler(narration_, 0);
                    break;
                case kSoundModeRival:
                    handler_ = new RivalSoundHandler(narration_, setup.Players[playerSide].Fighter,
                                                     setup.Block.Rule.RivalNumber);
                    break;
                case kSoundModeVersus:
                case kSoundModeComputers:
                    handler_ = new VsSoundHandler(narration_, mode_ == kSoundModeComputers);
                    break;
                // The remaining modes have no handler, so handler_ stays null for them although a
                // narration player exists.
                default:
                    break;
            }
        }
    }
    restricted_ = kind == kBattleKindSilent ? 1 : 0;
}

void Unit::RegisterTasks() {
    // Clears pause and volume changes before the first update, even when there is no task list to
    // join.
    ResetSound();
    ISystem* system = ISystem::GetInstance();
    Eva::EmTaskList* list = system != nullptr ? system->GetTaskList(0) : nullptr;
    if (list == nullptr) return;
    Eva::EmTaskHandle handle;
    list->AddTask(&handle, kSoundUpdatePriority, kSoundTaskMask, kSoundTaskGroup);
    if (handle.IsNull()) return;
    handle.SetName("SOUND UPDATE");
    handle.SetFunctor(new Eva::EmTaskFunctor<Unit>(this, &Unit::Update));
}

void Unit::UnregisterTasks() {
    // Everything is silenced before the tasks go, since no further Update would come to carry on a
    // fade or reclaim a voice.
    StopBgm(1);
    StopAll(1);
    StopNarration(1);
    ISystem* system = ISystem::GetInstance();
    if (Eva::EmTaskList* list = system != nullptr ? system->GetTaskList(0) : nullptr)
        list->KillTasks(kSoundTaskMask, kSoundTaskKillGroup, Eva::kEmTaskFilterAnyFlag);
}

void Unit::Terminate() {
    // Must come before the release: the pause can only be lifted from the music and narration
    // while they exist, and the paused groups and dimmed categories would otherwise stay as they
    // are.
    SetPause(0);
    ReleaseAll();
}

void Unit::Update(Eva::EmTaskHandle*) {
    if (bgm_ != nullptr) bgm_->Update();
    for (ISoundPlayerManager* manager : managers_)
        if (manager != nullptr) manager->Update();
    if (narration_ != nullptr) narration_->Update();
    if (handler_ != nullptr) handler_->Update();
}

int32_t Unit::ChooseBgmCue(bool variant) const {
    // The variant matters in extra boss mode alone; every other mode plays cue 0.
    return mode_ == kSoundModeExtraBoss && variant ? 1 : 0;
}

void Unit::Receive(const Message& message) {
    // The handler sees every message, also those that are not flow messages and end at the next
    // line.
    if (handler_ != nullptr) handler_->HandleMessage(message);
    // The cast to FlowMessage below relies on this test.
    if (message.GetKind() != kMessageFlow) return;
    const int32_t cue = ChooseBgmCue(GetBattleHost()->GetBgmVariant() != 0);
    switch (static_cast<const FlowMessage&>(message).GetState()) {
        case 0:
            // In rival mode a first local fighter from 0 to 34 holds the music back until flow
            // state 1. Fighter 35 and above, or no local fighter (-1), starts it right here.
            if (mode_ == kSoundModeRival && firstLocalFighter_ >= 0 &&
                firstLocalFighter_ < kRivalMusicWaitFighter)
                return;
            if (mode_ != kSoundModeExtraBoss) PlayBgm(cue);
            return;
        case 1:
            // Starts the music that state 0 held back, in rival or extra boss mode. The other
            // modes ask for the same cue a second time here.
            PlayBgm(cue);
            return;
        case 14:
        case 17:
            // These two states silence effects and narration but leave the music running;
            // ResetSound also lifts any pause and resets the handler.
            ResetSound();
            StopAll(1);
            StopNarration(1);
            return;
        default:
            return;
    }
}

// ---- Music ----

void Unit::PlayBgm(int32_t cue) {
    if (bgm_ != nullptr) bgm_->Play(cue);
}

void Unit::StopBgm(int32_t mode) {
    if (bgm_ != nullptr) bgm_->Stop(mode);
}

void Unit::SetBgmTrack(int32_t track) {
    if (bgm_ != nullptr) bgm_->SetCurrentTrack(track);
}

void Unit::SetBgmFader(int32_t fader, float value) {
    if (bgm_ != nullptr) bgm_->SetFader(fader, value);
}

float Unit::GetBgmFader(int32_t fader) const {
    return bgm_ != nullptr ? bgm_->GetFader(fader) : -1.0f;
}

void Unit::FadeBgm(int32_t fader, int32_t direction, float frames) {
    if (bgm_ != nullptr) bgm_->Fade(fader, direction, frames);
}

bool Unit::IsBgmPlaying() const {
    // Asks the concrete player. The cast answers null for a null bgm_ too, so a battle without
    // music reads as not playing.
    const auto* bgm = dynamic_cast<const BgmPlayer*>(bgm_);
    return bgm != nullptr && bgm->IsPlaying();
}

// ---- Sounds ----

ISoundPlayerManager* Unit::GetManager(int32_t kind) const {
    return IsKind(kind) ? managers_[kind] : nullptr;
}

Handle Unit::Play(int32_t kind, int32_t sheet, int32_t cue, int32_t flags,
                  const float* position) {
    // Kinds 4 to 7 pass untouched, so fighters' effects still sound in a restricted battle.
    if (restricted_ != 0 && kind >= 0 && kind <= 3 && !IsRestrictedCue(cue)) return {};
    ISoundPlayerManager* manager = GetManager(kind);
    if (manager == nullptr) return {};
    // GetManager has already refused a kind outside the table, so the index is valid. The handle
    // carries its kind even when the manager answers -1 because all its voices are kept.
    return {kind, manager->Play(sheet, cue, kKindCategories[kind], flags, position)};
}

void Unit::Resume(int32_t kind, int32_t voice) {
    // Voice -1 is what a refused Play gives, so callers may pass its result on without testing it.
    if (ISoundPlayerManager* manager = GetManager(kind); manager != nullptr && voice != -1)
        manager->ResumeHeld(voice);
}

void Unit::Stop(int32_t kind, int32_t voice, int32_t mode) {
    if (ISoundPlayerManager* manager = GetManager(kind); manager != nullptr && voice != -1)
        manager->Stop(voice, mode);
}

void Unit::StopAll(int32_t mode) {
    for (ISoundPlayerManager* manager : managers_)
        if (manager != nullptr) manager->StopAll(mode);
}

bool Unit::IsPlaying(int32_t kind, int32_t voice) const {
    ISoundPlayerManager* manager = GetManager(kind);
    return manager != nullptr && voice != -1 && manager->IsPlaying(voice);
}

void Unit::FadeOutAll(float frames) {
    for (int32_t kind = 0; kind < kSoundKindCount; ++kind) {
        // Before the first binding and after a release there are no managers, so each one is
        // tested.
        if (managers_[kind] == nullptr) continue;
        if (kind == kFadingKind)
            managers_[kind]->FadeOutAll(frames);
        else
            managers_[kind]->StopAll(1);
    }
    StopNarration(1);
}

void Unit::SetPause(int32_t flags) {
    flags &= 3;
    // ReceiveStopFlags comes here with the same bits over and over; leaving early keeps the sound
    // manager from being told again what it already has.
    if (flags == pauseFlags_) return;
    // Either bit halves the music. Flags 1 pause groups 2 and 4 and leave the categories at 1.0,
    // flags 2 set the categories to 0.5 and pause nothing, flags 3 do both, and 0 undoes it all.
    if (bgm_ != nullptr) bgm_->SetVolumeHalved(flags != 0 ? 1 : 0);
    for (int32_t group : kPausedGroups) Game::Sound::PauseGroup(group, flags & 1);
    for (int32_t category : kDimmedCategories)
        Game::Sound::SetCategoryVolume(category, (flags & 2) != 0 ? 0.5f : 1.0f);
    if (narration_ != nullptr) narration_->Pause(flags & 1);
    pauseFlags_ = flags;
}

void Unit::StopNarration(int32_t mode) {
    if (narration_ != nullptr) narration_->Stop(mode);
}

void Unit::ResetSound() {
    // The pause goes first, because it also touches the music volume that ResetVolumes then sets
    // back.
    SetPause(0);
    if (bgm_ != nullptr) bgm_->ResetVolumes();
    if (handler_ != nullptr) handler_->Reset();
}

int32_t Unit::GetCommonCueSheet() const {
    return SheetHandle(0, 0);
}

int32_t Unit::GetNarrationCueSheet(int32_t index) const {
    return SheetHandle(2, index);
}

// ---- The battle core's calls ----

void Unit::ReceiveStopFlags(uint32_t flags) {
    stopFlags_ = flags;
    // The whole word is kept for GetStopFlags, but only the two pause bits reach SetPause.
    SetPause(static_cast<int32_t>(flags & (kStopPaused | kStopPaused2)));
}

void Unit::StopAll() {
    // Calls the overload with a mode, which covers the eight managers only; the narration needs
    // its own stop, and the music plays on.
    StopAll(1);
    StopNarration(1);
}

void Unit::FadeOut(float frames) {
    FadeOutAll(frames);
    FadeBgm(0, 1, frames);
}

void Unit::PlaySystemSound(int32_t id) {
    // Noted before playing, so the id can be read back even when Play refuses the cue.
    lastSystemSound_ = id;
    // The qualified name picks the function of the namespace, not the member with the same name.
    Play(0, Sound::GetCommonCueSheet(), id, 0, nullptr);
}

void Unit::StartBattleMusic(bool variant) {
    PlayBgm(ChooseBgmCue(variant));
}

int32_t Unit::PlayOnPlayer(int32_t player, int32_t id) {
    return PackHandle(Play(player, Sound::GetCommonCueSheet(), id, 0, nullptr));
}

void Unit::StopHandle(int32_t handle) {
    // A 0 from a refused PlayOnPlayer unpacks to an empty handle, so callers need not test for it.
    const Handle h = UnpackHandle(handle);
    Stop(h.kind, h.voice, 1);
}

void Unit::PlayRivalCue(int32_t side) {
    if (side != 0 && side != 1) return;
    // Side 0 uses kind 4 and side 1 kind 5, so the restriction on kinds 0 to 3 does not apply.
    Play(4 + side, GetBattleHost()->GetFighterSoundSheet(side), 0, 0, nullptr);
}

void Unit::PlayCue(int32_t channel, int32_t cue) {
    if (channel != 0 && channel != 1) return;
    Handle& kept = cueHandles_[channel];
    // The old cue stops even if the new one is then refused; in that case the channel is left with
    // an empty handle.
    Stop(kept.kind, kept.voice, 1);
    kept = Play(channel, Sound::GetCommonCueSheet(), cue, 0, nullptr);
}

void Unit::StopCue(int32_t channel) {
    if (channel != 0 && channel != 1) return;
    Handle& kept = cueHandles_[channel];
    Stop(kept.kind, kept.voice, 1);
    // Without this the channel would go on naming a voice that was stopped.
    kept.Invalidate();
}

void Unit::RoundEnd(float duration, bool matchOrStop) {
    // An undecided round leaves the music playing into the next one.
    if (matchOrStop) FadeBgm(0, 1, duration);
}

void Unit::Finish(bool stop) {
    if (stop) StopBgm(1);
}

void Unit::SetMusicTension(int32_t level) {
    // Stored even without music, so GetMusicTension answers the last level in every battle.
    musicTension_ = level;
    SetBgmTrack(level);
}

}  // namespace Prelk::Game::Battle::Sound
