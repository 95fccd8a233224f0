// A stage prop named by its checked handle, as the collisions and the sound keep the props that
// carry them: a destroyed prop's handle finds nothing, so nothing outlives its prop by a pointer.
// The stage unit answers where a prop's bone is.
#pragma once

#include <cstdint>

namespace Prelk::Game::Battle::Stage {

struct PropRef {
    bool held = false;
    uint32_t slot = 0;
    uint32_t generation = 0;
};

class IPropNodes {
public:
    // The translation row of bone `node`'s world matrix of the prop; false for a prop or a bone
    // that is not there.
    virtual bool GetPropNode(const PropRef& prop, int32_t node, float out[3]) const = 0;

protected:
    ~IPropNodes() = default;
};

}  // namespace Prelk::Game::Battle::Stage
