// The camera unit (battle unit 4). Least form: one fixed camera record and a training snapshot
// key; framing, focus tracking, animation cameras and shake are left out.
#pragma once

#include "battle/unit.h"

namespace Prelk::Game::Battle::Camera {

// The current camera: eye and target points (x, y, z, w).
struct State {
    float eye[4] = {0.0f, 1.0f, -3.0f, 1.0f};
    float target[4] = {0.0f, 1.0f, 0.0f, 1.0f};
};

class Unit : public Battle::IUnit, public KeyedSnapshot {
public:
    static Battle::IUnit* Create() { return new Unit(); }
    virtual const State& GetCurrentCamera() const { return state_; }
    void SetCurrentCamera(const State& state) { state_ = state; }

private:
    State state_;
};

}  // namespace Prelk::Game::Battle::Camera
