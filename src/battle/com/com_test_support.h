// Fixtures of the computer opponent's tests: puppet fighters with settable answers, a host that
// answers from fields, and the mini-fighters' compiled data.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/action/action_file.h"
#include "battle/action/bac_compiler.h"
#include "battle/base/battle_setup.h"
#include "battle/com/com_host.h"
#include "battle/com/com_sequence.h"
#include "battle/com/com_unit.h"
#include "battle/command/command_data.h"
#include "battle/command/command_data_compiler.h"
#include "battle/command/command_test_support.h"
#include "battle/system/flow.h"

namespace Prelk::Game::Battle::Com::Testing {

// Lets the computer opponent run in a test without a battle around it. PuppetFighter and
// FixtureHost answer from public fields, so a test changes a field and the next query sees it.
// CompileFighter turns source text into action and command data, LoadMiniFighter feeds it from the
// source tree, and a test puts pointers to the result into the host's data. The host owns none of
// the fighters, files or task list it points to, so the test has to keep them alive while the host
// is in use.
class PuppetFighter : public IFighterState {
public:
    float distance = 1.0f;
    float height = 0.0f;
    float bodyX = 0.0f;
    float velocityY = 0.0f;
    float recoveryLeft = 0.0f;
    int32_t recoveryTime = 20;
    int32_t stateKind = 0;
    bool justEntered = false;
    uint32_t stateParam = 0;
    uint32_t stateFlags = 0;
    uint32_t actionFlags = 0;
    int32_t moveFlags = -1;
    const Command::InputSequence* moveInput = nullptr;
    bool inputEnabled = true;
    bool dizzy = false;
    bool standing = true;
    bool crouching = false;
    bool airborne = false;
    bool lyingDown = false;
    int32_t guardPosture = -1;
    int32_t variantSet = 0;
    int32_t airHits = -1;
    bool absorbed = false;

    float GetDistanceToOpponent() const override { return distance; }
    float GetHeightAboveOpponent() const override { return height; }
    float GetBodyX() const override { return bodyX; }
    float GetVelocityY() const override { return velocityY; }
    float GetRecoveryLeft() const override { return recoveryLeft; }
    int32_t GetRecoveryTime() const override { return recoveryTime; }
    int32_t GetStateKind() const override { return stateKind; }
    bool IsStateJustEntered() const override { return justEntered; }
    uint32_t GetStateParam() const override { return stateParam; }
    uint32_t GetStateFlags() const override { return stateFlags; }
    uint32_t GetActionFlags() const override { return actionFlags; }
    int32_t GetCurrentMoveFlags() const override { return moveFlags; }
    const Command::InputSequence* GetCurrentMoveInput() const override { return moveInput; }
    bool IsInputEnabled() const override { return inputEnabled; }
    bool IsDizzy() const override { return dizzy; }
    bool IsStanding() const override { return standing; }
    bool IsCrouching() const override { return crouching; }
    bool IsAirborne() const override { return airborne; }
    bool IsLyingDown() const override { return lyingDown; }
    int32_t GetGuardPosture() const override { return guardPosture; }
    int32_t GetActionVariantSet() const override { return variantSet; }
    int32_t GetAirHitCounter() const override { return airHits; }
    bool HasAbsorbArmorTriggered() const override { return absorbed; }
};

// Starts as a versus battle with both sides steered by the computer and the fight running, which
// passes the flow, set-up and training checks of Unit::Update. The fighters stay null until a test
// sets them, and a side with a null fighter is not stepped.
class FixtureHost final : public IHost {
public:
    FixtureHost() {
        setup.Block.Rule.BattleKind = kBattleKindVersus;
        for (auto& player : setup.Players) player.ControlKind = kControlComputer;
        setup.Players[0].Fighter = 0;
        setup.Players[1].Fighter = 1;
    }

    BattleSetup setup;
    bool hasSetup = true;
    int32_t flowState = kFlowFight;
    // With -1 or 3 Unit::Update goes on to the sides; with another value, such as 1, it returns
    // first.
    int32_t training = -1;
    float frameStep = 1.0f;
    const IFighterState* fighters[2] = {nullptr, nullptr};
    std::vector<EffectActorState> effects[2];
    // When set, answers for the effect actors instead of `effects`.
    std::function<int32_t(int32_t, EffectActorState*, int32_t)> effectSource;
    FighterData data[2];
    int32_t managerWord18[2] = {0, 0};
    int32_t roundWord7[2] = {0, 0};
    Eva::EmTaskList* updateList = nullptr;

