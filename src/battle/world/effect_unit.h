// The effect unit (battle unit 7) lives with the visual effects.
#pragma once

#include "battle/vfx/effect_unit.h"
