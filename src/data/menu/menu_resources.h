// Resources the menus share: the menu sound players (with the menu music) and the fighter
// portraits.
#pragma once

#include "data/menu/menu_bgm.h"
#include "data/menu/menu_portraits.h"
#include "data/menu/sound_player.h"
#include "data/menu/sound_player_manager.h"
