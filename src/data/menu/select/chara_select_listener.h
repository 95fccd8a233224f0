// What the character select tells the one who listens (the online character select sends the
// local player's choices to the other side with it). Every operation does nothing by default.
#pragma once

#include <cstdint>

namespace Prelk::GameEvents::CharaSelect {

class IControlListener {
public:
    virtual ~IControlListener() = default;
    virtual void OnCursorFighter(int32_t /*player*/, const char* /*code*/) {}
    virtual void OnDecideFighter(int32_t /*player*/, const char* /*code*/, int32_t /*costume*/,
                                 int32_t /*colour*/, int32_t /*appeal*/, int32_t /*comment*/,
                                 int32_t /*regulation*/) {}
    virtual void OnSuperMove(int32_t /*player*/, int32_t /*superMove*/) {}
    // 0: the countdown forced the fighter decisions; 1: it forced a super-move decision.
    virtual void OnTimeUp(int32_t /*kind*/) {}
};

}  // namespace Prelk::GameEvents::CharaSelect
