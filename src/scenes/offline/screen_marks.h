// Marks drawn over every scene: the network activity icon and the edition mark.
#pragma once

#include "ui/loaded_resource.h"

namespace Prelk::GameEvents {

// Ready once its movie has loaded.
class NetIcon : public Game::LoadedResource {
public:
    void Initialize() { Load(); }
    bool IsReady() const { return IsLoaded(); }
    void Update() { ++updates_; }
    void Draw() { ++draws_; }
    int GetUpdateCount() const { return updates_; }
    int GetDrawCount() const { return draws_; }

private:
    int updates_ = 0;
    int draws_ = 0;
};

class EditionMark {
public:
    void Update() { ++updates_; }
    void Draw() { ++draws_; }
    int GetUpdateCount() const { return updates_; }
    int GetDrawCount() const { return draws_; }

private:
    int updates_ = 0;
    int draws_ = 0;
};

}  // namespace Prelk::GameEvents
