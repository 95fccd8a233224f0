// The option scene "Option": its own controller runs the option screens as sub-scenes over a
// background movie; the screens edit a working copy of the game's options, which goes back to
// the game's options (and marks the save data changed) only when the option flow ends.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/em_task.h"
#include "scene/event_base.h"
#include "ui/flash_resource.h"
#include "ui/gfx_movie.h"

namespace Prelk::Game {
class OptionData;
}

namespace Prelk::GameEvents {

// The flow between the option screens.
extern const char* const kOptionFlow;

class GameOption final : public Event::EventBaseWithEC {
public:
    explicit GameOption(const Event::EventCreateParam* param);
    ~GameOption() override;

    void Initialize() override;
    int IsInitialized() override;
    void Start() override;
    void Stop() override;
    void Finalize() override;
    int OnNotify(int32_t code, const char* eventName, const char* controllerName, intptr_t word1,
                 intptr_t word2) override;

    Game::OptionData* GetWorkingCopy() const { return workingCopy_.get(); }
    // Makes the working copy (once) and takes the game's options into it.
    void TakeGameOptions();
    // The end of the option flow: the working copy goes back to the game's options when it
    // differs; true when it was copied.
    bool CommitWorkingCopy();
    // Registers the screens, the flow and the fades on a controller.
    static void PrepareController(Event::IEventController* child);
    GFx::MovieHandle* GetBackground() { return &background_; }
    int32_t GetEditionAtStart() const { return editionAtStart_; }
    void SetEditionAtStart(int32_t value) { editionAtStart_ = value; }

private:
    void Render(Eva::EmTaskHandle* handle);
    void PostUpdate(Eva::EmTaskHandle* handle);
    void Nothing(Eva::EmTaskHandle* handle);

    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle renderTask_;
    Eva::EmTaskHandle postUpdateTask_;
    GFx::MovieHandle background_;
    Game::FileUtil4GFx backgroundFile_;
    std::unique_ptr<Game::OptionData> workingCopy_;
    int32_t editionAtStart_ = 0;
};

// The working copy an option sub-scene edits: that of the option scene owning its controller
// (null outside one).
Game::OptionData* OptionWorkingCopy(const Event::EventBase* subScene);

}  // namespace Prelk::GameEvents
