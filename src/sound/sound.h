// The sound layer as a whole: the engine's audio layer and the game sound manager over it.
#pragma once

#include "sound/em_sound.h"
#include "sound/sound_manager.h"
