// The character select scene the offline flows share: the select control over the settings the
// flow fills, its four tasks, the choices the progress data remembers for every fighter, and
// the scene's own dialog service when the flow asks for one. The flow writes the confirmed
// choices into its mode and may step (a join, say) before the control each frame.
#pragma once

#include <cstdint>
#include <memory>

#include "data/menu/select/chara_select_control.h"
#include "engine/em_task.h"
#include "scene/event_base.h"
#include "scenes/offline/scene_tasks.h"

namespace Prelk::GameEvents {

class MessageBoxUtil;

class CharaSelectScene : public Event::EventBase {
public:
    ~CharaSelectScene() override;

    int IsInitialized() override;
    void Start() override;
    void Stop() override;
    void Finalize() override;

    const CharaSelect::SelectInfo& GetSelectInfo() const { return info_; }
    CharaSelect::Control* GetControl() const { return control_; }
    // The character select on screen (from its start to its stop), else null.
    static CharaSelectScene* GetShown();

protected:
    explicit CharaSelectScene(const Event::EventCreateParam* param);

    CharaSelect::SelectInfo& GetSettings() { return info_; }
    // Makes the control over the filled settings and loads it, the version choice on or off.
    void CreateControl(bool versionChoice);
    // Makes the scene's dialog service on the root scene's dialog resource (input layer 0,
    // depth 255); none without a root scene.
    void CreateDialogs();
    MessageBoxUtil* GetDialogs() const { return dialogs_.get(); }

    // Once the tasks run, the control has started and the next scene is asked for.
    virtual void AfterStart() {}
    // Whether the flow's next scene (exit 0) is prepared as the select starts, to load behind
    // it; a flow that may leave by another exit prepares nothing.
    virtual bool PreparesNextAtStart() { return true; }
    // The exit once the choices are written: the code, its value and whether the scene
    // prepared at start is kept (a kept scene takes no value).
    virtual void ChooseExit(int32_t* code, intptr_t* value, bool* keepNext) {
        *code = 0;
        *value = 0;
        *keepNext = true;
    }
    // Each frame before the control's update, unless the update-info window is open.
    virtual void BeforeControlUpdate() {}
    // The control has finished: the confirmed choices go into the mode.
    virtual void WriteSelections() = 0;

private:
    void UpdateTask(Eva::EmTaskHandle* handle);
    void CheckStateTask(Eva::EmTaskHandle* handle);
    void RenderTask(Eva::EmTaskHandle* handle);
    void PostUpdateTask(Eva::EmTaskHandle* handle);
    // The settings' per-fighter choices of both sides into the progress data.
    void StoreRemembered();
    // The dialog service and the control go; the scene itself is its controller's to release.
    void ReleaseControl();

    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle checkTask_;
    Eva::EmTaskHandle renderTask_;
    Eva::EmTaskHandle postUpdateTask_;
    CharaSelect::SelectInfo info_;
    CharaSelect::Control* control_ = nullptr;
    std::unique_ptr<MessageBoxUtil> dialogs_;
};

}  // namespace Prelk::GameEvents
