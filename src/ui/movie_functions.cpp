#include "ui/movie_functions.h"

#include "platform/afx_system.h"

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

}  // namespace Prelk::Game
