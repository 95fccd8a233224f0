// Test support: puppet units for running whole battles through the battle system without real
// fighters. The puppet fighter unit logs the flow's commands and plays a scripted round (who is
// knocked out when, how long poses last); the puppet HUD, sound and pause units log what they
// are told and answer as the test says; a scripted pad system gives the battle pads their
// buttons. Every puppet writes into one shared log, so equal scripts give equal logs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "battle/base/message.h"
#include "battle/base/unit.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/hud/pause/pause_unit.h"
#include "battle/sound/sound_unit.h"
#include "input/pad_system.h"

namespace Prelk::Game::Battle::Puppets {

// The log every puppet writes to; tests clear it before a battle.
inline std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

inline void Note(const std::string& entry) {
    Log().push_back(entry);
}

// How a round goes: the side knocked out (0, 1, 2 for both, -1 for nobody) after this many
// frames of fighting, with its finishing flags; the winner's recoverable vitality.
struct RoundScript {
    int32_t knockedOut = -1;
    int32_t afterFrames = 60;
    uint32_t finishingFlags = 0;
    int32_t winnerVitality = kFixedOne / 2;
};

class PuppetActor final : public Chara::IActor {
public:
    bool IsScriptedActionFinished() const override { return pose == 0; }
    void ResetTransientState() override {}
    int32_t GetStateKind() const override { return knockedOut ? 19 : 0; }
    bool IsKnockedOut() const override { return knockedOut; }
    int32_t GetVitalityRatio() const override { return knockedOut ? 0 : vitality; }
    int32_t GetRecoverableVitalityRatio() const override { return knockedOut ? 0 : vitality; }
    uint32_t GetFinishingFlags() const override { return knockedOut ? finishingFlags : 0; }
    void PlayKnockOutVoice() override { ++knockOutVoices; }

    void Reset() {
        knockedOut = false;
        vitality = kFixedOne;
        finishingFlags = 0;
        pose = 0;
    }

    bool knockedOut = false;
    int32_t vitality = kFixedOne;
    uint32_t finishingFlags = 0;
    int32_t pose = 0;  // frames left of the scripted action; -1 never ends
    int32_t knockOutVoices = 0;
};

class PuppetCharaUnit final : public Chara::IUnit {
public:
    // Scripts set before the battle, read by every new puppet fighter unit.
    static std::vector<RoundScript>& Rounds() {
        static std::vector<RoundScript> rounds;
        return rounds;
    }
    // Frames a pose or an introduction lasts (-1: it never ends).
    static int32_t& PoseFrames() {
        static int32_t frames = 30;
        return frames;
    }
    static Battle::IUnit* Create() { return new PuppetCharaUnit(); }

    Chara::IActor* GetActor(int32_t side) const override {
        return side == 0 || side == 1 ? const_cast<PuppetActor*>(&actors_[side]) : nullptr;
    }
    bool CanSaveState() const override { return true; }
    void Command(int32_t index, int32_t value) override {
        Note("C" + std::to_string(index) + "/" + std::to_string(value));
        if (index == 0) {
            // The round is decided: the next fight plays the next round's script.
            if (fighting_ && value == 0) ++round_;
            fighting_ = value == 1;
            fightFrames_ = 0;
            return;
        }
        if (value == 0 || value == 1) actors_[value].pose = PoseFrames();
    }
    void Receive(const Message& message) override {
        if (message.GetKind() == kMessageSystem) {
            const auto& m = static_cast<const SystemMessage&>(message);
            Note("E" + std::to_string(m.GetEvent()) + ":" + std::to_string(m.GetFinishKind()) +
                 ":" + std::to_string(m.GetWinner()));
            return;
        }
        if (message.GetKind() != kMessageFlow) return;
        const int32_t state = static_cast<const FlowMessage&>(message).GetState();
        Note("F" + std::to_string(state));
        // Fighters stand up again for every round.
        if (state == 14)
            for (PuppetActor& actor : actors_) actor.Reset();
    }

    // One frame: poses run down, and the round's knock-out lands on time.
    void Tick() {
        for (PuppetActor& actor : actors_)
            if (actor.pose > 0) --actor.pose;
        if (!fighting_) return;
        ++fightFrames_;
        const std::vector<RoundScript>& rounds = Rounds();
        if (round_ >= static_cast<int32_t>(rounds.size())) return;
        const RoundScript& script = rounds[round_];
        if (fightFrames_ != script.afterFrames || script.knockedOut < 0) return;
        for (int32_t side = 0; side < 2; ++side) {
            const bool out = script.knockedOut == 2 || script.knockedOut == side;
            actors_[side].knockedOut = out;
            actors_[side].finishingFlags = out ? script.finishingFlags : 0;
            if (!out) actors_[side].vitality = script.winnerVitality;
        }
    }

