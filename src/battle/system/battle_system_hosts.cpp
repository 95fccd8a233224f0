// The System's answers to its flow, its game manager and its pause handling.
#include "battle/system/battle_system_hosts.h"

#include "battle/world/stage/stage_unit.h"

#include <algorithm>
#include <iterator>

#include "battle/base/trial_status.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/hud/pause/pause_unit.h"
#include "battle/input/network_unit.h"
#include "battle/input/replay_system.h"
#include "battle/system/battle_system.h"
#include "battle/system/mode_rule.h"
#include "battle/system/training_manager.h"
#include "battle/view/world_links.h"
#include "battle/sound/sound_unit.h"
#include "input/pad_system.h"
#include "platform/afx_device.h"
#include "platform/debug_print.h"
#include "render/passes/render_services.h"

namespace Prelk::Game::Battle {

namespace {

// Stereo depth while special introductions play.
constexpr float kIntroductionConvergence = 0.4948588f;
// The sound player whose handle is kept as the System's first (2) and second (3) handle.
constexpr int32_t kFirstHandlePlayer = 2;
constexpr int32_t kSecondHandlePlayer = 3;
// In frames, so three seconds at 60 frames a second.
constexpr float kRoundEndSoundFrames = 180.0f;
// Either bit is enough: SkipRequest tests for an overlap with this mask, not for both buttons
// together.
constexpr uint32_t kSkipButtons = 0x1000 | 0x10000;

// The finish effect's kind from the round flags, tested in this order.
int32_t FinishEffectKind(int32_t flags) {
    // The first match wins, so the order ranks the kinds: flags 0xA1 hold both 0x80 and 0x20 and
    // give 4, not 2.
    if ((flags & 0x80) != 0) return 4;
    if ((flags & 0x100) != 0) return 5;
    if ((flags & 0x40) != 0) return 3;
    if ((flags & 0x20) != 0) return 2;
    // Bit 0x2 or bit 0x4 alone gives this kind; flags of just 0x1 fall through to 0.
    if ((flags & 0x6) != 0) return 1;
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Flow

const BattleSetup& SystemFlowHost::GetSetup() const {
    return s_.working_;
}

// May be null; RecordResult, BeginFinishEffect and NotifyResultListener return early in that case.
GameManager* SystemFlowHost::GetGameManager() {
    return s_.gameManager_;
}

IModeRule& SystemFlowHost::GetModeRule() {
    // A wrapper around no rule, built on first use and shared by later calls, lets the flow use
    // the returned reference without a null test. Fetch the reference anew instead of keeping it,
    // because modeRule_ can change between battles.
    static ModeRuleWrapper none(nullptr);
    return s_.modeRule_ != nullptr ? static_cast<IModeRule&>(*s_.modeRule_) : none;
}

int32_t SystemFlowHost::GetTimeScale() const {
    return s_.GetTimeScale();
}

void SystemFlowHost::OnFlowState(int32_t state) {
    // Set before the broadcast, so a receiver that asks IsFightBegun while handling the message
    // already reads 1.
    if (state == kFlowFight) s_.fightBegun_ = 1;
    s_.Broadcast(FlowMessage(state));
}

void SystemFlowHost::Command(int32_t index, int32_t value) {
    // Without a fighters' unit the command is dropped silently.
    if (Chara::IUnit* chara = s_.FindUnit<Chara::IUnit>(kUnitChara)) chara->Command(index, value);
}

bool SystemFlowHost::IsScriptedActionFinished(int32_t side) const {
    // A side without a fighter has nothing to wait for.
    const Chara::IActor* actor = s_.GetActor(side);
    return actor == nullptr || actor->IsScriptedActionFinished();
}

int32_t SystemFlowHost::GetStateKind(int32_t side) const {
    const Chara::IActor* actor = s_.GetActor(side);
    // A side without a fighter reports kind 0, which the caller can't tell from an actor that
    // returns 0.
    return actor != nullptr ? actor->GetStateKind() : 0;
}

void SystemFlowHost::Hud(int32_t a, int32_t b, int32_t c) {
    s_.Broadcast(Hud::DisplayMessage(a, b, c));
}

bool SystemFlowHost::SkipRequest(int32_t, int32_t b) {
    // Skipping is tied to the pause permission: while the battle may not be paused, neither the
    // network unit nor a pad is asked.
    if (!s_.CanPause()) return false;
    // Online the network unit decides, so both peers skip in the same frame.
    if (s_.IsOnlineBattle() == 1) {
        // With a network unit its answer is final and the pads below are not read. An online
        // battle without that unit falls through to the pads.
        if (Network::Unit* network = s_.FindUnit<Network::Unit>(kUnitNetwork))
            return network->WaitForStart(b != 0);
    }
    // Any side in order; only the locally steered sides when the battle has any.
    const bool anyLocal = s_.GetLocalSides().count > 0;
    for (int32_t side = 0; side < kSideCount; ++side) {
        // With side 0 local and side 1 not, only side 0's pad counts. With no local side at all,
        // both sides' pads count, so such a battle can still be skipped.
        if (anyLocal && !s_.IsLocalSide(side)) continue;
        Pad::IPad* pad = s_.GetSidePad(side);
        // Tests the held buttons, not fresh presses, so a button already down when the wait begins
        // skips at once.
        if (pad != nullptr && (pad->GetHold() & kSkipButtons) != 0) return true;
    }
    // A non-zero b also accepts a decide press reported by the pad system, which need not come
    // from a pad assigned to a side.
    if (b != 0) {
        Pad::ISystem* pads = s_.PadSystem();
        if (pads->IsAnyTriggered(pads->GetDecideMask(), Pad::kInputLayerFree) != 0) return true;
    }
    return false;
}

void SystemFlowHost::ReleaseStartWait() {
    // Stands under the same CanPause gate as SkipRequest, but doesn't test the online flag: a
    // network unit being there is enough.
    if (!s_.CanPause()) return;
    if (Network::Unit* network = s_.FindUnit<Network::Unit>(kUnitNetwork)) network->DisarmStart();
}

void SystemFlowHost::StartFade(int32_t frames) {
    s_.StartOverlayFade(frames);
}

bool SystemFlowHost::IsFadeDarkening() const {
    // The sign of the step gives the direction: a positive step raises the overlay level towards
    // 1.0. A running fade with a negative step is brightening and returns false.
    return s_.overlayRunning_ && s_.overlayStep_ > 0;
}

void SystemFlowHost::BeginTimeStop() {
    // Starts at once and without focus, unlike RequestTimeStop below, which asks for focus and
    // waits for the fighter.
    s_.BeginTimeStop(false);
}

void SystemFlowHost::EndTimeStop() {
    s_.EndTimeStop();
}

void SystemFlowHost::RequestTimeStop(int32_t side) {
    // Read, change and write back, so that only the mode changes and the other blur parameters
    // keep their values.
    RenderPass::MotionBlurParams blur = RenderPass::GetMotionBlurParams();
    blur.mode = 0;
    RenderPass::SetMotionBlurParams(blur);
    // Time does not stop in this call: the request stays pending until the side's fighter has
    // ended its scripted action.
    s_.RequestTimeStop(true, side);
}

void SystemFlowHost::SetFightBegun(int32_t value) {
    s_.fightBegun_ = value;
}

void SystemFlowHost::RecordResult(int32_t value) {
    // Without a game manager result_ keeps what it held before.
    if (s_.gameManager_ == nullptr) return;
    // The value must reach the manager before GetResult fills result_, or the record would be
    // taken without it. NotifyResultListener and CarryResultIntoSetup read that record later.
    s_.gameManager_->SetResultValue(value);
    s_.gameManager_->GetResult(&s_.result_);
}

void SystemFlowHost::StartTask(int32_t kind) {
    s_.AddStartTask(kind);
}

void SystemFlowHost::Finish(int32_t resultCode) {
    s_.Finish(resultCode);
}

bool SystemFlowHost::IsSideLocal(int32_t side) const {
    return s_.IsLocalSide(side);
}

bool SystemFlowHost::IsSetDecided() const {
    return s_.IsSetDecided();
}

void SystemFlowHost::SetFlowControl(bool fightersAct, bool timerRuns) {
    s_.SetFlowControl(fightersAct, timerRuns);
}

void SystemFlowHost::PlaySound(int32_t player, int32_t id) {
    Sound::Unit* sound = s_.FindUnit<Sound::Unit>(kUnitSound);
    // Only players 2 and 3 have a kept handle. For another player this is null: the sound starts
    // without stopping an earlier one, and its handle is forgotten.
    int32_t* kept = player == kFirstHandlePlayer    ? &s_.soundHandles_[0]
                    : player == kSecondHandlePlayer ? &s_.soundHandles_[1]
                                                    : nullptr;
    // The player's previous sound is stopped before the new one starts. With handle 7 kept for
    // player 3, 7 is stopped and the new handle takes its place in soundHandles_[1].
    if (kept != nullptr && *kept != 0 && sound != nullptr) sound->StopHandle(*kept);
    const int32_t handle = sound != nullptr ? sound->PlayOnPlayer(player, id) : 0;
    // Without a sound unit this stores 0, so no outdated handle is left to be stopped later.
    if (kept != nullptr) *kept = handle;
}

void SystemFlowHost::StopSoundHandles() {
    Sound::Unit* sound = s_.FindUnit<Sound::Unit>(kUnitSound);
    // Iterates by reference because each handle is also cleared in the array, even without a sound
    // unit; a second call then finds nothing to stop.
    for (int32_t& handle : s_.soundHandles_) {
        if (handle != 0 && sound != nullptr) sound->StopHandle(handle);
        handle = 0;
    }
}

void SystemFlowHost::StopMusic() {
    if (Sound::Unit* sound = s_.FindUnit<Sound::Unit>(kUnitSound)) sound->StopBgm();
}

void SystemFlowHost::StopAllSound() {
    if (Sound::Unit* sound = s_.FindUnit<Sound::Unit>(kUnitSound)) sound->StopAll();
}

void SystemFlowHost::RoundEndSound(bool matchOrBoss) {
    if (Sound::Unit* sound = s_.FindUnit<Sound::Unit>(kUnitSound))
        sound->RoundEnd(kRoundEndSoundFrames, matchOrBoss);
}

void SystemFlowHost::BeginFinishEffect() {
    const GameManager* gm = s_.gameManager_;
    if (gm == nullptr) return;
    const int32_t flags = gm->GetRoundFlags();
    // The sound has a wider condition than the picture. Flags 0x8 play the sound with true and
    // show no effect; flags 0x21 play it with false and go on to effect kind 2.
    if ((flags & (0x1 | 0x8 | 0x10)) != 0) {
        if (Sound::Unit* sound = s_.FindUnit<Sound::Unit>(kUnitSound))
            sound->Finish((flags & 0x8) != 0);
    }
    // From here on only rounds with bit 0x1 continue: message, render effect and paused render
    // tasks belong together and are undone together by EndFinishEffect.
    if ((flags & 0x1) == 0) return;
    s_.Broadcast(SystemMessage(0, FinishEffectKind(flags), gm->GetRoundWinner()));
    RenderPass::SetEffectFlags(1);
    s_.SetFinishPausedTasks(true);
}

void SystemFlowHost::EndFinishEffect() {
    // Does nothing while finishEffect_ is off, so the flow may call this without knowing whether
    // BeginFinishEffect got past its own tests.
    if (!s_.finishEffect_) return;
    // Message 1 ends what message 0 began; the effect flag and the paused tasks follow in the
    // order in which they were set.
    s_.Broadcast(SystemMessage(1));
    RenderPass::ClearEffectFlags(1);
    s_.SetFinishPausedTasks(false);
}

void SystemFlowHost::SetFinishFactor(int32_t factor) {
    s_.SetFinishFactor(factor);
}

void SystemFlowHost::PlayKnockOutVoices() {
    // Both sides' actors are asked, not just the loser's; a side without an actor is passed over.
    for (int32_t side = 0; side < kSideCount; ++side)
        if (Chara::IActor* actor = s_.GetActor(side)) actor->PlayKnockOutVoice();
}

void SystemFlowHost::SendSubtitle(int32_t side) {
    // -2 clears both sides; a side's finished introduction takes its line away.
    if (side == -2)
        s_.Broadcast(Hud::SubtitleMessage(Hud::kSubtitleHideBoth, 0, 0, 0));
    else
        s_.Broadcast(Hud::SubtitleMessage(Hud::kSubtitleHide, 0, 0, side));
}

void SystemFlowHost::RecordInputHistory() {
    Training::Manager::GetInstance()->RecordInputHistory();
}

void SystemFlowHost::StartReplay(int32_t mode) {
    // Both sides are recorded, or played back, from the round call on.
    constexpr uint32_t kBothSides = 3;
    // Mask 3 is bit 0 for side 0 plus bit 1 for side 1. A mode other than 1 or 2 starts nothing.
    if (mode == 1) ReplaySystem::GetInstance()->StartRecording(kBothSides, s_.gameManager_);
    if (mode == 2) ReplaySystem::GetInstance()->StartPlayback(kBothSides);
}

void SystemFlowHost::StopReplay() {
    ReplaySystem::GetInstance()->Stop();
}

void SystemFlowHost::StartNetworkHook() {
    if (Network::Unit* network = s_.FindUnit<Network::Unit>(kUnitNetwork))
        network->StartNetworkHook();
}

const BattleResult* SystemFlowHost::GetResultRecord() const {
    return &s_.result_;
}

// Reads result_ as it stands, so RecordResult must have run for this match before the listener is
// told.
void SystemFlowHost::NotifyResultListener() {
    IResultListener* listener = s_.working_.Block.ResultListener;
    const GameManager* gm = s_.gameManager_;
    if (listener == nullptr || gm == nullptr) return;
    // Both sides are reported, whatever the player count.
    for (int32_t side = 0; side < kSideCount; ++side) {
        MatchSideReport report;
        report.finalRound = gm->IsFinalRound() ? 1 : 0;
        // Word 21 of the side's block: the set-up's score word, which the result fills.
        report.resultWord21 = s_.result_.sides[side].setup.SideParam21;
        report.records = gm->GetRecords(side);
        // When matchWinner is neither 0 nor 1, both sides report 0.
        report.matchWinner = s_.result_.matchWinner == side ? 1 : 0;
        listener->OnMatchSide(side, report);
    }
}

// The values go into the requested copy because RefreshWorkingSetup copies that one over the
// working copy; written to the working copy alone, they would be lost at the next refresh.
void SystemFlowHost::CarryResultIntoSetup() {
    for (int32_t side = 0; side < kSideCount; ++side) {
        const BattlePlayerSetup& carried = s_.result_.sides[side].setup;
        BattlePlayerSetup& requested = s_.requested_.Players[side];
        // Only this word and the extra words are carried over; the rest of the requested side
        // stays as it was asked for.
        requested.SideParam24 = carried.SideParam24;
        std::copy(std::begin(carried.ExtraWords), std::end(carried.ExtraWords),
                  std::begin(requested.ExtraWords));
    }
    // Brings the carried values into the copy the units read. It also sets the start values again,
    // so it has to follow the loop.
    s_.RefreshWorkingSetup();
}

void SystemFlowHost::OnWaitBounded(int32_t state, int32_t step) {
    // Only counts and logs: nothing in the battle changes here, and GetBoundedWaitCount exposes
    // the total.
    ++s_.boundedWaits_;
    Afx::DebugPrint(0, "battle flow: state %d step %d gave up waiting after %d frames\n", state,
                    step, kFlowWaitBound);
}

void SystemFlowHost::BeginIntroduction(int32_t side) {
    // Applied here and again in each IntroductionFrame, because the range depends on the camera
    // and the fighters, which move.
    s_.ApplyIntroductionFocus();
    if (s_.working_.Block.Rule.Variant == 1) {
        if (Sound::Unit* sound = s_.FindUnit<Sound::Unit>(kUnitSound)) sound->PlayRivalCue(side);
    }
    // This is a setting of the device, not of the battle, so it outlasts the introduction until
    // EndIntroduction resets it.
    Afx::Device::GetInstance().SetStereoConvergence(kIntroductionConvergence);
}

void SystemFlowHost::IntroductionFrame() {
    s_.ApplyIntroductionFocus();
}

void SystemFlowHost::EndIntroduction() {
    Afx::Device::GetInstance().ResetStereoConvergence();
}

bool SystemFlowHost::HasHud() const {
    return s_.GetUnit(kUnitHud) != nullptr;
}

void SystemFlowHost::SetPadFlag() {
    s_.PadSystem()->SetExternalFlag(1);
}

// ---------------------------------------------------------------------------------------------
// Game manager

int32_t SystemManagerHost::GetTimeScale() const {
    return s_.GetTimeScale();
}

int32_t SystemManagerHost::GetRealTimeStep() const {
    // Side -1 asks for the world's scale, which is 0 while time is stopped. GetTimeScale above
    // returns the application's frame step, which a time stop does not change.
    return s_.GetSideTimeScale(-1);
}

bool SystemManagerHost::IsFighting() const {
    return s_.IsFighting();
}

bool SystemManagerHost::HasFighter(int32_t side) const {
    // The range tests come first and protect the array access. With a player count of 1, side 1 is
    // empty even if its set-up names a fighter; a negative Fighter also means an empty side.
    return side >= 0 && side < kSideCount && side < s_.playerCount_ &&
           s_.working_.Players[side].Fighter >= 0;
}

bool SystemManagerHost::IsKnockedOut(int32_t side) const {
    const Chara::IActor* actor = s_.GetActor(side);
    // A missing fighter counts as not knocked out.
    return actor != nullptr && actor->IsKnockedOut();
}

int32_t SystemManagerHost::GetVitalityRatio(int32_t side) const {
    const Chara::IActor* actor = s_.GetActor(side);
    // A missing fighter reads as full vitality (1.0 in 16.16), not as 0, which would look like a
    // defeated one.
    return actor != nullptr ? actor->GetVitalityRatio() : kFixedOne;
}

int32_t SystemManagerHost::GetRecoverableVitalityRatio(int32_t side) const {
    const Chara::IActor* actor = s_.GetActor(side);
    return actor != nullptr ? actor->GetRecoverableVitalityRatio() : kFixedOne;
}

uint32_t SystemManagerHost::GetFinishingFlags(int32_t side) const {
    const Chara::IActor* actor = s_.GetActor(side);
    return actor != nullptr ? actor->GetFinishingFlags() : 0;
}

int32_t SystemManagerHost::GetCommandByte16(int32_t side) const {
    const Chara::IActor* actor = s_.GetActor(side);
    return actor != nullptr ? actor->GetCommandByte16() : 0;
}

int32_t SystemManagerHost::GetSuperGauge(int32_t side) const {
    const Chara::IActor* actor = s_.GetActor(side);
    return actor != nullptr ? actor->GetSuperGauge() : 0;
}

int32_t SystemManagerHost::GetFightingStyle(int32_t side) const {
    const Chara::IActor* actor = s_.GetActor(side);
    return actor != nullptr ? actor->GetFightingStyle() : 0;
}

bool SystemManagerHost::GetResultGauges(int32_t side, int32_t* five) const {
    const Chara::IActor* actor = s_.GetActor(side);
    // Without an actor this returns false and leaves the caller's array untouched.
    return actor != nullptr && actor->GetResultGauges(five);
}

// A bonus stage ends when its script sends the clear signal (9 complete, 10 clear).
bool SystemManagerHost::IsStageEventFinished(int32_t* result) const {
    const auto* stage = dynamic_cast<const Stage::Unit*>(s_.GetUnit(kUnitStage));
    // Without a stage unit the event is never finished, and result is written only when this
    // returns true.
    if (stage == nullptr || !stage->IsStageCleared()) return false;
    if (result != nullptr) *result = stage->GetClearKind();
    return true;
}

bool SystemManagerHost::IsHudReady() const {
    const auto* hud = dynamic_cast<const IHudReadiness*>(s_.GetUnit(kUnitHud));
    // No HUD, or one without the readiness interface, counts as ready; otherwise a battle without
    // a HUD would wait forever.
    return hud == nullptr || hud->IsHudReady();
}

bool SystemManagerHost::IsHudResultFinished() const {
    const auto* hud = dynamic_cast<const IHudReadiness*>(s_.GetUnit(kUnitHud));
    return hud == nullptr || hud->IsHudResultFinished();
}

void SystemManagerHost::Send(const GameMessageRecord& m) {
    // Joins the two parts of the record into one array: a, b and c take places 0 to 2, and more[0]
    // follows at place 3. The HUD messages get this array with the record's count.
    int32_t words[3 + kGameMessageMoreWords] = {m.a, m.b, m.c};
    for (int32_t i = 0; i < kGameMessageMoreWords; ++i) words[3 + i] = m.more[i];
    const int32_t count = m.count;
    // A message value not listed here is dropped without a broadcast.
    switch (m.message) {
        case GameMessage::Sound:
            // The sound message takes only the kind and the first two words; c, the further words
            // and the count are not passed on.
            s_.Broadcast(SoundMessage(m.kind, m.a, m.b));
            break;
        case GameMessage::Notice:
            s_.Broadcast(Hud::NoticeMessage(m.kind, words, count));
            break;
        case GameMessage::Cockpit:
            s_.Broadcast(Hud::CockpitMessage(m.kind, words, count));
            break;
        case GameMessage::Announce:
            s_.Broadcast(Hud::AnnounceMessage(m.kind, words, count));
            break;
        case GameMessage::Continue:
            s_.Broadcast(Hud::ContinueMessage(m.kind, words, count));
            break;
        case GameMessage::Cursor:
            s_.Broadcast(Hud::CursorMessage(m.kind, words, count));
            break;
        case GameMessage::Result:
            s_.Broadcast(Hud::ResultMessage(m.kind, words, count));
            break;
    }
}

void SystemManagerHost::PlayCue(int32_t channel, int32_t cue) {
    if (Sound::Unit* sound = s_.FindUnit<Sound::Unit>(kUnitSound)) sound->PlayCue(channel, cue);
}

void SystemManagerHost::StopCue(int32_t channel) {
    if (Sound::Unit* sound = s_.FindUnit<Sound::Unit>(kUnitSound)) sound->StopCue(channel);
}

void SystemManagerHost::OnRecord(int32_t, int32_t id, int32_t amount) {
    // The side is dropped: the callback learns only the id and the amount.
    if (s_.recordCallback_ != nullptr) s_.recordCallback_(id, amount);
}

int32_t SystemManagerHost::GetLevelGaugePercent(int32_t side) const {
    const IWorldFighter* fighter = GetWorldFighter(side);
    // The cast cuts off the fraction: 0.999 gives 99, and only a full gauge gives 100. A side
    // without a fighter reads as full.
    return fighter != nullptr ? static_cast<int32_t>(fighter->GetLevelGaugeFraction() * 100.0f)
                              : 100;
}

void SystemManagerHost::StartRoundMusic() {
    s_.StartBattleMusic();
}

bool SystemManagerHost::IsPauseOrMenuOpen() const {
    // Either sign is enough: a paused stop flag, or a pause side other than -1.
    return s_.TestStopFlags(kStopPaused | kStopPaused2) || s_.GetPauseSide() != -1;
}

void SystemManagerHost::UpdateTraining() {
    Training::Manager::GetInstance()->Update();
}

int32_t SystemManagerHost::GetTrainingRecordState() const {
    return Training::Manager::GetInstance()->GetRecordState();
}

void SystemManagerHost::SetTrainingRecordState(int32_t state) {
    Training::Manager::GetInstance()->SetRecordState(state);
}

void SystemManagerHost::StartReplayRecording() {
    const int32_t other = s_.GetOtherSide();
    // The other side can be -1, which must not reach the shift. Only that one side is recorded:
    // side 1 gives mask 2, where the flow's StartReplay uses both bits.
    if (other == 0 || other == 1)
        ReplaySystem::GetInstance()->StartRecording(1u << other, s_.gameManager_);
}

void SystemManagerHost::StartReplayPlayback() {
    const int32_t other = s_.GetOtherSide();
    if (other == 0 || other == 1) ReplaySystem::GetInstance()->StartPlayback(1u << other);
}

void SystemManagerHost::StopReplay() {
    ReplaySystem::GetInstance()->Stop();
}

void SystemManagerHost::ResetFighterFlow() {
    if (Chara::IUnit* chara = s_.FindUnit<Chara::IUnit>(kUnitChara)) chara->Command(0, 1);
}

bool SystemManagerHost::IsWatchedBattle() const {
    const Network::Unit* network = s_.FindUnit<Network::Unit>(kUnitNetwork);
    // Without a network unit the battle does not count as watched.
    return network != nullptr && network->IsWatchedBattle();
}

// The trial scene's status hears the step to perform next.
void SystemManagerHost::OnTrialStep(int32_t counter) {
    // A set-up without a trial status has null here, and the step is ignored.
    if (TrialStatus* status = s_.working_.Block.Context2) status->OnStep(counter);
}

int32_t SystemManagerHost::GetCurrentAction(int32_t side) const {
    const Chara::IActor* actor = s_.GetActor(side);
    const Chara::Actor* fighter = actor != nullptr ? actor->AsCharaActor() : nullptr;
    // Returns -1 both for a side without an actor and for an actor that is no Chara::Actor, so
    // callers need not tell the two apart.
    return fighter != nullptr ? fighter->GetCurrentAction() : -1;
}

void SystemManagerHost::SetControlKind(int32_t side, int32_t kind) {
    if (side < 0 || side >= kSideCount) return;
    // Both copies change: the working one for the units now, the requested one so that the next
    // RefreshWorkingSetup does not bring the old kind back.
    s_.requested_.Players[side].ControlKind = kind;
    s_.working_.Players[side].ControlKind = kind;
    // The side groups are sorted by control kind, so they are rebuilt after both writes. A side
    // going from kind 0 to one other than 0 or 3 leaves the local group here.
    s_.RebuildSideGroups();
}

// ---------------------------------------------------------------------------------------------
// Pause

int32_t SystemPauseHost::GetBattleKind() const {
    return s_.GetBattleKind();
}

bool SystemPauseHost::IsOnlineBattle() const {
    return s_.IsOnlineBattle() == 1;
}

int32_t SystemPauseHost::GetTrainingSource() const {
    return s_.GetTrainingSource();
}

int32_t SystemPauseHost::GetBattleOptions() const {
    return s_.working_.Block.BattleOptions;
}

int32_t SystemPauseHost::GetFlowState() const {
    return s_.GetFlowState();
}

uint32_t SystemPauseHost::GetStopFlags() const {
    return s_.GetStopFlags();
}

void SystemPauseHost::SetStopFlag(uint32_t flag, bool on) {
    if (on)
        s_.SetStopFlags(flag);
    else
        s_.ClearStopFlags(flag);
}

bool SystemPauseHost::ShortcutsAllowed() const {
    const PauseHooks& hooks = GetPauseHooks();
    // An unset hook counts as enabled, the opposite of the overlay and message box hooks below,
    // where unset means no.
    const bool latest = hooks.isLatestEditionEnabled == nullptr || hooks.isLatestEditionEnabled();
    return latest && Training::Manager::GetInstance()->GetRecordState() != Training::kRecording;
}

uint32_t SystemPauseHost::GetBattleInput() const {
    uint32_t m = 0;
    // Goes by pad index, not by side, and merges both pads: 0x10 on one and 0x20 on the other give
    // 0x30, so a button combination may be split between them.
    for (int32_t i = 0; i < kSideCount; ++i)
        if (Pad::IPad* pad = s_.GetPad(i)) m |= pad->GetRawHold();
    return m;
}

bool SystemPauseHost::HasPad(int32_t side) const {
    return s_.GetSidePad(side) != nullptr;
}

uint32_t SystemPauseHost::GetPauseMask(int32_t side) const {
    Pad::IPad* pad = s_.GetSidePad(side);
    // Returns the whole trigger word, not just a pause button; the caller picks out the bits it
    // wants.
    return pad != nullptr ? pad->GetTrigger() : 0;
}

int32_t SystemPauseHost::GetConnection(int32_t side) const {
    Pad::IPad* pad = s_.GetSidePad(side);
    return pad != nullptr ? pad->CheckDevice() : 0;
}

int32_t SystemPauseHost::GetPadIndex(int32_t side) const {
    Pad::IPad* pad = s_.GetSidePad(side);
    // -1 means the side has no pad, since 0 is a valid pad index.
    return pad != nullptr ? pad->GetPlayer() : -1;
}

bool SystemPauseHost::IsPauseSide(int32_t side) const {
    if (side < 0 || side >= s_.playerCount_) return false;
    // With no local side, each side in the player count may pause; otherwise only the local ones
    // may.
    return s_.GetLocalSides().count == 0 || s_.IsLocalSide(side);
}

bool SystemPauseHost::IsOverlayActive() const {
    const PauseHooks& hooks = GetPauseHooks();
    return hooks.isOverlayActive != nullptr && hooks.isOverlayActive();
}

bool SystemPauseHost::IsMessageBoxShowing() const {
    const PauseHooks& hooks = GetPauseHooks();
    return hooks.isMessageBoxShowing != nullptr && hooks.isMessageBoxShowing();
}

bool SystemPauseHost::RestoreState() {
    return s_.RestoreState();
}

void SystemPauseHost::SaveState() {
    s_.SaveState();
}

void SystemPauseHost::PauseNotifications() {
    s_.PauseNotifications();
}

void SystemPauseHost::RoundStartNotifications() {
    s_.RoundStartNotifications();
}

void SystemPauseHost::OpenPause(int32_t side, int32_t mode) {
    // Without a pause unit nothing opens, and GetPauseResult then answers with resume, so the
    // battle can't hang on a missing menu.
    if (Pause::IUnit* pause = s_.FindUnit<Pause::IUnit>(kUnitPause)) pause->Open(side, mode);
}

void SystemPauseHost::ClosePause() {
    if (Pause::IUnit* pause = s_.FindUnit<Pause::IUnit>(kUnitPause)) pause->Close();
}

int32_t SystemPauseHost::GetPauseResult() const {
    // Without a pause unit nothing holds the battle: it resumes.
    Pause::IUnit* pause = s_.FindUnit<Pause::IUnit>(kUnitPause);
    return pause != nullptr ? pause->GetResult() : Pause::kResultResume;
}

void SystemPauseHost::ClearInputHistory() {
    Training::Manager::GetInstance()->ClearInputHistory();
}

void SystemPauseHost::ToggleOnlineTraining(int32_t side) {
    const PauseHooks& hooks = GetPauseHooks();
    if (hooks.toggleOnlineTraining != nullptr) hooks.toggleOnlineTraining(side);
}

void SystemPauseHost::EndBattle(int32_t resultCode) {
    // The result code and the finished state are set first, so the end state's entry work already
    // finds them.
    s_.Finish(resultCode);
    s_.flow_.Enter(kFlowEnd, s_.flowHost_);
}

void SystemPauseHost::Restart(bool reseed) {
    // Null stands for no changes: the rematch keeps the scene context, the pair and the side
    // value.
    s_.Restart(nullptr, reseed);
}

bool SystemPauseHost::IsReplaySideMode1() const {
    // Looks at side 0 only; playback on side 1 alone returns false.
    return ReplaySystem::GetInstance()->GetSideMode(0) == kReplayPlayback;
}

void SystemPauseHost::StopAllSound() {
    if (Sound::Unit* sound = s_.FindUnit<Sound::Unit>(kUnitSound)) sound->StopAll();
}

void SystemPauseHost::AddStartTask(int32_t kind) {
    s_.AddStartTask(kind);
}

void SystemPauseHost::UnassignDevice(int32_t padIndex) {
    // Expects a pad index, as GetPadIndex returns it, not a side; device -1 leaves the pad without
    // a device.
    s_.PadSystem()->AssignDevice(padIndex, -1);
}

}  // namespace Prelk::Game::Battle
