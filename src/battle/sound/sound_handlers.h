// The announcer's sound handlers: each battle has at most one, chosen by the sound mode, that
// turns battle messages into narration lines. The arcade handler speaks the player's own cue at
// the first attack of the first round; the versus handler picks a line of a group at random (the
// battle's generator, in message order, so replays and both peers pick alike).
#pragma once

#include <cstdint>

namespace Prelk::Game::Battle {
class Message;
}

namespace Prelk::Game::Battle::Sound {

class INarrationPlayer;

class ISoundHandler {
public:
    virtual void Release() { delete this; }
    virtual void HandleMessage(const Message& message) = 0;
    virtual void Update() {}
    virtual void Reset() {}
    virtual ~ISoundHandler() = default;
};

// The player side and the rival's side P (1 when side 0 is steered by a player, else 0).
int32_t GetPlayerSide();
int32_t GetRivalSide();

class AcNormalSoundHandler final : public ISoundHandler {
public:
    AcNormalSoundHandler(INarrationPlayer* narration, int32_t cue)
        : narration_(narration), cue_(cue) {}
    void HandleMessage(const Message& message) override;

private:
    INarrationPlayer* narration_;
    int32_t cue_;
};

// A versus line group: first cue, cue count, priority.
struct VsLineGroup {
    int32_t firstCue;
    int32_t count;
    int32_t priority;
};
inline constexpr int32_t kVsLineGroups = 23;
const VsLineGroup& GetVsLineGroup(int32_t group);
// The group of a sound message type; -1 for the types without one.
int32_t GetVsGroupOfType(int32_t type);

class VsSoundHandler final : public ISoundHandler {
public:
    VsSoundHandler(INarrationPlayer* narration, bool silent)
        : narration_(narration), silent_(silent) {}
    void HandleMessage(const Message& message) override;

private:
    INarrationPlayer* narration_;
    bool silent_;
};

}  // namespace Prelk::Game::Battle::Sound
