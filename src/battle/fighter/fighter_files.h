// The fighter's file kinds as battle file resources, with the load-time check each one gets
// when its bytes arrive: a corrupt action script, command file or animation is refused with a
// clear error instead of reaching the fighter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "battle/action/action_file.h"
#include "battle/command/command_data.h"
#include "battle/resource/battle_resource.h"
#include "render/assets/em_model.h"

namespace Prelk::Eva {
// Animation files start with the least header under the "#EMA" signature.
using EMA_HEADER = EmLeastHeader;
}  // namespace Prelk::Eva

namespace Prelk::Game::Battle {

using BAC_HEADER = Action::ActionFileHeader;
using BCM_HEADER = Command::CommandFileHeader;

template <>
struct ResourceFileCheck<BAC_HEADER> {
    static bool Check(const uint8_t* bytes, std::size_t size, std::string* error) {
        Action::ActionFile file;
        return Action::ActionFile::Open(bytes, size, &file, error) &&
               Action::CheckFighterActions(file, error);
    }
};

template <>
struct ResourceFileCheck<BCM_HEADER> {
    // The recogniser never reads the tag, but a file without it is not a command file.
    static bool Check(const uint8_t* bytes, std::size_t size, std::string* error) {
        if (bytes == nullptr || size < sizeof(Command::kCommandFileTag) ||
            std::memcmp(bytes, Command::kCommandFileTag, sizeof(Command::kCommandFileTag)) != 0) {
            if (error != nullptr) *error = "command file: no \"#BCM\" tag";
            return false;
        }
        return Command::CommandData::Load(bytes, size, nullptr, error);
    }
};

template <>
struct ResourceFileCheck<Eva::EMA_HEADER> {
    static bool Check(const uint8_t* bytes, std::size_t size, std::string* error) {
        if (Eva::EmCheckLeastFile(bytes, size, Eva::kEmAnimationSignature)) return true;
        if (error != nullptr) *error = "not an animation file";
        return false;
    }
};

using AnimationResource = FileResource<Eva::EMA_HEADER>;
using ActionScriptResource = FileResource<BAC_HEADER>;
using CommandDataResource = FileResource<BCM_HEADER>;

}  // namespace Prelk::Game::Battle

namespace Prelk::Game::Chara {
// Secondary motion of hair and cloth. Least form: the ".bsr" bytes, not yet bound to a model.
struct BSR_HEADER;
using SecondaryResource = Battle::FileResource<BSR_HEADER>;
}  // namespace Prelk::Game::Chara

#include "battle/fighter/secondary_file.h"

namespace Prelk::Game::Battle {
// A signed ".bsr" whose tables reach outside the file is refused at load; one without the
// signature passes and builds no secondary motion.
template <>
struct ResourceFileCheck<Game::Chara::BSR_HEADER> {
    static bool Check(const uint8_t* bytes, std::size_t size, std::string* error) {
        return Game::Chara::CheckSecondaryFile(bytes, size, error);
    }
};
}  // namespace Prelk::Game::Battle