    PuppetActor& Actor(int32_t side) { return actors_[side & 1]; }
    int32_t GetRoundIndex() const { return round_; }

private:
    PuppetActor actors_[2];
    bool fighting_ = false;
    int32_t fightFrames_ = 0;
    int32_t round_ = 0;
};

// The HUD: logs its requests and is ready as the test says.
class PuppetHudUnit final : public Battle::IUnit, public IHudReadiness, public KeyedSnapshot {
public:
    static bool& Ready() {
        static bool ready = true;
        return ready;
    }
    static Battle::IUnit* Create() { return new PuppetHudUnit(); }
    bool IsHudReady() const override { return Ready(); }
    void Receive(const Message& message) override {
        if (message.GetKind() != kMessageHud) return;
        const auto& hud = static_cast<const HudMessage&>(message);
        switch (hud.GetHudKind()) {
            case Hud::kHudDisplay: {
                const auto& d = static_cast<const Hud::DisplayMessage&>(hud);
                Note("H" + std::to_string(d.GetRequest()) + "," + std::to_string(d.GetArgument(0)));
                break;
            }
            case Hud::kHudAnnounce:
                Note("A" + std::to_string(
                               static_cast<const Hud::AnnounceMessage&>(hud).GetRequestKind()));
                break;
            case Hud::kHudResult:
                Note("R" +
                     std::to_string(static_cast<const Hud::ResultMessage&>(hud).GetRequestKind()));
                break;
            case Hud::kHudContinue:
                Note("N" + std::to_string(
                               static_cast<const Hud::ContinueMessage&>(hud).GetRequestKind()));
                break;
            default:
                break;
        }
    }
};

// The sound unit: logs the flow's sounds and the referee's cues.
class PuppetSoundUnit final : public Sound::Unit {
public:
    static Battle::IUnit* Create() { return new PuppetSoundUnit(); }
    int32_t PlayOnPlayer(int32_t player, int32_t id) override {
        Note("S" + std::to_string(player) + ":" + std::to_string(id));
        return ++handles_;
    }
    void StopHandle(int32_t handle) override { Note("s" + std::to_string(handle)); }
    void PlayCue(int32_t channel, int32_t cue) override {
        Note("Q" + std::to_string(channel) + ":" + std::to_string(cue));
    }
    void PlayRivalCue(int32_t side) override { Note("rival" + std::to_string(side)); }
    void PlaySystemSound(int32_t id) override {
        Sound::Unit::PlaySystemSound(id);
        Note("sys" + std::to_string(id));
    }

private:
    int32_t handles_ = 0;
};

// The pause menu: logs opening and closing and answers the scripted result.
class PuppetPauseUnit final : public Pause::Unit {
public:
    static int32_t& Result() {
        static int32_t result = Pause::kResultResume;
        return result;
    }
    static Battle::IUnit* Create() { return new PuppetPauseUnit(); }
    void Open(int32_t side, int32_t mode) override {
        Pause::Unit::Open(side, mode);
        Note(std::string(mode == 1 ? "trial-pause" : "pause") + std::to_string(side));
    }
    void Close() override {
        Pause::Unit::Close();
        Note("close");
    }
    int32_t GetResult() override { return Result(); }
};

// A pad system whose buttons and devices the test sets; only what the battle pads read.
class ScriptedPadSystem final : public Pad::System {
public:
    ScriptedPadSystem() : Pad::System(nullptr, nullptr) {}
    uint32_t GetHold(int player) override { return Valid(player) ? hold[player] : 0; }
    uint32_t GetTrigger(int player) override { return Valid(player) ? trigger[player] : 0; }
    // A real pad system reports a held button in its hold and its raw hold alike: the battle
    // word (the raw hold) also carries what a test scripts as held.
    uint32_t GetRawHold(int player) override {
        return Valid(player) ? raw[player] | hold[player] : 0;
    }
    int CheckDevice(int player) override { return Valid(player) ? device[player] : -1; }
    int IsAnyTriggered(uint32_t, uint32_t) override { return 0; }
    uint32_t GetInputLayer() override { return Pad::kInputLayerFree; }
    void AssignDevice(int player, int value) override {
        Note("assign" + std::to_string(player) + "=" + std::to_string(value));
    }
    void Clear() {
        for (int i = 0; i < 2; ++i) hold[i] = trigger[i] = raw[i] = 0;
    }

    uint32_t hold[2] = {0, 0};
    uint32_t trigger[2] = {0, 0};
    uint32_t raw[2] = {0, 0};
    int device[2] = {0, 0};

private:
    static bool Valid(int player) { return player == 0 || player == 1; }
};

}  // namespace Prelk::Game::Battle::Puppets
