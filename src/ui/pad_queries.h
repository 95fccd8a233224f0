// Menu input over the pad system: the trigger, repeat and held words of a player (0, 1, or -1
// for both) at an input level. While the platform has no active pad every input device counts,
// whoever the player is.
#pragma once

#include <cstdint>

namespace Prelk::Pad {
class ISystem;
}

namespace Prelk::Game {

// What the queries read: the pad system and the platform's pad state. The default reads the
// process-wide pad system and the platform services; tests install their own.
class PadQuerySource {
public:
    virtual ~PadQuerySource() = default;
    virtual Pad::ISystem* GetPadSystem();
    virtual int32_t GetActivePad();
    virtual bool IsOverlayActive();
};

// Null restores the default source.
void SetPadQuerySource(PadQuerySource* source);
PadQuerySource& GetPadQuerySource();

uint32_t GetPadTrigger(int32_t player, uint32_t level);
uint32_t GetPadRepeat(int32_t player, uint32_t level);
uint32_t GetPadHold(int32_t player, uint32_t level);

}  // namespace Prelk::Game
