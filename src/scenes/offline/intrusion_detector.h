// Intrusion detectors: whether a second player broke into the running mode, locally with the
// second side's start button or as a remote challenger who joined the waiting session. One
// detector is current at a time; scenes switch it on and off around the moments in which no
// challenger may enter, and the mode asks it every frame.
#pragma once

#include <cstdint>

#include "battle/base/message_hub.h"

namespace Prelk::Pad {
class ISystem;
}

namespace Prelk::Game {
// The mode's record of which sides play, may enter or are in a continue countdown (the arcade
// mode's).
class ModeStatus;
}  // namespace Prelk::Game

namespace Prelk::GameEvents {

inline constexpr int32_t kPadIntrusionDetector = 0;
inline constexpr int32_t kNetIntrusionDetector = 1;

class IntrusionDetector {
public:
    explicit IntrusionDetector(Game::ModeStatus* status) : status_(status) {}
    virtual ~IntrusionDetector() = default;
    // True when an intrusion happened.
    virtual bool Detect() = 0;
    // The side that intruded.
    virtual int32_t GetIntruder() = 0;

    void SetEnabled(bool enabled) { enabled_ = enabled; }
    bool IsEnabled() const { return enabled_; }
    Game::ModeStatus* GetModeStatus() const { return status_; }
    void Watch(Game::ModeStatus* status) { status_ = status; }

private:
    Game::ModeStatus* status_;
    bool enabled_ = false;
};

// A side that may enter and either accepted its continue with START, or pressed START (a new
// press of its own device or of a device nobody holds) while the other side plays. Side 0 is
// asked first. It hears the battle's messages and ignores them.
class PadIntrusionDetector final : public IntrusionDetector,
                                   public Game::Battle::IMessageReceivable {
public:
    using IntrusionDetector::IntrusionDetector;
    bool Detect() override;
    int32_t GetIntruder() override { return intruder_; }
    void Receive(const Game::Battle::Message&) override {}

    // The pad system the presses are read from; null is the game's.
    static void SetPadSystem(Pad::ISystem* pads);

private:
    bool Qualifies(int32_t side, int32_t partner);

    int32_t intruder_ = -1;
};

// A remote challenger: the session holds a second member, the match is called, and the session
// reports the members met. The remote player takes side 1.
class NetIntrusionDetector final : public IntrusionDetector {
public:
    using IntrusionDetector::IntrusionDetector;
    bool Detect() override;
    int32_t GetIntruder() override { return 1; }
};

// When no detector is current: makes the pad (kind 0) or network (kind 1) detector current,
// watching that status and switched off, and returns it. Otherwise null, nothing changed.
IntrusionDetector* CreateIntrusionDetector(int32_t kind, Game::ModeStatus* status);
void EnableIntrusionDetector();
void DisableIntrusionDetector();
// No detector is current afterwards.
void ReleaseIntrusionDetector();
// A current detector that is switched on and detects.
bool IsIntrusionDetected();
// The current detector's intruder; -1 without one.
int32_t GetIntruder();
// The current detector; null without one.
IntrusionDetector* GetIntrusionDetector();

}  // namespace Prelk::GameEvents
