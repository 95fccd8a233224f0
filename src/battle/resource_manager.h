// The battle resource manager, whose "Battle Resource" thread turns loaded battle files into
// engine objects. Least form: started and stopped only; the thread, the command queue and the
// texture cache are left out.
#pragma once

#include <cstdint>

namespace Prelk::Game::Battle {

class ResourceManager {
public:
    static ResourceManager* GetInstance();
    int32_t Initialize() {
        started_ = true;
        return 0;
    }
    void Finalize() { started_ = false; }
    bool IsStarted() const { return started_; }

private:
    bool started_ = false;
};

inline ResourceManager* ResourceManager::GetInstance() {
    static ResourceManager instance;
    return &instance;
}

}  // namespace Prelk::Game::Battle
