// Shared by the action tests: action script files compiled from text, and an actor that logs
// every command the engine hands it and can play the fighter's part for boxes and flags.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "battle/action/action_actor.h"
#include "battle/action/bac_compiler.h"
#include "battle/base/fixed16.h"

namespace Prelk::Game::Battle::Action::Testing {

// A compiled and checked file; the view points into `bytes`.
struct CompiledFile {
    // The engine plays straight out of this buffer through `file`, so it must not be resized or
    // replaced once Compile has opened the view.
    std::vector<uint8_t> bytes;
    ActionFile file;
};

// The result lives on the heap so that the address of `file`, which a rig hands to its engine,
// stays put when the pointer is moved. The checks are non-fatal expectations: a bad script marks
// the test as failed, yet a non-null object still comes back, with `bytes` left empty if the text
// did not compile.
inline std::unique_ptr<CompiledFile> Compile(const std::string& text) {
    auto compiled = std::make_unique<CompiledFile>();
    std::string error;
    EXPECT_TRUE(CompileActionSource(text, &compiled->bytes, &error)) << error;
    EXPECT_TRUE(
        ActionFile::Open(compiled->bytes.data(), compiled->bytes.size(), &compiled->file, &error))
        << error;
    return compiled;
}

// Turns a frame count into the 16.16 fixed-point form used for frames, so Frames(1.5) is 98304.
// Anything finer than 1/65536 is cut off toward zero.
inline constexpr int32_t Frames(double frames) {
    return static_cast<int32_t>(frames * 65536.0);
}

class ScriptedActor : public Actor {
public:
    int32_t GetActorType() const override { return actorType; }
    int32_t GetPlayerIndex() const override { return playerIndex; }
    int32_t IsMirrored() const override { return mirrored ? 1 : 0; }
    // Parts 0 to 3 swap as 0 with 3 and 1 with 2; any other number maps to itself.
    int32_t GetMirroredPart(int32_t part) const override {
        return part >= 0 && part < 4 ? 3 - part : part;
    }
    // An index outside 0 to 7 falls back to the actor's own position, so a script may use such a
    // part without reading past the array.
    const float* GetPartPosition(int32_t part) const override {
        return part >= 0 && part < kParts ? parts[part] : GetPosition();
    }
    const float* GetPartPosition2(int32_t part) const override {
        return part >= 0 && part < kParts ? previousParts[part] : GetPosition();
    }

