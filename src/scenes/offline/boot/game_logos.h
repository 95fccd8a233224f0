// The logo chain between the boot scene and the title: four full-screen pictures and the graphics
// vendor's movie. Each logo leaves by the root flow table: exit 0 to the next logo (passing on the
// creation words), exit 1 to the title. The words (1, 0) mark the attract loop, in which a button
// press on any logo goes to the title.
#pragma once

#include <cstdint>
#include <string>

#include "ui/display_queries.h"
#include "engine/em_task.h"
#include "scene/event_base.h"

#include "render/core/em_render_state.h"

namespace Prelk::Eva {
class EmFileRequest;
class EmRenderView;
class EmTextureList;
}  // namespace Prelk::Eva

namespace Prelk::Movie {
class MovieControlWin32;
}

namespace Prelk::GameEvents {

// What the logo, title and demo scenes read of the outside world each frame. Every entry may be
// left null for its default: the pad system (any device, any input level), the platform's
// pending-invitation status bit and the application timer's frame time. Tests install their own.
struct AttractInputs {
    int (*isAnyTriggered)(uint32_t mask) = nullptr;
    bool (*isInvitationPending)() = nullptr;
    float (*frameSeconds)() = nullptr;
    // Whether the user's locale is United States English (the title logo's trademark sign).
    bool (*isUsEnglishLocale)() = nullptr;
};
// Replaces every entry at once (a default-constructed record restores the defaults).
void SetAttractInputs(const AttractInputs& inputs);
int AttractAnyTriggered(uint32_t mask);
// A device not yet claimed that newly pressed a button of the mask becomes the player's device
// (and, for player 0, the active pad); nonzero when one did. An injected trigger query (tests)
// stands in for the pads.
int AttractClaimByButton(int player, uint32_t mask);
bool AttractInvitationPending();
float AttractFrameSeconds();
bool AttractUsEnglishLocale();

// START, 0x80 and 0x40: the buttons that skip a logo or leave the demo.
inline constexpr uint32_t kLogoSkipButtons = 0x10C0;
inline constexpr uint32_t kLogoLoadFlags = 0xC000;
inline constexpr uint32_t kLogoTaskPriority = 0x1000000;
inline constexpr int32_t kLogoInputDelayFrames = 10;
inline constexpr float kLogoShowSeconds = 2.0f;

// The texture rectangle that fits a picture of the given size into a display of the given aspect
// ratio: cropped left and right when the display is narrower than the picture, else top and
// bottom.
struct LogoUvRect {
    float u0, v0, u1, v1;
};
LogoUvRect FitLogoPicture(float displayAspect, uint32_t textureWidth, uint32_t textureHeight);

// The draw of a logo picture or of the demo's title logo: over everything else of the frame (layer
// 3, sub-group 12, order 1 in the view's main group), the list's first texture on sampler 0 with
// linear filtering and border addressing, alpha blending, no depth test or write. Begin returns
// the sort key it replaced, for End to put back; it returns false (and changes nothing) when the
// list has no texture to draw.
bool BeginLogoDraw(Eva::EmRenderView* view, const Eva::EmTextureList* textures,
                   Eva::EmSortKeyParts* saved);
void EndLogoDraw(Eva::EmRenderView* view, const Eva::EmSortKeyParts& saved);
// A logo picture's frame: the whole view filled white, then the list's first texture over the
// whole view, fitted to the display's aspect ratio by FitLogoPicture.
void DrawLogoPicture(Eva::EmRenderView* view, const Eva::EmTextureList* textures,
                     float displayAspect);

using Game::IsWideScreenFor;

class GameLogos : public Event::EventBase {
public:
    explicit GameLogos(const Event::EventCreateParam* param);
    ~GameLogos() override;

    void Initialize() override;
    int IsInitialized() override;
    void Start() override;
    void Stop() override;
    void Finalize() override;

    // The picture's engine path.
    virtual void GetPicturePath(std::string* path) = 0;
    // 1 in the attract loop (creation words (1, 0)), else 0; 2 means "cannot be skipped".
    virtual int32_t GetSkipCode();
    // Leaves: skip flag 0 with exit code 0 and the creation words passed on, skip flag 1 with
    // exit code 1 and zero words.
    virtual void Finish(int32_t skip);
    virtual void Render();

    const std::string& GetPath() const { return path_; }
    bool HasPicture() const { return textures_ != nullptr; }
    bool IsAttractLoop() const { return GetUserWord1() == 1 && GetUserWord2() == 0; }

protected:
    void Leave(int32_t exitCode, intptr_t word1, intptr_t word2);

private:
    void FirstStep(Eva::EmTaskHandle* handle);
    void Step(Eva::EmTaskHandle* handle);
    void RenderTask(Eva::EmTaskHandle* handle);

    std::string path_;
    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle renderTask_;
    Eva::EmFileRequest* request_ = nullptr;
    Eva::EmTextureList* textures_ = nullptr;
    bool framingSet_ = false;
    // The update task's work: the input delay and the time the picture stays.
    int32_t framesLeft_ = kLogoInputDelayFrames;
    float timeLeft_ = kLogoShowSeconds;
};

// The maker's logo: always shown its full time outside the attract loop.
class GameLogoTarsil final : public GameLogos {
public:
    using GameLogos::GameLogos;
    void GetPicturePath(std::string* path) override;
    int32_t GetSkipCode() override;
};

class GameLogoSound final : public GameLogos {
public:
    using GameLogos::GameLogos;
    void GetPicturePath(std::string* path) override;
};

class GameLogoMiddleware final : public GameLogos {
public:
    using GameLogos::GameLogos;
    void GetPicturePath(std::string* path) override;
};

// The last picture: it goes on to the opening whatever the words, or to the title when a lobby
// invitation is pending.
class GameLogoInterface final : public GameLogos {
public:
    using GameLogos::GameLogos;
    void GetPicturePath(std::string* path) override;
    void Finish(int32_t skip) override;
};

// The graphics vendor's logo movie. A movie that cannot be opened leaves no control, and a
// missing control counts as a movie that is over: the scene leaves at its first update.
class GameLogoVideo final : public Event::EventBase {
public:
    static constexpr const char* kMoviePath = "movie\\logo\\video_1280x800.wmv";

    explicit GameLogoVideo(const Event::EventCreateParam* param);
    ~GameLogoVideo() override;

    void Initialize() override;
    void Start() override;
    void Stop() override;
    void Finalize() override;

    // The control's result of the opening (0 when the movie opened).
    int32_t GetOpenResult() const { return openResult_; }
    bool HasMovie() const { return movie_ != nullptr; }

private:
    void Step(Eva::EmTaskHandle* handle);
    void RenderTask(Eva::EmTaskHandle* handle);
    void CloseMovie();

    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle renderTask_;
    Movie::MovieControlWin32* movie_ = nullptr;
    int32_t openResult_ = 0;
};

}  // namespace Prelk::GameEvents