    // Clearing hasSetup gives the null answer on which Unit::Update returns before it looks at
    // either side.
    const BattleSetup* GetSetup() const override { return hasSetup ? &setup : nullptr; }
    int32_t GetFlowState() const override { return flowState; }
    // Only kind 0 is backed by a field; another kind reads -1 whatever training holds.
    int32_t GetModeSetting(int32_t kind) const override { return kind == 0 ? training : -1; }
    float GetFrameStep() const override { return frameStep; }
    const IFighterState* GetFighter(int32_t side) const override {
        return side == 0 || side == 1 ? fighters[side] : nullptr;
    }
    // Writes at most capacity states and returns the number written: with five effects and a
    // capacity of 3, the first three are copied and the result is 3. A side other than 0 or 1
    // gives 0 before effectSource is asked.
    int32_t GetEffectActors(int32_t side, EffectActorState* out, int32_t capacity) const override {
        if (side != 0 && side != 1) return 0;
        if (effectSource) return effectSource(side, out, capacity);
        int32_t n = 0;
        for (const EffectActorState& effect : effects[side]) {
            if (n >= capacity) break;
            out[n++] = effect;
        }
        return n;
    }
    FighterData GetFighterData(int32_t side) const override {
        return side == 0 || side == 1 ? data[side] : FighterData{};
    }
    // Word 18 is the one word with a field behind it; another word, or a side outside 0 and 1,
    // reads 0.
    int32_t GetGameManagerWord(int32_t side, int32_t word) const override {
        return (side == 0 || side == 1) && word == 18 ? managerWord18[side] : 0;
    }
    // The same scheme for word 7: side 1 with word 7 gives roundWord7[1], side 1 with word 6 gives
    // 0.
    int32_t GetRoundRecordWord(int32_t side, int32_t word) const override {
        return (side == 0 || side == 1) && word == 7 ? roundWord7[side] : 0;
    }
    Eva::EmTaskList* GetUpdateList() const override { return updateList; }
};

// A fighter's compiled files from source text.
struct FighterFiles {
    // ActionFile::Open is given a pointer into this vector, so the bytes are kept in the same
    // object as the file opened from them.
    std::vector<uint8_t> actionBytes;
    Action::ActionFile actions;
    Command::CompiledCommandData compiled;
    Command::CommandData commands;
};

// The result lives on the heap, so the addresses of actions and commands stay the same when the
// unique_ptr is moved, and a FighterData may point at them as long as the owner lives. A failed
// action compile or open is reported through EXPECT, which does not leave the function, so the
// caller gets a non-null result even then.
inline std::unique_ptr<FighterFiles> CompileFighter(const std::string& actionText,
                                                    const std::string& commandText) {
    auto files = std::make_unique<FighterFiles>();
    std::string error;
    // An empty action text leaves actions default-constructed, for a test that needs commands
    // only; the command text is compiled in either case.
    if (!actionText.empty()) {
        EXPECT_TRUE(Action::CompileActionSource(actionText, &files->actionBytes, &error)) << error;
        EXPECT_TRUE(Action::ActionFile::Open(files->actionBytes.data(), files->actionBytes.size(),
                                             &files->actions, &error))
            << error;
    }
    Command::Testing::CompileAndLoad(commandText, &files->compiled, &files->commands);
    return files;
}

// A mini-fighter of data-src/fighters ("ZEB" or "VAQ").
inline std::unique_ptr<FighterFiles> LoadMiniFighter(const std::string& code) {
    const auto read = [&](const std::string& suffix) {
        const auto path = Command::Testing::SourcePath("data-src/fighters/" + code + suffix);
        EXPECT_FALSE(path.empty()) << code << suffix << " not found (set PRELK_SOURCE_DIR)";
        return Command::Testing::ReadFile(path);
    };
    return CompileFighter(read(".bac.txt"), read(".bcm.txt"));
}

}  // namespace Prelk::Game::Battle::Com::Testing
