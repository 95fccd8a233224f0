// The platform application's life: initialisation, the frame loop and its calls into the layer
// chain, exit requests, mode changes, the command collector, the rendering thread hand-off and
// the window procedure, all on the virtual window with a recording layer and graphics port.
#include "platform/afx_system.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/error_codes.h"
#include "shim/win/message_box.h"
#include "shim/win/message_queue.h"
#include "shim/win/named_mutex.h"
#include "shim/win/window.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Afx {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Every access to the list goes through Add or Take, which hold the lock, so layer calls may come
// from either thread. Tests and the recorder share the log through a shared_ptr, so it can still
// be read after the platform has destroyed its layer chain.
struct CallLog {
    std::mutex lock;
    std::vector<std::string> calls;
    void Add(std::string call) {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back(std::move(call));
    }
    // Hands the list over and leaves an empty one, so the next call returns only what was logged
    // since. Tests also call it and drop the result, to keep start-up calls out of the order they
    // check.
    std::vector<std::string> Take() {
        std::lock_guard<std::mutex> guard(lock);
        return std::exchange(calls, {});
    }
};

// A layer chain that records every call; an action per frame lets a test drive the platform.
class RecordingApp : public IEvent {
public:
    explicit RecordingApp(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
    // Runs after the update has been logged and counted, so the first call gets 1. While it is
    // empty an update only logs.
    std::function<void(int32_t frame)> onUpdate;
    int32_t initializeResult = 0;
    int32_t updates = 0;

    void OnStart(int32_t mode, int32_t parameter) override {
        log_->Add("OnStart " + std::to_string(mode) + " " + std::to_string(parameter));
    }
    void OnUpdate(int32_t mode) override {
        log_->Add("OnUpdate " + std::to_string(mode));
        ++updates;
        // The count is passed and not the mode, and it runs on across a mode change: the first
        // update in the new mode of the mode-change test is number 2.
        if (onUpdate) onUpdate(updates);
    }
    void OnEnd(int32_t mode) override { log_->Add("OnEnd " + std::to_string(mode)); }
    void OnFrameEnd() override { log_->Add("OnFrameEnd"); }
    void OnMessagesDone() override { log_->Add("OnMessagesDone"); }
    void OnNotify() override { log_->Add("OnNotify"); }
    int32_t OnCommandLine(int32_t argc, char**) override {
        log_->Add("OnCommandLine " + std::to_string(argc));
        return 0;
    }
    int32_t OnConfigure(AppSettings&) override {
        log_->Add("OnConfigure");
        return 0;
    }
    int32_t OnInitialize(AppSettings&) override {
        log_->Add("OnInitialize");
        return initializeResult;
    }
    void OnTerminate() override { log_->Add("OnTerminate"); }
    // A missing store is logged under a different text, so a test that expects the plain name also
    // proves that a store was handed over.
    int32_t OnRegisterConfig(ConfigStore* store) override {
        log_->Add(store != nullptr ? "OnRegisterConfig" : "OnRegisterConfig null");
        return 0;
    }
    int32_t OnSaveConfig(ConfigStore* store) override {
        log_->Add(store != nullptr ? "OnSaveConfig" : "OnSaveConfig null");
        return 0;
    }
    void OnPostTerminate() override { log_->Add("OnPostTerminate"); }
    // A result of 1 keeps the message from being dispatched. The test for zero comes first so that
    // the default swallow value matches no message, not even one numbered 0.
    int32_t OnPreTranslateMessage(Win::Msg* msg) override {
        log_->Add("OnPreTranslateMessage " + std::to_string(msg->message));
        return swallow != 0 && msg->message == swallow ? 1 : 0;
    }
    // Returns 0 after logging, which leaves the message to the platform's own handling; the close
    // test depends on that to get its window destroyed. The test's action runs inside the
    // dispatch, so it can send further messages from there.
    int32_t OnWindowMessage(WindowHandle window, uint32_t message, uintptr_t, intptr_t) override {
        if (logWindowMessages) log_->Add("OnWindowMessage " + std::to_string(message));
        if (onWindowMessage) onWindowMessage(window, message);
        return 0;
    }
    std::function<void(WindowHandle, uint32_t)> onWindowMessage;
    uint32_t swallow = 0;
    // Off by default: messages sent straight to the window procedure would otherwise mix with the
    // layer calls in tests that compare the whole order.
    bool logWindowMessages = false;

private:
    std::shared_ptr<CallLog> log_;
};

// Graphics that draw nothing but record which merge each drawing played.
struct GraphicsRecord {
    // Covers the merge results, which the main thread writes and the drawing reads, possibly on
    // the rendering thread.
    std::mutex lock;
    std::vector<int32_t> drawnGenerations;  // per ExecuteFrame: generation of the merged arena
    // Tests set it to the update's number, so generation n stands for what update n recorded.
    int32_t mergeGeneration = 0;            // set by the test's update before the merge
    // Stays -1 until the first merge, which marks a drawing that had nothing to play; the
    // generations tests set start at 1.
    int32_t merged = -1;                    // generation of the arena merged last
    std::vector<std::vector<CommandArena*>> merges;
    int32_t presents = 0;
};

// The platform owns this object, while the record is shared with the test and outlives it. A merge
// stamps the record with the current generation and a drawing notes the stamp it finds, so a
// repeated or missing number in drawnGenerations shows a drawing that ran too early or too late.
class FakeGraphics : public IFrameGraphics {
public:
    explicit FakeGraphics(std::shared_ptr<GraphicsRecord> record) : record_(std::move(record)) {}
    int32_t InitDevice(const AppSettings&) override { return 0; }
    // Accepts any request unchanged, so the settings in use are exactly what was asked for last.
    DisplaySettings ApplyDisplaySettings(const DisplaySettings& requested) override {
        current_ = requested;
        return current_;
    }
    DisplaySettings GetDisplaySettings() const override { return current_; }
    void SetWindow(void*) override {}
    int32_t CreateDevice() override { return 0; }
    void TermDevice() override {}
    int32_t GetDesktopWidth() const override { return 1920; }
    int32_t GetDesktopHeight() const override { return 1080; }
    // Reports success although GetOwnArena and GetOwnBuffer return null, so code that runs on this
    // port has to cope with having no list of its own.
    int32_t InitOwnCommands(uint32_t, uint32_t) override { return 0; }
    void FreeOwnCommands() override {}
    CommandArena* GetOwnArena() override { return nullptr; }
    CommandBuffer* GetOwnBuffer() override { return nullptr; }
    void RecordFrameClear(const FrameClear&) override {}
    bool MergeArenas(const std::vector<CommandArena*>& arenas) override {
        // The main thread merges only while the rendering thread waits for the end of frame.
        std::lock_guard<std::mutex> guard(record_->lock);
        record_->merges.push_back(arenas);
        record_->merged = record_->mergeGeneration;
        return true;
    }
    void FreeMergedArena() override {}
    // With the rendering thread this can run while the main thread is still in the next update,
    // before that update's merge, so it then notes the previous generation.
    void ExecuteFrame(bool) override {
        std::lock_guard<std::mutex> guard(record_->lock);
        record_->drawnGenerations.push_back(record_->merged);
    }
    void Present(float) override { ++record_->presents; }

private:
    std::shared_ptr<GraphicsRecord> record_;
    DisplaySettings current_;
};

// Distinct fake arena addresses: the collector never looks inside an arena.
CommandArena* FakeArena(int i) {
    // Static storage gives each index one fixed address, so equal pointers mean the same index.
    // The index must stay within 0 to 15, and the pointer may only be compared, as no arena lies
    // behind it.
    static char slots[16];
    return reinterpret_cast<CommandArena*>(&slots[i]);
}

class SystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        Win::WindowTest::Reset();
        // Answers a message box at once with OK and keeps its text, so a fatal error neither
        // blocks the run nor goes unnoticed. The previous hook is kept for TearDown to put back.
        previousBoxHook_ = Win::SetMessageBoxHook([this](const Win::MessageBoxCall& call) {
            boxes_.push_back(Win::Utf16ToUtf8(call.text));
            return Win::kIdOk;
        });
        system_ = std::make_unique<System>();
        // Code that asks for the platform through GetInstance must reach this object and not the
        // program's own, so the override is set before anything is initialised.
        System::SetInstanceOverride(system_.get());
        log_ = std::make_shared<CallLog>();
        graphics_ = std::make_shared<GraphicsRecord>();
        system_->SetFrameGraphics(std::make_unique<FakeGraphics>(graphics_));
        app_ = new RecordingApp(log_);
        settings_.application = app_;
        settings_.windowClass = u"PRELK_SYSTEM_TEST";
        settings_.windowTitle = u"test window";
        // Off so that cases do not depend on another copy holding the mutex; the second-copy test
        // turns it on.
        settings_.singleInstance = 0;
        settings_.display.width = 1280;
        settings_.display.height = 720;
    }
    void TearDown() override {
        // The platform owns the layer chain only once Initialize has taken it.
        if (system_->GetApplication() != app_) delete app_;
        // Destroyed while the override and the box hook are still in place: GetInstance keeps
        // answering this object during its destruction, and a box raised then still lands in
        // boxes_, which is a member and still alive.
        system_.reset();
        System::SetInstanceOverride(nullptr);
        Win::SetMessageBoxHook(previousBoxHook_);
        Win::WindowTest::Reset();
    }

    // Reads settings_ as it stands, so a test changes settings before calling this. One argument
    // is passed, which is why the log shows "OnCommandLine 1".
    int32_t Init() {
        char arg0[] = "xkvviird";
        char* argv[] = {arg0, nullptr};
        return system_->Initialize(settings_, 1, argv);
    }

    // Runs until the update with number `frames` requests the exit.
    void RunFrames(int32_t frames) {
        // Replaces any action the test has set. The generation is stored during the update because
        // the same frame's merge comes after it and takes that number.
        app_->onUpdate = [this, frames](int32_t n) {
            graphics_->mergeGeneration = n;
            // The frame that requests the exit is still completed, so a run of 5 frames gives 5
            // updates and 5 presents.
            if (n == frames) system_->RequestExit(0);
        };
        EXPECT_EQ(system_->Run(), kStateEnded);
    }

    std::unique_ptr<System> system_;
    std::shared_ptr<CallLog> log_;
    std::shared_ptr<GraphicsRecord> graphics_;
    RecordingApp* app_ = nullptr;  // owned by the platform
    AppSettings settings_;
    std::vector<std::string> boxes_;
    Win::MessageBoxHook previousBoxHook_;
};

