// The benchmark scene.
#include "scenes/offline/game_benchmark.h"

#include <cmath>
#include <cstdio>

#include "battle/base/battle_hooks.h"
#include "battle/system/battle_system.h"
#include "battle/system/request.h"
#include "engine/em_random.h"
#include "input/pad_system.h"
#include "platform/afx_system.h"
#include "platform/graphics_profile.h"
#include "scene/scene_announce.h"
#include "scenes/offline/boot/root_services.h"
#include "shim/win/window.h"
#include "ui/gfx_manager.h"
#include "ui/movie_functions.h"

namespace Prelk::GameEvents {

namespace {

constexpr uint32_t kTaskPriority = 0x1000000;
constexpr uint32_t kMovieLayer = 16;
constexpr uint32_t kGuideLayer = 255;
constexpr int32_t kComLevel = 7;
// Two factors below this limit multiply to at most 65534 * 65534 = 4294705156, which still fits in
// 32 unsigned bits.
constexpr int32_t kSeedFactorLimit = 65535;
// Besides the decide buttons, these two confirm the result.
constexpr uint32_t kExtraConfirmButtons = 0xC0;
// OnEndAction stores these codes and EndActionStep acts on them; 0 means that no animation has
// ended.
constexpr int32_t kEndActionBackOut = 3;
constexpr int32_t kEndActionBackIn = 4;

// One weight per bucket, slowest first, so a fast frame adds more to the score than a slow one.
constexpr float kBucketWeights[kBenchmarkBuckets] = {0.1f, 0.15f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};

BenchmarkHooks g_hooks;
// Borrowed, not owned. While this or g_host is null, the scene uses the game's own battle or host.
IDemoBattle* g_battle = nullptr;
IBenchmarkHost* g_host = nullptr;
// Set by Start and cleared by Stop or the destructor, each time only if it still names that same
// scene.
GameBenchmark* g_running = nullptr;

// The running game: the platform's timer, window and display, the battle's speed hooks, the
// root scene's system speed, the graphics profile and the pads.
class GameHost final : public IBenchmarkHost {
public:
    float FrameSeconds() override {
        Afx::System* system = Afx::System::GetInstance();
        // Without a platform the time is 0, which CountFrame leaves out of the statistics.
        return system != nullptr ? system->GetGameTimer()->GetDeltaSeconds() : 0.0f;
    }
    bool IsMinimised() override {
        Afx::System* system = Afx::System::GetInstance();
        if (system == nullptr) return false;
        auto* window = static_cast<Win::WindowHandle>(system->GetWindowHandle());
        // A window that is merely inactive counts as minimised too.
        return system->IsActive() == 0 || (window != nullptr && Win::IsIconic(window) != 0);
    }
    Afx::DisplaySettings GetDisplaySettings() override {
        Afx::System* system = Afx::System::GetInstance();
        return system != nullptr ? *system->GetDisplaySettings() : Afx::DisplaySettings{};
    }
    void SetDisplaySettings(const Afx::DisplaySettings& settings) override {
        if (Afx::System* system = Afx::System::GetInstance()) system->SetDisplaySettings(settings);
    }
    float GetGameSpeed() override { return Game::Battle::HookGetGameSpeed(); }
    void SetGameSpeed(float speed) override { Game::Battle::HookSetGameSpeed(speed); }
    void SetSystemSpeed(float speed) override {
        if (IRootServices* root = GetRootServices()) root->SetSystemSpeed(speed);
    }
    int32_t GetAntiAlias() override { return GraphicsProfile::GetInstance().GetAntiAlias(); }
    uint32_t GetDecideMask() override {
        Pad::System* pads = Pad::System::GetInstance();
        // With no pads the mask is 0 and AssignDecide returns false, so the result screen goes on
        // waiting.
        return pads != nullptr ? pads->GetDecideMask() : 0;
    }
    bool AssignDecide(uint32_t mask) override {
        Pad::System* pads = Pad::System::GetInstance();
        return pads != nullptr && pads->AssignByButton(0, mask, Pad::kInputLayerFree) != 0;
    }
    void ReleasePads() override {
        if (Pad::System* pads = Pad::System::GetInstance()) pads->SetAssignmentRecord(1);
    }
    GFx::MovieHandle MakeMovie(const Game::FlashResource& resource, const char* name) override {
        // An empty handle is a normal answer here; Start and the steps test IsValid and do without
        // the movie.
        if (!resource.IsLoaded()) return {};
        return Game::MakeResourceMovie(resource, name, 0);
    }
    void AdvanceMovie(GFx::MovieHandle* movie) override { Game::AdvanceMovie(movie); }
};

GameHost g_gameHost;

std::string Format(const char* format, double value) {
    // Even the largest float takes 39 digits plus sign, point and three decimals with "%.3f", so
    // 64 bytes are enough. The format must take exactly one double.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

void Say(const char* line) {
    std::printf("scene: Benchmark: %s\n", line);
    // Flushed at once so that the line also shows up promptly when the output goes to a pipe or a
    // file.
    std::fflush(stdout);
}

}  // namespace

// ---- statistics ----

int32_t BenchmarkBucket(float rate) {
    // Each bucket covers ten frames a second and excludes its upper end: 29.9 goes to bucket 2 and
    // 30 to bucket 3. The last bucket has no upper end.
    for (int32_t bucket = 0; bucket < kBenchmarkBuckets - 1; ++bucket)
        if (rate < 10.0f * static_cast<float>(bucket + 1)) return bucket;
    return kBenchmarkBuckets - 1;
}

// Called once per rendered frame. `counted` grows on every call, `measured` only when a rate
// enters the statistics, and the average divides by the second.
void BenchmarkStats::CountFrame(float seconds, bool minimised) {
    ++counted;
    // The first frames move the counter but leave no rate behind.
    if (counted < kBenchmarkFirstMeasuredFrame) return;
    // A minimised frame is entered as one frame a second whatever its real time, which pulls down
    // both average and score.
    float rate = 1.0f;
    if (!minimised) {
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // times.
        if (!(seconds > 0.0f) || !std::isfinite(seconds)) return;
        rate = 1.0f / seconds;
        // A tiny positive time can still overflow the division to infinity, which would spoil the
        // sum for good.
        if (!std::isfinite(rate)) return;
    }
    currentRate = rate;
    ++buckets[static_cast<size_t>(BenchmarkBucket(rate))];
    ++measured;
    // The average is the mean of the rates, not frames over time: one frame of 1/60 s and one of
    // 1/30 s give 45, although two frames in 0.05 s make 40.
    sum += rate;
}

float BenchmarkStats::Average() const {
    // With nothing measured the average is 0, which leads to rank E and the system speed limit of
    // 60.
    return measured > 0 ? sum / static_cast<float>(measured) : 0.0f;
}

// The score grows with the number of frames as well as their speed: 100 frames at 35 fall in
// bucket 3 and give 10 * 0.3 * 100 = 300.
float BenchmarkStats::Score() const {
    float weighted = 0.0f;
    for (int32_t bucket = 0; bucket < kBenchmarkBuckets; ++bucket)
        weighted += kBucketWeights[bucket] * static_cast<float>(buckets[static_cast<size_t>(bucket)]);
    return 10.0f * weighted;
}

char BenchmarkRank(float average) {
    // Only A includes its limit. Exactly 45 is a C and exactly 30 is a D.
    if (average >= 59.0f) return 'A';
    if (average > 45.0f) return 'B';
    if (average > 30.0f) return 'C';
    if (average > 20.0f) return 'D';
    return 'E';
}

float BenchmarkSystemSpeed(float average) {
    // The factor that makes up for the frames not drawn: an average of 30 gives 2 and 120 gives
    // 0.5. Averages of 1 or less stop at 60, which also avoids dividing by zero.
    return average > 1.0f ? 60.0f / average : 60.0f;
}

const char* BenchmarkAntiAliasSuffix(int32_t level) {
    switch (level) {
        case 1: return ", 2x MSAA";
        case 2: return ", 4x MSAA";
        case 3: return ", 8x MSAA";
        case 4: return ", 16x MSAA";
        case 5: return ", C8x MSAA";
        case 6: return ", C8xQ MSAA";
        case 7: return ", C16x MSAA";
        case 8: return ", C16xQ MSAA";
        // Any other level adds nothing, so the result shows the resolution alone.
        default: return "";
    }
}

std::vector<BenchmarkField> BenchmarkResultFields(const BenchmarkResults& r) {
    const std::string frame = kBenchmarkFramePath;
    const std::string rank(1, r.rank);
    std::vector<BenchmarkField> fields;
    // The one field that is a method call on the movie; the others are variables to set.
    // ShowResults tells them apart by this flag.
    fields.push_back({frame + "rank_class.gotoAndStop", rank, true});
    fields.push_back({frame + "description_txt.text", "ID_BCH_RESULT_" + rank});
    fields.push_back({frame + "os_txt.text", r.os});
    // Without a processor or adapter text the field is not sent at all, and the movie keeps what
    // it shows there.
    if (r.haveCpu) fields.push_back({frame + "cpu_txt.text", r.cpu});
    if (r.haveGpu) fields.push_back({frame + "gfx_txt.text", r.adapter});
    fields.push_back({frame + "avg_txt.text", Format("%.3f", static_cast<double>(r.average))});
    fields.push_back({frame + "score_txt.text", Format("%.3f", static_cast<double>(r.score))});
    char text[96];
    std::snprintf(text, sizeof text, "%dMB", static_cast<int>(r.memoryMiB));
    fields.push_back({frame + "memory_txt.text", text});
    // For example "1280 x 720, 4x MSAA" for level 2.
    std::snprintf(text, sizeof text, "%d x %d%s", static_cast<int>(r.width),
                  static_cast<int>(r.height), BenchmarkAntiAliasSuffix(r.antiAlias));
    fields.push_back({frame + "setting_txt.text", text});
    return fields;
}

// The request must not be null. It is reset first, so nothing from an earlier use stays in it.
void FillBenchmarkRequest(Game::Request* request, int32_t pairing) {
    request->Reset();
    request->SetComDifficulty(kComLevel);
    request->SetTimeLimit(Game::kNoTimeLimit);
    request->SetTimerSpeed(1);
    request->SetDamageLevel(1);
    request->SetBattleKind(Game::kBattleKindBenchmark);
    request->SetVariant(0);
    request->SetSpeedLevel(2);
    request->SetRoundCount(3);
    request->SetOnlineBattle(0);
    request->SetReplayMode(0);
    request->SetLanguage(Game::Battle::HookLanguageIndex());
    Eva::EmRandom& random = Eva::EmRandom::GetInstance();
    const int32_t seedA = random.NextBelow(kSeedFactorLimit);
    const int32_t seedB = random.NextBelow(kSeedFactorLimit);
    // The product may pass 2^31; it is kept as the 32-bit word it makes.
    request->SetRandomSeed(
        static_cast<int32_t>(static_cast<uint32_t>(seedA) * static_cast<uint32_t>(seedB)));
    // Any value but 1 selects the first pairing, so the index cannot leave the table.
    const BenchmarkPairing& pair = kBenchmarkPairings[pairing == 1 ? 1 : 0];
    IRootServices* root = GetRootServices();
    for (int32_t side = 0; side < 2; ++side) {
        const int32_t fighter = pair.fighters[side];
        request->SetFighter(side, fighter);
        request->SetCostume(side, 0);
        request->SetColor(side, 0);
        request->SetExtraWord(side, 0, 0);
        // Without the root services each fighter gets voice flag 1.
        request->SetVoiceFlag(side, root != nullptr ? root->GetFighterVoiceFlag(fighter) : 1);
    }
    request->SetStage(pair.stage);
    // The stage's number is used for the music as well.
    request->SetBgmId(pair.stage);
}

void SetBenchmarkHooks(const BenchmarkHooks& hooks) {
    g_hooks = hooks;
}

const BenchmarkHooks& GetBenchmarkHooks() {
    return g_hooks;
}

// ---- the scene ----

void GameBenchmark::SetBattle(IDemoBattle* battle) {
    g_battle = battle;
}

void GameBenchmark::SetHost(IBenchmarkHost* host) {
    g_host = host;
}

GameBenchmark* GameBenchmark::GetRunning() {
    return g_running;
}

// Looked up again on each call, so the battle must not be exchanged while a scene is set up: Stop
// and Teardown would reach a different one than Setup did.
IDemoBattle* GameBenchmark::Battle() const {
    return g_battle != nullptr ? g_battle : GameDemo::GetBattle();
}

IBenchmarkHost* GameBenchmark::Host() const {
    return g_host != nullptr ? g_host : &g_gameHost;
}

GameBenchmark::GameBenchmark(const Event::EventCreateParam* param) : EventBase(param) {
    memoryMiB_ = ReadTotalMemoryMiB();
}

GameBenchmark::~GameBenchmark() {
    // Harmless if Finalize has run already, since it resets what it releases. It may still call
    // the battle, which therefore has to outlive the scene.
    Finalize();
    if (g_running == this) g_running = nullptr;
}

void GameBenchmark::Initialize() {
    if (request_ == nullptr) request_ = Game::Request::Create(nullptr, -1);
    pairing_ = Eva::EmRandom::GetInstance().NextBelow(2) == 1 ? 1 : 0;
    if (request_ != nullptr) {
        FillBenchmarkRequest(request_, pairing_);
        // A failed set-up does not stop the scene. It starts with started_ false, and each step
        // then leaves the battle out.
        setUp_ = Battle()->Setup(request_);
    }
    if (!setUp_) {
        failed_ = true;
        Say("the battle cannot be set up");
    }
    IRootServices* root = GetRootServices();
    guide_.Load(root != nullptr ? root->GetNavigationResource() : nullptr);
    if (!resource_.Load(kBenchmarkArchive, kBenchmarkTextFolder, kBenchmarkTextFile, nullptr))
        Say("its resource ui\\benchmark\\benchmark.emz cannot be requested");
}

// Polled until it returns 1. A failure returns 1 as well, so a battle that cannot load does not
// hold up the flow.
int GameBenchmark::IsInitialized() {
    // Waits only while a load is really under way; a resource that has failed or has no loader
    // object is not waited for.
    if (!resource_.IsLoaded() && !resource_.HasFailed() && resource_.GetUtil() != nullptr)
        return 0;
    // Checked before Load, so a battle that failed is not asked again.
    if (failed_) return 1;
    if (Battle()->Load()) return 1;
    if (Battle()->IsLoadFailed()) {
        failed_ = true;
        const std::string why = Battle()->DescribeLoadFailure();
        std::printf("scene: Benchmark: the battle failed to load%s%s\n", why.empty() ? "" : " ",
                    why.c_str());
        std::fflush(stdout);
        return 1;
    }
    return 0;
}

void GameBenchmark::Start() {
    Event::AnnounceSceneStart(GetName());
    g_running = this;
    if (Event::IEventController* owner = GetParentController()) {
        // The three tasks begin with the measuring steps; RunStep later exchanges their functors
        // for those of the result screen.
        owner->AddUpdateTask(&updateTask_, kTaskPriority, 0, 0, "UPDATE");
        if (!updateTask_.IsNull())
            updateTask_.SetFunctor(
                new Eva::EmTaskFunctor<GameBenchmark>(this, &GameBenchmark::RunStep));
        owner->AddPostUpdateTask(&postUpdateTask_, kTaskPriority, 0, 0, "POSTUPDATE");
        if (!postUpdateTask_.IsNull())
            postUpdateTask_.SetFunctor(
                new Eva::EmTaskFunctor<GameBenchmark>(this, &GameBenchmark::OverlayStep));
        owner->AddRenderTask(&renderTask_, kTaskPriority, 0, 0, "RENDER");
        if (!renderTask_.IsNull())
            renderTask_.SetFunctor(
                new Eva::EmTaskFunctor<GameBenchmark>(this, &GameBenchmark::MeasureRender));
    }
    IBenchmarkHost* host = Host();
    // Both values are saved before anything is changed, because Stop puts them back.
    savedDisplay_ = host->GetDisplaySettings();
    savedGameSpeed_ = host->GetGameSpeed();
    // The game speed paces frames through the display's target rate: it is set first, so the
    // run's unpaced copy is what the frames are drawn under.
    host->SetGameSpeed(1.0f);
    // Read again after the speed was set, so the copy includes whatever that call changed in the
    // display settings.
    Afx::DisplaySettings copy = host->GetDisplaySettings();
    copy.targetFrameRate = kBenchmarkTargetFrameRate;
    copy.droppedFrameLimit = 0;
    copy.presentInterval = 0;
    host->SetDisplaySettings(copy);

    stats_ = BenchmarkStats{};
    skipFirstRender_ = true;
    framesLeft_ = kBenchmarkFrames;
    endAction_ = 0;
    cpu_.Probe();
    gpu_.Probe();
    os_.Probe();

    guide_.AddIcon(Navigation::kDecide);
    guide_.AddText("ID_NAV_0000");
    guide_.Apply();

    resultMovie_ = host->MakeMovie(resource_, kBenchmarkResultMovie);
    rateMovie_ = host->MakeMovie(resource_, kBenchmarkRateMovie);
    if (rateMovie_.IsValid()) {
        // Shows 60 until the first update replaces it with the measured rate.
        rateMovie_.Invoke("SetFPS", GFx::ValueArray{GFx::Value::Number(60.0)}, nullptr);
        Host()->AdvanceMovie(&rateMovie_);
    }
    if (resultMovie_.IsValid()) {
        // Bound before the first advance, so an end action that the movie sends right then is not
        // lost.
        BindEndAction();
        resultMovie_.Advance(0.0f);
    } else {
        Say("no movie benchmark.gfx: the results are stored without their screen");
    }
    if (!failed_) {
        Battle()->Start();
        started_ = true;
    }
    host->ReleasePads();
    // From here on Stop knows that there are display and speed settings to restore.
    step_ = kStepRunning;
}

void GameBenchmark::Stop() {
    // The tasks go first, so no step can run on a battle that has been stopped.
    updateTask_.Kill();
    postUpdateTask_.Kill();
    renderTask_.Kill();
    if (started_) Battle()->Stop();
    started_ = false;
    // Still loading means that Start never ran and nothing was saved; restoring would write values
    // that were never read.
    if (step_ != kStepLoading) {
        IBenchmarkHost* host = Host();
        // The same order as in Start: setting the speed affects the display's target rate, so the
        // saved display has to be written last.
        host->SetGameSpeed(savedGameSpeed_);
        host->SetDisplaySettings(savedDisplay_);
    }
    if (g_running == this) g_running = nullptr;
}

void GameBenchmark::Finalize() {
    if (setUp_) {
        // Setup was given the request, so the battle is torn down before the request is destroyed.
        Battle()->Teardown();
        setUp_ = false;
    }
    if (request_ != nullptr) {
        request_->Destroy();
        request_ = nullptr;
    }
    guide_.Unload();
    // The callback holds a bare `this`, so it is removed before the scene lets go of the movie.
    if (resultMovie_.IsValid()) resultMovie_.RemoveCallback(nullptr);
    resultMovie_.Reset();
    rateMovie_.Reset();
    // After the movies, which were made from this resource.
    resource_.Unload();
}

void GameBenchmark::BindEndAction() {
    resultMovie_.AddCallback("onEndAction",
                             [this](const GFx::ValueArray& args) { return OnEndAction(args); });
}

// Only notes which animation ended. The work waits for EndActionStep, so the scene never changes
// step inside a call from the movie. Other names leave the code as it was.
GFx::Value GameBenchmark::OnEndAction(const GFx::ValueArray& args) {
    if (!args.empty() && args[0].GetType() == GFx::Value::kString) {
        const std::string name = args[0].GetString();
        if (name == "back_out")
            endAction_ = kEndActionBackOut;
        else if (name == "back_in")
            endAction_ = kEndActionBackIn;
    }
    return GFx::Value("end_action");
}

void GameBenchmark::PlayAnimation(const char* frame) {
    // Cleared before the call, so a code left from the last animation cannot end the new one and
    // an answer given during the call is kept.
    endAction_ = 0;
    if (resultMovie_.IsValid())
        resultMovie_.Invoke("main.gotoAndPlay", GFx::ValueArray{GFx::Value(frame)}, nullptr);
}

// The update steps follow one another by replacing the task's functor: RunStep, EndActionStep,
// InputStep, EndActionStep again and finally BattleOnlyStep. Each one keeps the battle moving.
void GameBenchmark::RunStep(Eva::EmTaskHandle* handle) {
    if (started_) Battle()->Update();
    // kBenchmarkFrames updates return here, and the one after them shows the results.
    if (framesLeft_ > 0) {
        --framesLeft_;
        return;
    }
    guide_.Apply();
    Battle()->SetResultBackdrop(1);
    ShowResults();
    if (!resultMovie_.IsValid()) {
        // Without its screen nothing would ever end the scene: the results are kept, it leaves.
        Say("no movie benchmark.gfx to show the results: leaving");
        Leave(handle);
        return;
    }
    PlayAnimation("back_in");
    step_ = kStepShowing;
    handle->SetFunctor(new Eva::EmTaskFunctor<GameBenchmark>(this, &GameBenchmark::EndActionStep));
    // GuideStep is what advances the result movie from now on; without it "back_in" would never
    // end and the scene would wait forever.
    if (!postUpdateTask_.IsNull())
        postUpdateTask_.SetFunctor(
            new Eva::EmTaskFunctor<GameBenchmark>(this, &GameBenchmark::GuideStep));
    if (!renderTask_.IsNull())
        renderTask_.SetFunctor(
            new Eva::EmTaskFunctor<GameBenchmark>(this, &GameBenchmark::ResultRender));
}

void GameBenchmark::EndActionStep(Eva::EmTaskHandle* handle) {
    if (started_) Battle()->Update();
    // Serves both animations: the end of "back_in" opens the input, the end of "back_out" leaves.
    const int32_t code = endAction_;
    if (code == kEndActionBackIn) {
        guide_.Fade(0);
        step_ = kStepInput;
        handle->SetFunctor(new Eva::EmTaskFunctor<GameBenchmark>(this, &GameBenchmark::InputStep));
    } else if (code == kEndActionBackOut) {
        Leave(handle);
    }
    if (code != 0) endAction_ = 0;
}

void GameBenchmark::Leave(Eva::EmTaskHandle* handle) {
    step_ = kStepLeft;
    // The battle goes on moving while the controller leaves the scene, and since this step asks
    // for nothing, the exit is requested only once.
    handle->SetFunctor(new Eva::EmTaskFunctor<GameBenchmark>(this, &GameBenchmark::BattleOnlyStep));
    if (!postUpdateTask_.IsNull()) postUpdateTask_.SetFunctor(nullptr);
    if (Event::IEventController* owner = GetParentController()) owner->ExitCurrent(0, 1, 0, 0, 0);
}

void GameBenchmark::InputStep(Eva::EmTaskHandle* handle) {
    if (started_) Battle()->Update();
    IBenchmarkHost* host = Host();
    // The mask is read each frame, and nothing changes until one of its buttons is assigned.
    if (!host->AssignDecide(host->GetDecideMask() | kExtraConfirmButtons)) return;
    guide_.Fade(1);
    PlayAnimation("back_out");
    step_ = kStepLeaving;
    handle->SetFunctor(new Eva::EmTaskFunctor<GameBenchmark>(this, &GameBenchmark::EndActionStep));
}

void GameBenchmark::BattleOnlyStep(Eva::EmTaskHandle*) {
    if (started_) Battle()->Update();
}

void GameBenchmark::OverlayStep(Eva::EmTaskHandle*) {
    if (!rateMovie_.IsValid()) return;
    Host()->AdvanceMovie(&rateMovie_);
    // The movie gets the rate of the last measured frame, not an average.
    rateMovie_.Invoke("SetFPS",
                      GFx::ValueArray{GFx::Value::Number(static_cast<double>(stats_.currentRate))},
                      nullptr);
}

void GameBenchmark::GuideStep(Eva::EmTaskHandle*) {
    guide_.Update();
    Host()->AdvanceMovie(&resultMovie_);
}

void GameBenchmark::MeasureRender(Eva::EmTaskHandle*) {
    // The first render neither counts nor draws.
    if (skipFirstRender_) {
        skipFirstRender_ = false;
        return;
    }
    IBenchmarkHost* host = Host();
    // Measured in the render task, so a frame counts when it is drawn and not when it is updated.
    stats_.CountFrame(host->FrameSeconds(), host->IsMinimised());
    if (started_) Battle()->Render();
    if (rateMovie_.IsValid()) Game::DrawMovie(&rateMovie_, kMovieLayer);
}

void GameBenchmark::ResultRender(Eva::EmTaskHandle*) {
    if (started_) Battle()->Render();
    guide_.Render(kGuideLayer);
    if (resultMovie_.IsValid()) Game::DrawMovie(&resultMovie_, kMovieLayer);
}

void GameBenchmark::ShowResults() {
    IBenchmarkHost* host = Host();
    BenchmarkResults& r = results_;
    r.average = stats_.Average();
    stats_.currentRate = r.average;
    r.systemSpeed = BenchmarkSystemSpeed(r.average);
    // Speed, rank and stored results go out before the check for the movie, so a run without its
    // screen still has its effect.
    host->SetSystemSpeed(r.systemSpeed);
    r.rank = BenchmarkRank(r.average);
    if (g_hooks.setSystemRank != nullptr) g_hooks.setSystemRank(r.rank);
    if (g_hooks.storeResults != nullptr) g_hooks.storeResults(r.rank, r.systemSpeed);
    r.score = stats_.Score();
    r.os = os_.GetDescription();
    r.cpu = cpu_.GetSummary();
    r.adapter = gpu_.GetAdapterText();
    r.memoryMiB = memoryMiB_;
    // Read while the run's settings are still active; they were copied from the player's, so the
    // size is the same.
    const Afx::DisplaySettings display = host->GetDisplaySettings();
    r.width = display.width;
    r.height = display.height;
    r.antiAlias = host->GetAntiAlias();
    char line[160];
    std::snprintf(line, sizeof line, "rank %c, average %.3f, score %.3f, system speed %.3f",
                  r.rank, static_cast<double>(r.average), static_cast<double>(r.score),
                  static_cast<double>(r.systemSpeed));
    Say(line);
    if (!resultMovie_.IsValid()) return;
    for (const BenchmarkField& field : BenchmarkResultFields(r)) {
        if (field.call)
            resultMovie_.Invoke(field.path.c_str(), GFx::ValueArray{GFx::Value(field.value)},
                                nullptr);
        else
            resultMovie_.SetVariable(field.path.c_str(), GFx::Value(field.value));
    }
}

}  // namespace Prelk::GameEvents
