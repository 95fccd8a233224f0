// The game layer of the application chain.
#include "app/user_app.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/app.h"
#include "app/battle_console.h"
#include "app/battle_pause_hooks.h"
#include "app/game_menu_hooks.h"
#include "app/boot_event.h"
#include "app/eva_app.h"
#include "app/game_config.h"
#include "app/game_language.h"
#include "app/game_speed.h"
#include "platform/graphics_profile.h"
#include "app/online_services_pump.h"
#include "app/pause_menu_services.h"
#include "app/root_event.h"
#include "app/shutdown_watchdog.h"
#include "app/system_settings.h"
#include "autotest/kv71_game_state.h"
#include "autotest/test_system.h"
#include "battle/base/battle_hooks.h"
#include "battle/input/network_unit_link.h"
#include "battle/system/battle_system.h"
#include "battle/world/stage/stage_unit.h"
#include "input/pad_system.h"
#include "online/online_services.h"
#include "online/session/battle_link.h"
#include "platform/afx_ime.h"
#include "platform/afx_system.h"
#include "render/core/em_draw.h"
#include "render/core/em_render_system.h"
#include "render/passes/render_canvas.h"
#include "render/passes/render_pass.h"
#include "scene/event_controller.h"
#include "scene/scene_announce.h"
#include "scenes/offline/game_benchmark.h"
#include "services/cs_sys.h"
#include "services/lobby_text.h"
#include "services/platform_host.h"
#include "shim/gl/gl_display.h"
#include "sound/sound.h"
#include "ui/gfx_manager.h"
#include "ui/user_resource.h"
#include "ui/movie_functions.h"
#include "ui/ui_language.h"
#include "ui/sprite/sprite_callbacks.h"
#include "ui/sprite/sprite_controls_screen.h"
#include "ui/sprite/sprite_renderer.h"
#include "video/movie_graph.h"
#include "video/video_recorder.h"

