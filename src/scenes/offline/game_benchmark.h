// The benchmark: a battle between two computer players for 1000 frames, its frame rate shown in
// a corner while it runs, then a result screen with the rank letter A to E, the average rate, a
// score and the machine's facts. The rank becomes the application's system rank and the average
// sets the system speed; both go into the running configuration at once, so the main menu's
// check of an unmeasured machine stops asking. Confirming the result leaves with exit code 0.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/em_task.h"
#include "platform/afx_device.h"
#include "platform/system_info.h"
#include "scene/event_base.h"
#include "scenes/offline/boot/game_demo.h"
#include "ui/flash_resource.h"
#include "ui/gfx_movie.h"
#include "ui/navigation.h"

namespace Prelk::Game {
class Request;
}

namespace Prelk::GameEvents {

inline constexpr int32_t kBenchmarkFrames = 1000;
// Counted frames before this one are not measured (the first nine).
inline constexpr int32_t kBenchmarkFirstMeasuredFrame = 10;
inline constexpr int32_t kBenchmarkBuckets = 7;
inline constexpr const char* kBenchmarkArchive = "ui\\benchmark\\benchmark.emz";
inline constexpr const char* kBenchmarkTextFolder = "ui\\benchmark\\localize";
inline constexpr const char* kBenchmarkTextFile = "benchmark.m4s";
inline constexpr const char* kBenchmarkResultMovie = "benchmark.gfx";
inline constexpr const char* kBenchmarkRateMovie = "bg.gfx";
inline constexpr const char* kBenchmarkFramePath = "main.command_list.ins_list.frame.";
// The target frame rate of the display copy the run measures under.
inline constexpr float kBenchmarkTargetFrameRate = 300.0f;

// The frame statistics of a run.
struct BenchmarkStats {
    float currentRate = 0.0f;
    float sum = 0.0f;
    int32_t measured = 0;  // frames added to the sum
    int32_t counted = 0;   // frames counted, the first nine among them
    std::array<int32_t, kBenchmarkBuckets> buckets{};

    // One rendered frame of `seconds` (the platform timer's frame time). While the window is
    // inactive or minimised the rate counts as 1. A frame of no time is not measured (its rate
    // would be infinite).
    void CountFrame(float seconds, bool minimised);
    // The sum over the measured frames; 0 before any.
    float Average() const;
    // 10 x the buckets weighted 0.1, 0.15, 0.2, 0.3, 0.4, 0.5, 0.6, in single precision.
    float Score() const;
};

// The bucket of a rate: below 10, 10-20, ... 50-60, 60 and above.
int32_t BenchmarkBucket(float rate);
// "A" at 59 or more, "B" above 45, "C" above 30, "D" above 20, else "E".
char BenchmarkRank(float average);
// 60 / average when the average is above 1, else 60.
float BenchmarkSystemSpeed(float average);
// The anti-aliasing level's words after the display size (", 4x MSAA"; empty for none).
const char* BenchmarkAntiAliasSuffix(int32_t level);

// What the result screen shows.
struct BenchmarkResults {
    char rank = 'E';
    float average = 0.0f;
    float score = 0.0f;
    float systemSpeed = 60.0f;
    std::string os;
    std::string cpu;      // empty: no processor facts
    std::string adapter;  // empty: no adapter facts
    uint64_t memoryMiB = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t antiAlias = 0;
    bool haveCpu = true;
    bool haveGpu = true;
};

// One field of the result movie: a text set at `path`, or (call) the path invoked with it.
struct BenchmarkField {
    std::string path;
    std::string value;
    bool call = false;
};
// The nine fields, in the order they are set.
std::vector<BenchmarkField> BenchmarkResultFields(const BenchmarkResults& results);

// The two fixed pairings: fighters and the stage.
struct BenchmarkPairing {
    int32_t fighters[2];
    int32_t stage;
};
inline constexpr BenchmarkPairing kBenchmarkPairings[2] = {{{41, 39}, 24}, {{40, 42}, 25}};
// Resets the request and fills it as the benchmark's battle with pairing 0 or 1.
void FillBenchmarkRequest(Game::Request* request, int32_t pairing);

// What the benchmark asks of the application, which installs it while it runs. Missing hooks
// get the neutral answer beside them.
struct BenchmarkHooks {
    // SystemSettings' rank (nothing kept without it).
    void (*setSystemRank)(char rank) = nullptr;
    // Writes "SYSTEM/SystemRank" and "SYSTEM/SystemSpeed" into the running configuration.
    void (*storeResults)(char rank, float systemSpeed) = nullptr;
};
void SetBenchmarkHooks(const BenchmarkHooks& hooks);
const BenchmarkHooks& GetBenchmarkHooks();

// Where the run's frame times and the display come from; tests replace it.
class IBenchmarkHost {
public:
    virtual ~IBenchmarkHost() = default;
    virtual float FrameSeconds() = 0;
    // The application is inactive or its window minimised.
    virtual bool IsMinimised() = 0;
    virtual Afx::DisplaySettings GetDisplaySettings() = 0;
    virtual void SetDisplaySettings(const Afx::DisplaySettings& settings) = 0;
    virtual float GetGameSpeed() = 0;
    virtual void SetGameSpeed(float speed) = 0;
    virtual void SetSystemSpeed(float speed) = 0;
    virtual int32_t GetAntiAlias() = 0;
    virtual uint32_t GetDecideMask() = 0;
    // A free device newly pressing one of the mask's buttons is given to player 0: true then.
    virtual bool AssignDecide(uint32_t mask) = 0;
    // No pad steers a fighter: both players' devices are unassigned.
    virtual void ReleasePads() = 0;
    // A movie of the scene's resource with its translation; empty when it is not there.
    virtual GFx::MovieHandle MakeMovie(const Game::FlashResource& resource, const char* name) = 0;
    // Steps a movie by the frame's time.
    virtual void AdvanceMovie(GFx::MovieHandle* movie) = 0;
};

class GameBenchmark final : public Event::EventBase {
public:
    // Steps as the harness reads them ("bench.step").
    enum Step : int32_t {
        kStepLoading = 0,
        kStepRunning = 1,
        kStepShowing = 2,  // "back_in" plays
        kStepInput = 3,    // waiting for decide
        kStepLeaving = 4,  // "back_out" plays
        kStepLeft = 5,
    };

