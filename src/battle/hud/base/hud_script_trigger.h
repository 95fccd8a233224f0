// The fighters' script triggers the HUD answers: the script events of the HUD's category that a
// fighter broadcasts, with the side of the fighter that sent them.
#pragma once

#include <cstdint>

#include "battle/base/message.h"
#include "battle/hud/base/hud_messages.h"

namespace Prelk::Game::Battle::Hud {

inline constexpr int32_t kTriggerCategoryHud = 5;

struct ScriptTrigger {
    int32_t side = -1;  // -1 when the sender is no fighter of the battle
    TriggerFields fields;
};

// False when the message is no fighter's script trigger.
bool DecodeScriptTrigger(const Message& message, ScriptTrigger* out);

}  // namespace Prelk::Game::Battle::Hud
