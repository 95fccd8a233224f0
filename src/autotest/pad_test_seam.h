// What the pad system asks of the test harness each frame. Header-only and free of other
// includes, so the pad system can hold a pointer to it without linking the harness: the game's
// main function hands it the test system's instance.
#pragma once

#include <cstdint>

namespace Prelk::Yorn::Test {

// Kinds of GetPadInput.
enum PadInputKind : int {
    kPadInputHeld = 0,
    kPadInputPressed = 1,
    kPadInputReleased = 2,
    kPadInputPressedAlso = 3,  // the same as kPadInputPressed
};

class IPadTestSeam {
public:
    // Steps the test run once; called at the start of the pad system's frame update, before any
    // device or injected button is read.
    virtual void Update() = 0;
    // While true, held/pressed/released device buttons of players 0 and 1 come from
    // GetPadInput instead of the devices, and a player's device counts as connected.
    virtual bool IsInjectingPadInput() const = 0;
    // Device button word of player 0 or 1 (other players: 0) of the given PadInputKind.
    virtual uint32_t GetPadInput(int player, int kind) const = 0;
    // While true, the pad system hands player 0's game button word to RecordPadInput after
    // updating the players' game buttons.
    virtual bool IsRecordingPadInput() const = 0;
    virtual void RecordPadInput(uint32_t gameButtons, bool skip) = 0;

protected:
    ~IPadTestSeam() = default;
};

}  // namespace Prelk::Yorn::Test
