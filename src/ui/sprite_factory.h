// The sprite factory and its resources live with the sprite layer (ui/sprite/sprite_resources.h);
// this name stays for the screens that include it.
#pragma once

#include "ui/sprite/sprite_resources.h"
