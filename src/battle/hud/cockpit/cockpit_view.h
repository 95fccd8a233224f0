// The cockpit's view: every control of both players and the shared ones on one draw list, the
// masks that choose what is drawn, the frame-out animations that slide the cockpit away, and
// the two render passes (the main group under the scene-mask shader, the gauges in a later sort
// layer).
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "battle/base/memento.h"
#include "battle/hud/base/hud_sprites.h"
#include "battle/hud/base/hud_control_view.h"
#include "battle/hud/cockpit/cockpit_gauges.h"
#include "battle/hud/cockpit/cockpit_names.h"
#include "battle/hud/cockpit/cockpit_plates.h"
#include "battle/hud/cockpit/cockpit_revenge_gauge.h"
#include "battle/hud/cockpit/cockpit_super_gauge.h"
#include "battle/hud/cockpit/cockpit_uc_name.h"

namespace Prelk::Game::Battle::Hud::Cockpit {

// Side slots and the layer bits of player 1 (player 2: shifted left by 13).
enum SideSlot : int32_t {
    kSlotWinMark,
    kSlotPilot,
    kSlotVital,
    kSlotSc,
    kSlotUcDlc4,
    kSlotUcName,
    kSlotUser,
    kSlotBp,
    kSlotUserTitle,
    kSlotReserved,
    kSlotPoints,
    kSlotCharaName,
    kSlotCharaFace,
    kSlotEdition,
    kSideSlotCount,
};
inline constexpr uint32_t kSideLayers[kSideSlotCount] = {
    0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x1000};
inline constexpr int32_t kPlayer2Shift = 13;
inline constexpr uint32_t SideLayer(int32_t slot, int32_t player) {
    return kSideLayers[slot] << (player == 0 ? 0 : kPlayer2Shift);
}
inline constexpr uint32_t kLayerHighScore = 0x4000000;
inline constexpr uint32_t kLayerKo = 0x8000000;
inline constexpr uint32_t kLayerTime = 0x10000000;
inline constexpr uint32_t kLayerLiveIcon = 0x20000000;
inline constexpr uint32_t kLayerTrialLevel = 0x40000000;
// Super gauge, zoruv gauge and zoruv name of both players; the rest is the main group.
inline constexpr uint32_t kGaugeGroup = 0x70038;
inline constexpr uint32_t kGaugeGroupPlayer1 = 0x38;
inline constexpr uint32_t kGaugeGroupPlayer2 = 0x70000;
inline constexpr uint32_t kMainGroup = 0xFFF8FFC7;
// Sort keys of the two passes: layer, group, sub-group, order.
inline constexpr uint32_t kMainPassKey[4] = {0, 23, 0, 0};
inline constexpr uint32_t kGaugePassKey[4] = {3, 33, 12, 0};
inline constexpr const char* kSceneMaskShader = "MrtSpriteSceneMask";

// What the view is built from.
struct Resources {
    std::shared_ptr<Sprite::Factory> cockpit;
    std::shared_ptr<Sprite::Factory> text;
    std::shared_ptr<Sprite::Factory> chara[2];
    std::shared_ptr<Sprite::Factory> uc[2];
    UserTextHandle names[2];
    UserTextureHandle titles[2];
    UserTextureHandle areas[2];
    UserTextureHandle secondAreas[2];
    bool edition = false;
};

class View final : public ControlView {
public:
    explicit View(const Resources& resources);
    ~View() override;

    // The container's start, counted only when both frame players exist.
    uint32_t Start() override;
    void Stop() override;
    void Update() override;
    void Render() override;
    // The super and zoruv gauges keep their states under the key.
    void SaveMemento(const GameMementoKey& key);
    void RestoreMemento(const GameMementoKey& key);

    DisplayMasks& GetDisplayMasks() override { return masks_; }

    void SetDisplayMask(int32_t index, bool on, uint32_t bits) { masks_.Set(index, on, bits); }
    void SetOffsets(float mainVertical, float gaugeVertical, float gauge1, float gauge2);
    const float* GetOffsets() const { return offsets_; }

    void SetTime(int32_t seconds);
    void SetTrialLevel(uint32_t level);
    void SetTrialCleared(bool cleared);
    void SetHighScore(uint32_t value);
    void SetRequiredWins(uint32_t wins);
    void SetWinMark(int32_t player, uint32_t position, int32_t kind, bool fresh);
    void SetVitality(int32_t player, float vitality, float recoverable);
    void HitFlash(int32_t player);
    void SetPoints(int32_t player, int32_t index, uint32_t value);
    // player -1: both.
    void ShowPoints(int32_t player, int32_t index);
    void SetPilotState(int32_t player, int32_t state);
    void SetEdition(int32_t player, int32_t kind);
    void SetBp(int32_t player, int32_t kind, uint32_t value, bool shown);
    void SetSuperGauge(int32_t player, float gauge, float time);
    void SetRevengeGauge(int32_t player, float gauge, float time);
    void SetUcChoice(int32_t player, uint32_t choice);
    void ShowUcName(int32_t player, int32_t index);

    void StartFrames();
    void StopFrames() { framesOn_ = false; }
    void RequestSnap() { snapPending_ = true; }
    bool AreFramesOn() const { return framesOn_; }
    bool IsSnapPending() const { return snapPending_; }
    int32_t GetSceneMaskShader() const { return sceneMaskShader_; }

    // The controls, null where a slot is empty.
    Vital* GetVital(int32_t player) const;
    WinMark* GetWinMark(int32_t player) const;
    Points* GetPoints(int32_t player) const;
    Bp* GetBp(int32_t player) const;
    Pilot* GetPilot(int32_t player) const;
    Edition* GetEdition(int32_t player) const;
    Sc* GetSc(int32_t player) const;
    Uc* GetUc(int32_t player) const;
    UcName* GetUcName(int32_t player) const;
    HighScore* GetHighScore() const { return highScore_.get(); }
    Ko* GetKo() const { return ko_.get(); }
    Time* GetTime() const { return time_.get(); }
    TrialLevel* GetTrialLevel() const { return trialLevel_.get(); }

private:
    template <typename T>
    T* Side(int32_t player, int32_t slot) const;
    template <typename T, typename... Args>
    void MakeSide(int32_t player, int32_t slot, Args&&... args);

    std::array<std::array<std::unique_ptr<IControl>, kSideSlotCount>, 2> sides_;
    std::unique_ptr<HighScore> highScore_;
    std::unique_ptr<Ko> ko_;
    std::unique_ptr<Time> time_;
    std::unique_ptr<TrialLevel> trialLevel_;
    std::unique_ptr<SingleNodeControl> liveIcon_;
    DisplayMasks masks_;
    PlayerHandle topFrames_;
    PlayerHandle bottomFrames_;
    bool framesOn_ = false;
    bool snapPending_ = false;
    float offsets_[4] = {};
    int32_t sceneMaskShader_ = -2;
};

}  // namespace Prelk::Game::Battle::Hud::Cockpit
