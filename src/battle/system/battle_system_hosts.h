// The battle system as its flow, its referee (the game manager) and its pause handling see it:
// three thin adapters that answer from the System's set-up, units, pads and time control and
// carry out what those parts ask of the battle. Main thread only.
#pragma once

#include <cstdint>

#include "battle/system/battle_pause.h"
#include "battle/system/flow.h"
#include "battle/system/game_manager.h"

namespace Prelk::Game::Battle {

// A forward declaration is enough because the adapters keep just a reference to the System. The
// source that defines their methods needs the full class.
class System;

// Lets the flow work against IFlowHost without knowing the System class. The adapter has no state
// of its own, so whatever an answer depends on is read from the System at the time of the call.
class SystemFlowHost final : public IFlowHost {
public:
    // Only binds the reference and calls nothing on the System, so an adapter can be built while
    // the System itself is still being constructed. Explicit, so a System is not silently
    // converted into a host.
    explicit SystemFlowHost(System& system) : s_(system) {}

    const BattleSetup& GetSetup() const override;
    // A pointer, so the answer can be null, while the mode rule below comes back as a reference
    // and must name a live object whenever it is asked for.
    GameManager* GetGameManager() override;
    IModeRule& GetModeRule() override;
    int32_t GetTimeScale() const override;
    void OnFlowState(int32_t state) override;
    void Command(int32_t index, int32_t value) override;
    bool IsScriptedActionFinished(int32_t side) const override;
    int32_t GetStateKind(int32_t side) const override;
    void Hud(int32_t a, int32_t b, int32_t c) override;
    bool SkipRequest(int32_t a, int32_t b) override;
    void ReleaseStartWait() override;
    void StartFade(int32_t frames) override;
    bool IsFadeDarkening() const override;
    void BeginTimeStop() override;
    void EndTimeStop() override;
    void RequestTimeStop(int32_t side) override;
    void SetFightBegun(int32_t value) override;
    void RecordResult(int32_t value) override;
    void StartTask(int32_t kind) override;
    void Finish(int32_t resultCode) override;
    bool IsSideLocal(int32_t side) const override;
    bool IsSetDecided() const override;
    // Two independent switches: the fighters can be held while the timer runs, or the other way
    // round.
    void SetFlowControl(bool fightersAct, bool timerRuns) override;
    void PlaySound(int32_t player, int32_t id) override;
    void StopSoundHandles() override;
    void StopMusic() override;
    void StopAllSound() override;
    void RoundEndSound(bool matchOrBoss) override;
    void BeginFinishEffect() override;
    void EndFinishEffect() override;
    void SetFinishFactor(int32_t factor) override;
    void PlayKnockOutVoices() override;
    void SendSubtitle(int32_t side) override;
    void RecordInputHistory() override;
    void StartReplay(int32_t mode) override;
    void StopReplay() override;
    void StartNetworkHook() override;
    // Read access only: through this pointer the flow can look at the result but not change it.
    const BattleResult* GetResultRecord() const override;
    void NotifyResultListener() override;
    void CarryResultIntoSetup() override;
    void OnWaitBounded(int32_t state, int32_t step) override;
    void BeginIntroduction(int32_t side) override;
    void IntroductionFrame() override;
    void EndIntroduction() override;
    void SetPadFlag() override;
    bool HasHud() const override;

private:
    // Not owned. The System must outlive the adapter, and since a reference can't be reseated, an
    // adapter serves the same System for its whole life and can't be assigned.
    System& s_;
};

// The game manager's counterpart of the flow's adapter, again without state of its own.
// GetTimeScale and StopReplay appear in both because each interface declares them for itself; a
// change to what they mean has to be made in both adapters.
class SystemManagerHost final : public IGameManagerHost {
public:
    explicit SystemManagerHost(System& system) : s_(system) {}

    int32_t GetTimeScale() const override;
    int32_t GetRealTimeStep() const override;
    bool IsFighting() const override;
    bool HasFighter(int32_t side) const override;
    bool IsKnockedOut(int32_t side) const override;
    int32_t GetVitalityRatio(int32_t side) const override;
    int32_t GetRecoverableVitalityRatio(int32_t side) const override;
    uint32_t GetFinishingFlags(int32_t side) const override;
    int32_t GetCommandByte16(int32_t side) const override;
    int32_t GetSuperGauge(int32_t side) const override;
    int32_t GetFightingStyle(int32_t side) const override;
    // The values go out through memory the caller provides, separately from the returned bool.
    bool GetResultGauges(int32_t side, int32_t* five) const override;
    bool IsStageEventFinished(int32_t* result) const override;
    bool IsHudReady() const override;
    bool IsHudResultFinished() const override;
    void Send(const GameMessageRecord& message) override;
    void PlayCue(int32_t channel, int32_t cue) override;
    void StopCue(int32_t channel) override;
    void OnRecord(int32_t side, int32_t id, int32_t amount) override;
    int32_t GetLevelGaugePercent(int32_t side) const override;
    void StartRoundMusic() override;
    bool IsPauseOrMenuOpen() const override;
    void SetControlKind(int32_t side, int32_t kind) override;
    void OnTrialStep(int32_t counter) override;
    int32_t GetCurrentAction(int32_t side) const override;
    void UpdateTraining() override;
    int32_t GetTrainingRecordState() const override;
    void SetTrainingRecordState(int32_t state) override;
    void StartReplayRecording() override;
    void StartReplayPlayback() override;
    void StopReplay() override;
    void ResetFighterFlow() override;
    bool IsWatchedBattle() const override;

private:
    // Borrowed in the same way as in SystemFlowHost, with the same demand on lifetime.
    System& s_;
};

// Gives the pause handling its view of pads, stop flags, overlay and menu. StopAllSound is shared
// by name with the flow's adapter but overrides a different interface.
class SystemPauseHost final : public IPauseHost {
public:
    explicit SystemPauseHost(System& system) : s_(system) {}

    int32_t GetBattleKind() const override;
    bool IsOnlineBattle() const override;
    int32_t GetTrainingSource() const override;
    int32_t GetBattleOptions() const override;
    int32_t GetFlowState() const override;
    uint32_t GetStopFlags() const override;
    // Takes the flag and its new state together, so one call serves both raising and clearing;
    // GetStopFlags gives the whole word back.
    void SetStopFlag(uint32_t flag, bool on) override;
    bool ShortcutsAllowed() const override;
    uint32_t GetBattleInput() const override;
    bool HasPad(int32_t side) const override;
    uint32_t GetPauseMask(int32_t side) const override;
    int32_t GetConnection(int32_t side) const override;
    int32_t GetPadIndex(int32_t side) const override;
    bool IsPauseSide(int32_t side) const override;
    bool IsOverlayActive() const override;
    bool IsMessageBoxShowing() const override;
    // Returns a bool so that the caller can tell whether a state was restored; saving has no such
    // answer.
    bool RestoreState() override;
    void SaveState() override;
    void PauseNotifications() override;
    void RoundStartNotifications() override;
    void OpenPause(int32_t side, int32_t mode) override;
    void ClosePause() override;
    int32_t GetPauseResult() const override;
    void ClearInputHistory() override;
    void ToggleOnlineTraining(int32_t side) override;
    void EndBattle(int32_t resultCode) override;
    void Restart(bool reseed) override;
    bool IsReplaySideMode1() const override;
    void StopAllSound() override;
    void AddStartTask(int32_t kind) override;
    void UnassignDevice(int32_t padIndex) override;

private:
    // Borrowed, like the reference in the other two adapters.
    System& s_;
};

}  // namespace Prelk::Game::Battle
