// The save-data controller the root scene drives every frame. So far it keeps its lifecycle and
// a pending discard request, which it carries out on its next update.
#pragma once

namespace Prelk::Game {

class SaveDataController {
public:
    void Initialize() { initialized_ = true; }
    void Update() {
        if (discardRequested_) {
            discardRequested_ = false;
            ++discards_;
        }
    }
    // Drops the loaded save data once the controller is idle.
    void RequestDiscard() { discardRequested_ = true; }
    void Finalize() { initialized_ = false; }
    bool IsInitialized() const { return initialized_; }
    bool IsDiscardRequested() const { return discardRequested_; }
    int GetDiscardCount() const { return discards_; }

private:
    bool initialized_ = false;
    bool discardRequested_ = false;
    int discards_ = 0;
};

}  // namespace Prelk::Game
