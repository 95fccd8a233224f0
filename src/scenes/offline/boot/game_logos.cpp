// The logo scenes.
#include "scenes/offline/boot/game_logos.h"

#include <cstdio>

#include "battle/system/battle_system.h"
#include "data/records/option_data.h"
#include "engine/em_file.h"
#include "engine/em_file_loader.h"
#include "input/pad_system.h"
#include "platform/afx_system.h"
#include "render/assets/em_texture.h"
#include "render/assets/em_texture_list.h"
#include "render/core/em_draw.h"
#include "render/core/em_render_system.h"
#include "scene/scene_announce.h"
#include "services/cs_sys.h"
#include "video/movie_control_win32.h"

namespace Prelk::GameEvents {

namespace {

// Overrides read by the Attract queries below on each call, so a new set takes effect at the next
// query. A null entry falls back to the pads, the system status or the application timer; the
// locale entry has no such fallback and then answers false.
AttractInputs g_inputs;

// Where a logo draws: over the frame's 3D and 2D layers.
constexpr uint32_t kLogoLayer = 3;
constexpr uint32_t kLogoSubGroup = 12;
constexpr uint32_t kLogoOrder = 1;
constexpr uint32_t kLogoSampler = 0;
constexpr uint32_t kAddressBorder = 4;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

void AnnounceScene(const char* name) {
    Event::AnnounceSceneStart(name);
}

}  // namespace

void SetAttractInputs(const AttractInputs& inputs) {
    g_inputs = inputs;
}

int AttractAnyTriggered(uint32_t mask) {
    // An injected query replaces the pads completely; they are not consulted even when it answers
    // 0.
    if (g_inputs.isAnyTriggered != nullptr) return g_inputs.isAnyTriggered(mask);
    Pad::System* pads = Pad::System::GetInstance();
    return pads != nullptr ? pads->IsAnyTriggered(mask, static_cast<uint32_t>(-1)) : 0;
}

int AttractClaimByButton(int player, uint32_t mask) {
    // With an injected query the player number is ignored and no device is assigned; only the
    // trigger answer comes back.
    if (g_inputs.isAnyTriggered != nullptr) return g_inputs.isAnyTriggered(mask);
    Pad::System* pads = Pad::System::GetInstance();
    return pads != nullptr ? pads->AssignByButton(player, mask, static_cast<uint32_t>(-1)) : 0;
}

bool AttractInvitationPending() {
    if (g_inputs.isInvitationPending != nullptr) return g_inputs.isInvitationPending();
    return CsSys::TestSystemStatus(CsSys::kStatusInvitation) != 0;
}

float AttractFrameSeconds() {
    if (g_inputs.frameSeconds != nullptr) return g_inputs.frameSeconds();
    Afx::System* system = Afx::System::GetInstance();
    // The fallback keeps countdowns moving without a system: at 1/60 s a step, a 2 second logo
    // still runs out after about 120 steps.
    return system != nullptr ? system->GetAppTimer()->GetDeltaSeconds() : 1.0f / 60.0f;
}

bool AttractUsEnglishLocale() {
    return g_inputs.isUsEnglishLocale != nullptr && g_inputs.isUsEnglishLocale();
}

LogoUvRect FitLogoPicture(float displayAspect, uint32_t textureWidth, uint32_t textureHeight) {
    // Answers the whole texture for an empty size, which also keeps the divisions below away from
    // zero.
    if (textureWidth == 0 || textureHeight == 0) return {0.0f, 0.0f, 1.0f, 1.0f};
    const float pictureAspect =
        static_cast<float>(textureWidth) / static_cast<float>(textureHeight);
    const float r = displayAspect / pictureAspect;
    // The height stays whole and the width shrinks around the centre. A 16:9 picture on a 4:3
    // display has r = 0.75, so u runs from 0.125 to 0.875. Equal aspects take the other return,
    // where r = 1 gives the full 0 to 1 range.
    if (displayAspect < pictureAspect) return {0.5f - r / 2.0f, 0.0f, 0.5f + r / 2.0f, 1.0f};
    return {0.0f, 0.5f - r / 2.0f, 1.0f, 0.5f + r / 2.0f};
}

bool BeginLogoDraw(Eva::EmRenderView* view, const Eva::EmTextureList* textures,
                   Eva::EmSortKeyParts* saved) {
    // All checks come before the first state change. On false, saved has not been written, so the
    // caller must not pass it to EndLogoDraw.
    if (view == nullptr || textures == nullptr || textures->GetCount() < 1) return false;
    const Eva::EmTexture* texture = textures->GetTexture(0);
    if (texture == nullptr) return false;
    // The old sort key has to be copied out before the call below overwrites it. The group is read
    // from the state itself, so only layer, sub-group and order are fixed here.
    Eva::EmRenderState* state = view->GetRenderState();
    *saved = state->GetSortKeyParts();
    state->SetSortKeyParts(kLogoLayer, state->GetPassGroup(0), kLogoSubGroup, kLogoOrder);
    state->SetSamplerFilter(kLogoSampler, Eva::kEmFilterLinear, Eva::kEmFilterLinear,
                            Eva::kEmFilterLinear, 0);
    state->SetSamplerAddress(kLogoSampler, kAddressBorder, kAddressBorder);
    state->SetBlendState(0, Eva::kEmBlendAlpha);
    state->SetDepthState(0, 0);
    texture->Bind(view, kLogoSampler);
    return true;
}

void EndLogoDraw(Eva::EmRenderView* view, const Eva::EmSortKeyParts& saved) {
    // Only the sort key is put back. The sampler, blend and depth settings made by BeginLogoDraw
    // stay in force for whatever draws next.
    view->GetRenderState()->SetSortKeyParts(saved.layer, saved.group, saved.subGroup,
                                            saved.order);
}

void DrawLogoPicture(Eva::EmRenderView* view, const Eva::EmTextureList* textures,
                     float displayAspect) {
    Eva::EmSortKeyParts saved;
    if (!BeginLogoDraw(view, textures, &saved)) return;
    // The fill comes after BeginLogoDraw so that it shares the logo's sort key, and before the
    // picture so that transparent parts blend over white. Without a texture the early return above
    // skips the white as well.
    Eva::EmFillScreen(view, kWhite, 0.0f);
    const LogoUvRect fit =
        FitLogoPicture(displayAspect, textures->GetWidth(0), textures->GetHeight(0));
    Eva::EmDrawFullScreenTexRect(view, Eva::EmUvRect{fit.u0, fit.v0, fit.u1, fit.v1}, 0.0f);
    EndLogoDraw(view, saved);
}

// ---- Picture logos ----

GameLogos::GameLogos(const Event::EventCreateParam* param) : EventBase(param) {}

GameLogos::~GameLogos() {
    // Finalize nulls what it releases, so running it again here after a normal shutdown does
    // nothing.
    Finalize();
}

void GameLogos::Initialize() {
    // The path comes from the derived class. This cannot move to the constructor, where the
    // derived override is not yet reachable.
    GetPicturePath(&path_);
    Eva::EmFileLoader* loader = Eva::EmFileLoader::GetInstance();
    // Without a ready loader request_ stays null, which IsInitialized counts as done.
    if (loader != nullptr && loader->IsInitialized() != 0)
        request_ = loader->RequestRead(path_.c_str(), kLogoLoadFlags, nullptr, 0, nullptr);
}

int GameLogos::IsInitialized() {
    // A picture that cannot be read is shown as nothing for the scene's time: the chain goes on.
    if (request_ == nullptr) return 1;
    const int state = request_->GetState();
    if (state == Eva::kEmFileStateComplete) return 1;
    // A failed read also ends the wait; 0 is answered only while the read is unfinished and free
    // of errors.
    return request_->GetError() != 0 ? 1 : 0;
}

void GameLogos::Start() {
    AnnounceScene(GetName());
    Event::IEventController* owner = GetParentController();
    if (owner != nullptr) {
        owner->AddUpdateTask(&updateTask_, kLogoTaskPriority, 0, 0, "UPDATE");
        if (!updateTask_.IsNull())
            updateTask_.SetFunctor(new Eva::EmTaskFunctor<GameLogos>(this, &GameLogos::FirstStep));
        owner->AddRenderTask(&renderTask_, kLogoTaskPriority, 0, 0, "RENDER");
        if (!renderTask_.IsNull())
            renderTask_.SetFunctor(new Eva::EmTaskFunctor<GameLogos>(this, &GameLogos::RenderTask));
    }
    // The countdown starts afresh here, so time spent loading does not shorten the display.
    framesLeft_ = kLogoInputDelayFrames;
    timeLeft_ = kLogoShowSeconds;
    CsSys::SetPresenceState(0, 0);
    // IsInitialized also lets failed and absent reads through, so the result is checked in full
    // before textures are made from it.
    if (request_ != nullptr && request_->GetState() == Eva::kEmFileStateComplete &&
        request_->GetError() == 0 && request_->GetData() != nullptr && request_->GetSize() > 0) {
        textures_ = Eva::EmTextureList::CreateFromEmb(
            request_->GetData(), static_cast<size_t>(request_->GetSize()), kLogoLoadFlags, nullptr);
    }
    if (textures_ == nullptr) {
        std::printf("scene: %s: no picture %s\n", GetName(), path_.c_str());
        std::fflush(stdout);
    }
    // The picture frames the screen itself: no letterbox bars while it shows.
    if (textures_ != nullptr) {
        SceneFramingFlag = 1;
        // Remembers that this scene raised the shared flag, so Stop lowers it only in that case.
        framingSet_ = true;
    }
}

void GameLogos::Stop() {
    // Both tasks hold functors that point at this scene. The textures and the read request are
    // left for Finalize.
    updateTask_.Kill();
    renderTask_.Kill();
    if (framingSet_) {
        SceneFramingFlag = 0;
        framingSet_ = false;
    }
}

void GameLogos::Finalize() {
    if (textures_ != nullptr) {
        // The textures go before the request whose data they were made from.
        textures_->Destroy();
        textures_ = nullptr;
    }
    if (request_ != nullptr) {
        request_->Release();
        request_ = nullptr;
    }
}

int32_t GameLogos::GetSkipCode() {
    return IsAttractLoop() ? 1 : 0;
}

void GameLogos::Finish(int32_t skip) {
    // A logo that runs out with words (1, 0) hands (1, 0) to the next one, which keeps the attract
    // loop marked along the chain.
    if (skip == 0)
        Leave(0, GetUserWord1(), GetUserWord2());
    else
        Leave(1, 0, 0);
}

void GameLogos::Leave(int32_t exitCode, intptr_t word1, intptr_t word2) {
    if (Event::IEventController* owner = GetParentController())
        owner->ExitCurrent(exitCode, word1, word2, 0, 0);
}

void GameLogos::Render() {
    // A picture that could not be made into textures is not drawn: the scene still runs its time.
    if (textures_ == nullptr) return;
    Eva::EmRenderSystem* renderSystem = Eva::EmRenderSystem::GetInstance();
    if (renderSystem == nullptr) return;
    Afx::System* system = Afx::System::GetInstance();
    // Assumes 16:9 when there is no system to ask.
    const float aspect = system != nullptr ? system->GetAspectRatio() : 16.0f / 9.0f;
    DrawLogoPicture(renderSystem->GetRenderView(), textures_, aspect);
}

void GameLogos::FirstStep(Eva::EmTaskHandle* handle) {
    // Uses up the first update just to install Step, so the input delay is counted from the
    // following one.
    handle->SetFunctor(new Eva::EmTaskFunctor<GameLogos>(this, &GameLogos::Step));
}

// Counts the input delay first, then the display time. At 60 Hz that is 10 updates, about 120 more
// to use up 2.0 s, and one further update that finds the time spent and leaves. A skip can come on
// the 11th Step at the earliest.
void GameLogos::Step(Eva::EmTaskHandle* handle) {
    // No input is looked at while the picture fades in.
    if (framesLeft_ > 0) {
        --framesLeft_;
        return;
    }
    if (AttractAnyTriggered(kLogoSkipButtons) != 0 || AttractInvitationPending()) {
        const int32_t code = GetSkipCode();
        // Any other code falls through to the timer, so the press or invitation has no effect on
        // this frame.
        if (code == 0 || code == 1) {
            // Dropping the functor before leaving keeps Step from running again and asking for a
            // second exit.
            handle->SetFunctor(nullptr);
            // Code 0 still cuts the picture short, but leads to the next logo instead of the
            // title.
            Finish(code == 1 ? 1 : 0);
            return;
        }
    }
    if (timeLeft_ > 0.0f) {
        // The update that brings the time to zero or below still returns; the exit follows on the
        // next one.
        timeLeft_ -= AttractFrameSeconds();
        return;
    }
    handle->SetFunctor(nullptr);
    Finish(0);
}

void GameLogos::RenderTask(Eva::EmTaskHandle*) {
    Render();
}

void GameLogoTarsil::GetPicturePath(std::string* path) {
    *path = Game::IsWideScreen() ? "ui\\advertise\\logo\\tarsil_1280x720.emz"
                           : "ui\\advertise\\logo\\tarsil_1280x960.emz";
}

int32_t GameLogoTarsil::GetSkipCode() {
    // Step accepts only 0 and 1, so 2 makes it ignore buttons and a pending invitation alike until
    // the time runs out.
    return IsAttractLoop() ? 1 : 2;
}

void GameLogoSound::GetPicturePath(std::string* path) {
    *path = "ui\\advertise\\logo\\sound_1280x720.emz";
}

void GameLogoMiddleware::GetPicturePath(std::string* path) {
    *path = Game::IsWideScreen() ? "ui\\advertise\\logo\\middleware_1280x720.emz"
                           : "ui\\advertise\\logo\\middleware_640x480.emz";
}

void GameLogoInterface::GetPicturePath(std::string* path) {
    *path = Game::IsWideScreen() ? "ui\\advertise\\logo\\interface_1280x720.emz"
                           : "ui\\advertise\\logo\\interface_1280x960.emz";
}

void GameLogoInterface::Finish(int32_t) {
    // The skip flag is ignored and the invitation is asked for again. A button press in the
    // attract loop arrives as skip 1 yet leaves with exit 0. The zero words end the attract mark
    // here.
    Leave(AttractInvitationPending() ? 1 : 0, 0, 0);
}

// ---- Movie logo ----

GameLogoVideo::GameLogoVideo(const Event::EventCreateParam* param) : EventBase(param) {}

GameLogoVideo::~GameLogoVideo() {
    CloseMovie();
}

void GameLogoVideo::Initialize() {
    movie_ = Movie::MovieControlWin32::Create();
    // openResult_ stays 0 on this path, so HasMovie, not GetOpenResult, tells that there is no
    // movie.
    if (movie_ == nullptr) return;
    // Full volume holds unless the root's options supply a sound setting.
    float volume = 1.0f;
    // The root scene's options, through the source it installs (the root sits above the scenes).
    if (Game::OptionData* options = Game::GetRootOptionData()) {
        if (Game::OptionSoundSetting* sound = options->GetSoundSetting())
            volume = sound->GetBgmVolumeRate();
    }
    openResult_ = movie_->Open(kMoviePath, 1, volume, 0, 0, 1280, 720);
    if (openResult_ != 0) {
        // A movie that cannot be opened counts as over at once; the media stand-in has named
        // the file and the reason, the line keeps Open's code.
        std::printf("scene: %s: the logo movie is not played (code %d); the logo is skipped\n",
                    GetName(), openResult_);
        std::fflush(stdout);
        // Leaves movie_ null, which Step reads as a finished movie.
        CloseMovie();
    }
}

void GameLogoVideo::Start() {
    AnnounceScene(GetName());
    if (Event::IEventController* owner = GetParentController()) {
        owner->AddUpdateTask(&updateTask_, kLogoTaskPriority, 0, 0, "UPDATE");
        // Step is installed directly, without the extra first step of the picture logos, so the
        // scene can leave on its first update.
        if (!updateTask_.IsNull())
            updateTask_.SetFunctor(
                new Eva::EmTaskFunctor<GameLogoVideo>(this, &GameLogoVideo::Step));
        owner->AddRenderTask(&renderTask_, kLogoTaskPriority, 0, 0, "RENDER");
        if (!renderTask_.IsNull())
            renderTask_.SetFunctor(
                new Eva::EmTaskFunctor<GameLogoVideo>(this, &GameLogoVideo::RenderTask));
    }
    if (movie_ != nullptr) movie_->Play();
}

void GameLogoVideo::Stop() {
    // Playback halts but the control survives until CloseMovie.
    if (movie_ != nullptr) movie_->Stop();
    updateTask_.Kill();
    renderTask_.Kill();
}

void GameLogoVideo::Finalize() {
    CloseMovie();
}

void GameLogoVideo::CloseMovie() {
    // Reached from a failed open, Finalize and the destructor; the null check and the reset below
    // make repeated calls harmless.
    if (movie_ == nullptr) return;
    movie_->Destroy();
    movie_ = nullptr;
}

void GameLogoVideo::Step(Eva::EmTaskHandle* handle) {
    // The null test must stay first: it short-circuits the IsEnd call, and the over flag it sets
    // guards the GetPosition call below.
    bool over = movie_ == nullptr || AttractInvitationPending() || movie_->IsEnd();
    // Buttons count only once playback has moved off position 0.
    if (!over && movie_->GetPosition() != 0.0) {
        const uint32_t decide = Pad::System::GetInstance() != nullptr
                                    ? Pad::System::GetInstance()->GetDecideMask()
                                    : 0x40;
        // With the fallback 0x40 the mask is 0x10C0, the same as kLogoSkipButtons; with pads
        // present the decide button follows their own mask.
        over = AttractAnyTriggered(0x80 | 0x1000 | decide) != 0;
    }
    if (!over) return;
    handle->SetFunctor(nullptr);
    if (Event::IEventController* owner = GetParentController()) owner->ExitCurrent(0, 0, 0, 0, 0);
}

void GameLogoVideo::RenderTask(Eva::EmTaskHandle*) {
    if (movie_ != nullptr) movie_->Render();
}

}  // namespace Prelk::GameEvents
