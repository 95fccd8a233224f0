// The versus battle's pause menus. Least form: nothing to load or draw, and the pause unit
// resumes at once on START; the scene already drives it through its whole life.
#pragma once

#include <cstdint>

namespace Prelk::Game::Pause {

class VsPauseMenuManager {
public:
    void LoadResources() {
        loaded_ = true;
        ++loads_;
    }
    bool IsReady() const { return loaded_; }
    void Update() {}
    void Draw() {}
    void UnloadResources() { loaded_ = false; }
    bool IsLoaded() const { return loaded_; }
    int32_t GetLoadCount() const { return loads_; }

private:
    bool loaded_ = false;
    int32_t loads_ = 0;
};

}  // namespace Prelk::Game::Pause
