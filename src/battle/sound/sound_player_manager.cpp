/*
 * Plays the sounds of one kind on a fixed set of players. Play claims a voice from the pool, fills
 * its record and starts the cue; Update moves the following pans and lowers the fading volumes.
 * Both begin with Reclaim, so voices of ended sounds are free before anything else happens. The
 * records live in one vector and the pool holds pointers into it. The record's state field links
 * the rest: stopping, pausing and fading write it, while Update and IsPlaying decide by it.
 */
#include "battle/sound/sound_player_manager.h"

#include <algorithm>

#include "battle/sound/sound_battle_host.h"
#include "battle/sound/sound_pan.h"
#include "sound/sound_manager.h"

namespace Prelk::Game::Battle::Sound {

SoundPlayerManager::SoundPlayerManager(int32_t count) {
    // A negative count gives an empty manager. The vector takes its full size before the pool
    // stores any address, because a later resize could move the records and leave the pool's
    // pointers dangling.
    records_.resize(static_cast<size_t>(std::max(count, 0)));
    for (Record& record : records_) {
        record.player = Game::Sound::CreatePlayer();
        pool_.Add(&record);
    }
    pool_.Seal();
}

SoundPlayerManager::~SoundPlayerManager() {
    for (Record& record : records_) Game::Sound::DestroyPlayer(record.player);
}

// A record whose sound ended gives its voice back, kept or not: a kept voice only guards a
// playing sound from being stolen.
void SoundPlayerManager::Reclaim() {
    pool_.ForEachUsed([this](int32_t voice, Record*& record, bool) {
        if (Game::Sound::IsPlaying(record->player)) return;
        StopRecord(*record, 1);
        pool_.Free(voice, true);
    });
}

void SoundPlayerManager::StopRecord(Record& record, int32_t mode) {
    Game::Sound::ResetPlayer(record.player);
    Game::Sound::StopPlayer(record.player, mode);
    record.state = kVoiceIdle;
}

int32_t SoundPlayerManager::Play(int32_t sheet, int32_t cue, int32_t category, int32_t flags,
                                 const float* position) {
    Reclaim();
    const int32_t voice = pool_.Alloc((flags & kPlayKeep) != 0 ? 1 : 0);
    Record** found = pool_.Find(voice);
    if (found == nullptr) return Game::Sound::kNoHandle;
    Record& record = **found;
    // A stolen record still holds the last sound's values, so these are all set anew. fadeFrames
    // can stay, since FadeOutAll writes it before any fade reads it.
    record.flags = flags;
    record.position = position;
    record.volume = 1.0f;
    record.state = kVoicePlaying;
    Game::Sound::PlayCue(sheet, cue, category, record.player);
    Game::Sound::SetPlayerVolume(record.player, 1.0f);
    UpdatePan(record.player, position);
    // The state is already playing here, so the pause remembers that as the state to return to.
    if ((flags & kPlayStartPaused) != 0) PauseRecord(record, 1);
    // Only a following pan reads the position again; callers may hand a position that does not
    // outlive the call.
    if ((flags & kPlayFollow) == 0) record.position = nullptr;
    return voice;
}

void SoundPlayerManager::ResumeHeld(int32_t voice) {
    Record** found = pool_.Find(voice);
    // The flag outlives the first release, so this also lifts a later Pause of a voice that was
    // started held.
    if (found != nullptr && ((*found)->flags & kPlayStartPaused) != 0) PauseRecord(**found, 0);
}

void SoundPlayerManager::Stop(int32_t voice, int32_t mode) {
    if (Record** found = pool_.Find(voice)) StopRecord(**found, mode);
}

void SoundPlayerManager::StopAll(int32_t mode) {
    pool_.ForEachUsed([&](int32_t, Record*& record, bool) { StopRecord(*record, mode); });
}

void SoundPlayerManager::PauseRecord(Record& record, int32_t flag) {
    const bool paused = record.state == kVoicePaused;
    // A repeated pause must end here: it would save paused as the state before the pause, and the
    // resume would then leave the voice paused.
    if ((flag == 1 && paused) || (flag == 0 && !paused)) return;
    Game::Sound::PausePlayer(record.player, flag);
    if (flag == 1) {
        record.stateBeforePause = record.state;
        record.state = kVoicePaused;
    } else {
        record.state = record.stateBeforePause;
    }
}

void SoundPlayerManager::Pause(int32_t voice, int32_t flag) {
    if (Record** found = pool_.Find(voice)) PauseRecord(**found, flag);
}

void SoundPlayerManager::PauseAll(int32_t flag) {
    pool_.ForEachUsed([&](int32_t, Record*& record, bool) { PauseRecord(*record, flag); });
}

bool SoundPlayerManager::IsPlaying(int32_t voice) {
    Record** found = pool_.Find(voice);
    // Paused and fading voices count as playing; only a stopped or ended one does not.
    return found != nullptr && (*found)->state != kVoiceIdle;
}

void SoundPlayerManager::FadeOutAll(float frames) {
    pool_.ForEachUsed([&](int32_t, Record*& record, bool) {
        record->state = kVoiceFadingOut;
        // At least one frame, as Update divides by this value.
        record->fadeFrames = std::max(frames, 1.0f);
    });
}

void SoundPlayerManager::Update() {
    Reclaim();
    const float step = GetBattleHost()->GetScaledFrameStep();
    pool_.ForEachUsed([&](int32_t, Record*& entry, bool) {
        Record& record = *entry;
        // A paused record matches neither branch, so its pan and a half-finished fade stand still
        // until it resumes.
        if (record.state == kVoicePlaying) {
            if ((record.flags & kPlayFollow) != 0) UpdatePan(record.player, record.position);
            if (!Game::Sound::IsPlaying(record.player)) record.state = kVoiceIdle;
        } else if (record.state == kVoiceFadingOut) {
            if ((record.flags & kPlayFollow) != 0) UpdatePan(record.player, record.position);
            record.volume = std::clamp(record.volume - step / record.fadeFrames, 0.0f, 1.0f);
            if (record.volume <= 0.0f) StopRecord(record, 1);
            Game::Sound::SetPlayerVolume(record.player, record.volume);
        }
    });
}

const SoundPlayerManager::Record* SoundPlayerManager::Find(int32_t voice) {
    Record** found = pool_.Find(voice);
    return found != nullptr ? *found : nullptr;
}

}  // namespace Prelk::Game::Battle::Sound
