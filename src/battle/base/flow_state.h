// The battle flow's states and its commands to the fighters: what every unit hears in the flow
// message and the fighter unit in the flow's commands. The flow itself (the state machine) is
// the battle system's; units below it know only these numbers.
#pragma once

#include <cstdint>

namespace Prelk::Game::Battle {

inline constexpr int32_t kFlowStateCount = 17;
inline constexpr int32_t kFlowIntroduction = 0;
inline constexpr int32_t kFlowFight = 2;
inline constexpr int32_t kFlowFirstRound = 10;
inline constexpr int32_t kFlowRematch = 12;
inline constexpr int32_t kFlowNextRound = 14;
inline constexpr int32_t kFlowEnd = 16;

// Fighter commands of the flow.
enum FlowCommand : int32_t {
    kCommandInput = 0,
    kCommandIntroduction = 1,
    kCommandWinPose = 3,
    kCommandWinPoseQuiet = 4,
    kCommandLosePose = 5,
    kCommandBossDefeated = 6,
    kCommandMatchWinPose = 7,
    kCommandContinue = 9,
    kCommandContinueAccepted = 10,
    kCommandGameOver = 11,
};

}  // namespace Prelk::Game::Battle
