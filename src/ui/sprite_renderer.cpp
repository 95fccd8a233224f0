// Sprite renderer singleton and screen layout.
#include "ui/sprite_renderer.h"

namespace Prelk {

namespace Eva {
EmSpriteRenderer* EmSpriteRenderer::GetInstance() {
    static EmSpriteRenderer instance;
    return &instance;
}
}  // namespace Eva

void EmSpriteRegisterFilters() {
    Eva::EmSpriteRenderer::GetInstance()->MarkFiltersRegistered();
}

void EmUpdateScreenLayout(int32_t) {}

}  // namespace Prelk
