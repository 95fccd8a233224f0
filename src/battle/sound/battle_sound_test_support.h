// Test support for the battle sound unit: a battle host whose answers the test sets, the audio
// layer and game sound manager over a fresh audio kit stand-in, cue sheets made in memory, and
// what the stand-in's player behind a game sound player holds.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "battle/sound/sound_battle_host.h"
#include "engine/em_random.h"
#include "engine/em_task.h"
#include "shim/audio/audio_kit.h"
#include "shim/audio/cue_sheet_format.h"
#include "sound/em_sound.h"
#include "sound/sound_manager.h"
#include "sound/sound_test_support.h"

namespace Prelk::Game::Battle::Sound::Testing {

struct ScriptedFighter {
    bool present = true;
    int32_t id = 0;
    bool reacting = false;
    bool down = false;
    bool special = false;
    int32_t stateKind = 0;
    bool neutral = false;
    int32_t vitalityRatio = 0x10000;
    int32_t wins = 0;
    bool player = false;
    int32_t soundSheet = -1;
    float points[4][4] = {};
};

class ScriptedHost final : public IBattleHost {
public:
    float scaledStep = 1.0f;
    float baseStep = 1.0f;
    int32_t flowState = 2;
    int32_t roundNumber = 0;
    int32_t bgmVariant = 0;
    int32_t battleTime = 0;
    int32_t roundCount = 3;
    bool camera = true;
    float eye[3] = {0.0f, 1.0f, -3.0f};
    float target[3] = {0.0f, 1.0f, 0.0f};
    ScriptedFighter fighters[2];
    Eva::EmRandom random{12345};

    float GetScaledFrameStep() const override { return scaledStep; }
    float GetBaseFrameStep() const override { return baseStep; }
    int32_t GetFlowState() const override { return flowState; }
    Eva::EmRandom* GetRandom() const override { return const_cast<Eva::EmRandom*>(&random); }
    int32_t GetRoundNumber() const override { return roundNumber; }
    int32_t GetBgmVariant() const override { return bgmVariant; }
    int32_t GetBattleTime() const override { return battleTime; }
    int32_t GetRoundCount() const override { return roundCount; }
    int32_t GetWinCount(int32_t side) const override { return Fighter(side).wins; }
    bool GetCamera(float* e, float* t) const override {
        for (int i = 0; i < 3; ++i) {
            e[i] = eye[i];
            t[i] = target[i];
        }
        return camera;
    }
    bool IsPlayerControlled(int32_t side) const override { return Fighter(side).player; }
    bool HasFighter(int32_t side) const override { return Fighter(side).present; }
    int32_t GetFighterId(int32_t side) const override {
        return Fighter(side).present ? Fighter(side).id : -1;
    }
    bool IsReacting(int32_t side) const override { return Fighter(side).reacting; }
    bool IsDown(int32_t side) const override { return Fighter(side).down; }
    bool IsInSpecialState(int32_t side) const override { return Fighter(side).special; }
    int32_t GetStateKind(int32_t side) const override { return Fighter(side).stateKind; }
    bool IsNeutral(int32_t side) const override { return Fighter(side).neutral; }
    int32_t GetVitalityRatio(int32_t side) const override { return Fighter(side).vitalityRatio; }
    const float* GetPoint(int32_t side, int32_t n) const override {
        if ((side != 0 && side != 1) || n < 0 || n > 3 || !fighters[side].present) return nullptr;
        return fighters[side].points[n];
    }
    int32_t GetFighterSoundSheet(int32_t side) const override { return Fighter(side).soundSheet; }

private:
    const ScriptedFighter& Fighter(int32_t side) const {
        static const ScriptedFighter none{false};
        return side == 0 || side == 1 ? fighters[side] : none;
    }
};

// Installs a scripted host for one test (and the neutral one again after it).
class ScopedHost {
public:
    ScopedHost() { SetBattleHost(&host); }
    ~ScopedHost() { SetBattleHost(nullptr); }
    ScopedHost(const ScopedHost&) = delete;
    ScopedHost& operator=(const ScopedHost&) = delete;
    ScriptedHost host;
};

// A cue sheet registered with the game sound manager: cue i lasts lengths[i] ms (0: looping)
// with user data texts[i] (empty when not given).
inline int32_t LoadSheet(const std::vector<uint32_t>& lengths,
                         const std::vector<std::string>& texts = {}) {
    std::vector<AudioKit::Cue> cues;
    for (uint32_t id = 0; id < lengths.size(); ++id)
        cues.push_back(AudioKit::Cue{id, lengths[id] == 0 ? 60000u : lengths[id], lengths[id] == 0,
                                     "CUE" + std::to_string(id),
                                     id < texts.size() ? texts[id] : std::string()});
    const std::vector<uint8_t> image = AudioKit::WriteCueSheet(cues, nullptr);
    return Game::Sound::LoadCueSheet(image.data(), static_cast<uint32_t>(image.size()));
}

// `count` looping cues.
inline int32_t LoadLoopingSheet(uint32_t count) {
    return LoadSheet(std::vector<uint32_t>(count, 0));
}

// The stand-in's player behind a game sound player.
inline AudioKit::PlayerInfo KitPlayer(int32_t player) {
    return AudioKit::GetPlayerInfo(EmSoundGetKitPlayer(Game::Sound::GetPlayerSlot(player)));
}

// Runs the audio layer for `frames` frames (cues advance, ended ones stop).
inline void RunKit(int32_t frames) {
    for (int32_t i = 0; i < frames; ++i) EmSoundExecute();
}

// The live tasks of a list with that name.
inline int32_t CountTasks(Eva::EmTaskList* list, const char* name) {
    if (list == nullptr) return 0;
    int32_t count = 0;
    for (int32_t i = 0; i < list->GetTaskCount(); ++i) {
        Eva::EmTaskInfo info;
        Eva::EmTaskManager::GetInstance().GetTaskInfo(list->GetIdentifier(), i, &info);
        if (info.taskName != nullptr && std::strcmp(info.taskName, name) == 0) ++count;
    }
    return count;
}

}  // namespace Prelk::Game::Battle::Sound::Testing
