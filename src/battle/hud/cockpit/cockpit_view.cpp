// The cockpit view: construction, the frame's update under the frame-out transforms, and the
// two render passes.
#include "battle/hud/cockpit/cockpit_view.h"

#include "battle/hud/base/hud_pass.h"
#include "render/core/em_shader_table.h"
#include "ui/sprite/sprite_action_player.h"
#include "ui/sprite/sprite_transform.h"

namespace Prelk::Game::Battle::Hud::Cockpit {
namespace {

// Builds one set of controls per player plus a few shared ones, and draws them from a single list.
// Setters forward values to a control, or do nothing when the player index is bad or the slot is
// empty. Update passes pending snaps and the danger state to the controls, updates them, then
// updates the draw list once per layer group under that group's transforms. Render draws the same
// list in two passes, filtered by the display masks. Layer bits tie it together: they place a
// control in a group, choose its transform and decide its pass.
bool IsPlayer(int32_t player) {
    return player == 0 || player == 1;
}

}  // namespace

template <typename T>
T* View::Side(int32_t player, int32_t slot) const {
    // Indices from messages are checked here: a sender's other values name no player.
    if (!IsPlayer(player)) return nullptr;
    // The cast is unchecked, so T must fit what MakeSide stored in that slot. An empty slot gives
    // null, which the setters test for.
    return static_cast<T*>(sides_[static_cast<size_t>(player)][static_cast<size_t>(slot)].get());
}

// AddChild receives the raw pointer while sides_ takes ownership; moving the unique_ptr does not
// change the control's address. Fill a slot only once, since a second call would destroy the
// control whose pointer was already handed over.
template <typename T, typename... Args>
void View::MakeSide(int32_t player, int32_t slot, Args&&... args) {
    auto control = std::make_unique<T>(std::forward<Args>(args)...);
    AddChild(control.get());
    sides_[static_cast<size_t>(player)][static_cast<size_t>(slot)] = std::move(control);
}

View::View(const Resources& r) {
    // Without a shader table the index keeps its initial -2, and Update then skips SetShader
    // because it accepts only values from 0 up.
    if (Eva::EmShaderTable* shaders = Eva::EmShaderTable::GetInstance())
        sceneMaskShader_ = shaders->FindIndex(kSceneMaskShader);
    DrawList* list = GetDrawList();
    highScore_ = std::make_unique<HighScore>(r.text, list, kLayerHighScore);
    AddChild(highScore_.get());
    ko_ = std::make_unique<Ko>(r.text, list, kLayerKo);
    AddChild(ko_.get());
    time_ = std::make_unique<Time>(r.cockpit, list, kLayerTime);
    AddChild(time_.get());
    trialLevel_ = std::make_unique<TrialLevel>(r.text, list, kLayerTrialLevel);
    AddChild(trialLevel_.get());
    liveIcon_ = std::make_unique<SingleNodeControl>(r.cockpit, list, kLayerLiveIcon, "live_icon");
    AddChild(liveIcon_.get());
    for (int32_t p = 0; p < 2; ++p) {
        // SideLayer shifts the layer bit by 13 for the second player. The vital bar, for example,
        // is 0x4 for p = 0 and 0x4 << 13 = 0x8000 for p = 1.
        MakeSide<WinMark>(p, kSlotWinMark, r.cockpit, list, SideLayer(kSlotWinMark, p), p);
        MakeSide<Pilot>(p, kSlotPilot, r.text, list, SideLayer(kSlotPilot, p), p);
        MakeSide<Vital>(p, kSlotVital, r.cockpit, list, SideLayer(kSlotVital, p), p);
        MakeSide<Sc>(p, kSlotSc, r.cockpit, list, SideLayer(kSlotSc, p), p);
        MakeSide<Uc_dlc4>(p, kSlotUcDlc4, r.cockpit, list, SideLayer(kSlotUcDlc4, p), p);
        // Must follow the MakeSide call above: GetUc reads the slot just filled and would return
        // null before it.
        GetUc(p)->CreateChoicePlayers();
        MakeSide<UcName>(p, kSlotUcName, r.cockpit, r.uc[p], list, SideLayer(kSlotUcName, p), p);
        MakeSide<User>(p, kSlotUser, r.text, r.names[p], list, SideLayer(kSlotUser, p), p);
        MakeSide<Bp>(p, kSlotBp, r.text, list, SideLayer(kSlotBp, p), p);
        MakeSide<UserTitle>(p, kSlotUserTitle, r.text, r.titles[p], list,
                            SideLayer(kSlotUserTitle, p), p);
        MakeSide<Points>(p, kSlotPoints, r.text, list, SideLayer(kSlotPoints, p), p);
        MakeSide<CharaName>(p, kSlotCharaName, r.chara[p], list, SideLayer(kSlotCharaName, p), p);
        MakeSide<CharaFace>(p, kSlotCharaFace, r.chara[p], list, SideLayer(kSlotCharaFace, p), p);
        // Optional, so GetEdition may return null and SetEdition then does nothing. This slot has
        // the same layer bit as the character face (0x1000), so a display mask shows or hides the
        // two together.
        if (r.edition)
            MakeSide<Edition>(p, kSlotEdition, r.cockpit, list, SideLayer(kSlotEdition, p), p);
    }
    topFrames_ = CreatePlayer(r.cockpit.get(), "frame_out_top");
    bottomFrames_ = CreatePlayer(r.cockpit.get(), "frame_out_bottom");
}

View::~View() {
    // The controls hold entries of the view's list: they go first.
    Stop();
}

// Both frame players are tested before any control starts, so that failure leaves the container
// untouched. Update uses the players without a null check and relies on the started mark, which is
// set only here.
uint32_t View::Start() {
    if (topFrames_ == nullptr || bottomFrames_ == nullptr) return 0;
    if (ControlContainer::Start() == 0) return 0;
    MarkStarted();
    return 1;
}

// framesOn_ and snapPending_ are not reset, so a snap still pending at this point is carried out
// by the first Update after the next start.
void View::Stop() {
    ControlContainer::Stop();
    ClearStarted();
}

// Only stores the values; the next Update applies them. With (10, -5, 3, -3) the main group moves
// by (0, 10), the first player's gauges by (3, -5) and the second player's by (-3, -5).
void View::SetOffsets(float mainVertical, float gaugeVertical, float gauge1, float gauge2) {
    offsets_[0] = mainVertical;
    offsets_[1] = gaugeVertical;
    offsets_[2] = gauge1;
    offsets_[3] = gauge2;
}

void View::Update() {
    if (!IsStarted()) return;
    // Runs before the controls update, so the snapped values already count in this frame. A
    // request made while the view is stopped stays pending, because the early return comes first.
    if (snapPending_) {
        snapPending_ = false;
        for (int32_t p = 0; p < 2; ++p) {
            if (Vital* v = GetVital(p)) v->Snap();
            if (Sc* sc = GetSc(p)) sc->SnapGauge();
            if (Uc* uc = GetUc(p)) uc->SnapGauges();
        }
    }
    // The latest target, not the eased value shown: the emblem reacts before the bar moves.
    bool danger = false;
    // One emblem serves both players: a single target strictly below the limit is enough, and a
    // target equal to it does not count.
    for (int32_t p = 0; p < 2; ++p)
        if (Vital* v = GetVital(p)) danger = danger || v->GetVitality().target < kDangerVitality;
    ko_->SetDanger(danger);
    ControlContainer::Update();
    DrawList* list = GetDrawList();
    if (sceneMaskShader_ >= 0) list->SetShader(sceneMaskShader_, 0, kMainGroup, kLayerShares);

    // Two nested levels: the outer one carries the frame-out step, the inner one adds the main
    // offset. Each push needs its pop, or the transform would leak into whatever is updated next.
    Eva::EmSpriteTransform::PushCopy(nullptr);
    // With the flag off the animation neither advances nor adds a transform, so after StopFrames
    // the next Update puts the group back at its plain offset.
    if (framesOn_) {
        topFrames_->Update();
        topFrames_->ApplyTransformStep();
    }
    Eva::EmSpriteTransform::PushCopy(nullptr);
    Eva::EmSpriteTransform::GetTop()->Translate(0.0f, offsets_[0], 0.0f);
    list->Update(kMainGroup, kLayerShares);
    Eva::EmSpriteTransform::Pop();
    Eva::EmSpriteTransform::Pop();

    // The gauges follow the bottom animation. Both players share the outer level, but the first
    // player's inner level is popped before the second's is pushed, so their horizontal offsets
    // never add up.
    Eva::EmSpriteTransform::PushCopy(nullptr);
    if (framesOn_) {
        bottomFrames_->Update();
        bottomFrames_->ApplyTransformStep();
    }
    Eva::EmSpriteTransform::PushCopy(nullptr);
    Eva::EmSpriteTransform::GetTop()->Translate(offsets_[2], offsets_[1], 0.0f);
    list->Update(kGaugeGroupPlayer1, kLayerShares);
    Eva::EmSpriteTransform::Pop();
    Eva::EmSpriteTransform::PushCopy(nullptr);
    Eva::EmSpriteTransform::GetTop()->Translate(offsets_[3], offsets_[1], 0.0f);
    list->Update(kGaugeGroupPlayer2, kLayerShares);
    Eva::EmSpriteTransform::Pop();
    Eva::EmSpriteTransform::Pop();
}

void View::Render() {
    if (!IsStarted()) return;
    DrawPassScope pass;
    if (pass.GetView() == nullptr) return;
    // Masks act on drawing alone; Update still runs the hidden layers. A combined mask of
    // 0x10000008 (the time and the first player's super gauge) gives 0x10000000 in the main pass
    // and 0x8 in the gauge pass.
    const uint32_t shown = masks_.Combined();
    pass.Begin(kMainPassKey);
    GetDrawList()->Render(pass.GetView(), shown & kMainGroup, kLayerShares, kSortByDepth);
    pass.Begin(kGaugePassKey);
    GetDrawList()->Render(pass.GetView(), shown & kGaugeGroup, kLayerShares, kSortByDepth);
}

// Sets the flag even if a player is missing. That does no harm in Update, which runs only after
// Start has found both.
void View::StartFrames() {
    framesOn_ = true;
    if (topFrames_ != nullptr) topFrames_->Start();
    if (bottomFrames_ != nullptr) bottomFrames_->Start();
}

Vital* View::GetVital(int32_t player) const {
    return Side<Vital>(player, kSlotVital);
}
WinMark* View::GetWinMark(int32_t player) const {
    return Side<WinMark>(player, kSlotWinMark);
}
Points* View::GetPoints(int32_t player) const {
    return Side<Points>(player, kSlotPoints);
}
Bp* View::GetBp(int32_t player) const {
    return Side<Bp>(player, kSlotBp);
}
Pilot* View::GetPilot(int32_t player) const {
    return Side<Pilot>(player, kSlotPilot);
}
Edition* View::GetEdition(int32_t player) const {
    return Side<Edition>(player, kSlotEdition);
}
Sc* View::GetSc(int32_t player) const {
    return Side<Sc>(player, kSlotSc);
}
// The slot is filled with a Uc_dlc4, which callers use through Uc.
Uc* View::GetUc(int32_t player) const {
    return Side<Uc>(player, kSlotUcDlc4);
}
UcName* View::GetUcName(int32_t player) const {
    return Side<UcName>(player, kSlotUcName);
}

// Only these two gauges are saved per player; the other controls keep what they show across a
// restore. RestoreMemento must visit the same controls with the same key, and it does not request
// a snap by itself.
void View::SaveMemento(const GameMementoKey& key) {
    for (int32_t p = 0; p < 2; ++p) {
        if (Sc* sc = GetSc(p)) sc->SaveState(key);
        if (Uc* uc = GetUc(p)) uc->SaveState(key);
    }
}

void View::RestoreMemento(const GameMementoKey& key) {
    for (int32_t p = 0; p < 2; ++p) {
        if (Sc* sc = GetSc(p)) sc->RestoreState(key);
        if (Uc* uc = GetUc(p)) uc->RestoreState(key);
    }
}

void View::SetTime(int32_t seconds) {
    if (time_ != nullptr) time_->SetTime(seconds);
}
void View::SetTrialLevel(uint32_t level) {
    if (trialLevel_ != nullptr) trialLevel_->SetLevel(level);
}
void View::SetTrialCleared(bool cleared) {
    if (trialLevel_ != nullptr) trialLevel_->SetCleared(cleared);
}
void View::SetHighScore(uint32_t value) {
    if (highScore_ != nullptr) highScore_->SetValue(value);
}
void View::SetRequiredWins(uint32_t wins) {
    for (int32_t p = 0; p < 2; ++p)
        if (WinMark* w = GetWinMark(p)) w->SetCount(wins);
}
void View::SetWinMark(int32_t player, uint32_t position, int32_t kind, bool fresh) {
    if (WinMark* w = GetWinMark(player)) w->SetMark(position, kind, fresh);
}
// Both values go in together, and the danger test in the next Update sees the bar's new state.
void View::SetVitality(int32_t player, float vitality, float recoverable) {
    if (Vital* v = GetVital(player)) {
        v->SetVitality(vitality);
        v->SetRecoverable(recoverable);
    }
}
void View::HitFlash(int32_t player) {
    if (Vital* v = GetVital(player)) v->Hit();
}
void View::SetPoints(int32_t player, int32_t index, uint32_t value) {
    if (Points* p = GetPoints(player)) p->SetValue(index, value);
}
// -1 matches both passes of the loop, 0 or 1 matches one, and another value such as 2 matches none
// and is ignored.
void View::ShowPoints(int32_t player, int32_t index) {
    for (int32_t p = 0; p < 2; ++p)
        if (player == -1 || player == p)
            if (Points* points = GetPoints(p)) points->Show(index);
}
void View::SetPilotState(int32_t player, int32_t state) {
    if (Pilot* p = GetPilot(player)) p->SetState(state);
}
void View::SetEdition(int32_t player, int32_t kind) {
    if (Edition* e = GetEdition(player)) e->SetVersion(kind);
}
void View::SetBp(int32_t player, int32_t kind, uint32_t value, bool shown) {
    if (Bp* b = GetBp(player)) b->SetValue(kind, value, shown);
}
void View::SetSuperGauge(int32_t player, float gauge, float time) {
    if (Sc* sc = GetSc(player)) {
        sc->SetGauge(gauge);
        sc->SetTime(time);
    }
}
void View::SetRevengeGauge(int32_t player, float gauge, float time) {
    if (Uc* uc = GetUc(player)) {
        uc->SetGauge(gauge);
        uc->SetTime(time);
    }
}
void View::SetUcChoice(int32_t player, uint32_t choice) {
    if (Uc* uc = GetUc(player)) uc->SetChoice(choice);
}
void View::ShowUcName(int32_t player, int32_t index) {
    if (UcName* name = GetUcName(player)) name->Show(index);
}

}  // namespace Prelk::Game::Battle::Hud::Cockpit
