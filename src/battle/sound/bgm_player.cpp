/*
 * Plays one sheet's cues on parallel players and mixes them purely by volume. Play starts the
 * tracks in one pass, Update moves their volumes towards the current track, and Fade creates a
 * task that calls back into FadeTask to move a fader. All of these end in ApplyVolumes, which
 * sends the combined levels to the players. Stop, Update, SetVolumeHalved and Fade do nothing
 * until Play has run; SetFader and SetCurrentTrack also work while stopped, but the next Play
 * resets what they set.
 */
#include "battle/sound/bgm_player.h"

#include <algorithm>

#include "battle/sound/sound_battle_host.h"
#include "sound/sound_manager.h"

namespace Prelk::Game::Battle::Sound {

namespace {
constexpr float kCrossFadeRate = 0.06666667f;  // a track switch takes 15 frames
constexpr int32_t kFlowFighting = 2;
constexpr int32_t kMusicCategory = 0;
}  // namespace

BgmPlayer::BgmPlayer(int32_t sheet, bool multiTrack, Eva::EmTaskList* tasks)
    : sheet_(sheet), tasks_(tasks) {
    tracks_.resize(multiTrack ? kMultiTrackCount : 1);
    for (Track& track : tracks_) track.player = Game::Sound::CreatePlayer();
    tracks_[0].volume = 1.0f;
}

BgmPlayer::~BgmPlayer() {
    // A fade still running would call into this player after it is gone.
    for (Eva::EmTaskHandle& fade : fades_) fade.Kill();
    for (Track& track : tracks_) Game::Sound::DestroyPlayer(track.player);
}

float BgmPlayer::GetOutputVolume(int32_t track) const {
    if (track < 0 || track >= GetTrackCount()) return 0.0f;
    const float v = tracks_[static_cast<size_t>(track)].volume * faders_[0] * faders_[1];
    return halved_ != 0 ? v * 0.5f : v;
}

void BgmPlayer::ApplyVolumes() {
    for (int32_t i = 0; i < GetTrackCount(); ++i)
        Game::Sound::SetPlayerVolume(tracks_[static_cast<size_t>(i)].player, GetOutputVolume(i));
}

void BgmPlayer::Play(int32_t cue) {
    // Music already playing is left alone, so changing the cue needs a Stop first.
    if (playing_ != 0) return;
    // Track i plays cue + i, so a multi-track sheet has to start from 0; a sheet with a single cue
    // has no other to offer.
    if (GetTrackCount() > 1 || Game::Sound::GetCueCount(sheet_) == 1) cue = 0;
    // A finished fade-out leaves its fader at 0, which would keep the new music silent without
    // this reset.
    ResetVolumes();
    for (int32_t i = 0; i < GetTrackCount(); ++i)
        Game::Sound::PlayCue(sheet_, cue + i, kMusicCategory,
                             tracks_[static_cast<size_t>(i)].player);
    ApplyVolumes();
    playing_ = 1;
}

void BgmPlayer::Stop(int32_t mode) {
    if (playing_ == 0) return;
    for (Track& track : tracks_) Game::Sound::StopPlayer(track.player, mode);
    playing_ = 0;
}

void BgmPlayer::SetCurrentTrack(int32_t track) {
    if (track >= 0 && track < GetTrackCount()) current_ = track;
}

void BgmPlayer::SetVolumeHalved(int32_t flag) {
    if (playing_ == 0) return;
    halved_ = flag != 0 ? 1 : 0;
    ApplyVolumes();
}

void BgmPlayer::ResetVolumes() {
    halved_ = 0;
    current_ = 0;
    faders_[0] = faders_[1] = 1.0f;
    for (Track& track : tracks_) track.volume = 0.0f;
    tracks_[0].volume = 1.0f;
    ApplyVolumes();
}

void BgmPlayer::Update() {
    if (playing_ == 0) return;
    const IBattleHost* host = GetBattleHost();
    float rate = host->GetScaledFrameStep() * kCrossFadeRate;
    // Back to the calm track outside the fight the cross-fade takes twice as long.
    if (host->GetFlowState() != kFlowFighting && current_ == 0) rate *= 0.5f;
    for (int32_t i = 0; i < GetTrackCount(); ++i) {
        Track& track = tracks_[static_cast<size_t>(i)];
        // With a rate of 1/15, three updates after switching from track 0 to 2 give 0.8 and 0.2,
        // while track 1 stays at 0. The clamp makes further updates harmless once the ends are
        // reached.
        track.volume = std::clamp(track.volume + (i == current_ ? rate : -rate), 0.0f, 1.0f);
    }
    ApplyVolumes();
}

void BgmPlayer::SetFader(int32_t fader, float value) {
    if (fader < 0 || fader >= kBgmFaderCount) return;
    faders_[fader] = value;
    ApplyVolumes();
}

float BgmPlayer::GetFader(int32_t fader) const {
    return fader >= 0 && fader < kBgmFaderCount ? faders_[fader] : -1.0f;
}

// Starts from the fader's present value, so the level does not jump. Direction 0 rises to 1 and
// any other value falls to 0, but only direction 1 also stops the music at the end.
void BgmPlayer::Fade(int32_t fader, int32_t direction, float frames) {
    // Written as a negated comparison, the test rejects NaN too, and it keeps FadeTask from
    // dividing by a zero duration.
    if (playing_ == 0 || !(frames > 0.0f) || tasks_ == nullptr) return;
    if (fader < 0 || fader >= kBgmFaderCount) return;
    Eva::EmTaskHandle handle;
    tasks_->AddTask(&handle, 0, kSoundTaskMask, kSoundTaskGroup);
    if (handle.IsNull()) return;
    handle.SetName("BGM FADE");
    auto* work = static_cast<FadeWork*>(handle.GetWork());
    if (work == nullptr || handle.GetWorkSize() < static_cast<int32_t>(sizeof(FadeWork))) {
        handle.Kill();
        return;
    }
    *work = FadeWork{fader, faders_[fader], direction == 0 ? 1.0f : 0.0f, 0.0f,
                     direction == 1 ? 1 : 0, frames};
    handle.SetFunctor(new Eva::EmTaskFunctor<BgmPlayer>(this, &BgmPlayer::FadeTask));
    // Handles of fades that ended are dropped as new ones come.
    fades_.erase(std::remove_if(fades_.begin(), fades_.end(),
                                [](const Eva::EmTaskHandle& h) { return h.IsNull(); }),
                 fades_.end());
    // Kept so that the destructor can kill the task, whose functor points at this player.
    fades_.push_back(handle);
}

void BgmPlayer::FadeTask(Eva::EmTaskHandle* handle) {
    auto* work = static_cast<FadeWork*>(handle->GetWork());
    if (work == nullptr) return;
    // Capping at the duration makes the last step land on the target: from 1 to 0 over 60 frames,
    // elapsed 30 gives 0.5 and 60 gives 0.
    work->elapsed =
        std::min(work->elapsed + GetBattleHost()->GetBaseFrameStep(), work->duration);
    faders_[work->fader] = work->from + (work->to - work->from) * work->elapsed / work->duration;
    ApplyVolumes();
    if (work->elapsed < work->duration) return;
    if (work->stopAtEnd == 1) Stop(1);
    // The identity is compared before the task is killed; the cleared entry is removed by a later
    // Fade.
    for (Eva::EmTaskHandle& fade : fades_)
        if (fade.GetIdentity() == handle->GetIdentity()) fade.Clear();
    handle->Kill();
}

}  // namespace Prelk::Game::Battle::Sound
