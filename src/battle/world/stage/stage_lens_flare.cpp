// Stage lens flare (least form).
#include "battle/world/stage/stage_lens_flare.h"

#include <algorithm>

#include "render/assets/em_texture_list.h"

namespace Prelk::Game::Battle::Stage {

LensFlare* LensFlare::Create() {
    auto* flare = new LensFlare();
    flare->ResetElements();
    return flare;
}

void LensFlare::ResetElements() {
    elements_.assign(kMaxElements, Element{});
}

void LensFlare::Setup(Eva::EmTextureList* textures, int32_t count, const float* position) {
    ResetElements();
    textures_ = textures;
    SetElementCount(count);
    const float origin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    SetWorldPosition(position != nullptr ? position : origin);
}

int32_t LensFlare::GetTextureCount() const {
    return textures_ != nullptr ? textures_->GetCount() : 0;
}

void LensFlare::SetElementCount(int32_t count) {
    elementCount_ = std::clamp(count, 0, kMaxElements);
}

void LensFlare::SetElement(int32_t index, const Element& element) {
    if (index < 0 || index >= kMaxElements) return;
    if (static_cast<size_t>(index) >= elements_.size()) elements_.resize(kMaxElements);
    elements_[static_cast<size_t>(index)] = element;
}

void LensFlare::SetWorldPosition(const float position[4]) {
    std::copy(position, position + 4, worldPosition_);
}

}  // namespace Prelk::Game::Battle::Stage
