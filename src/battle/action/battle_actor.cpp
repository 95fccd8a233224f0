// The interned actor names and the world matrix's start value.
#include "battle/action/battle_actor.h"

#include <mutex>
#include <set>
#include <string>

namespace Prelk::Game::Prop {

const char* InternName(const char* name) {
    // Built on first use and destroyed at exit; set nodes never move, so the entries' text stays
    // where it is.
    static std::mutex lock;
    static std::set<std::string, std::less<>> names;
    std::lock_guard<std::mutex> guard(lock);
    return names.emplace(name != nullptr ? name : "").first->c_str();
}

Actor3D::Actor3D() : worldMatrix{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}} {}

}  // namespace Prelk::Game::Prop
