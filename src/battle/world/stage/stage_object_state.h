// The words of a stage object the battle's determinism checks cover: its motions, transform,
// look and swing state and its reaction (included by stage_object.h).
#pragma once

#include "battle/world/stage/stage_object.h"
#include "battle/world/stage/stage_reaction.h"

namespace Prelk::Game::Battle::Stage {

template <class Hasher>
void Object::VisitStateWords(Hasher& h) const {
    const auto word = [&h](auto v) {
        uint32_t bits = 0;
        static_assert(sizeof v == 4);
        __builtin_memcpy(&bits, &v, 4);
        h.Word(bits);
    };
    word(state_ & ~kObjectBlendSourceTaken);
    word(flags_);
    for (float v : position_) word(v);
    for (float v : rotation_) word(v);
    word(scale_);
    word(motionIndex_);
    word(motionFrame_);
    word(motionSpeed_);
    word(materialMotionIndex_);
    word(materialMotionFrame_);
    word(blendWeight_);
    for (float v : lookAngles_) word(v);
    word(lookWeight_);
    word(blinkTimer_);
    word(blinkState_);
    for (int32_t i = 0; i < swingCount_; ++i) {
        word(swingJoints_[i].angleX);
        word(swingJoints_[i].angleZ);
    }
    word(random_.GetSeed());
    word(reaction_ != nullptr ? 1 : 0);
    if (reaction_ != nullptr) reaction_->VisitStateWords(h);
}

}  // namespace Prelk::Game::Battle::Stage