    void OnActionSelected() override {
        Note("selected " + std::to_string(GetCurrentAction()));
        if (playsFighter) ClearActionState(this);
    }
    // The shift drops the fraction, so frame 2.5 is logged as "advanced 2". When playing the
    // fighter, flags roll over and boxes go stale here, before later commands add fresh ones.
    void OnFrameAdvanced() override {
        Note("advanced " + std::to_string(GetCurrentFrame() >> 16));
        if (playsFighter) {
            RollScriptFlags(this);
            MarkBoxesStale(this);
        }
    }
    int32_t CheckActionCondition(const ConditionRecord& condition) override {
        Note("condition " + std::to_string(condition.kind));
        return EvaluateBaseCondition(this, condition);
    }
    int32_t ApplyAnimationCommand(const AnimationRecord& record, float frame) override {
        char text[64];
        std::snprintf(text, sizeof text, "animation %d at %g", record.animation, frame);
        Note(text);
        return kScanContinue;
    }
    // Reads the first two weights only, so `weights` must point to at least two floats.
    int32_t ApplyBlendCommand(const BlendRecord& record, const float* weights,
                              float elapsed) override {
        char text[96];
        std::snprintf(text, sizeof text, "blend %d %g %g after %g", record.value, weights[0],
                      weights[1], elapsed);
        Note(text);
        return kScanContinue;
    }
    // The log shows just the first word; both words reach the actor's flags when it plays the
    // fighter.
    int32_t ApplyScriptFlagsCommand(const ScriptFlagsRecord& record) override {
        Note("flags " + std::to_string(record.wordA));
        if (playsFighter) AddScriptFlags(this, record.wordA, record.wordB);
        return kScanContinue;
    }
    void ApplySpeedCommand(const SpeedRecord&) override { Note("speed"); }
    int32_t ApplyPhysicsCommand(const PhysicsRecord& record) override {
        Note("physics " + std::to_string(record.operations));
        if (playsFighter) ApplyPhysicsRecord(this, record);
        return kScanContinue;
    }
    int32_t ApplyEffectCommand(const EffectRecord& record, int32_t key) override {
        Note("effect " + std::to_string(record.id) + " key " + std::to_string(key));
        return kScanContinue;
    }
    int32_t ApplyBoxCommand(const BoxRecord& record, int32_t key) override {
        Note("box key " + std::to_string(key));
        if (playsFighter) AddBox(this, record, key);
        return kScanContinue;
    }
    int32_t ApplyStateFlagsCommand(const StateFlagsRecord& record, int32_t) override {
        Note("state " + std::to_string(record.word[0]));
        return kScanContinue;
    }
    int32_t ApplyKeyedCommand(const KeyedRecord& record, int32_t) override {
        Note("keyed " + std::to_string(record.word[0]));
        return kScanContinue;
    }
    // The log line carries only the first argument, so the whole record is also copied to
    // `lastEvent` for tests that check the rest. `eventResult` lets a test choose the answer the
    // engine gets.
    int32_t OnScriptEvent(const ScriptEventRecord& record) override {
        Note("event " + std::to_string(record.category) + "/" + std::to_string(record.kind) + " " +
             std::to_string(record.argument[0]));
        lastEvent = record;
        return eventResult;
    }
    void ApplyOpponentCommand(const OpponentRecord& record) override {
        Note("opponent " + std::to_string(record.word[0]));
    }

    // The log since the last Take, then empty.
    std::vector<std::string> Take() {
        std::vector<std::string> taken;
        // Swapping with an empty vector hands over the entries and clears the log in one step, so
        // the next Take sees only newer notes.
        taken.swap(log);
        return taken;
    }
    void Note(const std::string& what) { log.push_back(what); }

    static constexpr int kParts = 8;
    int32_t actorType = kActorTypeFighter;
    int32_t playerIndex = 0;
    bool mirrored = false;
    bool playsFighter = false;  // treat flags, physics and boxes as the fighter does
    int32_t eventResult = kScanContinue;
    float parts[kParts][4] = {};
    float previousParts[kParts][4] = {};
    ScriptEventRecord lastEvent{};
    std::vector<std::string> log;
};

// An actor bound to an engine that plays a compiled file.
struct ScriptRig {
    // The engine and actor are given each other's addresses, so a rig should stay where it was
    // built. `compiled` is declared first and therefore destroyed last, after the engine that
    // plays from it.
    explicit ScriptRig(const std::string& text, int32_t actorType = kActorTypeFighter)
        : compiled(Compile(text)) {
        // Set before Init so that the engine meets the right actor type from its first query on.
        actor.actorType = actorType;
        engine.Init(&compiled->file, &actor);
        actor.SetEngine(&engine);
    }
    // The first frame at once, as a deferred start followed by an update of 0 would.
    void Start(int32_t action) {
        engine.SetAction(action);
        engine.SetFrame(0, -1);
        engine.Update(0);
        engine.DispatchEvents();
        // Throws away what the first frame logged, so a test's first Take holds only what later
        // steps produce.
        actor.Take();
    }
    // Leaves the log alone: notes from several steps pile up until Take is called.
    void Step(int32_t step) {
        engine.Update(step);
        engine.DispatchEvents();
    }

    std::unique_ptr<CompiledFile> compiled;
    ScriptedActor actor;
    Engine engine;
};

}  // namespace Prelk::Game::Battle::Action::Testing
