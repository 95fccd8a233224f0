// The fighter's file kinds as battle file resources, with the load-time check each one gets
// when its bytes arrive: a corrupt action script, command file or animation is refused with a
// clear error instead of reaching the fighter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "battle/action/action_file.h"
#include "battle/fighter/loading/animation_file_check.h"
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

// The whole file is read as the fighter will read it, keys included.
template <>
struct ResourceFileCheck<Eva::EMA_HEADER> {
    static bool Check(const uint8_t* bytes, std::size_t size, std::string* error) {
        return Game::Chara::CheckAnimationFile(bytes, size, error);
    }
};

using AnimationResource = FileResource<Eva::EMA_HEADER>;
using ActionScriptResource = FileResource<BAC_HEADER>;
using CommandDataResource = FileResource<BCM_HEADER>;

}  // namespace Prelk::Game::Battle

namespace Prelk::Game::Chara {
// Secondary motion of hair and cloth: a resource of its own, bound to the costume's model
// (secondary_resource.h); it checks its ".bsr" when it builds.
class SecondaryResource;
}  // namespace Prelk::Game::Chara
