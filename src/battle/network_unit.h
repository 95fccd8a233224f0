// The battle network unit (battle unit 9). Least form: counts its start hook and resyncs; the
// input rings, packets and the spectator stream are left out.
#pragma once

#include <cstdint>

#include "battle/unit.h"

namespace Prelk::Game::Battle::Network {

class Unit : public Battle::IUnit {
public:
    static Battle::IUnit* Create() { return new Unit(); }
    virtual void StartNetworkHook() { ++hookCalls_; }
    virtual void Resynchronize() { ++resyncs_; }
    int32_t GetHookCalls() const { return hookCalls_; }
    int32_t GetResyncs() const { return resyncs_; }

private:
    int32_t hookCalls_ = 0;
    int32_t resyncs_ = 0;
};

}  // namespace Prelk::Game::Battle::Network
