// The battle's console lines, from message sequences as the battle sends them.
#include "app/battle_console.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/base/battle_setup.h"
#include "battle/base/message.h"

namespace Prelk {
namespace {

using Game::Battle::FlowMessage;
using Game::Battle::Message;
using Game::Battle::Hud::AnnounceMessage;
using Game::Battle::Hud::CockpitMessage;
using Game::Battle::Hud::ResultMessage;
using ::testing::ElementsAreArray;

std::unique_ptr<Message> Flow(int32_t state) {
    return std::make_unique<FlowMessage>(state);
}
// The word lands in word 0, where the console looks for the winner's side; kinds that carry no
// winner leave it at 0.
std::unique_ptr<Message> Announce(int32_t kind, int32_t word = 0) {
    const int32_t words[3] = {word, 0, 0};
    return std::make_unique<AnnounceMessage>(kind, words, 3);
}
std::unique_ptr<Message> Result(int32_t kind, int32_t winner) {
    // The console reads only word 0 of a result, so the other two words do not affect the expected
    // lines.
    const int32_t words[3] = {winner, 1, 0};
    return std::make_unique<ResultMessage>(kind, words, 3);
}
std::unique_ptr<Message> Cockpit(int32_t kind, int32_t side) {
    // A HUD message whose HUD kind is neither an announcement nor a result, so it passes through
    // both branches without a line.
    const int32_t words[3] = {side, 0, 1};
    return std::make_unique<CockpitMessage>(kind, words, 3);
}

TEST(BattleConsoleTest, LinesFollowTheBattlesMessages) {
    Game::BattleSetup setup;
    setup.Players[0].Fighter = 0;  // ZEB
    setup.Players[1].Fighter = 1;  // VAQ
    setup.Block.Stage = 16;        // CNX
    struct Case {
        const char* name;
        // A function rather than a ready list: unique_ptr cannot be copied out of an initializer
        // list, so each case builds its messages when called. The lambdas must stay without
        // captures to convert to this pointer type.
        std::vector<std::unique_ptr<Message>> (*messages)();
        std::vector<std::string> lines;
    } cases[] = {
        {"a match of two rounds and its winner",
         [] {
             std::vector<std::unique_ptr<Message>> m;
             m.push_back(Flow(10));
             m.push_back(Announce(1));  // ready: no line
             m.push_back(Flow(2));
             // Stores "knock-out" without writing; the line comes with Announce(11, 1) below,
             // whose side 1 prints as player 2.
             m.push_back(Announce(4));
             m.push_back(Cockpit(2, 1));  // the HUD's round marks: no line
             m.push_back(Announce(11, 1));
             // State 14 matches none of the states the console follows, so it adds no line and
             // leaves the round count at 1.
             m.push_back(Flow(14));
             m.push_back(Flow(2));
             m.push_back(Announce(6));
             m.push_back(Announce(11, 1));
             // Kind 1 is the highest result kind that still writes a line.
             m.push_back(Result(1, 1));
             m.push_back(Flow(11));
             return m;
         },
         {"battle: ZEB against VAQ on stage CNX", "battle: round 1, fight",
          "battle: round 1 ends by knock-out, won by player 2 (VAQ)", "battle: round 2, fight",
          "battle: round 2 ends by time over, won by player 2 (VAQ)",
          "battle: the match goes to player 2 (VAQ)", "battle: over"}},
        {"a drawn round, a local player's win and a drawn match",
         [] {
             std::vector<std::unique_ptr<Message>> m;
             m.push_back(Flow(10));
             m.push_back(Flow(2));
             m.push_back(Announce(5));
             m.push_back(Announce(7));
             m.push_back(Flow(2));
             // No finish was announced since the second fight, so the line has no " by ..." part.
             // It would say "double knock-out" if the fight did not clear the first round's
             // ending.
             m.push_back(Announce(9, 0));  // a win called for the player at this machine
             // A winner of -1 is neither side, which gives the drawn match.
             m.push_back(Result(0, -1));
             return m;
         },
         {"battle: ZEB against VAQ on stage CNX", "battle: round 1, fight",
          "battle: round 1 ends by double knock-out, a draw", "battle: round 2, fight",
          "battle: round 2 ends, won by player 1 (ZEB)", "battle: the match is a draw"}},
        {"a rematch counts its rounds again; other results say nothing",
         [] {
             std::vector<std::unique_ptr<Message>> m;
             m.push_back(Flow(10));
             m.push_back(Flow(2));
             // Arrives in the middle of round 1: the count goes back to 0, so the next fight is
             // announced as round 1 and not 2.
             m.push_back(Flow(12));
             m.push_back(Flow(2));
             // Kinds 2 and 3 return before the winner is read, so side 0 here must not produce a
             // line.
             m.push_back(Result(2, 0));
             m.push_back(Result(3, 0));
             return m;
         },
         {"battle: ZEB against VAQ on stage CNX", "battle: round 1, fight",
          "battle: rematch, ZEB against VAQ on stage CNX", "battle: round 1, fight"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        // A new console for each case, so no round count or ending carries over. It holds
        // references to lines and setup, which are declared earlier and so outlive it.
        BattleConsole console([&lines](const std::string& line) { lines.push_back(line); },
                              [&setup] { return &setup; });
        for (const std::unique_ptr<Message>& message : c.messages()) console.Receive(*message);
        EXPECT_THAT(lines, ElementsAreArray(c.lines)) << c.name;
    }
}

TEST(BattleConsoleTest, UnknownFightersAndStagesAreMarked) {
    Game::BattleSetup setup;
    // Ids without a code, one past the known fighters and one negative; each must print as "?".
    setup.Players[0].Fighter = 44;
    setup.Players[1].Fighter = -1;
    setup.Block.Stage = -1;
    std::vector<std::string> lines;
    BattleConsole console([&lines](const std::string& line) { lines.push_back(line); },
                          [&setup] { return &setup; });
    console.Receive(FlowMessage(10));
    // No fight came first, so the round is still 0. Side 5 is outside Players: the number prints
    // as 5 + 1 = 6 and the code as "?" without indexing the array.
    console.Receive(*Announce(11, 5));
    EXPECT_THAT(lines, ElementsAreArray({"battle: ? against ? on stage ?",
                                         "battle: round 0 ends, won by player 6 (?)"}));
}

}  // namespace
}  // namespace Prelk
