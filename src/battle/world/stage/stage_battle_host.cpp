// The stage's battle host.
#include "battle/world/stage/stage_battle_host.h"

#include <atomic>

namespace Prelk::Game::Battle::Stage {

namespace {
IBattleHost& NeutralHost() {
    static IBattleHost host;
    return host;
}
// Kept as a bare pointer, so whoever installs a host must keep it alive until another replaces it.
std::atomic<IBattleHost*>& InstalledHost() {
    static std::atomic<IBattleHost*> host{nullptr};
    return host;
}
}  // namespace

IBattleHost* GetBattleHost() {
    // Pairs with the release store below: a thread that sees the pointer also sees the host's
    // earlier setup.
    IBattleHost* host = InstalledHost().load(std::memory_order_acquire);
    return host != nullptr ? host : &NeutralHost();
}

void SetBattleHost(IBattleHost* host) {
    InstalledHost().store(host, std::memory_order_release);
}

}  // namespace Prelk::Game::Battle::Stage
