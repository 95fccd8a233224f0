// Title, icon, flag and area textures and user text, shared by the menus. Ready once its files
// have loaded.
#pragma once

#include "ui/loaded_resource.h"

namespace Prelk::Game {

class UserResource : public LoadedResource {
public:
    bool IsReady() const { return IsLoaded(); }
};

}  // namespace Prelk::Game
