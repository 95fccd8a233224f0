// The pre-battle scene the offline flows share: the selects and the versus screen in a nested
// controller over the pre-battle background, which is drawn from the character select's start
// to the versus screen's stop (a prologue movie hides it); either versus screen's start asks the
// mode for its battle, and a select that is left ends the mode. A flow that comes back from a
// battle (a non-zero user word) may start on its second versus screen instead of the select.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/em_task.h"
#include "scene/event_base.h"
#include "scene/event_controller.h"

namespace Prelk::GameEvents {

inline constexpr const char* kPreBattleArchive = "ui\\pre_battle\\pre_battle.emz";
inline constexpr const char* kPreBattleMovie = "BackGround.gfx";

// The scenes a pre-battle scene runs in its own controller, and the names of its tasks.
struct PreBattleScenes {
    const char* flowTable;
    Event::EventCreator charaSelect;
    Event::EventCreator stageSelect;  // null: the mode has no stage select
    Event::EventCreator versus;
    const char* taskNames[3];  // update, render, post-update
    // The prologue movie before a new run's first versus screen; null: none.
    Event::EventCreator prologue = nullptr;
    // The versus screen shown when the flow comes back from a battle ("VersusFromBtl"); null:
    // the flow always starts on its character select.
    Event::EventCreator versusFromBattle = nullptr;
};

class PreBattleScene : public Event::EventBaseWithEC {
public:
    ~PreBattleScene() override;

    void Initialize() override;
    int IsInitialized() override;
    void Start() override;
    void Stop() override;
    void Finalize() override;
    int OnNotify(int32_t code, const char* eventName, const char* controllerName, intptr_t word1,
                 intptr_t word2) override;

    bool IsBackgroundDrawn() const { return drawBackground_; }

protected:
    PreBattleScene(const Event::EventCreateParam* param, const PreBattleScenes& scenes);

private:
    void RenderTask(Eva::EmTaskHandle* handle);
    void PostUpdateTask(Eva::EmTaskHandle* handle);

    const PreBattleScenes& scenes_;
    struct Background;
    std::unique_ptr<Background> background_;
    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle renderTask_;
    Eva::EmTaskHandle postUpdateTask_;
    bool drawBackground_ = false;
};

}  // namespace Prelk::GameEvents
