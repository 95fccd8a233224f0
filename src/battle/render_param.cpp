// The battle's render-parameter store (least form).
#include "battle/render_param.h"

namespace Prelk::Game::Battle::RenderParam {

namespace {
bool committed = false;
}  // namespace

void Commit() {
    committed = true;
}

void Reset() {
    committed = false;
}

bool IsCommitted() {
    return committed;
}

void ApplyRimLight() {}
void ApplyAmbientOcclusion() {}

}  // namespace Prelk::Game::Battle::RenderParam