TEST_F(SystemTest, StartUpOneFrameAndShutDownCallTheLayersInOrder) {
    ASSERT_EQ(Init(), 0);
    // Checks the start-up order and empties the log as well, so the next check begins at OnStart.
    EXPECT_THAT(log_->Take(), ElementsAre("OnCommandLine 1", "OnConfigure", "OnInitialize"));
    EXPECT_NE(system_->GetWindowHandle(), nullptr);
    EXPECT_EQ(system_->GetViewportWidth(), 1280);
    EXPECT_EQ(system_->GetViewportHeight(), 720);
    // Showing the window gave it the focus; drop those messages from the order under test.
    Win::QueueTest::Clear();

    RunFrames(1);
    system_->Finalize();
    EXPECT_THAT(log_->Take(),
                ElementsAre("OnStart 0 0", "OnUpdate 0", "OnMessagesDone", "OnNotify", "OnFrameEnd",
                            "OnEnd 0", "OnTerminate", "OnPostTerminate"));
    EXPECT_EQ(Win::IsWindow(static_cast<Win::WindowHandle>(system_->GetWindowHandle())), 0);
}

TEST_F(SystemTest, TheConfigurationIsReadFirstAndSavedOnlyAfterANormalEnd) {
    Testing::TempDir home;
    Testing::ScopedHome scoped(home.Path());
    home.Write("Documents/TARSIL/XKOVRAIVII/config.ini",
               "[SYSTEM]\r\nRenderingThread=ON\r\n[DISPLAY]\r\nResolution=1024x768\r\n");
    settings_.configPath = "TARSIL\\XKOVRAIVII\\config.ini";
    ASSERT_EQ(Init(), 0);
    ASSERT_NE(system_->GetConfig(), nullptr);
    // Neither value comes from the fixture, which leaves the thread setting alone and asks for
    // 1280x720: the configuration file overrides the settings passed in.
    EXPECT_EQ(system_->IsRenderThreadEnabled(), 1);
    EXPECT_EQ(system_->GetBackBufferWidth(), 1024);
    EXPECT_EQ(system_->GetBackBufferHeight(), 768);
    Win::QueueTest::Clear();
    RunFrames(1);
    system_->Finalize();
    std::vector<std::string> calls = log_->Take();
    EXPECT_EQ(calls.front(), "OnRegisterConfig");
    EXPECT_EQ(calls[1], "OnCommandLine 1");
    // The save has to fall between OnEnd and OnTerminate, when the mode is over but the layers
    // still hold the values they store.
    auto save = std::find(calls.begin(), calls.end(), "OnSaveConfig");
    ASSERT_NE(save, calls.end());
    EXPECT_EQ(*(save - 1), "OnEnd 0");
    EXPECT_EQ(*(save + 1), "OnTerminate");
    EXPECT_NE(home.Read("Documents/TARSIL/XKOVRAIVII/config.ini").find("1024x768"),
              std::string::npos);

    // After a failed start nothing is saved.
    System failed;
    System::SetInstanceOverride(&failed);
    AppSettings settings = settings_;
    auto* app = new RecordingApp(log_);
    app->initializeResult = kErrOutOfMemory;
    settings.application = app;
    char* argv[] = {nullptr};
    Win::WindowTest::Reset();
    EXPECT_EQ(failed.Initialize(settings, 0, argv), kErrOutOfMemory);
    // Goes through the same request, run and finalise steps as a program whose start failed, so
    // the missing save is checked over the whole shutdown and not just in Initialize.
    failed.RequestExit(kErrOutOfMemory);
    failed.Run();
    failed.Finalize();
    calls = log_->Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "OnSaveConfig"), 0);
    // The failed platform is a local that is gone before TearDown, so the override must stop
    // pointing at it here.
    System::SetInstanceOverride(system_.get());
}

