// The sound and voice pages.
#include "scenes/menu/option_sound.h"

#include "data/records/option_data.h"
#include "data/records/progress_data.h"
#include "sound/sound_manager.h"
#include "ui/movie_functions.h"

namespace Prelk::GameEvents {

namespace {

// Translates between two option movies and the stored option record. A movie callback edits a copy
// of the setting, the setters decide what is accepted, and the copy is written back through
// options_. The sound page also applies the volumes and plays previews through a replaceable sink.
// The voice page instead sends its whole parameter string back after each accepted callback, so
// its movie redraws from the stored record.
constexpr int32_t kStopIfPlaying = 1;

// A missing progress record counts as locked, so the sound page then shows its lock and the voice
// page picks the locked movie.
bool ProgressUnlocked(int32_t item) {
    const Game::ProgressData* progress = Game::GetRootProgressData();
    return progress != nullptr && progress->IsItemUnlocked(item);
}

// Effect previews use player 0 and voice previews player 1, so when both levels change in one
// callback the second preview does not stop the first.
void PlayPreview(int32_t cue, int32_t player) {
    Game::Sound::StopGameSe(player, kStopIfPlaying);
    Game::Sound::PlayGameSe(cue, player);
}

OptionPreviewSink previewSink = &PlayPreview;

}  // namespace

// Null maps back to PlayPreview, which keeps previewSink callable without a check in OnSetting.
// The setting is shared by every page, not kept per page.
void SetOptionPreviewSink(OptionPreviewSink sink) {
    previewSink = sink != nullptr ? sink : &PlayPreview;
}

OptionUISound::OptionUISound(Game::OptionData* options)
    : OptionValuePage(options, "option_sound.gfx", "SOUND_SETTING", "ID_MEN_2222") {}

void OptionUISound::BeforeParameters() {
    if (movie_.IsValid())
        movie_.Invoke("SetLockInfo",
                      GFx::ValueArray{GFx::Value::Boolean(!ProgressUnlocked(kOptionSoundLockItem))},
                      nullptr);
}

// The four levels go out one higher than stored (7 is sent as 8), while the two switches go
// unchanged. After the leading reset flag the order matches what OnSetting reads, so both must
// change together.
void OptionUISound::SendParameters(int32_t reset) {
    if (!movie_.IsValid() || options_ == nullptr || options_->GetSoundSetting() == nullptr) return;
    const Game::OptionSoundSetting& s = *options_->GetSoundSetting();
    const double values[] = {double(reset),         double(s.GetParam1() + 1),
                             double(s.GetParam2() + 1), double(s.GetParam3() + 1),
                             double(s.GetParam4() + 1), double(s.GetParam5()),
                             double(s.GetParam6())};
    GFx::ValueArray args;
    for (double v : values) args.push_back(GFx::Value::Number(v));
    movie_.Invoke("SetParameters", args, nullptr);
}

// Each argument stands alone: one that is missing or not an integer leaves its field as it was.
// Levels come back one too high, so 3 is stored as 2.
GFx::Value OptionUISound::OnSetting(const GFx::ValueArray& args) {
    if (options_ == nullptr || options_->GetSoundSetting() == nullptr) return GFx::Value("");
    const Game::OptionSoundSetting before = *options_->GetSoundSetting();
    Game::OptionSoundSetting s = before;
    int32_t v = 0;
    if (Game::MovieArgToInt(args, 0, &v)) s.SetParam1(v - 1);
    if (Game::MovieArgToInt(args, 1, &v)) s.SetParam2(v - 1);
    if (Game::MovieArgToInt(args, 2, &v)) s.SetParam3(v - 1);
    if (Game::MovieArgToInt(args, 3, &v)) s.SetParam4(v - 1);
    if (Game::MovieArgToInt(args, 4, &v)) s.SetParam5(v);
    if (Game::MovieArgToInt(args, 5, &v)) s.SetParam6(v);
    // The new volumes are applied before the previews so that a cue is heard at the level just
    // chosen. Comparing with the old copy means a refused or unchanged level plays nothing.
    s.ApplyVolumes();
    if (s.GetParam2() != before.GetParam2()) previewSink(kOptionSePreviewCue, 0);
    if (s.GetParam3() != before.GetParam3()) previewSink(kOptionVoicePreviewCue, 1);
    options_->SetSoundSetting(s);
    return GFx::Value("");
}

// A freshly constructed setting supplies the defaults, so nothing of the stored one survives. No
// preview is played here.
void OptionUISound::ResetSetting() {
    if (options_ == nullptr) return;
    Game::OptionSoundSetting s;
    s.ApplyVolumes();
    options_->SetSoundSetting(s);
}

// The deeper flag is written only for the step down to the voice page, so the caller must give it
// a value first. An unknown code keeps the page running.
int32_t OptionUISound::ResultOfExitCode(const std::string& code, bool* deeper) const {
    if (code == "BACKTO_MENU") return kOptionBackToMenu;
    if (code == "GOTO_VOICE") {
        *deeper = true;
        return kOptionToVoice;
    }
    return kOptionRunning;
}

void OptionUISound::BuildBars(Navigation* bar0, Navigation* bar1) {
    static constexpr OptionGuideItem kBar0[] = {
        {10, "ID_NAV_0036"}, {14, "ID_NAV_0001"}, {2, "ID_NAV_0035"}};
    static constexpr OptionGuideItem kBar1[] = {
        {13, "ID_NAV_0000"}, {14, "ID_NAV_0001"}, {2, "ID_NAV_0035"}};
    BuildOptionGuide(bar0, kBar0, 3);
    BuildOptionGuide(bar1, kBar1, 3);
}

// Only positions 19 to 26 are rearranged: 19 gives fighter 20, 25 gives 19 and 26 gives 22. The
// table holds each of those eight fighters once, which is what makes the way back possible.
int32_t OptionVoiceFighterAt(int32_t position) {
    static constexpr int32_t kMoved[] = {20, 21, 23, 24, 25, 26, 19, 22};
    if (position >= 19 && position <= 26) return kMoved[position - 19];
    return position;
}

// Searches the forward mapping rather than keeping a second table, so the two cannot drift apart.
// Fighter 19 is found at position 25; fighters outside the eight are their own position.
int32_t OptionVoicePositionOf(int32_t fighter) {
    for (int32_t p = 19; p <= 26; ++p)
        if (OptionVoiceFighterAt(p) == fighter) return p;
    return fighter;
}

OptionUIVoice::OptionUIVoice(Game::OptionData* options)
    : OptionValuePage(options, "option_voice_locked.gfx", "VOICE_SETTING", "ID_MEN_2308") {}

bool OptionUIVoice::LoadResources() {
    // The unlock is read once per load and kept, because BuildBars depends on it too. The movie
    // name must be set before the base class loads, or the constructor's locked name would be
    // used.
    unlocked_ = ProgressUnlocked(kOptionVoiceUnlockItem) ? 1 : 0;
    SetMovieName(unlocked_ != 0 ? "option_voice_unlocked.gfx" : "option_voice_locked.gfx");
    return OptionValuePage::LoadResources();
}

// The fields are the reset flag, the first parameter, the mode, then 44 flags by list position, so
// position p is field 3 + p counted from 0. Without a voice record only the reset flag is
// returned.
std::string OptionUIVoice::BuildParameters(int32_t reset) const {
    std::string text = reset == 1 ? "1" : "0";
    const Game::OptionVoiceSetting* v =
        options_ != nullptr ? options_->GetVoiceSetting() : nullptr;
    if (v == nullptr) return text;
    text += "," + std::to_string(v->GetParam1()) + "," + std::to_string(v->GetParam2());
    for (int32_t p = 0; p < Game::OptionVoiceSetting::kFighters; ++p)
        text += "," + std::to_string(v->GetFlagByte(OptionVoiceFighterAt(p)));
    return text;
}

void OptionUIVoice::SendParameters(int32_t reset) {
    if (movie_.IsValid())
        movie_.Invoke("SetParameters", GFx::ValueArray{GFx::Value(BuildParameters(reset))},
                      nullptr);
}

GFx::Value OptionUIVoice::OnSetting(const GFx::ValueArray& args) {
    if (options_ == nullptr || options_->GetVoiceSetting() == nullptr) return GFx::Value("ERROR");
    Game::OptionVoiceSetting v = *options_->GetVoiceSetting();
    int32_t index = -1;
    int32_t value = 0;
    // Valid indexes are 0 to 45: two settings, then 44 list positions. Index 21 is position 19,
    // which is fighter 20. Checking here keeps index - 2 within the list below.
    if (!Game::MovieArgToInt(args, 0, &index) || index < 0 ||
        index > Game::OptionVoiceSetting::kFighters + 1)
        return GFx::Value("ERROR");
    const bool haveValue = Game::MovieArgToInt(args, 1, &value);
    if (index == 0) {
        if (haveValue) v.SetParam1(value);
    } else if (index == 1) {
        // Mode 0 or 1 sets every fighter's flag to it; mode 2 keeps them.
        if (haveValue) v.SetParam2(value);
    } else if (haveValue) {
        // A fighter's own flag makes the mode "per fighter".
        v.SetFighterVoiceFlag(OptionVoiceFighterAt(index - 2), value);
    }
    // The record must be stored before sending, since BuildParameters reads it from options_. A
    // missing or refused value also gets here, and the movie is then told the unchanged state.
    options_->SetVoiceSetting(v);
    SendParameters(0);
    return GFx::Value("");
}

void OptionUIVoice::ResetSetting() {
    if (options_ == nullptr || options_->GetVoiceSetting() == nullptr) return;
    Game::OptionVoiceSetting v = *options_->GetVoiceSetting();
    v.SetParam1(1);
    // Mode 1 sets all 44 fighter flags to 1 as well.
    v.SetParam2(1);
    options_->SetVoiceSetting(v);
}

int32_t OptionUIVoice::ResultOfExitCode(const std::string& code, bool*) const {
    return code == "BACKTO_SOUND" ? kOptionBackToSound : kOptionRunning;
}

void OptionUIVoice::BuildBars(Navigation* bar0, Navigation* bar1) {
    static constexpr OptionGuideItem kBar0[] = {
        {10, "ID_NAV_0036"}, {14, "ID_NAV_0001"}, {2, "ID_NAV_0035"}};
    // This array is not static because its first entry depends on this page's unlock; a static one
    // would keep the first page's choice. While locked, both bars are the same.
    const OptionGuideItem bar1Items[] = {
        {unlocked_ != 0 ? 13 : 10, "ID_NAV_0036"}, {14, "ID_NAV_0001"}, {2, "ID_NAV_0035"}};
    BuildOptionGuide(bar0, kBar0, 3);
    BuildOptionGuide(bar1, bar1Items, 3);
}

}  // namespace Prelk::GameEvents
