// The attract demo.
#include "scenes/offline/boot/game_demo.h"

#include <algorithm>
#include <cstdio>

#include "battle/base/battle_hooks.h"
#include "battle/system/battle_system.h"
#include "battle/system/request.h"
#include "data/records/option_data.h"
#include "data/tables/game_helpers.h"
#include "engine/em_file.h"
#include "engine/em_file_loader.h"
#include "engine/em_random.h"
#include "platform/afx_system.h"
#include "render/assets/em_texture_list.h"
#include "render/core/em_draw.h"
#include "render/core/em_render_system.h"
#include "scene/scene_announce.h"
#include "scenes/offline/boot/game_logos.h"

namespace Prelk::GameEvents {

namespace {

// The battle block values of the demo.
constexpr int32_t kDemoComDifficulty = 3;
constexpr int32_t kDemoRoundCount = 3;
constexpr int32_t kDemoRegulation = 1;
constexpr int32_t kDemoSpeedLevel = 2;
// Two factors below this limit multiply to less than 65535 x 65535 = 4294836225, so the product
// still fits in 32 unsigned bits.
constexpr int32_t kSeedFactorLimit = 65535;

// Holds no state: each call looks up the battle system's instance anew, so one static object can
// serve every demo.
class SystemDemoBattle final : public IDemoBattle {
public:
    static Game::Battle::System* Battle() { return Game::Battle::System::GetInstance(); }
    bool Setup(Game::Request* request) override { return Battle()->Setup(request) != nullptr; }
    bool Load() override { return Battle()->Load(); }
    bool IsLoadFailed() override { return Battle()->IsLoadFailed(); }
    std::string DescribeLoadFailure() override {
        return Game::Battle::DescribeLoadError(Battle()->GetLoadError());
    }
    void Start() override { Battle()->Start(); }
    void Update() override { Battle()->Update(); }
    void Render() override { Battle()->Render(); }
    void Stop() override { Battle()->Stop(); }
    void Teardown() override { Battle()->Teardown(); }
    bool IsLoadSettled() override {
        Game::Battle::System* battle = Battle();
        if (battle->Load() || battle->IsLoadFailed()) return true;
        // No battle was set up (the demo gave up on its request): nothing to wait for.
        return battle->GetLifeCycleState() == Game::Battle::kSystemIdle;
    }
    void SetResultBackdrop(int32_t on) override { Battle()->SetResultBackdrop(on); }
};

SystemDemoBattle g_systemBattle;
// Null means the default battle, which GetBattle then supplies.
IDemoBattle* g_battle = nullptr;

}  // namespace

// The pointer is kept but not owned, so the battle must outlive its use here. Each later call asks
// GetBattle() again; changing the battle between a scene's Setup and Teardown would therefore send
// the Teardown to a battle that was not set up.
void GameDemo::SetBattle(IDemoBattle* battle) {
    g_battle = battle;
}

IDemoBattle* GameDemo::GetBattle() {
    return g_battle != nullptr ? g_battle : &g_systemBattle;
}

// The request must not be null; Initialize checks that before calling. Resetting comes first
// because it would otherwise undo the values set below.
void FillDemoRequest(Game::Request* request, int previousEdition, int latestEdition) {
    request->Reset();
    request->SetComDifficulty(kDemoComDifficulty);
    request->SetTimeLimit(Game::kNoTimeLimit);
    request->SetTimerSpeed(1);
    request->SetDamageLevel(1);
    request->SetBattleKind(Game::kBattleKindBenchmark);
    request->SetVariant(0);
    request->SetSpeedLevel(kDemoSpeedLevel);
    request->SetRoundCount(kDemoRoundCount);
    request->SetRuleParam9(0);
    request->SetOnlineBattle(0);
    request->SetReplayMode(0);
    request->SetLanguage(Game::Battle::HookLanguageIndex());
    request->SetRuleRegulation(kDemoRegulation);
    Eva::EmRandom& random = Eva::EmRandom::GetInstance();
    // Multiplied as unsigned because signed overflow is undefined: 65534 x 65534 = 4294705156 is
    // stored as -262140. If either factor is 0 the seed is 0.
    const int32_t seedA = random.NextBelow(kSeedFactorLimit);
    const int32_t seedB = random.NextBelow(kSeedFactorLimit);
    // The product may pass 2^31; it is kept as the 32-bit word it makes.
    request->SetRandomSeed(
        static_cast<int32_t>(static_cast<uint32_t>(seedA) * static_cast<uint32_t>(seedB)));

    // Bit n stands for fighter n. The text has 44 characters, so the mask needs 64 bits.
    uint64_t fighters = Game::MaskFromBitText(kDemoFighterMaskText);
    int32_t chosen[2];
    chosen[0] = Game::GetRandomFighter(fighters, previousEdition, latestEdition);
    // Taking the first fighter's bit out before the second draw is what keeps the two sides
    // different. The 64-bit one matters, since fighters 39 to 43 lie beyond a 32-bit shift.
    fighters &= ~(uint64_t{1} << chosen[0]);
    chosen[1] = Game::GetRandomFighter(fighters, previousEdition, latestEdition);
    // Without a root scene (and so without its options) every voice plays.
    const Game::OptionData* options = Game::GetRootOptionData();
    for (int32_t side = 0; side < 2; ++side) {
        request->SetFighter(side, chosen[side]);
        request->SetCostume(side, 0);
        request->SetColor(side, 0);
        request->SetVoiceFlag(side,
                              options != nullptr ? options->GetFighterVoiceFlag(chosen[side]) : 1);
    }
    // The stage text has 30 characters, so narrowing the mask to 32 bits loses nothing.
    uint32_t stages = static_cast<uint32_t>(Game::MaskFromBitText(kDemoStageMaskText));
    const int32_t stage = Game::GetRandomStage(&stages);
    request->SetStage(stage);
    // The stage's number doubles as the number of its music.
    request->SetBgmId(stage);
}

DemoLogoRect PlaceDemoLogo(float outputWidth, float outputHeight, float viewWidth, float viewHeight,
                           float aspectRatio, float textureWidth, float textureHeight) {
    DemoLogoRect rect{};
    // An output without area gives an all-zero rectangle, which also keeps the division by the
    // height below from meeting zero.
    if (outputWidth <= 0.0f || outputHeight <= 0.0f) return rect;
    // The smaller ratio wins: 1920 x 720 gives 1.5 and 1.0, so the logo keeps its own size.
    const float scale = std::min(outputWidth / 1280.0f, outputHeight / 720.0f);
    rect.width = scale * textureWidth;
    // The height is corrected when the display's shape differs from the output's. A 4:3 display
    // fed by a 16:9 output gives a factor of 0.75, so a height of 96 becomes 72.
    rect.height = aspectRatio / (outputWidth / outputHeight) * scale * textureHeight;
    rect.x = 0.925f * viewWidth - rect.width;
    rect.y = 0.075f * viewHeight;
    return rect;
}

GameDemo::GameDemo(const Event::EventCreateParam* param) : EventBase(param) {}

// Finalize clears each flag and pointer it handles, so running it again here after an explicit
// call does nothing more.
GameDemo::~GameDemo() {
    Finalize();
}

void GameDemo::Initialize() {
    if (request_ == nullptr) request_ = Game::Request::Create(nullptr, -1);
    // Both editions count as enabled when there are no root options to ask.
    int previousEdition = 1;
    int latestEdition = 1;
    if (const Game::OptionData* options = Game::GetRootOptionData()) {
        previousEdition = options->IsPreviousEditionEnabled();
        latestEdition = options->IsLatestEditionEnabled();
    }
    if (request_ != nullptr) {
        FillDemoRequest(request_, previousEdition, latestEdition);
        setUp_ = GetBattle()->Setup(request_);
    }
    // Covers both a request that could not be created and one the battle refused. The scene still
    // starts, and its first Step leaves it.
    if (!setUp_) {
        failed_ = true;
        std::printf("scene: %s: the demo battle cannot be set up\n", GetName());
        std::fflush(stdout);
    }
    Eva::EmFileLoader* loader = Eva::EmFileLoader::GetInstance();
    // The logo is optional: without a ready loader logoRequest_ stays null and the demo runs
    // without a picture.
    if (loader != nullptr && loader->IsInitialized() != 0) {
        const char* path = AttractUsEnglishLocale() ? kDemoLogoPathUs : kDemoLogoPath;
        logoRequest_ = loader->RequestRead(path, kLogoLoadFlags, nullptr, 0, nullptr);
    }
}

// Polled until nonzero. The logo read is waited for first, even when the battle has already
// failed; a read that ends in an error counts as finished.
int GameDemo::IsInitialized() {
    if (logoRequest_ != nullptr && logoRequest_->GetState() != Eva::kEmFileStateComplete &&
        logoRequest_->GetError() == 0)
        return 0;
    // Must come before Load(): a battle that refused its request may never report loaded or
    // failed, and the wait would not end.
    if (failed_) return 1;
    if (GetBattle()->Load()) return 1;
    // A battle that cannot load is not waited for: the demo leaves as soon as it starts.
    if (GetBattle()->IsLoadFailed()) {
        failed_ = true;
        const std::string why = GetBattle()->DescribeLoadFailure();
        std::printf("scene: %s: the demo battle failed to load%s%s\n", GetName(),
                    why.empty() ? "" : " ", why.c_str());
        std::fflush(stdout);
        return 1;
    }
    return 0;
}

void GameDemo::Start() {
    Event::AnnounceSceneStart(GetName());
    // If any of these checks fails, logo_ stays null and RenderTask draws the battle alone.
    if (logoRequest_ != nullptr && logoRequest_->GetState() == Eva::kEmFileStateComplete &&
        logoRequest_->GetError() == 0 && logoRequest_->GetData() != nullptr &&
        logoRequest_->GetSize() > 0) {
        logo_ = Eva::EmTextureList::CreateFromEmb(logoRequest_->GetData(),
                                                  static_cast<size_t>(logoRequest_->GetSize()),
                                                  kLogoLoadFlags, nullptr);
    }
    framesLeft_ = kDemoFrames;
    if (Event::IEventController* owner = GetParentController()) {
        owner->AddUpdateTask(&updateTask_, kLogoTaskPriority, 0, 0, "UPDATE");
        if (!updateTask_.IsNull())
            updateTask_.SetFunctor(new Eva::EmTaskFunctor<GameDemo>(this, &GameDemo::FirstStep));
        owner->AddRenderTask(&renderTask_, kLogoTaskPriority, 0, 0, "RENDER");
        if (!renderTask_.IsNull())
            renderTask_.SetFunctor(new Eva::EmTaskFunctor<GameDemo>(this, &GameDemo::RenderTask));
    }
    // Sides on local pads fight on their battle keys; leaving the demo takes any menu key.
    battleKeys_.Enter();
    // started_ stays false for a failed battle, which keeps Render, Stop and AfterStep from
    // reaching it.
    if (!failed_) {
        GetBattle()->Start();
        started_ = true;
    }
}

// The tasks are killed first, so neither can update or render the battle once it has stopped.
void GameDemo::Stop() {
    updateTask_.Kill();
    renderTask_.Kill();
    if (started_) GetBattle()->Stop();
    battleKeys_.Leave();
}

void GameDemo::Finalize() {
    // The battle is torn down before the request it was given is destroyed. Only a successful
    // Setup is matched by a Teardown.
    if (setUp_) {
        GetBattle()->Teardown();
        setUp_ = false;
        started_ = false;
    }
    // Kept apart from the battle's teardown because the request exists even when Setup refused it.
    if (request_ != nullptr) {
        request_->Destroy();
        request_ = nullptr;
    }
    if (logo_ != nullptr) {
        logo_->Destroy();
        logo_ = nullptr;
    }
    if (logoRequest_ != nullptr) {
        logoRequest_->Release();
        logoRequest_ = nullptr;
    }
}

// Spends one run of the update task on switching to Step, without updating the battle or counting
// a frame.
void GameDemo::FirstStep(Eva::EmTaskHandle* handle) {
    handle->SetFunctor(new Eva::EmTaskFunctor<GameDemo>(this, &GameDemo::Step));
}

// The functor is swapped before the exit is requested, so later runs go to AfterStep and cannot
// request a second exit.
void GameDemo::Leave(Eva::EmTaskHandle* handle, int32_t exitCode, intptr_t word1, intptr_t word2) {
    left_ = true;
    handle->SetFunctor(new Eva::EmTaskFunctor<GameDemo>(this, &GameDemo::AfterStep));
    if (Event::IEventController* owner = GetParentController())
        owner->ExitCurrent(exitCode, word1, word2, 0, 0);
}

void GameDemo::Step(Eva::EmTaskHandle* handle) {
    // A battle that never loaded has nothing to show: the attract loop goes straight on.
    if (failed_) {
        Leave(handle, 0, 1, 0);
        return;
    }
    // The battle advances before the exits are checked, so the frame that leaves is still a battle
    // update.
    GetBattle()->Update();
    if (AttractAnyTriggered(kLogoSkipButtons) != 0 || AttractInvitationPending()) {
        Leave(handle, 1, 0, 0);
        return;
    }
    // Counting 1800 down to 0 takes 1800 steps, and the step after that leaves. The battle is thus
    // updated 1801 times up to the exit.
    if (framesLeft_ > 0) {
        --framesLeft_;
        return;
    }
    std::printf("scene: %s: the demo ends\n", GetName());
    std::fflush(stdout);
    Leave(handle, 0, 1, 0);
}

// Keeps the battle moving until the scene is stopped. A failed demo ends up here too, hence the
// check.
void GameDemo::AfterStep(Eva::EmTaskHandle*) {
    if (started_) GetBattle()->Update();
}

void DrawDemoLogo(Eva::EmRenderView* view, const Eva::EmTextureList* logo,
                  const DemoLogoScreen& screen) {
    Eva::EmSortKeyParts saved;
    // When nothing was begun, this returns before EndLogoDraw, so saved is not handed back
    // unfilled.
    if (!BeginLogoDraw(view, logo, &saved)) return;
    const DemoLogoRect place = PlaceDemoLogo(
        screen.outputWidth, screen.outputHeight, screen.viewWidth, screen.viewHeight,
        screen.aspectRatio, static_cast<float>(logo->GetWidth(0)),
        static_cast<float>(logo->GetHeight(0)));
    // The drawing call takes corners, so width and height are added to the position. The texture
    // coordinates cover the whole picture.
    Eva::EmDrawScreenTexRect(
        view, Eva::EmRect{place.x, place.y, place.x + place.width, place.y + place.height},
        Eva::EmUvRect{0.0f, 0.0f, 1.0f, 1.0f}, 0.0f);
    // The battle's own draws of the next frame expect the game's usual states back.
    Eva::EmRenderState* state = view->GetRenderState();
    state->SetSamplerFilter(0, Eva::kEmFilterPoint, Eva::kEmFilterPoint, Eva::kEmFilterLinear, 0);
    state->SetBlendState(0, Eva::kEmBlendOff);
    state->SetDepthState(1, 1);
    EndLogoDraw(view, saved);
}

void GameDemo::RenderTask(Eva::EmTaskHandle*) {
    // The battle is rendered first so that the logo lies over it, and it is rendered even when
    // there is no logo to draw.
    if (started_) GetBattle()->Render();
    Eva::EmRenderSystem* renderSystem = Eva::EmRenderSystem::GetInstance();
    Afx::System* system = Afx::System::GetInstance();
    if (logo_ == nullptr || renderSystem == nullptr || system == nullptr) return;
    const DemoLogoScreen screen{static_cast<float>(system->GetScreenWidth()),
                                static_cast<float>(system->GetScreenHeight()),
                                static_cast<float>(system->GetViewportWidth()),
                                static_cast<float>(system->GetViewportHeight()),
                                system->GetAspectRatio()};
    DrawDemoLogo(renderSystem->GetRenderView(), logo_, screen);
}

}  // namespace Prelk::GameEvents
