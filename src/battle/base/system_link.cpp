#include "battle/base/system_link.h"

namespace Prelk::Game::Battle {

namespace {
// Constant-initialised, so a registration made while other objects start up is never lost.
ISystem::InstanceSource instanceSource = nullptr;
}  // namespace

ISystem* ISystem::GetInstance() {
    return instanceSource != nullptr ? instanceSource() : nullptr;
}

void ISystem::SetInstanceSource(InstanceSource source) {
    instanceSource = source;
}

int32_t ISystem::GroupSide(const SideGroup& group, int32_t n) {
    return n >= 0 && n < group.count ? group.sides[n] : -1;
}

bool ISystem::IsInGroup(const SideGroup& group, int32_t side) {
    return (side == 0 || side == 1) && (group.mask & (1u << side)) != 0;
}

}  // namespace Prelk::Game::Battle