namespace Prelk {

namespace {

// Window messages the layer reacts to.
constexpr uint32_t kWmActivate = 0x0006;
constexpr uint32_t kWmSetFocus = 0x0007;
constexpr uint32_t kWmKillFocus = 0x0008;
constexpr uint32_t kWmClose = 0x0010;
constexpr uint32_t kWmNcMouseMove = 0x00A0;
constexpr uint32_t kWmNcLButtonDown = 0x00A1;
constexpr uint32_t kWmNcMButtonUp = 0x00A9;
constexpr uint32_t kWmKeyDown = 0x0100;
constexpr uint32_t kWmKeyUp = 0x0101;
constexpr uint32_t kWmChar = 0x0102;
constexpr uint32_t kWmImeStartComposition = 0x010D;
constexpr uint32_t kWmImeEndComposition = 0x010E;
constexpr uint32_t kWmImeComposition = 0x010F;
constexpr uint32_t kWmSysCommand = 0x0112;
constexpr uint32_t kWmMouseMove = 0x0200;
constexpr uint32_t kWmLButtonDown = 0x0201;
constexpr uint32_t kWmMButtonUp = 0x0208;
constexpr uint32_t kWmMouseWheel = 0x020A;
constexpr uint32_t kWmCaptureChanged = 0x0215;
constexpr uint32_t kWmExitSizeMove = 0x0232;
constexpr uint32_t kWmWtsSessionChange = 0x02B1;
constexpr uintptr_t kBackspace = 8;

// The letterbox needs the screen-rectangle shader programs.
constexpr int32_t kLetterboxShaderPrograms = 58;
constexpr uint32_t kLetterboxColour = 0xFF000000;
constexpr uint32_t kLetterboxLayer = 3;
constexpr uint32_t kLetterboxSubGroup = 14;

// Updates the scenes get at most at the end to stop and finalise.
constexpr int kSceneStopFrameLimit = 600;

// A configured system speed is the speed battles run at; none leaves the battle's own.
float ConfiguredBattleSpeed() {
    return IsSystemSpeedSet() ? GetSystemSpeed() : 0.0f;
}

int32_t VideoRecorderState() {
    return Eva::EmVideoRecorder::GetInstance()->GetState();
}

bool DepthOfFieldAllowed() {
    return GetDepthOfFieldSwitch() != 0;
}

// What the battle asks of the application: language, game speeds, the recorder, the profile.
Game::Battle::SystemHooks BattleHooks() {
    Game::Battle::SystemHooks hooks;
    hooks.getLanguageIndex = &GetLanguageIndex;
    hooks.getGameSpeed = &GetGameSpeed;
    hooks.setGameSpeed = &SetGameSpeed;
    hooks.getConfiguredGameSpeed = &ConfiguredBattleSpeed;
    hooks.getVideoRecorderState = &VideoRecorderState;
    hooks.isDepthOfFieldAllowed = &DepthOfFieldAllowed;
    hooks.reportFatalError = [](int32_t code) { Afx::System::GetInstance()->RequestExit(code); };
    hooks.passesReady = [] {
        // --screenshot counts the frames of the first battle drawn.
        Gl::StartScreenshotClock();
        GameEvents::RootEvent* root = GameEvents::RootEvent::GetInstance();
        if (Game::UserResource* users = root != nullptr ? root->GetUserResource() : nullptr)
            users->EnableUserTextDrawing();
    };
    return hooks;
}

// The benchmark's rank and speed: kept by the system settings and written into the running
// configuration at once, so the main menu's check reads them before the game ends.
GameEvents::BenchmarkHooks BenchmarkHooks() {
    GameEvents::BenchmarkHooks hooks;
    hooks.setSystemRank = [](char rank) { SystemSettings::GetInstance().SetSystemRank(rank); };
    hooks.storeResults = [](char rank, float speed) {
        Afx::System* system = Afx::System::GetInstance();
        Afx::ConfigStore* store = system != nullptr ? system->GetConfig() : nullptr;
        if (store == nullptr) return;
        char text[64];
        std::snprintf(text, sizeof text, "%c", rank);
        store->SetValue("SYSTEM/SystemRank", text);
        std::snprintf(text, sizeof text, "%.5f", static_cast<double>(speed < 1.0f ? 1.0f : speed));
        store->SetValue("SYSTEM/SystemSpeed", text);
    };
    return hooks;
}

void* FillCaptureAudio(uint32_t* bytes) {
    return Eva::EmVideoRecorder::GetInstance()->GetAudioBuffer(bytes);
}

void CommitCaptureAudio(void* buffer, uint32_t bytes) {
    Eva::EmVideoRecorder::GetInstance()->CommitAudioBuffer(buffer, bytes);
}

// The harness's game queries read the root scene (scene names, dialogs) through this view: the
// root scene lives in this layer, above the harness.
class RootSceneView final : public Yorn::Test::IRootSceneView {
public:
    Event::IEventController* GetRootController() override {
        GameEvents::RootEvent* root = GameEvents::RootEvent::GetInstance();
        return root != nullptr ? root->GetParentController() : nullptr;
    }
    const GameEvents::MessageBoxUtil* GetDialogService() override {
        GameEvents::RootEvent* root = GameEvents::RootEvent::GetInstance();
        return root != nullptr ? root->GetDialogService() : nullptr;
    }
    const GameEvents::MessageBoxUtil* GetTopDialogService() override {
        GameEvents::RootEvent* root = GameEvents::RootEvent::GetInstance();
        return root != nullptr ? root->GetTopDialogService() : nullptr;
    }
};

RootSceneView rootSceneView;

void EraseComposition(const char16_t* text) {
    GFx::Manager* ui = GFx::Manager::GetInstance();
    for (size_t i = 0; i < kCompositionUnits && text[i] != u'\0'; ++i) {
        ui->HandleKeyMessage(kWmKeyDown, kBackspace);
        ui->HandleKeyMessage(kWmChar, kBackspace);
        ui->HandleKeyMessage(kWmKeyUp, kBackspace);
    }
}

}  // namespace

LetterboxBars ComputeLetterboxBars(int32_t screenWidth, int32_t screenHeight) {
    LetterboxBars bars;
    if (screenHeight <= 0) return bars;
    const float w = static_cast<float>(screenWidth);
    const float h = static_cast<float>(screenHeight);
    if (w / h != 1.25f) return bars;
    const float bar = w * 0.05f * 0.5f;
    bars.draw = true;
    bars.top0 = 0.0f;
    bars.top1 = bar;
    bars.bottom0 = bar + w * 0.75f;
    bars.bottom1 = h;
    return bars;
}

float FrameStepFromDelta(float deltaSeconds) {
    return std::min(deltaSeconds * 60.0f, kMaximumFrameStep);
}

int32_t FrameStepToFixed(float step) {
    return static_cast<int32_t>(step * 65536.0f);
}

void UserApp::OnStart(int32_t, int32_t) {
    SelectLanguage();
    OnlineServices::Initialize();
    EmVideoCreateLock();
    // The platform services reach the root scene, dialogs, pads and game data through the host.
    CsSys::SetPlatformHost(&platformHost_);
    CsSys::Create();
    // The input devices are up (engine start-up): the pad system starts over them, reading the
    // window and Steam through the host and, while a harness run plays, the injected pads.
    Pad::System* pads = Pad::System::GetInstance();
    pads->SetHost(&padHost_);
    pads->SetTestInput(Yorn::Test::TestSystem::GetInstance());
    pads->Initialize();
    Yorn::Test::SetRootSceneView(&rootSceneView);
    // --screenshot SCENE+N counts from the scene's first start.
    Event::SetSceneStartListener([](const char* name) { Gl::NoteSceneStarted(name); });
    // The sprite renderer is up (engine start-up): its callback table gets the game's callbacks.
    Game::Sprite::RegisterSpriteCallbacks();
    GFx::Manager* ui = GFx::Manager::GetInstance();
    // The UI reads the selected language through the application's source.
    Game::SetUiLanguageSource(&GetLanguageIndex, &GetLanguageCode);
    ui->Initialize(Eva::EmRenderSystem::GetInstance()->GetRenderView()->GetRenderState()->GetWriter());
    Game::RegisterRequestSound();
    App* app = App::GetInstance();
    if (app->GetRootController() == nullptr && app->Initialize() != 0) return;
    EmSoundSetCaptureHooks(&FillCaptureAudio, &CommitCaptureAudio);
    Game::Battle::SetSystemHooks(BattleHooks());
    Game::Battle::SetPauseHooks(GameBattlePauseHooks());
    Game::Pause::SetMenuServices(GamePauseMenuServices());
    Game::Menu::SetMenuHooks(GameMenuHooks());
    GameEvents::SetBenchmarkHooks(BenchmarkHooks());
    // Every battle's rounds and results reach the console as the battle announces them.
    static BattleConsole battleConsole;
    Game::Battle::System::GetInstance()->SetWatcher(&battleConsole);
    // The stage draws its placeholder at the low stage quality.
    Game::Battle::Stage::SetStageQualitySource(
        [] { return GraphicsProfile::GetInstance().GetStageQuality(); });
    // The battle network unit reaches the session's channels, roles and streams through this.
    Game::Battle::Network::SetLink(Ssnsys::GetBattleLink());
    StartBoot();
}

void UserApp::StartBoot() {
    ContentSelectionFlags[0] = 0;
    ContentSelectionFlags[1] = 1;
    Event::IEventController* root = App::GetInstance()->GetRootController();
    GameEvents::RootEvent::SetApplicationController(root);
    if (root == nullptr) return;
    root->RegisterCreator("Boot", &BootEvent::Create);
    root->ChangeEvent("Boot", 0, 0, 1);
    root->ActivateNext();
}

void UserApp::OnUpdate(int32_t) {
    Afx::System* platform = Afx::System::GetInstance();
    Event::IEventController* root = App::GetInstance()->GetRootController();
    // The sprite screen follows the display's aspect.
    Game::Sprite::SetScreenLayout(0);
    // A paused game keeps drawing its last state; nothing of it advances.
    if (!platform->IsPaused()) {
        Pad::System::GetInstance()->Update();
        OnlineServices::Update();
        if (root != nullptr) root->Update();
        OnlineServices::LateUpdate();
    }
    // The render step, in the renderer's frame order: screen sizes, the frame's start with its
    // blend sub-groups, the passes' view preparation (pass groups, the groups' blend sub-groups,
    // filtering and shadow switches), the frame defaults under (0, 0, 0, 0), then every scene's
    // drawing under the main scene's group; the closed arena goes to the platform afterwards
    // (EvaApp).
    StoreRenderViewportSize(platform->GetViewportWidth(), platform->GetViewportHeight());
    Eva::EmRenderView* view = Eva::EmRenderSystem::GetInstance()->GetRenderView();
    view->SetScreenSize(platform->GetScreenWidth(), platform->GetScreenHeight());
    Eva::EmRenderState* state = view->GetRenderState();
    Eva::EmShaderGlobals* globals = view->GetShaderGlobals();
    state->BeginFrame();
    RenderPass::PrepareView(view);
    state->SetSortKeyParts(0, 0, 0, 0);
    globals->ResetAndUpload();
    state->SetDepthState(1, 1);
    state->SetBlendState(0, Eva::kEmBlendOff);
    state->SetCullMode(Eva::kEmCullCounterClockwise);
    view->viewFlags |= Eva::kEmViewUseOverrides;
    globals->SetVertexSwitch(1, nullptr, 0);
    state->SetViewport(static_cast<uint32_t>(platform->GetViewportX()),
                       static_cast<uint32_t>(platform->GetViewportY()),
                       static_cast<uint32_t>(platform->GetViewportWidth()),
                       static_cast<uint32_t>(platform->GetViewportHeight()), 0.0f, 1.0f);
    state->SetSortGroup(state->GetPassGroup(0));
    if (root != nullptr) root->Render();
    DrawLetterbox();
    state->EndCommandList();
    ApplyFocus(platform->IsWindowForeground());
    compositionEnded_ = 0;
}

void UserApp::DrawLetterbox() {
    if (SceneFramingFlag != 0) return;
    if (Eva::EmShaderTable::GetInstance()->GetProgramCount() < kLetterboxShaderPrograms) return;
    Eva::EmRenderView* view = Eva::EmRenderSystem::GetInstance()->GetRenderView();
    int32_t w = 0;
    int32_t h = 0;
    view->GetScreenSize(&w, &h);
    const LetterboxBars bars = ComputeLetterboxBars(w, h);
    if (!bars.draw) return;
    const float width = static_cast<float>(w);
    // Over everything of the frame's group, with the depth test off.
    Eva::EmRenderState* state = view->GetRenderState();
    state->PushSortKey();
    state->SetSortKeyParts(kLetterboxLayer, state->GetSortKeyParts().group, kLetterboxSubGroup, 0);
    state->SetDepthFunc(Eva::kEmCompareLessEqual);
    state->SetDepthState(0, 0);
    state->SetCullMode(Eva::kEmCullCounterClockwise);
    const uint32_t black[Eva::kEmCornerCount] = {kLetterboxColour, kLetterboxColour,
                                                 kLetterboxColour, kLetterboxColour};
    Eva::EmFillScreenRect(view, Eva::EmRect{0.0f, bars.top0, width, bars.top1}, black, 0.0f);
    Eva::EmFillScreenRect(view, Eva::EmRect{0.0f, bars.bottom0, width, bars.bottom1}, black, 0.0f);
    view->SetScreenSize(w, h);
    state->SetDepthState(1, 1);
    state->PopSortKey();
    state->ApplySortKey();
}

void UserApp::ApplyFocus(bool focused) {
    if (userSessionConnected_ != 0) windowActive_ = focused ? 1 : 0;
    Movie::MovieGraphDirectShow* movie = Movie::MovieGraphDirectShow::GetInstance();
    const bool recording =
        Eva::EmVideoRecorder::GetInstance()->GetState() == Eva::kRecorderRecording;
    if (focused) {
        if (mutedByFocus_ != 0) {
            if (recording) {
                Game::Sound::SetPause(0);
            } else {
                Game::Sound::SetMasterVolume(1.0f);
                movie->RequestPause(false);
                mutedByFocus_ = 0;
            }
        } else {
            Game::Sound::SetPause(0);
        }
        return;
    }
    if (mutedByFocus_ != 0 || recording) {
        Game::Sound::SetPause(1);
    } else {
        Game::Sound::SetMasterVolume(0.0f);
        movie->RequestPause(true);
        mutedByFocus_ = 1;
    }
    if (mutedByFocus_ != 0 && !movie->IsPaused()) movie->RequestPause(true);
}

void UserApp::OnEnd(int32_t) {
    // The scenes' finalisation waits on worker threads (a stage build, the file thread): a stuck
    // one must not keep the process alive here, inside the main loop, either.
    ArmShutdownWatchdogAtEnd();
    StopScenes();
    RenderPass::DestroyCanvasHelper();
    Game::Battle::System::GetInstance()->Shutdown();
    Game::Battle::System::GetInstance()->SetWatcher(nullptr);
    Pad::System* pads = Pad::System::GetInstance();
    pads->Finalize();
    // The pad system outlives this layer: it lets go of the host (and its overlay callback).
    pads->SetHost(nullptr);
    pads->SetTestInput(nullptr);
    Yorn::Test::SetRootSceneView(nullptr);
    Event::SetSceneStartListener(nullptr);
    Game::Sound::Finalize();
    CsSys::Shutdown();
    CsSys::SetPlatformHost(nullptr);
    OnlineServices::Finalize();
    ReleaseShaderTables();
    GFx::Manager::GetInstance()->Shutdown();
    Game::Battle::SetSystemHooks(Game::Battle::SystemHooks{});
    Game::Battle::SetPauseHooks(Game::Battle::PauseHooks{});
    Game::Pause::SetMenuServices(Game::Pause::MenuServices{});
    Game::Menu::SetMenuHooks(Game::Menu::MenuHooks{});
    GameEvents::SetBenchmarkHooks(GameEvents::BenchmarkHooks{});
    Game::Battle::Stage::SetStageQualitySource(nullptr);
}

void UserApp::StopScenes() {
    App* app = App::GetInstance();
    if (Event::IEventController* root = app->GetRootController()) {
        // The end runs between frames, with the render thread parked until the frame ends: the
        // wait this frame's render set is released here, as no drawing of it will follow.
        root->ReleaseRenderWait();
        root->CancelNext();
        root->StopAll();
        // Every scene finishes its stop and finalisation before the services go.
        for (int i = 0; i < kSceneStopFrameLimit && root->IsEmpty() == 0; ++i) root->Update();
    }
    GameEvents::RootEvent::SetApplicationController(nullptr);
    app->Finalize();
}

void UserApp::OnFrameEnd() {
    GFx::Manager::GetInstance()->PurgeMovies();
    const float step = CurrentFrameStep();
    Game::Battle::System::GetInstance()->SetFrameStep(FrameStepToFixed(step));
    Eva::EmSpriteRenderer::GetInstance()->SetFrameStep(step);
}

float UserApp::CurrentFrameStep() {
    // A set game speed is a fixed step; otherwise the step follows the real frame time.
    const float speed = GetEffectiveSpeed();
    if (speed != 0.0f) return speed;
    return FrameStepFromDelta(Afx::System::GetInstance()->GetAppTimer()->GetDeltaSeconds());
}

void UserApp::OnNotify() {
    // The render of the frame has been drawn: scenes waiting on it may go on.
    if (Event::IEventController* root = App::GetInstance()->GetRootController())
        root->ReleaseRenderWait();
}

int32_t UserApp::OnCommandLine(int32_t argc, char** argv) {
    if (argc >= 3 && argv != nullptr && argv[1] != nullptr && argv[2] != nullptr &&
        std::strcmp(argv[1], "+connect_lobby") == 0) {
        uint64_t id = 0;
        // Read within a bound and over the whole 64-bit range, never past it.
        if (CsSys::ParseLobbyId(argv[2], &id)) {
            Ssnsys::SetLobbyToJoin(static_cast<uint32_t>(id), static_cast<uint32_t>(id >> 32), 1,
                                   0);
            return 0;
        }
    }
    Ssnsys::SetLobbyToJoin(0, 0, 0, 0);
    return 0;
}

int32_t UserApp::OnInitialize(Afx::AppSettings&) {
    SystemSettings::GetInstance().SetSpeedControl(&GetGameSpeedControl());
    if (Afx::ConfigStore* store = Afx::System::GetInstance()->GetConfig()) LoadGameSettings(*store);
    return 0;
}

void UserApp::OnTerminate() {
    Eva::EmVideoRecorder* recorder = Eva::EmVideoRecorder::GetInstance();
    const int32_t state = recorder->GetState();
    if (state == Eva::kRecorderRecording || state == Eva::kRecorderStartRequested) {
        recorder->Stop();
        recorder->Close();
    } else if (state != Eva::kRecorderIdle && state != Eva::kRecorderClosed) {
        recorder->Close();
    }
    recorder->ReleaseSource();
}

void UserApp::OnDeviceLost() {
    GFx::Manager::GetInstance()->OnDeviceLost();
    Eva::EmVideoRecorder::GetInstance()->ReleaseSource();
}

int32_t UserApp::OnDeviceReset() {
    const int32_t result = GFx::Manager::GetInstance()->OnDeviceReset();
    if (result != 0) return result;
    Eva::EmVideoRecorder::GetInstance()->SetSource(
        Eva::EmRenderSystem::GetInstance()->GetRenderView(),
        Afx::System::GetInstance()->GetFrameGraphics());
    return 0;
}

int32_t UserApp::OnRegisterConfig(Afx::ConfigStore* store) {
    if (store != nullptr) RegisterGameConfigKeys(*store);
    return 0;
}

int32_t UserApp::OnSaveConfig(Afx::ConfigStore* store) {
    // Mode 2 runs must not leave their settings behind.
    if (store == nullptr || Afx::System::GetInstance()->GetMode() == 2) return 0;
    try {
        SaveGameSettings(*store);
    } catch (const std::bad_alloc&) {
        // Saving builds texts; after a run that used up the memory there may be none left. The
        // settings on disk stay as they were, and the shut-down goes on.
        std::fputs("Out of memory: the game settings were not saved.\n", stderr);
        return -1;
    }
    return 0;
}

void UserApp::TypeComposition(const std::u16string& text, bool keep) {
    // The text field shows what was typed so far: erase it before typing the new string.
    if (compositionEnded_ == 0) EraseComposition(compositionText_);
    const size_t units = std::min(text.size(), kCompositionUnits);
    std::copy_n(text.data(), units, compositionText_);
    compositionText_[units] = u'\0';
    GFx::Manager* ui = GFx::Manager::GetInstance();
    for (size_t i = 0; i < units; ++i) ui->HandleKeyMessage(kWmChar, compositionText_[i]);
    // A result is final; a composition stays, so that the next one can erase it.
    if (!keep) compositionText_[0] = u'\0';
}

int32_t UserApp::OnWindowMessage(Afx::WindowHandle window, uint32_t message, uintptr_t wParam,
                                 intptr_t lParam) {
    Afx::System* platform = Afx::System::GetInstance();
    switch (message) {
        case kWmActivate:
            if ((wParam & 0xFFFF) == 0) windowActive_ = 0;
            break;
        case kWmSetFocus:
        case kWmKillFocus: {
            const bool gained = message == kWmSetFocus;
            ApplyFocus(gained);
            if (Ssnsys::VoiceChatEngine* voice = Ssnsys::VoiceChatEngine::GetActive()) {
                voice->SetOutputPaused(gained ? 0 : 1);
            }
            break;
        }
        case kWmClose:
            platform->RequestExit(0);
            break;
        case kWmMouseMove:
        case kWmNcMouseMove:
            if (lParam != lastMousePosition_) {
                platform->SetCursorVisible(1);
                lastMousePosition_ = lParam;
            }
            break;
        case kWmKeyDown:
        case kWmKeyUp:
            GFx::Manager::GetInstance()->HandleKeyMessage(message, wParam);
            break;
        case kWmChar:
            if (compositionEnded_ == 0)
                GFx::Manager::GetInstance()->HandleKeyMessage(message, wParam);
            break;
        case kWmImeStartComposition:
            compositionText_[0] = u'\0';
            break;
        case kWmImeComposition:
            if ((lParam & Afx::kImeResultString) != 0) {
                TypeComposition(Afx::GetImeString(window, Afx::kImeResultString), false);
            } else if ((lParam & Afx::kImeCompositionString) != 0) {
                TypeComposition(Afx::GetImeString(window, Afx::kImeCompositionString), true);
            }
            break;
        case kWmImeEndComposition:
            if (compositionEnded_ == 0) {
                compositionEnded_ = 1;
                EraseComposition(compositionText_);
            }
            break;
        case kWmSysCommand:
            if (wParam == kSysCommandCaptionDrag) windowDragging_ = 1;
            break;
        case kWmCaptureChanged:
            if (windowDragging_ != 0) windowDragging_ = 0;
            break;
        case kWmExitSizeMove:
            windowDragging_ = 0;
            break;
        case kWmWtsSessionChange:
            if (wParam == kWtsConsoleDisconnect || wParam == kWtsSessionLock) {
                userSessionConnected_ = 0;
            } else if (wParam == kWtsConsoleConnect || wParam == kWtsSessionUnlock) {
                userSessionConnected_ = 1;
            }
            break;
        default:
            // Mouse buttons (client and non-client) and the wheel show the cursor.
            if ((message >= kWmLButtonDown && message <= kWmMButtonUp) ||
                (message >= kWmNcLButtonDown && message <= kWmNcMButtonUp) ||
                message == kWmMouseWheel) {
                platform->SetCursorVisible(1);
            }
            break;
    }
    return 0;
}

}  // namespace Prelk
