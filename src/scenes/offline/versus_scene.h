// The versus screen the offline flows share: the versus control with the players the flow
// hands it, its four tasks under the flow's group mask, and the signal to the pre-battle scene
// once the screen has finished.
#pragma once

#include <cstdint>
#include <memory>

#include "data/menu/select/versus_control.h"
#include "engine/em_task.h"
#include "scene/event_base.h"

namespace Prelk::GameEvents {

class VersusScene : public Event::EventBase {
public:
    ~VersusScene() override;

    void Initialize() override;
    int IsInitialized() override;
    void Start() override;
    void Stop() override;
    void Finalize() override;

    Versus::Control* GetControl() const { return control_.get(); }
    // The versus screen that runs, null when none (the harness reads it).
    static VersusScene* GetShown();

protected:
    // A versus screen whose tasks carry that group mask, its control loaded with that layout.
    VersusScene(const Event::EventCreateParam* param, uint32_t group, uint32_t layout = 0);
    // What the screen shows of the players with the editions that are on; false without a mode
    // to take it from.
    virtual bool MakeMatchInfo(int previousEdition, int latestEdition,
                               Versus::MatchInfo* out) = 0;
    // A flow whose sides are known only later holds the control's load: the control is then
    // preloaded at Initialize and loaded once this gives its flags (false: not yet).
    virtual bool HoldsLoad() const { return false; }
    virtual bool GetLoadFlags(uint32_t* flags) {
        *flags = layout_;
        return true;
    }
    // Once the players are handed to the control (the flow's start hook).
    virtual void AfterStart() {}
    // Whether a finished screen may end the scene yet (a session being set up holds it).
    virtual bool MayEnd() { return true; }
    uint32_t GetGroup() const { return group_; }

private:
    void UpdateTask(Eva::EmTaskHandle* handle);
    void CheckStateTask(Eva::EmTaskHandle* handle);
    void RenderTask(Eva::EmTaskHandle* handle);
    void PostUpdateTask(Eva::EmTaskHandle* handle);

    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle checkTask_;
    Eva::EmTaskHandle renderTask_;
    Eva::EmTaskHandle postUpdateTask_;
    std::unique_ptr<Versus::Control> control_;
    uint32_t group_;
    uint32_t layout_;
    bool loaded_ = false;
};

}  // namespace Prelk::GameEvents
