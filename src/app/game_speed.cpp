// Game speed globals and frame pacing.
#include "app/game_speed.h"

#include <algorithm>
#include <list>

#include "platform/afx_system.h"

namespace Prelk {

namespace {

struct PeerSpeed {
    uint64_t peer;
    float speed;
};

float gameSpeed = 0.0f;
float systemSpeed = -1.0f;
// Starts at 1.0 although gameSpeed starts at 0; the first pacing pass with a game speed of 0 turns
// it into 0.
float effectiveSpeed = 1.0f;
float sessionGameSpeed = 0.0f;
float replayGameSpeed = 0.0f;
std::list<PeerSpeed> peers;

void ApplyFramePacing() {
    float speed = gameSpeed > 0.0f ? gameSpeed : gameSpeed < 0.0f ? 1.0f : 0.0f;
    // Stored before the platform check, so GetEffectiveSpeed is right even when there is no
    // platform instance.
    effectiveSpeed = std::min(speed, 2.0f);
    Afx::System* platform = Afx::System::GetInstance();
    if (platform == nullptr) return;
    // Works on a copy of the current settings so that the other display fields go back unchanged.
    Afx::DisplaySettings settings = *platform->GetDisplaySettings();
    // The first branch also keeps 0 out of the division. Speed 1.5 gives 40, and speed 4 is capped
    // to 2 and gives 30.
    settings.targetFrameRate = effectiveSpeed < 1.0f ? 60.0f : 60.0f / effectiveSpeed;
    platform->SetDisplaySettings(settings);
}

}  // namespace

void SetGameSpeed(float speed) {
    gameSpeed = speed;
    ApplyFramePacing();
}

float GetGameSpeed() {
    return gameSpeed;
}

void SetSystemSpeed(float speed) {
    systemSpeed = speed <= 0.0f ? -1.0f : speed < 1.0f ? 1.0f : speed;
    ApplyFramePacing();
}

float GetSystemSpeed() {
    return systemSpeed;
}

bool IsSystemSpeedSet() {
    return systemSpeed >= 1.0f;
}

float GetEffectiveSpeed() {
    return effectiveSpeed;
}

void SetSessionGameSpeed(float speed) {
    sessionGameSpeed = speed;
}
float GetSessionGameSpeed() {
    return sessionGameSpeed;
}
void SetReplayGameSpeed(float speed) {
    replayGameSpeed = speed;
}
float GetReplayGameSpeed() {
    return replayGameSpeed;
}

// Overwrites an existing entry, so the list holds at most one per peer.
void SetPeerGameSpeed(uint64_t peer, float speed) {
    for (PeerSpeed& p : peers) {
        if (p.peer == peer) {
            p.speed = speed;
            return;
        }
    }
    peers.push_back(PeerSpeed{peer, speed});
}

float GetPeerGameSpeed(uint64_t peer) {
    for (const PeerSpeed& p : peers) {
        if (p.peer == peer) return p.speed;
    }
    return 100.0f;
}

float GetMaxPeerGameSpeed() {
    if (peers.empty()) return 0.0f;
    // Seeded from a real entry, so the result is a stored speed even if all are negative; the
    // 100.0 fallback of GetPeerGameSpeed never counts.
    float best = peers.front().speed;
    for (const PeerSpeed& p : peers) best = std::max(best, p.speed);
    return best;
}

void RemovePeerGameSpeed(uint64_t peer) {
    peers.remove_if([&](const PeerSpeed& p) { return p.peer == peer; });
}

void ClearPeerGameSpeeds() {
    peers.clear();
}

int32_t GetPeerGameSpeedCount() {
    return static_cast<int32_t>(peers.size());
}

GameSpeedControl& GetGameSpeedControl() {
    static GameSpeedControl control;
    return control;
}

// Writes the globals directly without pacing, so the platform keeps its last target frame rate.
void ResetGameSpeedForTest() {
    gameSpeed = 0.0f;
    systemSpeed = -1.0f;
    effectiveSpeed = 1.0f;
    sessionGameSpeed = 0.0f;
    replayGameSpeed = 0.0f;
    peers.clear();
}

}  // namespace Prelk
