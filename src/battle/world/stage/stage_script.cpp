// The stage script libraries in registration order; each library lives in its own file.
#include "battle/world/stage/stage_script.h"

#include "battle/world/stage/stage_effect_library.h"
#include "battle/world/stage/stage_light_library.h"
#include "battle/world/stage/stage_script_args.h"
#include "battle/world/stage/stage_script_object.h"
#include "battle/world/stage/stage_script_reaction.h"
#include "battle/world/stage/stage_script_tables.h"
#include "battle/world/stage/stage_sound_library.h"
#include "battle/world/stage/stage_unit_collisions_scripts.h"
#include "battle/world/stage/stage_unit.h"
#include "engine/em_lua_script.h"
#include "engine/em_lua_state.h"

namespace Prelk::Game::Battle::Stage {

// RegisterScriptLibraries and ScriptHost::Create both walk this list up to the null name, so a new
// row must go before it. The extern declaration in the header gives the const array external
// linkage; without it the script host could not link to it.
const ScriptLibrary ScriptLibraryList[] = {
    {"Setup", kSetupLibrary},   {"Object", kObjectLibrary}, {"Reaction", kReactionLibrary},
    {"Effect", kEffectLibrary}, {"Light", kLightLibrary},   {"Coli", kColiLibrary},
    {"Sound", kSoundLibrary},   {"Bonus", kBonusLibrary},   {"Util", kUtilLibrary},
    {nullptr, nullptr},
};

void RegisterScriptLibraries(Eva::IEmLuaScript* host) {
    if (host == nullptr) return;
    // RegisterLibrary takes the functions first and the name second, the reverse of the field
    // order in ScriptLibrary.
    for (const ScriptLibrary* library = ScriptLibraryList; library->name != nullptr; ++library)
        host->RegisterLibrary(library->functions, library->name);
}

}  // namespace Prelk::Game::Battle::Stage
