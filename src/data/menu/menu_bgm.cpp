// The menu music and its fades.
#include "data/menu/menu_bgm.h"

#include <algorithm>

#include "sound/sound_manager.h"
#include "sound/sound_resource.h"

namespace Prelk::Game::Menu {

namespace {
// The values are handed to the sound layer as they stand; the two categories keep music and
// effects apart in PlayCue.
constexpr uint32_t kSheetFlags = 0x4000;
constexpr int32_t kBgmCategory = 1;
constexpr int32_t kSeCategory = 4;
constexpr int32_t kStopParam = 1;
const char* const kSheetPaths[2] = {kMenuBgmSheetPath, kMenuSeSheetPath};

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// Gives -1 in place of a handle while the sheet has not been created.
int32_t CueSheet(Sound::SoundResource* sheet) {
    return sheet != nullptr ? sheet->GetCueSheetHandle() : -1;
}
}  // namespace

MenuBgm::~MenuBgm() {
    Unload();
}

// A repeated call adds nothing twice: sheets in progress or ready stay, and only voices still at
// -1 are created.
void MenuBgm::Load() {
    if (!IsLoaded()) {
        for (int i = 0; i < 2; ++i) {
            // A sheet still on its way is kept; a failed one is asked for again.
            if (sheets_[i] != nullptr && !sheets_[i]->IsFailed()) continue;
            delete sheets_[i];
            sheets_[i] = Sound::SoundResource::Create(kSheetPaths[i], kSheetFlags);
            if (sheets_[i] != nullptr) sheets_[i]->Start();
        }
    }
    for (int32_t& voice : voices_)
        if (voice < 0) voice = Sound::CreatePlayer();
}

bool MenuBgm::IsLoaded() {
    bool loaded = true;
    // A sheet that is not ready does not end the loop, so one call steps both of them; a null one
    // ends it at once.
    for (Sound::SoundResource* sheet : sheets_) {
        if (sheet == nullptr) return false;
        if (!sheet->IsReady() && !sheet->Update()) loaded = false;
    }
    return loaded;
}

bool MenuBgm::HasFailed() const {
    for (const Sound::SoundResource* sheet : sheets_)
        if (sheet != nullptr && sheet->IsFailed()) return true;
    return false;
}

void MenuBgm::Play(int32_t track) {
    if (track < 0 || track >= 2 || !IsLoaded()) return;
    // Refused while either track sounds, so a change of track during play has to go through
    // CrossFadeTo.
    if (Sound::IsPlaying(voices_[0]) || Sound::IsPlaying(voices_[1])) return;
    if (track != track_) {
        Sound::StopPlayer(voices_[track_], kStopParam);
        track_ = track;
    }
    volumes_[track_] = 1.0f;
    volumes_[1 - track_] = 0.0f;
    // Both tracks start together so the cross-fades stay in step.
    Sound::PlayCue(CueSheet(sheets_[0]), 0, kBgmCategory, voices_[0]);
    // The cue number equals the track number, and voice n carries track n; the volumes decide
    // which one is heard.
    Sound::PlayCue(CueSheet(sheets_[0]), 1, kBgmCategory, voices_[1]);
    ApplyVolumes();
    state_ = kPlaying;
}

int32_t MenuBgm::CrossFadeTo(int32_t track, float frames) {
    if (track < 0 || track > 1 || !IsLoaded()) return 0;
    if (track == track_) return track_;
    const int32_t previous = track_;
    track_ = track;
    // At least 1 keeps the division in Update away from zero and its step no larger than the whole
    // volume range.
    length_ = std::max(frames, 1.0f);
    state_ = kCrossFading;
    return previous;
}

bool MenuBgm::FadeOut(float frames) {
    if (!IsLoaded()) return false;
    state_ = kFadingOut;
    length_ = std::max(frames, 1.0f);
    return true;
}

void MenuBgm::Stop() {
    if (IsLoaded()) {
        Sound::StopPlayer(voices_[0], kStopParam);
        Sound::StopPlayer(voices_[1], kStopParam);
        volumes_[0] = volumes_[1] = 0.0f;
        state_ = kStopped;
    }
    // Outside the test above because Load makes this voice without waiting for the sheets to be
    // ready.
    if (voices_[kSeVoice] >= 0) Sound::StopPlayer(voices_[kSeVoice], kStopParam);
}

int32_t MenuBgm::PlaySe(int32_t cue) {
    if (voices_[kSeVoice] < 0) return -1;
    return Sound::PlayCue(CueSheet(sheets_[1]), cue, kSeCategory, voices_[kSeVoice]);
}

void MenuBgm::Unload() {
    Stop();
    // Back at -1, a voice is not destroyed twice by a second Unload, and the next Load makes a new
    // one.
    for (int32_t& voice : voices_) {
        if (voice >= 0) Sound::DestroyPlayer(voice);
        voice = -1;
    }
    for (Sound::SoundResource*& sheet : sheets_) {
        if (sheet != nullptr) sheet->FinishBinding();
        delete sheet;
        sheet = nullptr;
    }
    state_ = kStopped;
}

void MenuBgm::Update() {
    if (!IsLoaded()) return;
    // The volume moved per frame: a length of 4 gives 0.25.
    const float step = 1.0f / length_;
    if (state_ == kFadingOut) {
        volumes_[track_] = Clamp01(volumes_[track_] - step);
        ApplyVolumes();
        // The exact comparison works because Clamp01 pins the last step to 0.0.
        if (volumes_[track_] == 0.0f) Unload();
    } else if (state_ == kCrossFading) {
        for (int t = 0; t < 2; ++t)
            volumes_[t] = Clamp01(volumes_[t] + (t == track_ ? step : -step));
        ApplyVolumes();
        // Tested after the step, since until then the track being left may still stand at 1.0 and
        // would end the fade at once.
        if (volumes_[0] == 1.0f || volumes_[1] == 1.0f) state_ = kPlaying;
    }
}

void MenuBgm::ApplyVolumes() {
    Sound::SetPlayerVolume(voices_[0], volumes_[0]);
    Sound::SetPlayerVolume(voices_[1], volumes_[1]);
}

}  // namespace Prelk::Game::Menu
