// The running battle's answers to the host interfaces its units own (the command recognisers,
// the computer opponent, the stage, the sound and the training display): thin adapters over the
// battle system, its units, its fighters and the training manager.
#include "battle/system/unit_hosts.h"

#include "battle/base/fixed16.h"
#include "battle/base/unit.h"
#include "battle/com/com_host.h"
#include "battle/com/com_unit.h"
#include "battle/command/command_host.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_state_kind.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/hud/training/training_battle_host.h"
#include "battle/system/battle_system.h"
#include "battle/system/game_manager.h"
#include "battle/system/training_manager.h"
#include "battle/view/camera_unit.h"
#include "battle/world/effect/effect_unit.h"
#include "battle/sound/sound_battle_host.h"
#include "battle/sound/sound_unit.h"
#include "battle/world/stage/stage_battle_host.h"

namespace Prelk::Game::Battle {

namespace Command {
namespace {

// Keeps no state: each answer is fetched from the battle system at the moment of the call, so one
// instance can serve battle after battle and nothing here goes stale when units or fighters are
// replaced.
class BattleHost final : public IHost {
public:
    // The side's checked command file, as the fighter unit holds it from the fighter loader; the
    // fighter unit binds first, so the file is there when the command unit binds its recognisers.
    // Null (the recogniser stays unbound) without a fighter unit or without the file.
    const CommandData* FindCommandData(const BattleSetup&, int32_t side) override {
        // The cast gives null both when there is no fighter unit and when the unit does not offer
        // fighter data, so one test below covers both. The interface is the one the computer
        // opponent's host uses too.
        const auto* source = dynamic_cast<const Com::IFighterDataSource*>(
            System::GetInstance()->GetUnit(kUnitChara));
        return source != nullptr ? source->GetFighterData(side).commands : nullptr;
    }
    const BattlePlayerSetup* GetPlayerSetup(int32_t side) const override {
        return System::GetInstance()->GetPlayerSetup(side);
    }
    int32_t GetPlayerSetting(int32_t side, int32_t index) const override {
        return System::GetInstance()->GetPlayerSetting(side, index);
    }
    int32_t GetModeSetting(int32_t kind) const override {
        return System::GetInstance()->GetModeSetting(kind);
    }
    int32_t GetFlowTimeScale() const override { return System::GetInstance()->GetFlowTimeScale(); }
    bool IsFighting() const override { return System::GetInstance()->IsFighting(); }
    Eva::EmRandom* GetRandom() override { return System::GetInstance()->GetRandom(); }
    // The side's flying effect actors (an orbiting one does not count); 0 without the unit.
    int32_t GetEffectCount(int32_t side) const override {
        // Only the concrete effect unit can count flying actors; a missing unit or one of another
        // type counts as none.
        const auto* effects =
            dynamic_cast<const Effect::Unit*>(System::GetInstance()->GetUnit(kUnitEffect));
        return effects != nullptr ? effects->CountFlyingActors(side) : 0;
    }
    // The fighter's command view; null while the side has no fighter.
    IFighterView* GetFighter(int32_t side) const override {
        // Two steps can each give null: the side may be empty, or its actor may not be a full
        // Chara::Actor, and only that type has a command view.
        Chara::IActor* fighter = System::GetInstance()->GetActor(side);
        Chara::Actor* actor = fighter != nullptr ? fighter->AsCharaActor() : nullptr;
        return actor != nullptr ? actor->GetCommandView() : nullptr;
    }
    Com::ISequence* GetComSequence(int32_t side) const override {
        // Null means that no computer opponent unit is running, so callers have to test the result
        // before using it.
        auto* com = dynamic_cast<Com::Unit*>(System::GetInstance()->GetUnit(kUnitCom));
        return com != nullptr ? com->GetSequence(side) : nullptr;
    }
};

}  // namespace
}  // namespace Command

namespace Com {
namespace {

// Like the recognisers' host, it stores nothing and asks the battle system anew on each call.
class BattleHost final : public IHost {
public:
    const BattleSetup* GetSetup() const override { return System::GetInstance()->GetSetup(); }
    int32_t GetFlowState() const override { return System::GetInstance()->GetFlowState(); }
    int32_t GetModeSetting(int32_t kind) const override {
        return System::GetInstance()->GetModeSetting(kind);
    }
    // The system keeps the step in 16.16 and the computer opponent takes a float: kFixedOne
    // becomes 1.0 and kFixedOne / 2 becomes 0.5.
    float GetFrameStep() const override {
        return FixedToFloat(System::GetInstance()->GetFrameStep());
    }
    // A fighter answers once its actor implements the computer opponent's view.
    const IFighterState* GetFighter(int32_t side) const override {
        // The cast goes straight from the actor to the view, so null stands for an empty side as
        // well as for an actor without that view.
        return dynamic_cast<const IFighterState*>(System::GetInstance()->GetActor(side));
    }
    int32_t GetEffectActors(int32_t side, EffectActorState* out, int32_t capacity) const override {
        // Asks for an interface and not for the concrete effect unit, so another unit that
        // implements it would serve as well. Without one the result is 0 and nothing is written to
        // out.
        const auto* source =
            dynamic_cast<const IEffectActorSource*>(System::GetInstance()->GetUnit(kUnitEffect));
        return source != nullptr ? source->GetEffectActors(side, out, capacity) : 0;
    }
    // The fighter unit hands each side's checked files over once it has them; until then the
    // sequences bind without them, as the recognisers do.
    FighterData GetFighterData(int32_t side) const override {
        const auto* source =
            dynamic_cast<const IFighterDataSource*>(System::GetInstance()->GetUnit(kUnitChara));
        // The fallback is a value-initialised FighterData, so a caller gets a well-defined result
        // instead of leftover memory.
        return source != nullptr ? source->GetFighterData(side) : FighterData{};
    }
    // A result of 0 can mean a missing referee as well as a word that is really 0.
    int32_t GetGameManagerWord(int32_t side, int32_t word) const override {
        const GameManager* manager = System::GetInstance()->GetGameManager();
        return manager != nullptr ? manager->GetSideWord(side, word) : 0;
    }
    int32_t GetRoundRecordWord(int32_t side, int32_t word) const override {
        const RoundSideRecord* record = System::GetInstance()->GetSideRoundRecord(side);
        // The record's words are indexed directly below, so the range is checked here: 0 to
        // kRoundSideWords - 1 is valid, and anything else reads as 0, as does a side without a
        // record.
        if (record == nullptr || word < 0 || word >= kRoundSideWords) return 0;
        return record->words[word];
    }
    Eva::EmTaskList* GetUpdateList() const override {
        return System::GetInstance()->GetTaskList(0);
    }
};

}  // namespace
}  // namespace Com

// The host is built on the first call and lives until the process ends. The caller gets a borrowed
// pointer and must not delete it.
Command::IHost* GetCommandUnitHost() {
    static Command::BattleHost host;
    return &host;
}

namespace Stage {
namespace {

// What the stage scripts read of the referee and the fighters. Vitality is in whole points (the
// fighters keep it as 16.16).
class BattleHost final : public IBattleHost {
public:
    int32_t GetPreviousFlowState() const override {
        return System::GetInstance()->GetPreviousFlowState();
    }
    // 0 stands for a missing referee; HasGameManager lets a script tell that case from a real
    // value.
    int32_t GetRoundNumber() const override {
        const GameManager* gm = System::GetInstance()->GetGameManager();
        return gm != nullptr ? gm->GetRoundNumber() : 0;
    }
    bool HasGameManager() const override {
        return System::GetInstance()->GetGameManager() != nullptr;
    }
    int32_t GetRoundEndState() const override {
        const GameManager* gm = System::GetInstance()->GetGameManager();
        // The conditional takes the whole && expression as its test: -2 needs both a referee and
        // the final round, and everything else gives 0.
        return gm != nullptr && gm->IsFinalRound() ? -2 : 0;
    }
    // -1 is this host's own answer for a missing referee, in place of the 0 that the round number
    // uses.
    int32_t GetRoundWinner() const override {
        const GameManager* gm = System::GetInstance()->GetGameManager();
        return gm != nullptr ? gm->GetRoundWinner() : -1;
    }
    int32_t GetKnockOutWord() const override {
        const GameManager* gm = System::GetInstance()->GetGameManager();
        if (gm == nullptr) return 0;
        // The referee keeps only the kind of finish, so the knockout is derived from it and handed
        // over as the number 1 or 0.
        return IsKnockOutFinish(gm->GetFinishKind()) ? 1 : 0;
    }
    // The product of the music's two faders (-1.0 each without music, so 1).
    float GetBgmVolume() const override {
        // Two silent cases differ: a sound unit without music gives -1.0 * -1.0 = 1.0, while no
        // sound unit at all gives 0.0.
        const auto* sound =
            dynamic_cast<const Sound::Unit*>(System::GetInstance()->GetUnit(kUnitSound));
        return sound != nullptr ? sound->GetBgmFader(0) * sound->GetBgmFader(1) : 0.0f;
    }
    int32_t GetVitality(int32_t side) const override {
        const Chara::Actor* actor = Fighter(side);
        if (actor == nullptr) return -1;
        // Filled through the pointer, hence the starting value. The shift drops the fraction:
        // 120.75 points read as 120, and a fighter with less than one point left reads as 0. -1 is
        // kept for a side without a fighter.
        int32_t value = 0;
        actor->GetVitality(&value);
        return value >> 16;
    }
    // Scaled like GetVitality, so the two can be compared directly; a missing fighter gives -1 in
    // both.
    int32_t GetMaxVitality(int32_t side) const override {
        const Chara::Actor* actor = Fighter(side);
        if (actor == nullptr) return -1;
        int32_t value = 0;
        actor->GetVitalityMax(&value);
        return value >> 16;
    }
    // Unlike the two above, the ratio stays in 16.16. A side without a fighter answers 1.0, so it
    // never looks weakened.
    int32_t GetVitalityRatio(int32_t side) const override {
        const Chara::Actor* actor = Fighter(side);
        return actor != nullptr ? actor->GetVitalityRatio() : kFixedOne;
    }
    int32_t GetFighterIndex(int32_t side) const override {
        const Chara::Actor* actor = Fighter(side);
        return actor != nullptr ? actor->GetCharaId() : -1;
    }
    // The unreduced value from which GetKnockOutWord derives its yes or no.
    int32_t GetFinishKind() const override {
        const GameManager* gm = System::GetInstance()->GetGameManager();
        return gm != nullptr ? gm->GetFinishKind() : 0;
    }
    uint32_t GetRoundFlags() const override {
        const GameManager* gm = System::GetInstance()->GetGameManager();
        // The referee's flags are signed; the cast keeps their bits and lets callers test them
        // without a sign getting in the way.
        return gm != nullptr ? static_cast<uint32_t>(gm->GetRoundFlags()) : 0;
    }
    int32_t GetResultValue() const override {
        const GameManager* gm = System::GetInstance()->GetGameManager();
        return gm != nullptr ? gm->GetResultValue() : -1;
    }

private:
    // Shared by the fighter queries above. It looks the actor up each time instead of keeping a
    // pointer, and gives null for an empty side or for an actor that is not a Chara::Actor.
    static const Chara::Actor* Fighter(int32_t side) {
        const Chara::IActor* fighter = System::GetInstance()->GetActor(side);
        return fighter != nullptr ? fighter->AsCharaActor() : nullptr;
    }
};

}  // namespace
}  // namespace Stage

// A function-local static, so construction waits for the first call and is thread-safe by the
// language's rules. Callers share this one instance.
Stage::IBattleHost* GetStageBattleHost() {
    static Stage::BattleHost host;
    return &host;
}

namespace Sound {
namespace {

// What the battle sound unit reads of the referee, the camera and the fighters.
class BattleHost final : public IBattleHost {
public:
    // Reads the flow's time scale, while GetBaseFrameStep reads the battle system's other one, so
    // a caller must pick the one that fits.
    float GetScaledFrameStep() const override {
        return System::GetInstance()->GetFlowTimeScaleFloat();
    }
    float GetBaseFrameStep() const override { return System::GetInstance()->GetTimeScaleFloat(); }
    int32_t GetFlowState() const override { return System::GetInstance()->GetFlowState(); }
    Eva::EmRandom* GetRandom() const override { return System::GetInstance()->GetRandom(); }
    int32_t GetRoundNumber() const override {
        const GameManager* gm = System::GetInstance()->GetGameManager();
        return gm != nullptr ? gm->GetRoundNumber() : 0;
    }
    int32_t GetBgmVariant() const override {
        const GameManager* gm = System::GetInstance()->GetGameManager();
        return gm != nullptr ? gm->GetBgmVariant() : 0;
    }
    int32_t GetBattleTime() const override {
        const GameManager* gm = System::GetInstance()->GetGameManager();
        return gm != nullptr ? gm->GetBattleTime() : 0;
    }
    // The round count comes from the battle's rule and not from the referee, so it can be answered
    // before a referee exists.
    int32_t GetRoundCount() const override {
        const BattleRule* rule = System::GetInstance()->GetRule();
        return rule != nullptr ? rule->RoundCount : 0;
    }
    int32_t GetWinCount(int32_t side) const override {
        const GameManager* gm = System::GetInstance()->GetGameManager();
        // Wins are kept as one of the side's numbered words, picked by kSideRoundsWon.
        return gm != nullptr ? gm->GetSideWord(side, kSideRoundsWon) : 0;
    }
    // Both arrays need room for three floats. On false neither has been written, so the caller
    // must not use them.
    bool GetCamera(float* eye, float* target) const override {
        const Camera::State* camera = System::GetInstance()->GetCameraState();
        if (camera == nullptr) return false;
        for (int i = 0; i < 3; ++i) {
            eye[i] = camera->eye[i];
            target[i] = camera->target[i];
        }
        return true;
    }
    // Goes through the helper, so an actor that is not a Chara::Actor counts as no fighter here,
    // in line with the other answers of this class.
    bool HasFighter(int32_t side) const override { return Fighter(side) != nullptr; }
    int32_t GetFighterId(int32_t side) const override {
        const Chara::Actor* actor = Fighter(side);
        return actor != nullptr ? actor->GetCharaId() : -1;
    }
    // The reaction states: dizzy, knocked and lying down, getting up, hit, guard and air hit.
    bool IsReacting(int32_t side) const override {
        const Chara::Actor* actor = Fighter(side);
        if (actor == nullptr) return false;
        const int32_t kind = actor->GetStateKind();
        // A range test that depends on the order of StateKind: the reaction states must stay
        // contiguous, with Dizzy first and AirHit last. A state added between them would count as
        // a reaction, and one moved outside would stop counting.
        return kind >= ToInt(Chara::StateKind::Dizzy) && kind <= ToInt(Chara::StateKind::AirHit);
    }
    bool IsDown(int32_t side) const override {
        const Chara::Actor* actor = Fighter(side);
        return actor != nullptr && actor->IsLyingDown();
    }
    bool IsInSpecialState(int32_t side) const override {
        const Chara::Actor* actor = Fighter(side);
        if (actor == nullptr) return false;
        // Either condition is enough: gauge B still running, or bit 0x40 set in the box attribute.
        // The timer starts at 0 so that it counts as not running unless the actor fills it in.
        int32_t timer = 0;
        actor->GetTimedGaugeB(&timer);
        return timer > 0 || (actor->GetBoxAttribute() & 0x40) != 0;
    }
    int32_t GetStateKind(int32_t side) const override {
        const Chara::Actor* actor = Fighter(side);
        // IsReacting and IsNeutral test for a missing fighter themselves, so this 0 never enters
        // their comparisons.
        return actor != nullptr ? actor->GetStateKind() : 0;
    }
    // Standing or crouching without a move.
    bool IsNeutral(int32_t side) const override {
        const Chara::Actor* actor = Fighter(side);
        if (actor == nullptr) return false;
        const int32_t kind = actor->GetStateKind();
        return kind == ToInt(Chara::StateKind::Stand) || kind == ToInt(Chara::StateKind::Crouch);
    }
    int32_t GetVitalityRatio(int32_t side) const override {
        const Chara::Actor* actor = Fighter(side);
        // The same 16.16 ratio and the same 1.0 for an empty side as the stage's host gives, so
        // sound and stage agree.
        return actor != nullptr ? actor->GetVitalityRatio() : kFixedOne;
    }
    // Passes the actor's pointer on without copying, so it should be read at once and not kept.
    // Null means that the side has no fighter.
    const float* GetPoint(int32_t side, int32_t n) const override {
        const Chara::Actor* actor = Fighter(side);
        return actor != nullptr ? actor->GetPartPosition(n) : nullptr;
    }
    int32_t GetFighterSoundSheet(int32_t side) const override {
        const Chara::Actor* actor = Fighter(side);
        return actor != nullptr ? actor->GetSoundBank() : -1;
    }

private:
    // The stage host's helper is private to that class, so this one repeats it. A change to what
    // counts as a fighter belongs in both.
    static const Chara::Actor* Fighter(int32_t side) {
        const Chara::IActor* fighter = System::GetInstance()->GetActor(side);
        return fighter != nullptr ? fighter->AsCharaActor() : nullptr;
    }
};

}  // namespace
}  // namespace Sound

Sound::IBattleHost* GetSoundBattleHost() {
    static Sound::BattleHost host;
    return &host;
}

Com::IHost* GetComUnitHost() {
    static Com::BattleHost host;
    return &host;
}

namespace Hud::Training {
namespace {

// What the training display reads of the training manager.
class BattleHost final : public IBattleHost {
public:
    // Inside this class Manager() is the private helper at the end and not the type, so each call
    // fetches the shared instance.
    int32_t GetSetting(int32_t n) const override { return Manager()->GetSetting(n); }
    int32_t GetRecordState() const override { return Manager()->GetRecordState(); }
    int32_t GetRecordTime() const override {
        // The manager answers through a pointer; the value is in 16.16 seconds rounded up to whole
        // ones, so a fresh recording gives 10 * kFixedOne.
        int32_t time = 0;
        Manager()->GetRecordTime(&time);
        return time;
    }
    void GetAttackData(int32_t side, int32_t out[7]) const override {
        // Nothing is written for a side without a fighter, so the caller has to fill the array
        // beforehand if it reads it regardless.
        Manager()->GetDamageInfo(side, out);
    }
    int32_t GetInputHistory(int32_t side, int32_t words[kHistoryWords]) const override {
        // Left uninitialised because only the entries below count are read, and the manager
        // reports a count of 0 for a side outside 0..1. The frame counts are dropped, as the
        // display takes only the words.
        Battle::Training::InputHistoryRecord record;
        Manager()->GetInputHistory(side, &record);
        for (int32_t i = 0; i < record.count && i < kHistoryWords; ++i)
            words[i] = record.words[i];
        return record.count;
    }

private:
    // The Battle:: prefix is needed: inside Hud::Training a bare Training would find the display's
    // own namespace instead of the one that holds the manager.
    static Battle::Training::Manager* Manager() {
        return Battle::Training::Manager::GetInstance();
    }
};

}  // namespace
}  // namespace Hud::Training

// Returns the display's view of the training manager. The host keeps no copy of the settings, so a
// change made in the menu shows at the next query.
Hud::Training::IBattleHost* GetTrainingHudHost() {
    static Hud::Training::BattleHost host;
    return &host;
}

}  // namespace Prelk::Game::Battle
