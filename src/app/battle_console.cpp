// The battle's console lines.
#include "app/battle_console.h"

#include <cstdio>

#include "battle/base/battle_setup.h"
#include "battle/base/flow_state.h"
#include "battle/base/message.h"
#include "battle/system/battle_system.h"
#include "data/tables/fighter_table.h"
#include "data/tables/stage_table.h"

namespace Prelk {
namespace {

using Game::Battle::FlowMessage;
using Game::Battle::Message;
using Game::Battle::Hud::AnnounceMessage;
using Game::Battle::Hud::ResultMessage;

// Flow states the lines follow (the battle's own numbering).
constexpr int32_t kFlowBattleOver = 11;
// Handled like kFlowFirstRound: both reset the round count and name the fighters and the stage,
// and this one adds "rematch, " to the line.
constexpr int32_t kFlowMatchStart = 12;

// The referee's announcements: how a round finished, then who won it.
constexpr int32_t kAnnounceKnockOut = 4;
constexpr int32_t kAnnounceDoubleKnockOut = 5;
constexpr int32_t kAnnounceTimeOver = 6;
// Kinds 4 to 6 only store how the round ended; this kind and 9 to 11 write the line.
constexpr int32_t kAnnounceDraw = 7;
constexpr int32_t kAnnounceYouWin = 9;
constexpr int32_t kAnnounceYouLose = 10;
constexpr int32_t kAnnounceWinner = 11;
// Result kinds 0 (arcade) and 1 (every other battle) carry the match's winner first.
constexpr int32_t kResultMatchOther = 1;

// Building a std::string from a null char pointer is undefined, so each code lookup passes through
// here before its result is joined to a line.
const char* Code(const char* code) {
    return code != nullptr ? code : "?";
}

}  // namespace

BattleConsole::BattleConsole(Writer writer, SetupSource setup)
    : writer_(std::move(writer)), setup_(std::move(setup)) {
    // Calling an empty std::function throws, so setup_ is filled here. The lambda asks the battle
    // system on each call, so the set-up is read when a message arrives, not when the console is
    // built.
    if (!setup_) setup_ = [] { return Game::Battle::System::GetInstance()->GetSetup(); };
}

void BattleConsole::Write(const std::string& line) {
    if (writer_) {
        writer_(line);
        return;
    }
    std::printf("%s\n", line.c_str());
    // Flushed per line, since output sent to a pipe or a file is otherwise buffered and the lines
    // would appear late.
    std::fflush(stdout);
}

std::string BattleConsole::Player(int32_t side) const {
    const Game::BattleSetup* setup = setup_();
    // The side can come straight from a message word, so Players is indexed only for 0 and 1. Side
    // 5 gives "player 6 (?)".
    const bool known = setup != nullptr && (side == 0 || side == 1);
    const char* code = known ? Code(Game::GetFighterCode(setup->Players[side].Fighter)) : "?";
    return "player " + std::to_string(side + 1) + " (" + code + ")";
}

void BattleConsole::Receive(const Message& message) {
    if (message.GetKind() == Game::Battle::kMessageFlow) {
        const int32_t state = static_cast<const FlowMessage&>(message).GetState();
        if (state == Game::Battle::kFlowFirstRound || state == kFlowMatchStart) {
            // Reset before the null check, so the count starts again even when there is no set-up
            // to print.
            round_ = 0;
            const Game::BattleSetup* setup = setup_();
            if (setup == nullptr) return;
            Write(std::string("battle: ") + (state == kFlowMatchStart ? "rematch, " : "") +
                  Code(Game::GetFighterCode(setup->Players[0].Fighter)) + " against " +
                  Code(Game::GetFighterCode(setup->Players[1].Fighter)) + " on stage " +
                  Code(Game::GetStageCode(setup->Block.Stage)));
        } else if (state == Game::Battle::kFlowFight) {
            // Counted at the fight, so the first fight after a reset is round 1. Clearing finish_
            // keeps the previous round's ending out of this round's line.
            ++round_;
            finish_ = nullptr;
            Write("battle: round " + std::to_string(round_) + ", fight");
        } else if (state == kFlowBattleOver) {
            Write("battle: over");
        }
        return;
    }
    if (message.GetKind() != Game::Battle::kMessageHud) return;
    const auto& hud = static_cast<const Game::Battle::HudMessage&>(message);
    if (hud.GetHudKind() == Game::Battle::Hud::kHudAnnounce) {
        const auto& announce = static_cast<const AnnounceMessage&>(message);
        const std::string round = "battle: round " + std::to_string(round_) + " ends";
        // finish_ points only at string literals, so nothing has to own or free it. While it is
        // null the line leaves out the " by ..." part.
        const std::string how = finish_ != nullptr ? std::string(" by ") + finish_ : "";
        switch (announce.GetRequestKind()) {
            case kAnnounceKnockOut:
                finish_ = "knock-out";
                break;
            case kAnnounceDoubleKnockOut:
                finish_ = "double knock-out";
                break;
            case kAnnounceTimeOver:
                finish_ = "time over";
                break;
            case kAnnounceDraw:
                Write(round + how + ", a draw");
                break;
            // Word 0 is taken as the winner's side for all three kinds, so kAnnounceYouLose names
            // the winner too.
            case kAnnounceYouWin:
            case kAnnounceYouLose:
            case kAnnounceWinner:
                Write(round + how + ", won by " + Player(announce.GetWord(0)));
                break;
            default:
                break;
        }
    } else if (hud.GetHudKind() == Game::Battle::Hud::kHudResult) {
        const auto& result = static_cast<const ResultMessage&>(message);
        if (result.GetRequestKind() > kResultMatchOther) return;
        const int32_t winner = result.GetWord(0);
        // Only 0 and 1 name a side; any other word, such as -1, reads as a draw.
        Write(winner == 0 || winner == 1 ? "battle: the match goes to " + Player(winner)
                                         : std::string("battle: the match is a draw"));
    }
}

}  // namespace Prelk