    // Null restores the battle system (the attract demo's) and the running game's host.
    static void SetBattle(IDemoBattle* battle);
    static void SetHost(IBenchmarkHost* host);
    // The running benchmark, null when none runs.
    static GameBenchmark* GetRunning();

    explicit GameBenchmark(const Event::EventCreateParam* param);
    ~GameBenchmark() override;

    void Initialize() override;
    int IsInitialized() override;
    void Start() override;
    void Stop() override;
    void Finalize() override;

    // The result movie's callback: "back_out" ended gives 3, "back_in" 4; anything but a string
    // is ignored. Answers "end_action".
    GFx::Value OnEndAction(const GFx::ValueArray& args);

    int32_t GetStep() const { return step_; }
    int32_t GetPairing() const { return pairing_; }
    int32_t GetFramesLeft() const { return framesLeft_; }
    int32_t GetEndAction() const { return endAction_; }
    const BenchmarkStats& GetStats() const { return stats_; }
    const BenchmarkResults& GetResults() const { return results_; }
    const Game::Request* GetRequest() const { return request_; }
    GFx::MovieHandle* GetResultMovie() { return &resultMovie_; }

private:
    IDemoBattle* Battle() const;
    IBenchmarkHost* Host() const;
    void RunStep(Eva::EmTaskHandle* handle);
    void EndActionStep(Eva::EmTaskHandle* handle);
    void InputStep(Eva::EmTaskHandle* handle);
    void BattleOnlyStep(Eva::EmTaskHandle* handle);
    void OverlayStep(Eva::EmTaskHandle* handle);
    void GuideStep(Eva::EmTaskHandle* handle);
    void MeasureRender(Eva::EmTaskHandle* handle);
    void ResultRender(Eva::EmTaskHandle* handle);
    void ShowResults();
    void PlayAnimation(const char* frame);
    void BindEndAction();
    void Leave(Eva::EmTaskHandle* handle);

    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle postUpdateTask_;
    Eva::EmTaskHandle renderTask_;
    Game::Request* request_ = nullptr;
    Game::FlashResource resource_;
    GFx::MovieHandle resultMovie_;
    GFx::MovieHandle rateMovie_;
    Navigation guide_;
    CCPUInfo cpu_;
    CGPUInfo gpu_;
    COSInfo os_;
    uint64_t memoryMiB_ = 0;
    BenchmarkStats stats_;
    BenchmarkResults results_;
    Afx::DisplaySettings savedDisplay_;
    float savedGameSpeed_ = 0.0f;
    int32_t framesLeft_ = kBenchmarkFrames;
    int32_t endAction_ = 0;
    int32_t pairing_ = 0;
    int32_t step_ = kStepLoading;
    bool skipFirstRender_ = true;
    bool setUp_ = false;
    bool started_ = false;
    bool failed_ = false;
};

}  // namespace Prelk::GameEvents
