// The battle's console lines, heard from the battle's own messages (never polled): the fighters
// and the stage when a battle or a rematch begins, each round's fight, how each round ended and
// who won it, the match's winner and the battle's end. Lines look like the boot's and the
// scenes': "battle: ...".
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "battle/base/message_hub.h"

namespace Prelk {
namespace Game {
struct BattleSetup;
}

class BattleConsole final : public Game::Battle::IMessageReceivable {
public:
    using Writer = std::function<void(const std::string& line)>;
    // The set-up of the battle that sends the messages (the stage and the fighters' codes).
    using SetupSource = std::function<const Game::BattleSetup*()>;

    // By default the lines go to standard output and the set-up is the battle system's.
    explicit BattleConsole(Writer writer = {}, SetupSource setup = {});

    void Receive(const Game::Battle::Message& message) override;

private:
    void Write(const std::string& line);
    // "player 1 (ZEB)", by side.
    std::string Player(int32_t side) const;

    Writer writer_;
    SetupSource setup_;
    int32_t round_ = 0;
    const char* finish_ = nullptr;  // how the current round ended, once announced
};

}  // namespace Prelk
