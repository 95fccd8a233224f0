// The attract demo: a battle between two computer players with the game's title logo over it.
// It leaves to the title on a button press or a pending invitation (exit 1), and after 1800
// frames to the logo chain as the attract loop (exit 0 with the words (1, 0)).
#pragma once

#include <cstdint>
#include <string>

#include "engine/em_task.h"
#include "input/pad_system.h"
#include "scene/event_base.h"

namespace Prelk::Eva {
class EmFileRequest;
class EmRenderView;
class EmTextureList;
}  // namespace Prelk::Eva

namespace Prelk::Game {
class Request;
}

namespace Prelk::GameEvents {

// The battle the demo runs. The default forwards to the one battle system; tests install their
// own through GameDemo::SetBattle.
class IDemoBattle {
public:
    virtual ~IDemoBattle() = default;
    // False when the battle system refuses the request.
    virtual bool Setup(Game::Request* request) = 0;
    virtual bool Load() = 0;
    virtual bool IsLoadFailed() = 0;
    // What failed to load and why, for the console; empty when it cannot tell.
    virtual std::string DescribeLoadFailure() { return {}; }
    virtual void Start() = 0;
    virtual void Update() = 0;
    virtual void Render() = 0;
    virtual void Stop() = 0;
    virtual void Teardown() = 0;
    // Whether the title may leave for the demo: the battle's load has finished, failed, or has
    // nothing to wait for.
    virtual bool IsLoadSettled() = 0;
    // The battle stands behind a result screen (the benchmark's).
    virtual void SetResultBackdrop(int32_t) {}
};

inline constexpr int32_t kDemoFrames = 1800;
// Fighters 16, 17, 18 and 35 to 38 never appear in the demo (last character is fighter 0).
inline constexpr const char* kDemoFighterMaskText = "11111000011111111111111110001111111111111111";
// Stages 0, 12, 21, 22 and 23 never appear in the demo (last character is stage 0).
inline constexpr const char* kDemoStageMaskText = "111111000111111110111111111110";
inline constexpr const char* kDemoLogoPathUs = "ui\\advertise\\demo\\demo_title_logo_r.emz";
inline constexpr const char* kDemoLogoPath = "ui\\advertise\\demo\\demo_title_logo_tm.emz";

// Resets the request and fills it as the demo's battle: benchmark kind (two computer sides, no
// battle sound), no time limit, three rounds, two different random fighters and a random stage.
// The flags are the option data's previous- and latest-edition flags.
void FillDemoRequest(Game::Request* request, int previousEdition, int latestEdition);

// Where the title logo goes: right edge at 0.925 of the view width, top at 0.075 of the view
// height, scaled by the output's size against 1280 x 720.
struct DemoLogoRect {
    float x, y, width, height;
};
DemoLogoRect PlaceDemoLogo(float outputWidth, float outputHeight, float viewWidth, float viewHeight,
                           float aspectRatio, float textureWidth, float textureHeight);

// The sizes the title logo's place is worked out from: the output area, the aspect-fitted view
// and the display's aspect ratio.
struct DemoLogoScreen {
    float outputWidth, outputHeight, viewWidth, viewHeight, aspectRatio;
};
// The title logo over the battle, at PlaceDemoLogo's rectangle, with the logo pictures' states;
// afterwards sampler 0 filters by point again, blending is off and depth test and write are on.
void DrawDemoLogo(Eva::EmRenderView* view, const Eva::EmTextureList* logo,
                  const DemoLogoScreen& screen);

class GameDemo final : public Event::EventBase {
public:
    // Null restores the battle system.
    static void SetBattle(IDemoBattle* battle);
    static IDemoBattle* GetBattle();

    explicit GameDemo(const Event::EventCreateParam* param);
    ~GameDemo() override;

    void Initialize() override;
    int IsInitialized() override;
    void Start() override;
    void Stop() override;
    void Finalize() override;

    const Game::Request* GetRequest() const { return request_; }
    int32_t GetFramesLeft() const { return framesLeft_; }
    bool HasLeft() const { return left_; }

private:
    void FirstStep(Eva::EmTaskHandle* handle);
    void Step(Eva::EmTaskHandle* handle);
    void AfterStep(Eva::EmTaskHandle* handle);
    void RenderTask(Eva::EmTaskHandle* handle);
    void Leave(Eva::EmTaskHandle* handle, int32_t exitCode, intptr_t word1, intptr_t word2);

    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle renderTask_;
    Game::Request* request_ = nullptr;
    Eva::EmFileRequest* logoRequest_ = nullptr;
    Eva::EmTextureList* logo_ = nullptr;
    int32_t framesLeft_ = kDemoFrames;
    bool setUp_ = false;
    bool started_ = false;
    bool failed_ = false;
    bool left_ = false;
    Pad::BattleKeys battleKeys_;
};

}  // namespace Prelk::GameEvents
