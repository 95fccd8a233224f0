// Input sequences searched backwards through the history ("NORMAL", "CHARGE", "ROTATE" and
// "RAPID" elements), the runtime state of the charge records, and the fixed dash sequences.
#pragma once

#include <cstdint>

#include "battle/command/command_data.h"
#include "battle/command/input_history.h"

namespace Prelk::Game::Battle::Command {

// The runtime state of one charge record.
struct ChargeState {
    int32_t record = 0;  // index into the file's charge records
    int32_t charge = 0;  // frames held so far
    int32_t grace = 0;   // frames not held while the charge was partial
    int32_t since = 0;   // frames since a full charge was released

    friend bool operator==(const ChargeState&, const ChargeState&) = default;
};

// Frames needed for a full charge at the battle's flow speed (16.16): the stored frames divided
// by the speed and rounded up; the frames as stored when the speed is not positive.
int32_t RequiredChargeFrames(int16_t frames, int32_t flowTimeScale);

// True when the elements are found from the last back to the first, the last one starting at
// `start`. `charges` holds one state per charge record of `data` (null when there are none).
bool MatchSequence(const InputHistory& history, const InputSequence& sequence, int32_t start,
                   const ChargeState* charges, int32_t chargeCount, const CommandData* data);

// The fixed sequences of the forward and back dash, written for a fighter facing right:
// neutral, forward, neutral, forward within 8 frames each, never up, down or back.
const InputSequence& GetDashSequence(bool back);

}  // namespace Prelk::Game::Battle::Command
