#include "ui/movie_functions.h"

#include <cmath>

#include "platform/afx_system.h"
#include "sound/sound_manager.h"
#include "ui/gfx_manager.h"

namespace Prelk::Game {

void AdvanceMovie(GFx::MovieHandle* movie) {
    if (movie == nullptr || !movie->IsValid()) return;
    Afx::System* system = Afx::System::GetInstance();
    if (system == nullptr || system->IsPaused()) return;
    movie->Advance(system->GetGameTimer()->GetDeltaSeconds());
}

void DrawMovie(GFx::MovieHandle* movie, uint32_t layer) {
    if (movie == nullptr || !movie->IsValid()) return;
    movie->Draw((layer & 0xFFFFF) | kUiLayerKeyBase, 0);
}

void DrawMovieWithKey(GFx::MovieHandle* movie, const uint32_t* sortKey) {
    if (movie == nullptr || !movie->IsValid() || sortKey == nullptr) return;
    movie->Draw(*sortKey, 0);
}

int32_t RequestSoundCue(const GFx::ValueArray& args) {
    if (args.empty() || args[0].GetType() != GFx::Value::kNumber) return -1;
    const float cue = static_cast<float>(args[0].GetNumber());
    // Cue numbers are small; anything else (NaN, negative, huge values) plays nothing.
    if (!std::isfinite(cue) || cue < 0.0f || cue >= 65536.0f) return -1;
    return static_cast<int32_t>(cue);
}

GFx::Value RequestSound(const GFx::MovieHandle&, const GFx::ValueArray& args) {
    const int32_t cue = RequestSoundCue(args);
    if (cue >= 0) Sound::PlayGameSe(cue, 0);
    return GFx::Value::Number(1.0);
}

void RegisterRequestSound() {
    GFx::Manager::GetInstance()->AddGlobalCallback("RequestSound", &RequestSound);
}

}  // namespace Prelk::Game