TEST_F(SystemTest, APostedCloseEndsTheLoopAfterThatFrame) {
    app_->logWindowMessages = true;
    ASSERT_EQ(Init(), 0);
    Win::QueueTest::Clear();
    log_->Take();
    auto window = static_cast<Win::WindowHandle>(system_->GetWindowHandle());
    app_->onUpdate = [&](int32_t n) {
        // Posted during update 2, when that frame has already emptied its queue, so the message
        // waits for the pump of frame 3.
        if (n == 2) Win::PostMessageW(window, Win::WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(system_->Run(), kStateEnded);
    system_->Finalize();
    const std::vector<std::string> calls = log_->Take();
    // Frame 3 meets the close: the default handling destroys the window, WM_QUIT follows in the
    // same pump and asks for the exit; the frame still finishes, then OnEnd ends the loop.
    std::vector<std::string> expected = {"OnStart 0 0",
                                         "OnUpdate 0",
                                         "OnMessagesDone",
                                         "OnNotify",
                                         "OnFrameEnd",
                                         "OnUpdate 0",
                                         "OnMessagesDone",
                                         "OnNotify",
                                         "OnFrameEnd",
                                         "OnPreTranslateMessage 16",
                                         "OnWindowMessage 16",
                                         "OnWindowMessage 6",
                                         "OnWindowMessage 8",
                                         "OnWindowMessage 28",
                                         "OnWindowMessage 2",
                                         "OnMessagesDone",
                                         "OnNotify",
                                         "OnFrameEnd",
                                         "OnEnd 0",
                                         "OnTerminate",
                                         "OnPostTerminate"};
    // The messages are 16 close, 6 activate, 8 focus lost, 28 application deactivated and 2
    // destroy. Only the close was queued, so only it passes OnPreTranslateMessage; the others are
    // sent straight to the window procedure. Frame 3 has no OnUpdate because the exit is requested
    // in the pump, ahead of the update.
    EXPECT_THAT(calls, ElementsAreArray(expected));
    EXPECT_EQ(system_->GetExitCode(), 0);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(SystemTest, ASwallowedMessageIsNotDispatched) {
    app_->logWindowMessages = true;
    app_->swallow = Win::WM_KEYDOWN;
    ASSERT_EQ(Init(), 0);
    Win::QueueTest::Clear();
    Win::PostMessageW(static_cast<Win::WindowHandle>(system_->GetWindowHandle()), Win::WM_KEYDOWN,
                      'A', 0);
    log_->Take();
    RunFrames(1);
    const std::vector<std::string> calls = log_->Take();
    EXPECT_THAT(calls, ::testing::Contains("OnPreTranslateMessage 256"));
    EXPECT_THAT(calls, ::testing::Not(::testing::Contains("OnWindowMessage 256")));
    // 258 is the character message that translating the key press of 'A' would produce. Its
    // absence shows that a swallowed message is dropped before translation, not just before
    // dispatch.
    EXPECT_THAT(calls, ::testing::Not(::testing::Contains("OnWindowMessage 258")));
}

TEST_F(SystemTest, InitializationFailuresAndRunAfterThem) {
    // No layer chain.
    {
        AppSettings empty;
        char* argv[] = {nullptr};
        System bare;
        EXPECT_EQ(bare.Initialize(empty, 0, argv), kErrInvalidCall);
    }
    // A failing layer: the platform reports it, Run returns at once without a layer call, and
    // Finalize still terminates the layers.
    app_->initializeResult = kErrOutOfMemory;
    EXPECT_EQ(Init(), kErrOutOfMemory);
    system_->RequestExit(kErrOutOfMemory);
    system_->RequestExit(kErrDevice);  // ignored: the first exit request holds
    log_->Take();
    // The state is still the requested exit and not the ended one, because the loop was never
    // entered.
    EXPECT_EQ(system_->Run(), kStateExitRequested);
    EXPECT_TRUE(log_->Take().empty());
    system_->Finalize();
    // OnTerminate arrives even though OnInitialize failed, so a layer has to be able to terminate
    // from a partly initialised state.
    EXPECT_THAT(log_->Take(), ElementsAre("OnTerminate", "OnPostTerminate"));
    EXPECT_THAT(boxes_, ElementsAre("Out of memory."));
}

TEST_F(SystemTest, SilentExitCodesShowNoBox) {
    for (int32_t code : {kOk, kErrAlreadyRunning, kErrSilentExit}) {
        // A fresh platform for each code, since only the first exit request on an object counts.
        System system;
        system.RequestExit(code);
        EXPECT_EQ(system.GetState(), kStateExitRequested);
    }
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(SystemTest, ASecondCopyFindsTheFirstAndFailsSilently) {
    settings_.singleInstance = 1;
    ASSERT_EQ(Init(), 0);
    auto first = static_cast<Win::WindowHandle>(system_->GetWindowHandle());
    Win::WindowTest::SetMinimised(first, true);
    // The first window is minimised and in the background beforehand, so the checks at the end can
    // only pass if the second copy restored it and raised it.
    Win::WindowTest::SetAppActive(first, false);

    System second;
    AppSettings settings = settings_;
    settings.application = new RecordingApp(std::make_shared<CallLog>());
    char* argv[] = {nullptr};
    EXPECT_EQ(second.Initialize(settings, 0, argv), kErrAlreadyRunning);
    second.RequestExit(kErrAlreadyRunning);
    EXPECT_TRUE(boxes_.empty());
    // The running copy's window was restored and brought to the front.
    EXPECT_EQ(Win::IsIconic(first), 0);
    EXPECT_EQ(Win::GetForegroundWindow(), first);
}

TEST_F(SystemTest, CollectorMergesByOrderKeepingSubmissionOrderWithinAnOrder) {
    CommandCollector collector;
    collector.Submit(FakeArena(2), 2);
    collector.Submit(FakeArena(0), 0);
    collector.Submit(FakeArena(1), 1);
    collector.Submit(FakeArena(3), 1);
    collector.Submit(nullptr, 0);
    // Arenas 2, 0, 1 and 3 go in with orders 2, 0, 1 and 1 and come out as 0, 1, 3, 2. The null
    // submission is dropped and leaves no gap.
    EXPECT_THAT(collector.GetOrderedArenas(),
                ElementsAre(FakeArena(0), FakeArena(1), FakeArena(3), FakeArena(2)));
    FakeGraphics graphics(graphics_);
    EXPECT_TRUE(collector.Merge(graphics));
    // A merge empties the collector, so the next frame starts without the lists of this one.
    EXPECT_EQ(collector.GetCount(), 0);
    ASSERT_EQ(graphics_->merges.size(), 1u);
    EXPECT_EQ(graphics_->merges[0].size(), 4u);
}

// The parameter is the rendering-thread setting, 0 or 1, and has to be stored in settings_ before
// Init, which decides whether the thread is used.
class RenderThreadTest : public SystemTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(RenderThreadTest, FramesAreDrawnInTheirFrameOrOneFrameLater) {
    const int32_t threaded = GetParam();
    settings_.renderingThread = threaded;
    ASSERT_EQ(Init(), 0);
    EXPECT_EQ(system_->IsRenderThreadEnabled(), threaded);
    RunFrames(5);
    system_->Finalize();
    std::lock_guard<std::mutex> guard(graphics_->lock);
    if (threaded != 0) {
        // Each drawing plays what the previous frame merged; the first frame has nothing yet.
        // What the last frame merged is never drawn: the loop has ended.
        EXPECT_THAT(graphics_->drawnGenerations, ElementsAre(-1, 1, 2, 3, 4));
    } else {
        EXPECT_THAT(graphics_->drawnGenerations, ElementsAre(1, 2, 3, 4, 5));
    }
}

// What each present shows: with the rendering thread the lists an update records are drawn
// during the next update and shown by the present after that one, so an update's picture is the
// second present after it; without the thread the present of its own frame shows it.
TEST_P(RenderThreadTest, EachPresentShowsTheUpdateWhoseListsItsDrawingPlayed) {
    const int32_t threaded = GetParam();
    settings_.renderingThread = threaded;
    ASSERT_EQ(Init(), 0);
    struct Seen {
        uint64_t update, presents, shown;
    };
    std::vector<Seen> seen;
    app_->onUpdate = [&](int32_t n) {
        graphics_->mergeGeneration = n;
        // Taken inside update n, before that frame's present, so the present count is still n - 1.
        seen.push_back({system_->GetUpdateCount(), system_->GetPresentedFrames(),
                        system_->GetShownUpdate()});
        if (n == 6) system_->RequestExit(0);
    };
    EXPECT_EQ(system_->Run(), kStateEnded);
    system_->Finalize();
    ASSERT_EQ(seen.size(), 6u);
    for (uint64_t n = 1; n <= 6; ++n) {
        const Seen& s = seen[n - 1];
        EXPECT_EQ(s.update, n);
        EXPECT_EQ(s.presents, n - 1) << "update " << n;
        // The last present was the previous frame's: it showed that frame's update, or, drawn
        // a frame behind, the one before it.
        const uint64_t shown = threaded != 0 ? (n >= 2 ? n - 2 : 0) : n - 1;
        // Update 4, for example, sees 3 as shown without the thread and 2 with it. The case for n
        // below 2 keeps the unsigned subtraction from wrapping and matches the 0 reported before
        // any list was shown.
        EXPECT_EQ(s.shown, shown) << "update " << n;
    }
}

// A lost signal between the two threads would show as a run that never returns. The equal counts
// at the end also prove that no update went without its present.
TEST_P(RenderThreadTest, ThousandsOfFramesNeverDeadlock) {
    settings_.renderingThread = GetParam();
    ASSERT_EQ(Init(), 0);
    constexpr int32_t kFrames = 5000;
    RunFrames(kFrames);
    system_->Finalize();
    EXPECT_EQ(app_->updates, kFrames);
    EXPECT_EQ(graphics_->presents, kFrames);
}

INSTANTIATE_TEST_SUITE_P(RenderingThread, RenderThreadTest, ::testing::Values(0, 1));

TEST_F(SystemTest, ModeChangeEndsStartsAgainAndSkipsOneUpdate) {
    ASSERT_EQ(Init(), 0);
    Win::QueueTest::Clear();
    log_->Take();
    app_->onUpdate = [this](int32_t n) {
        if (n == 1) {
            system_->RequestModeChange(1, 7);
            system_->RequestModeChange(2, 9);  // ignored until a change to mode 0
        }
        if (n == 2) system_->RequestExit(0);
    };
    system_->Run();
    std::vector<std::string> frames;
    for (const std::string& c : log_->Take()) {
        if (c != "OnMessagesDone" && c != "OnNotify") frames.push_back(c);
    }
    // The second OnFrameEnd, with no update before it, is the frame spent switching: mode 0 has
    // ended and mode 1 starts only in the following frame. The parameters 1 and 7 come from the
    // first request.
    EXPECT_THAT(frames,
                ElementsAre("OnStart 0 0", "OnUpdate 0", "OnFrameEnd", "OnEnd 0", "OnFrameEnd",
                            "OnStart 1 7", "OnUpdate 1", "OnFrameEnd", "OnEnd 1"));
    EXPECT_EQ(system_->GetMode(), 1);
    EXPECT_EQ(system_->GetModeParameter(), 7);
}

TEST_F(SystemTest, PauseAndStepFrame) {
    ASSERT_EQ(Init(), 0);
    std::vector<bool> paused;
    app_->onUpdate = [&](int32_t n) {
        // Recorded before the action of the same update, so each request shows up one update
        // later: pausing in 1 is seen in 2, the step asked for in 3 frees 4, and resuming in 5 is
        // seen in 6.
        paused.push_back(system_->IsPaused());
        if (n == 1) system_->Pause(1);
        if (n == 3) system_->StepFrame();
        if (n == 5) system_->Pause(0);
        if (n == 7) system_->RequestExit(0);
    };
    system_->Run();
    // Paused from the update after the request; the step frees one update.
    EXPECT_THAT(paused, ElementsAre(false, true, true, false, true, false, false));
}

TEST_F(SystemTest, AltEnterTogglesFullScreenOnlyOnAFreshPress) {
    ASSERT_EQ(Init(), 0);
    auto window = static_cast<Win::WindowHandle>(system_->GetWindowHandle());
    // In the lParam of a key message bit 29 says that Alt is held and bit 30 that the key was
    // already down, which marks an auto-repeat.
    constexpr intptr_t kAlt = 1 << 29;
    constexpr intptr_t kRepeat = 1 << 30;
    struct Case {
        intptr_t lParam;
        int32_t fullScreenAfter;
    } cases[] = {{kAlt, 1}, {kAlt | kRepeat, 1}, {0, 1}, {kAlt, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(Win::SendMessageW(window, Win::WM_SYSKEYDOWN, Win::VK_RETURN, c.lParam), 0);
        // The key only changes the requested settings. No frame loop runs here, so the display
        // step is called by hand to put the request into effect before the next case.
        system_->ApplyDisplayChanges();
        EXPECT_EQ(system_->GetDisplaySettings()->fullScreen, c.fullScreenAfter) << c.lParam;
    }
    EXPECT_EQ(Win::SendMessageW(window, Win::WM_SYSKEYDOWN, Win::VK_F10, 0), 0);
}

struct RawRecord {
    RawKeyboardMessage message;
    uint32_t type;
};
// The reader is a plain function pointer and cannot capture anything, so the record to deliver is
// passed through this global. It is borrowed and must point to a live record whenever a raw input
// message is sent.
RawRecord* nextRaw = nullptr;
bool ReadFakeRaw(intptr_t lParam, RawKeyboardMessage* out, uint32_t* type) {
    // An lParam of 0 plays the record that cannot be read, so one reader serves both the good and
    // the failing case.
    if (lParam == 0 || nextRaw == nullptr) return false;
    *out = nextRaw->message;
    *type = nextRaw->type;
    return true;
}

class SinkRecorder : public IRawKeyboardSink {
public:
    void OnRawKeyEvent(const RawKeyboardMessage& event) override { events.push_back(event); }
    void OnInputDeviceChange() override { ++changes; }
    std::vector<RawKeyboardMessage> events;
    int changes = 0;
};

TEST_F(SystemTest, RawKeyboardInputIsRemappedAndHandedToTheSink) {
    ASSERT_EQ(Init(), 0);
    auto window = static_cast<Win::WindowHandle>(system_->GetWindowHandle());
    SinkRecorder sink;
    system_->SetRawKeyboardSink(&sink);
    SetRawInputReader(&ReadFakeRaw);
    // Flag 2 is the extended-key prefix, which tells right Ctrl, right Alt and the keypad Enter
    // from their counterparts. The two Shift keys have no such prefix and are told apart by make
    // code, 0x2A or 0x36. Flag 1 marks a release and leaves the key as it is.
    struct Case {
        uint16_t vkey, makeCode, flags;
        uint16_t expected;
    } cases[] = {
        {Win::VK_CONTROL, 0x1D, 2, Win::VK_RCONTROL},
        {Win::VK_CONTROL, 0x1D, 0, Win::VK_LCONTROL},
        {Win::VK_SHIFT, 0x2A, 0, Win::VK_LSHIFT},
        {Win::VK_SHIFT, 0x36, 0, Win::VK_RSHIFT},
        {Win::VK_MENU, 0x38, 2, Win::VK_RMENU},
        {Win::VK_MENU, 0x38, 0, Win::VK_LMENU},
        {Win::VK_RETURN, 0x1C, 2, 0x0E},
        {Win::VK_RETURN, 0x1C, 0, Win::VK_RETURN},
        {'A', 0x1E, 1, 'A'},
    };
    for (const Case& c : cases) {
        RawRecord record{{c.makeCode, c.flags, 0, c.vkey, Win::WM_KEYDOWN, 0, nullptr}, 1};
        // Pointing at a loop local works because SendMessageW returns only after the window
        // procedure has read the record.
        nextRaw = &record;
        EXPECT_EQ(Win::SendMessageW(window, Win::WM_INPUT, 0, 1), 0);
    }
    ASSERT_EQ(sink.events.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(sink.events[i].virtualKey, cases[i].expected) << i;
    }
    // Unreadable data is dropped with 1; mouse records are ignored.
    EXPECT_EQ(Win::SendMessageW(window, Win::WM_INPUT, 0, 0), 1);
    // Type 0 is a mouse record and type 1, used above, a keyboard one.
    RawRecord mouse{{}, 0};
    nextRaw = &mouse;
    Win::SendMessageW(window, Win::WM_INPUT, 0, 1);
    EXPECT_EQ(sink.events.size(), std::size(cases));
    Win::SendMessageW(window, Win::WM_INPUT_DEVICE_CHANGE, 1, 0);
    EXPECT_EQ(sink.changes, 1);
    EXPECT_EQ(system_->inputDevicesChanged, 1);
    // The reader is shared by the whole process, so the default goes back before the next test,
    // and the pointer to the local mouse record is cleared with it.
    SetRawInputReader(nullptr);
    nextRaw = nullptr;
}

TEST_F(SystemTest, WindowStateFollowsFocusMinimiseCaptureAndClose) {
    settings_.ignoreClose = 1;
    ASSERT_EQ(Init(), 0);
    auto window = static_cast<Win::WindowHandle>(system_->GetWindowHandle());
    EXPECT_EQ(system_->IsActive(), 1);
    EXPECT_EQ(system_->HasFocus(), 1);
    EXPECT_TRUE(system_->IsWindowForeground());
    Win::WindowTest::SetAppActive(window, false);
    EXPECT_EQ(system_->IsActive(), 0);
    EXPECT_EQ(system_->HasFocus(), 0);
    EXPECT_FALSE(system_->IsWindowForeground());
    Win::WindowTest::SetAppActive(window, true);
    Win::WindowTest::SetMinimised(window, true);
    EXPECT_FALSE(system_->IsWindowForeground());
    // Restored at the old size: no display change.
    Win::WindowTest::SetMinimised(window, false);
    EXPECT_TRUE(system_->IsWindowForeground());

    // The wParam lists the buttons held: 0x1 is left and 0x3 left and right. The release below
    // still reports the right button with 0x2, yet the capture ends.
    Win::SendMessageW(window, Win::WM_LBUTTONDOWN, 0x1, 0);
    Win::SendMessageW(window, Win::WM_RBUTTONDOWN, 0x3, 0);
    EXPECT_EQ(Win::GetCapture(), window);
    // Releasing one button ends the capture of every button still reported down.
    Win::SendMessageW(window, Win::WM_LBUTTONUP, 0x2, 0);
    EXPECT_EQ(Win::GetCapture(), nullptr);

    // Ignore close: the window stays.
    Win::SendMessageW(window, Win::WM_CLOSE, 0, 0);
    EXPECT_EQ(Win::IsWindow(window), 1);

    system_->SetCursorVisible(0);
    EXPECT_EQ(Win::GetCursor(), nullptr);
    // Set while the cursor is hidden: the shape is remembered and appears once the cursor is made
    // visible again.
    system_->SetCursorShape(kCursorSizeWE);
    system_->SetCursorVisible(1);
    EXPECT_EQ(Win::GetCursor(), Win::LoadCursorW(nullptr, Win::IDC_SIZEWE));
}

TEST_F(SystemTest, DraggingTheCaptionKeepsFramesRunningOnTheTimer) {
    ASSERT_EQ(Init(), 0);
    auto window = static_cast<Win::WindowHandle>(system_->GetWindowHandle());
    std::vector<int32_t> modalUpdates;
    int32_t timersDuringDrag = 0;
    app_->onUpdate = [&](int32_t n) {
        if (system_->IsInModalLoop()) modalUpdates.push_back(n);
        // The wParam 2 is the hit-test code of the caption. The click is posted in update 1 and so
        // dispatched by the pump of the next frame.
        if (n == 1) Win::PostMessageW(window, Win::WM_NCLBUTTONDOWN, 2, 0);
        if (n == 6) system_->RequestExit(0);
    };
    // The system's modal move loop runs inside the dispatch of the caption click; here the
    // timer messages it would deliver are sent from inside that dispatch.
    app_->onWindowMessage = [&](WindowHandle, uint32_t message) {
        if (message != Win::WM_NCLBUTTONDOWN) return;
        timersDuringDrag = Win::WindowTest::GetTimerCount(window);
        // Each timer message runs one whole frame inside the dispatch, giving updates 2, 3 and 4.
        // When the dispatch returns, the interrupted pump goes on to update 5, and update 6
        // requests the exit.
        for (int i = 0; i < 3; ++i) Win::SendMessageW(window, Win::WM_TIMER, 1, 0);
    };
    EXPECT_EQ(system_->Run(), kStateEnded);
    EXPECT_EQ(timersDuringDrag, 1);
    // Updates 2 to 4 ran from the timer while the drag lasted; the frame loop then went on.
    EXPECT_THAT(modalUpdates, ElementsAre(2, 3, 4));
    EXPECT_EQ(app_->updates, 6);
    // The timer lives only as long as the drag; left running, it would keep adding frames to those
    // of the loop.
    EXPECT_EQ(Win::WindowTest::GetTimerCount(window), 0);
    EXPECT_FALSE(system_->IsInModalLoop());
}

}  // namespace
}  // namespace Prelk::Afx

namespace Prelk::Afx {
namespace {

// Without frame pacing (headless runs) the timers step one 60 Hz frame per frame, so timed
// scenes and harness waits repeat exactly from run to run.
TEST_F(SystemTest, UnpacedFramesStepTheTimersBySixtiethsOfASecond) {
    ASSERT_EQ(Init(), 0);
    SetFramePacingEnabled(false);
    std::vector<float> deltas;
    float first = 0.0f;
    float last = 0.0f;
    app_->onUpdate = [&](int32_t n) {
        deltas.push_back(system_->GetAppTimer()->GetDeltaSeconds());
        if (n == 1) first = system_->GetAppTimer()->GetElapsedSeconds();
        if (n == 5) {
            last = system_->GetAppTimer()->GetElapsedSeconds();
            system_->RequestExit(0);
        }
    };
    system_->Run();
    // Pacing is a process-wide switch, so it is turned on again for the tests that follow.
    SetFramePacingEnabled(true);
    EXPECT_THAT(deltas, ::testing::Each(::testing::FloatEq(1.0f / 60.0f)));
    // Updates 1 and 5 are four steps apart, about 0.0667 seconds; the tolerance allows for
    // rounding in the float values.
    EXPECT_NEAR(last - first, 4.0f / 60.0f, 1e-5f);
}

}  // namespace
}  // namespace Prelk::Afx
