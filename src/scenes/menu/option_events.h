// The option scene's sub-scenes. A page-driven one (sound, display, voice; the controller,
// graphics and video-upload pages reuse it) makes its page on the working copy, loads it, runs
// it from three tasks and leaves by the exit code its page result maps to. The HUD sub-scene
// runs the HUD position page; the data sub-scene plays a short transparent fade and returns.
#pragma once

#include <cstdint>
#include <memory>

#include "data/menu/option_ui.h"
#include "engine/em_task.h"
#include "scene/event_base.h"
#include "ui/flash_resource.h"
#include "ui/gfx_movie.h"

namespace Prelk::GameEvents {

class OptionUIHUD;

class OptionPageEvent : public Event::EventBase {
public:
    ~OptionPageEvent() override;

    void Initialize() override;
    int IsInitialized() override;
    void Start() override;
    void Stop() override;
    void Finalize() override;

    IOptionUI* GetPage() { return page_.get(); }
    // The exit code of a page result, -1 for one that does not leave.
    virtual int32_t ExitCodeOf(int32_t result) const = 0;

protected:
    explicit OptionPageEvent(const Event::EventCreateParam* param) : EventBase(param) {}
    virtual std::unique_ptr<IOptionUI> MakePage(Game::OptionData* options) = 0;

private:
    void FirstUpdate(Eva::EmTaskHandle* handle);
    void PageUpdate(Eva::EmTaskHandle* handle);
    void Render(Eva::EmTaskHandle* handle);
    void PostUpdate(Eva::EmTaskHandle* handle);

    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle renderTask_;
    Eva::EmTaskHandle postUpdateTask_;
    std::unique_ptr<IOptionUI> page_;
};

class OptionSoundEvent final : public OptionPageEvent {
public:
    explicit OptionSoundEvent(const Event::EventCreateParam* param) : OptionPageEvent(param) {}
    int32_t ExitCodeOf(int32_t result) const override;

protected:
    std::unique_ptr<IOptionUI> MakePage(Game::OptionData* options) override;
};

// Runs as "DISPLAY" and, back from the HUD page, as "DISPLAY_FROM_HUD".
class OptionDisplayEvent final : public OptionPageEvent {
public:
    explicit OptionDisplayEvent(const Event::EventCreateParam* param) : OptionPageEvent(param) {}
    int32_t ExitCodeOf(int32_t result) const override;

protected:
    std::unique_ptr<IOptionUI> MakePage(Game::OptionData* options) override;
};

class OptionVoiceEvent final : public OptionPageEvent {
public:
    explicit OptionVoiceEvent(const Event::EventCreateParam* param) : OptionPageEvent(param) {}
    int32_t ExitCodeOf(int32_t result) const override;

protected:
    std::unique_ptr<IOptionUI> MakePage(Game::OptionData* options) override;
};

// The controller page on the option scene's working copy, for player 0.
class OptionControllerEvent final : public OptionPageEvent {
public:
    explicit OptionControllerEvent(const Event::EventCreateParam* param)
        : OptionPageEvent(param) {}
    int32_t ExitCodeOf(int32_t result) const override;

protected:
    std::unique_ptr<IOptionUI> MakePage(Game::OptionData* options) override;
};

// The graphics page; its result 8 goes back to the menu.
class OptionGfxEvent final : public OptionPageEvent {
public:
    explicit OptionGfxEvent(const Event::EventCreateParam* param) : OptionPageEvent(param) {}
    int32_t ExitCodeOf(int32_t result) const override;

protected:
    std::unique_ptr<IOptionUI> MakePage(Game::OptionData* options) override;
};

class OptionHUDEvent final : public Event::EventBase {
public:
    explicit OptionHUDEvent(const Event::EventCreateParam* param);
    ~OptionHUDEvent() override;

    void Initialize() override;
    int IsInitialized() override;
    void Start() override;
    void Stop() override;
    void Finalize() override;

    OptionUIHUD* GetPage() { return page_.get(); }

private:
    void FirstUpdate(Eva::EmTaskHandle* handle);
    void PageUpdate(Eva::EmTaskHandle* handle);
    void Render(Eva::EmTaskHandle* handle);
    void PostUpdate(Eva::EmTaskHandle* handle);

    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle renderTask_;
    Eva::EmTaskHandle postUpdateTask_;
    std::unique_ptr<OptionUIHUD> page_;
};

class OptionDataEvent final : public Event::EventBase {
public:
    explicit OptionDataEvent(const Event::EventCreateParam* param);
    ~OptionDataEvent() override;

    void Initialize() override;
    int IsInitialized() override;
    void Start() override;
    void Stop() override;
    int IsReadyToStop() override;
    int IsReadyToFinalize() override;
    void Finalize() override;

    // The notice shown while a save still runs as the scene stops (0: none).
    int32_t GetNotice() const { return notice_; }
    GFx::MovieHandle* GetMovie() { return &movie_; }
    void AdoptMovie(GFx::MovieHandle movie) { movie_ = std::move(movie); }
    // Starts the tasks on a movie made already (Start does this after making the movie).
    void StartTasks();

private:
    void FirstUpdate(Eva::EmTaskHandle* handle);
    void SecondUpdate(Eva::EmTaskHandle* handle);
    void Render(Eva::EmTaskHandle* handle);
    void FadeIn(Eva::EmTaskHandle* handle);
    void Advance(Eva::EmTaskHandle* handle);
    void FadeOut(Eva::EmTaskHandle* handle);
    void WaitFadeOut(Eva::EmTaskHandle* handle);

    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle renderTask_;
    Eva::EmTaskHandle postUpdateTask_;
    GFx::MovieHandle movie_;
    Game::FileUtil4GFx util_;
    int32_t notice_ = 0;
};

}  // namespace Prelk::GameEvents
