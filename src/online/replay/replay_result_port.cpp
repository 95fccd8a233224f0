// The replay channel's way to its result menu.
#include "online/replay/replay_result_port.h"

namespace Prelk::GameEvents::Network::ReplayChannel {

namespace {
ResultMenuMaker g_maker = nullptr;
}  // namespace

void SetResultMenuMaker(ResultMenuMaker maker) {
    g_maker = maker;
}

std::unique_ptr<IResultMenu> MakeResultMenu() {
    return g_maker != nullptr ? g_maker() : nullptr;
}

}  // namespace Prelk::GameEvents::Network::ReplayChannel
