// The pattern every HUD sub-unit follows: one view built from the HUD packages when the
// battle's resources are bound, one update and one render task in the battle's task lists, the
// view's display masks driven by display messages, and every other message handed to the
// sub-unit only while it has a view. A sub-unit without a view stays silent for the battle.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/base/unit.h"
#include "battle/hud/base/hud_view.h"
#include "engine/em_task.h"

namespace Prelk::Game::Battle::Hud {

// Task arguments after the priority: the group and the flags (the training display's update
// task runs with 0x100).
inline constexpr uint32_t kHudTaskGroup = 1024;
inline constexpr uint32_t kHudTaskFlags = 0x101;
inline constexpr uint32_t kHudTrainingUpdateFlags = 0x100;

// Display bits of the sub-units, as display messages address them.
inline constexpr uint32_t kDisplayCockpit = 0x01;
inline constexpr uint32_t kDisplayAnnounce = 0x02;
inline constexpr uint32_t kDisplayNotice = 0x04;
inline constexpr uint32_t kDisplayCursor = 0x08;
inline constexpr uint32_t kDisplayResult = 0x10;
inline constexpr uint32_t kDisplayContinue = 0x20;
inline constexpr uint32_t kDisplaySubtitle = 0x40;
inline constexpr uint32_t kDisplayTraining = 0x80;

struct SubUnitTraits {
    const char* taskName;
    uint32_t updatePriority;
    uint32_t renderPriority;
    uint32_t displayBit;
    uint32_t updateFlags;
};

// The sub-unit table. Both lists run in ascending priority: the updates run cursor, subtitles,
// cockpit, notices, training, announcements, results, continue, all before the pause; the
// subtitles render last, over everything else.
inline constexpr SubUnitTraits kCursorTraits = {"HUD CURSOR", 0x7000000, 0xA000000, kDisplayCursor,
                                                kHudTaskFlags};
inline constexpr SubUnitTraits kSubtitleTraits = {"HUD SUBTITLE", 0x7100000, 0xA800000,
                                                  kDisplaySubtitle, kHudTaskFlags};
inline constexpr SubUnitTraits kCockpitTraits = {"HUD COCKPIT", 0x7200000, 0xA100000,
                                                 kDisplayCockpit, kHudTaskFlags};
inline constexpr SubUnitTraits kNoticeTraits = {"HUD NOTICE", 0x7300000, 0xA200000, kDisplayNotice,
                                                kHudTaskFlags};
inline constexpr SubUnitTraits kTrainingTraits = {"HUD TRAINING", 0x7400000, 0xA300000,
                                                  kDisplayTraining, kHudTrainingUpdateFlags};
inline constexpr SubUnitTraits kAnnounceTraits = {"HUD ANNOUNCE", 0x7500000, 0xA400000,
                                                  kDisplayAnnounce, kHudTaskFlags};
inline constexpr SubUnitTraits kResultTraits = {"HUD RESULT", 0x7600000, 0xA500000, kDisplayResult,
                                                kHudTaskFlags};
inline constexpr SubUnitTraits kContinueTraits = {"HUD CONTINUE", 0x7700000, 0xA700000,
                                                  kDisplayContinue, kHudTaskFlags};

class SubUnit : public Battle::IUnit {
public:
    explicit SubUnit(const SubUnitTraits& traits) : traits_(traits) {}
    ~SubUnit() override;

    void Receive(const Message& message) final;
    void BindResources(const BattleSetup& setup) override;
    void RegisterTasks() override;
    void UnregisterTasks() override;
    void Terminate() override;

    const SubUnitTraits& GetTraits() const { return traits_; }
    IHudView* GetView() const { return view_.get(); }
    bool HasUpdateTask() const { return !updateTask_.IsNull(); }
    bool HasRenderTask() const { return !renderTask_.IsNull(); }

    void OnUpdate(Eva::EmTaskHandle*);
    void OnRender(Eva::EmTaskHandle*);

protected:
    // The view from the packages, or null when one of them is missing.
    virtual std::unique_ptr<IHudView> MakeView(const BattleSetup& setup) = 0;
    // Every message but the display messages, with the view present.
    virtual void OnMessage(const Message&) {}
    // The result view waits for its message before it starts.
    virtual bool StartsWithTasks() const { return true; }
    // After the tasks are made and the view started.
    virtual void OnTasksRegistered() {}
    // The update task's work, with the view present: a sub-unit that pulls what it shows from
    // the battle does so here before the view's update.
    virtual void UpdateDisplay() { view_->UpdateView(); }
    // The render task's work, with the view present.
    virtual void RenderDisplay() { view_->RenderView(); }

private:
    SubUnitTraits traits_;
    std::unique_ptr<IHudView> view_;
    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle renderTask_;
};

}  // namespace Prelk::Game::Battle::Hud
