// The menu the replay channel shows when a replay it plays back has ended. The result screens
// that provide it sit above the channel, so the channel reaches the menu through this
// interface and the maker the game installs at start.
#pragma once

#include <cstdint>
#include <memory>

namespace Prelk::GameEvents::Network::ReplayChannel {

class IResultMenu {
public:
    virtual ~IResultMenu() = default;
    // Mode 0: a replay from the player's own list; 1: one from the channel, which may be saved.
    virtual void Load(int32_t mode) = 0;
    // Polled in the playback's ready test.
    virtual bool CreateIfLoaded() = 0;
    virtual void Reset() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // 0 continue, 1 save and leave (mode 1 only), 2 leave; -1 while none.
    virtual int32_t Update() = 0;
    virtual void Draw() = 0;
    virtual void Unload() = 0;
};

using ResultMenuMaker = std::unique_ptr<IResultMenu> (*)();
void SetResultMenuMaker(ResultMenuMaker maker);
// A new menu; null while nothing provides one.
std::unique_ptr<IResultMenu> MakeResultMenu();

}  // namespace Prelk::GameEvents::Network::ReplayChannel
