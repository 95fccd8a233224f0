// The menu sound players' use counting and fades, and the selection and versus screens' player.
#include "data/menu/sound_player.h"

#include <algorithm>

#include "data/menu/menu_hooks.h"
#include "sound/sound_manager.h"
#include "sound/sound_resource.h"

namespace Prelk::Game::Menu {

namespace {

// Counts the uses of a menu sound player and unloads it when the last one goes, at once or after a
// fade. The public calls check the use count and hand on to virtual hooks, which SheetSoundPlayer
// fills with sheets, voices and volumes and SelectVsSoundPlayer with paths and categories. Plays
// are refused until Acquire has taken a use. Releases with a fade only record the request in
// fadeState_ and pending_; repeated calls to Update carry it out.
constexpr int32_t kBgmCategory = 1;
constexpr int32_t kVoiceCategory = 3;
constexpr int32_t kSeCategory = 4;

// Indexed by variant, then by sheet. The Start methods rely on the sheet order: music plays from
// sheet 0, effects and voices from sheet 1.
const char* const kSelectVsSheets[2][2] = {
    {"ui/sound/bgm/BGM_SELECT.csb", "ui/sound/se/SELECT_SE.csb"},
    {"ui/sound/bgm/BGM_VERSUS.csb", "ui/sound/se/VERSUS_SE.csb"},
};

}  // namespace

Sound::SoundResource* RequestMenuSheet(const char* path) {
    Sound::SoundResource* sheet = Sound::SoundResource::Create(path, kMenuSheetFlags);
    if (sheet != nullptr) sheet->Start();
    return sheet;
}

bool IsMenuSheetLoaded(Sound::SoundResource* sheet) {
    return sheet != nullptr && (sheet->IsReady() || sheet->Update());
}

void DeleteMenuSheet(Sound::SoundResource*& sheet) {
    if (sheet != nullptr) sheet->FinishBinding();
    delete sheet;
    sheet = nullptr;
}

bool EnsureVoice(int32_t& voice) {
    if (voice < 0) voice = Sound::CreatePlayer();
    return voice >= 0;
}

void FreeVoice(int32_t& voice) {
    if (voice >= 0) Sound::DestroyPlayer(voice);
    voice = -1;
}

float ClampVolume(float volume) {
    return std::clamp(volume, 0.0f, 1.0f);
}

// ---- SoundPlayer ----

bool SoundPlayer::Acquire() {
    if (uses_ == 0) LoadSheets();
    // Runs for every use, not only the first, because an earlier fade may have left the volumes
    // low.
    ResetVolumes();
    uses_ = shared_ != 0 ? uses_ + 1 : 1;
    return true;
}

bool SoundPlayer::IsLoaded() const {
    return SheetsLoaded();
}

bool SoundPlayer::Played(bool started) {
    if (!started) return false;
    fadeState_ = kActive;
    // The play may have only just made its voice, so the volume is set after the start.
    ApplyVolumes();
    return true;
}

bool SoundPlayer::PlayBgm(int32_t cue) {
    return uses_ > 0 && Played(StartBgm(cue));
}

bool SoundPlayer::PlaySe(int32_t cue) {
    return uses_ > 0 && Played(StartSe(cue));
}

bool SoundPlayer::PlayVoice(int32_t cue) {
    return uses_ > 0 && Played(StartVoice(cue));
}

void SoundPlayer::StopBgm(int32_t parameter) {
    if (uses_ > 0) StopBgmVoice(parameter);
}

void SoundPlayer::StopAll(int32_t parameter) {
    if (uses_ > 0) {
        StopBgmVoice(parameter);
        StopSeVoice(parameter);
        StopVoiceVoice(parameter);
    }
    fadeState_ = kIdle;
}

bool SoundPlayer::IsBgmPlaying() const {
    return uses_ > 0 && BgmPlaying();
}

bool SoundPlayer::IsVoicePlaying() const {
    return uses_ > 0 && VoicePlaying();
}

int32_t SoundPlayer::ReleaseWithFade(float length, int32_t mode) {
    if (uses_ == 0) return 0;
    // Counted before the check for a running fade, so a second request adds its use but not its
    // settings: an 8-frame fade stays at 8 when a 2-frame request follows, with two uses pending.
    ++pending_;
    if (fadeState_ == kFadingBgm || fadeState_ == kFadingAll) return fadeState_;
    fadeState_ = mode == 1 ? kFadingAll : kFadingBgm;
    // Step divides by this length, so it must not be 0. A request of 0.5 becomes 1 and, at a step
    // of 1, fades in one frame.
    fadeLength_ = std::max(length, 1.0f);
    return fadeState_;
}

void SoundPlayer::Release(bool force) {
    if (force) {
        uses_ = 0;
    } else {
        // With three uses and one fade pending, 3 - 1 - 1 leaves one. Clearing pending_ keeps the
        // fade, which may still run on, from giving the same use back again.
        uses_ = std::max(uses_ - pending_ - 1, 0);
        pending_ = 0;
    }
    if (uses_ == 0) {
        fadeState_ = kIdle;
        UnloadSheets();
    }
}

void SoundPlayer::Update() {
    // Asking also moves the loading on, as SheetSoundPlayer steps the sheets that are not ready.
    // Fades wait until all are loaded.
    if (!SheetsLoaded()) return;
    if (fadeState_ == kFadingBgm || fadeState_ == kFadingAll) {
        FadeStep();
    } else if (fadeState_ == kActive) {
        // Nobody listens, or everything has ended: nothing to look after until the next play.
        if (uses_ == 0 || (!BgmPlaying() && !SePlaying() && !VoicePlaying())) fadeState_ = kIdle;
    }
}

void SoundPlayer::FadeStep() {
    if (fadeState_ == kFadingBgm) {
        FadeBgmStep(fadeLength_);
        // The music is out; the release waits for an effect or voice still sounding, unless
        // nobody uses the player any more.
        if (BgmVolume() == 0.0f && (uses_ == 0 || (!SePlaying() && !VoicePlaying())))
            CarryOutRelease();
    } else {
        FadeAllStep(fadeLength_);
        if (BgmVolume() == 0.0f && SeVolume() == 0.0f && VoiceVolume() == 0.0f) CarryOutRelease();
    }
    ApplyVolumes();
}

void SoundPlayer::CarryOutRelease() {
    // Gives back all the pending uses together; with two uses and one pending, one is left and the
    // sheets stay.
    uses_ = std::max(uses_ - pending_, 0);
    pending_ = 0;
    if (uses_ == 0) {
        fadeState_ = kIdle;
        UnloadSheets();
    }
    fadeState_ = kActive;
}

// ---- SheetSoundPlayer ----

SheetSoundPlayer::SheetSoundPlayer(bool shared, int32_t sheets, int32_t voices, bool battlePaced)
    : SoundPlayer(shared),
      sheetCount_(std::clamp(sheets, 0, 2)),
      voiceCount_(std::clamp(voices, 0, 3)),
      battlePaced_(battlePaced) {}

SheetSoundPlayer::~SheetSoundPlayer() {
    Free();
}

void SheetSoundPlayer::Free() {
    // Voices go before the sheets whose cues they may be playing.
    for (int32_t& voice : voices_) FreeVoice(voice);
    for (Sound::SoundResource*& sheet : sheets_) DeleteMenuSheet(sheet);
}

int32_t SheetSoundPlayer::SheetHandle(int32_t sheet) const {
    return sheet >= 0 && sheet < 2 && sheets_[sheet] != nullptr
               ? sheets_[sheet]->GetCueSheetHandle()
               : -1;
}

bool SheetSoundPlayer::PlayOn(int32_t voice, int32_t sheetHandle, int32_t cue, int32_t category) {
    if (!EnsureVoice(voices_[voice])) return false;
    Sound::PlayCue(sheetHandle, cue, category, voices_[voice]);
    return true;
}

void SheetSoundPlayer::LoadSheets() {
    for (int32_t i = 0; i < sheetCount_; ++i)
        if (sheets_[i] == nullptr) sheets_[i] = RequestMenuSheet(SheetPath(i).c_str());
}

void SheetSoundPlayer::UnloadSheets() {
    Free();
}

bool SheetSoundPlayer::SheetsLoaded() const {
    // A player without sheets never counts as loaded. In the loop the call stands left of the &&,
    // since a false value there would skip stepping the later sheets.
    bool loaded = sheetCount_ > 0;
    // Every sheet is stepped, not only the first one still on its way.
    for (int32_t i = 0; i < sheetCount_; ++i) loaded = IsMenuSheetLoaded(sheets_[i]) && loaded;
    return loaded;
}

float SheetSoundPlayer::Step(float length) const {
    // A battle step of 0.5 with a length of 2 takes off 0.25 a frame, so a full volume fades in
    // four frames.
    return (battlePaced_ ? GetFrameStep() : 1.0f) / length;
}

void SheetSoundPlayer::FadeBgmStep(float length) {
    // Length 4 at a step of 1 gives 0.75, 0.5, 0.25, 0. The clamp turns an overshoot into exactly
    // 0, which FadeStep compares against.
    volumes_[kBgm] = ClampVolume(volumes_[kBgm] - Step(length));
}

void SheetSoundPlayer::FadeAllStep(float length) {
    for (int32_t i = 0; i < voiceCount_; ++i) volumes_[i] = ClampVolume(volumes_[i] - Step(length));
}

void SheetSoundPlayer::StopBgmVoice(int32_t parameter) {
    Sound::StopPlayer(voices_[kBgm], parameter);
}

void SheetSoundPlayer::StopSeVoice(int32_t parameter) {
    Sound::StopPlayer(voices_[kSe], parameter);
}

void SheetSoundPlayer::StopVoiceVoice(int32_t parameter) {
    Sound::StopPlayer(voices_[kVoice], parameter);
}

bool SheetSoundPlayer::BgmPlaying() const {
    return Sound::IsPlaying(voices_[kBgm]);
}

bool SheetSoundPlayer::SePlaying() const {
    return Sound::IsPlaying(voices_[kSe]);
}

bool SheetSoundPlayer::VoicePlaying() const {
    return Sound::IsPlaying(voices_[kVoice]);
}

void SheetSoundPlayer::ResetVolumes() {
    // Volumes past voiceCount_ must stay at 0: FadeAllStep does not lower them, so a 1 there would
    // keep FadeStep from ever releasing.
    for (int32_t i = 0; i < voiceCount_; ++i) volumes_[i] = 1.0f;
}

void SheetSoundPlayer::ApplyVolumes() {
    for (int32_t i = 0; i < voiceCount_; ++i) Sound::SetPlayerVolume(voices_[i], volumes_[i]);
}

// ---- SelectVsSoundPlayer ----

SelectVsSoundPlayer::SelectVsSoundPlayer(int32_t variant)
    : SheetSoundPlayer(true, 2, 3, false), variant_(variant == 1 ? 1 : 0) {}

std::string SelectVsSoundPlayer::SheetPath(int32_t sheet) {
    // The mask keeps the sheet index at 0 or 1, the table's range.
    return kSelectVsSheets[variant_][sheet & 1];
}

bool SelectVsSoundPlayer::StartBgm(int32_t cue) {
    return PlayOn(kBgm, SheetHandle(0), cue, kBgmCategory);
}

bool SelectVsSoundPlayer::StartSe(int32_t cue) {
    return PlayOn(kSe, SheetHandle(1), cue, kSeCategory);
}

bool SelectVsSoundPlayer::StartVoice(int32_t cue) {
    // The voices lie on the sound-effect sheet.
    return PlayOn(kVoice, SheetHandle(1), cue, kVoiceCategory);
}

}  // namespace Prelk::Game::Menu
