// The side of a script trigger's sender.
#include "battle/hud/base/hud_script_trigger.h"

#include "battle/action/action_actor.h"
#include "battle/base/system_link.h"
#include "battle/base/type_cast_cache.h"
#include "battle/fighter/actor/chara_unit.h"

namespace Prelk::Game::Battle::Hud {

// The result is written only after the cast succeeds, so a false return leaves it as it was.
bool DecodeScriptTrigger(const Message& message, ScriptTrigger* out) {
    if (out == nullptr || message.GetKind() != kMessageTrigger) return false;
    const auto* script = dynamic_cast<const Action::ScriptTriggerMessage*>(&message);
    if (script == nullptr) return false;
    out->fields = DecodeTrigger(*script);
    out->side = -1;
    ISystem* system = ISystem::GetInstance();
    const Action::Actor* source = script->GetSource();
    // Still true, because the fields are decoded and only the side stays -1.
    if (system == nullptr || source == nullptr) return true;
    for (int32_t side = 0; side < 2; ++side) {
        // Actors are matched by address. The source is not null here, so an actor whose cast gives
        // null cannot match.
        if (CachedCast<const Action::Actor>(system->GetActor(side)) == source) {
            out->side = side;
            break;
        }
    }
    return true;
}

}  // namespace Prelk::Game::Battle::Hud
