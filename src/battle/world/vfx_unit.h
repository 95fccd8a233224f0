// The visual-effects unit (battle unit 2). Least form: keeps a training snapshot key and the draw
// switches the world step sets; the effects, their signals and drawing are left out, so no
// effect ever carries a box attribute.
#pragma once

#include "battle/unit.h"
#include "battle/world_links.h"

namespace Prelk::Game::Battle::Vfx {

class Unit final : public Battle::IUnit, public KeyedSnapshot, public IVfxWorldLink {
public:
    static Battle::IUnit* Create() { return new Unit(); }

    bool HasEffectWithBoxAttribute(uint32_t) const override { return false; }
    // `which` is a mask of effect draw groups.
    void SetDrawSwitch(int32_t which, bool on) override {
        const uint32_t bits = static_cast<uint32_t>(which);
        drawSwitch_ = on ? drawSwitch_ | bits : drawSwitch_ & ~bits;
    }
    uint32_t GetDrawSwitch() const { return drawSwitch_; }

private:
    uint32_t drawSwitch_ = 0xFFFFFFFFu;
};

}  // namespace Prelk::Game::Battle::Vfx
