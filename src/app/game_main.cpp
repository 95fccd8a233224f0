// The game's main function.
#include "app/game_main.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include "app/apl_app.h"
#include "app/eva_app.h"
#include "app/game_config.h"
#include "app/shutdown_watchdog.h"
#include "app/user_app.h"
#include "autotest/crash_handler.h"
#include "autotest/test_system.h"
#include "engine/em_game_data.h"
#include "engine/em_signature.h"
#include "platform/afx_system.h"
#include "platform/app_settings.h"
#include "platform/error_codes.h"
#include "platform/fatal_error.h"

namespace Prelk {

void SteamShutdown();

namespace {
// The caption buffer stays alive as long as the window can show it.
char16_t windowTitle[64] = {};
}  // namespace

int32_t GameMain(int32_t argc, char** argv) {
    InstallCrashHandler();
    // A harness switch without its name would leave the game playing with nothing to end it
    // and exiting 0: a typo in a calling script would pass.
    const char* given = "";
    if (const char* unnamed = FindUnnamedHarnessSwitch(argc, argv, &given)) {
        if (std::strcmp(unnamed, "-testinstructionlimit") == 0)
            std::fprintf(stderr,
                         "-testinstructionlimit needs a whole number of instructions after it "
                         "(0 lifts the limits), not \"%s\"\n",
                         given);
        else if (*given == '\0')
            std::fprintf(stderr, "%s needs the name of a %s after it\n", unnamed,
                         std::strcmp(unnamed, "-runtest") == 0 ? "test" : "suite");
        else
            std::fprintf(stderr, "%s needs the name of a %s after it, not the option %s\n",
                         unnamed, std::strcmp(unnamed, "-runtest") == 0 ? "test" : "suite",
                         given);
        return kUsageExitCode;
    }
    if (!InitializeSteamApi()) return 1;
    // Started away from its data, the game would fail on the missing sign list and blame the key.
    if (!Eva::EmAssetSignList::IsLoaded() && !Eva::EmWorkingFolderHasGameData()) {
        Afx::FatalError record;
        record.SetFatalError(Eva::EmNoGameDataMessage().c_str(), u"Error");
        record.ShowFatalError(nullptr);
        SteamShutdown();
        return Eva::kEmAssetSignListExitCode;
    }

    Afx::System* platform = Afx::System::GetInstance();
    Afx::AppSettings settings;
    // Inner first; a failed allocation leaves the outer layer without its next one.
    Afx::IEvent* user = new (std::nothrow) UserApp();
    Afx::IEvent* eva = new (std::nothrow) EvaApp(user);
    Afx::IEvent* apl = new (std::nothrow) AplApp(eva);

    settings.application = apl;
    settings.display.width = kWindowWidth;
    settings.display.height = kWindowHeight;
    settings.renderingThread = 1;
    settings.baseFolder = "";
    std::char_traits<char16_t>::copy(windowTitle, kWindowClass,
                                     std::char_traits<char16_t>::length(kWindowClass) + 1);
    settings.windowTitle = windowTitle;
    settings.windowClass = kWindowClass;
    settings.icon = kIconResource;
    settings.singleInstance = 1;
    settings.resizableWindow = 0;
    settings.ignoreClose = 0;
    settings.configPath = kConfigPath;

    const int32_t result = platform->Initialize(settings, argc, argv);
    if (result != 0) platform->RequestExit(result);

    // A harness run named on the command line ends the game through the platform's own exit,
    // so that everything shuts down in order, and its verdict becomes the exit code.
    Yorn::Test::TestSystem* harness = Yorn::Test::TestSystem::GetInstance();
    std::optional<int> harnessResult;
    harness->SetExitFunction([platform, &harnessResult](int code) {
        harnessResult = code;
        platform->RequestExit(0);
    });
    harness->ParseCommandLine(argv, argc);
    const bool harnessRequested = HasHarnessRun(argc, argv);
    // The exit code of the run as it stands: asked when the shut-down begins inside the main
    // loop (the watchdog is armed there) and once the loop has ended.
    const auto runExitCode = [&]() -> int32_t {
        // The other copy holds the single-instance lock: this run never started.
        if (result == Afx::kErrAlreadyRunning) return 1;
        if (harnessResult.has_value()) return *harnessResult;
        // The window closed (or the frame limit came) before the harness finished its run.
        if (harnessRequested) return 1;
        return ProcessExitCode(platform->GetExitCode(), platform->GetFatalError().IsSet());
    };
    SetShutdownExitCodeSource(runExitCode);

    platform->Run();

    int32_t exitCode = runExitCode();
    if (result == Afx::kErrAlreadyRunning) {
        std::fputs(harnessRequested
                       ? "The test run cannot start: another copy of the game is running.\n"
                       : "The game cannot start: another copy of the game is running.\n",
                   stderr);
    } else if (!harnessResult.has_value() && harnessRequested) {
        std::fputs("The test run did not finish before the game ended.\n", stderr);
    }

    // The shut-down waits on the worker threads; a stuck one must not keep the process (and
    // the verdict) from its caller for ever.
    ArmShutdownWatchdog(exitCode);
    try {
        platform->Finalize();
    } catch (const std::bad_alloc&) {
        // A test (or the game) that used up the memory leaves the shut-down without any: what
        // could not be finished is lost, and the run fails instead of aborting.
        std::fputs("Out of memory while shutting down: the settings may not have been saved.\n",
                   stderr);
        exitCode = 1;
    }
    SteamShutdown();
    DisarmShutdownWatchdog();
    SetShutdownExitCodeSource(nullptr);
    // The game is gone; a later exit request has nowhere to go.
    harness->SetExitFunction([](int code) { std::exit(code); });
    return exitCode;
}

const char* FindUnnamedHarnessSwitch(int32_t argc, char** argv, const char** value) {
    // Walked as the harness reads the line: a switch takes the next argument as its value.
    for (int32_t i = 1; i < argc; ++i) {
        const bool harnessSwitch =
            std::strcmp(argv[i], "-runtest") == 0 || std::strcmp(argv[i], "-runsuite") == 0;
        const bool limitSwitch = std::strcmp(argv[i], "-testinstructionlimit") == 0;
        if (!harnessSwitch && !limitSwitch) continue;
        const char* next = i + 1 < argc ? argv[i + 1] : "";
        // An option in the name's place ("-runsuite --unthrottled") means the name was left
        // out; a limit must be a whole number, or the harness would run with its default.
        const bool missing = harnessSwitch ? *next == '\0' || *next == '-'
                                           : std::strcmp(next, "0") != 0 &&
                                                 ParseFrameCount(next) == 0;
        if (missing) {
            if (value != nullptr) *value = next;
            return argv[i];
        }
        ++i;
    }
    return nullptr;
}

uint64_t ParseFrameCount(const char* text) {
    if (text == nullptr || *text == '\0') return 0;
    uint64_t value = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return 0;
        const uint64_t digit = static_cast<uint64_t>(*p - '0');
        if (value > (UINT64_MAX - digit) / 10) return 0;
        value = value * 10 + digit;
    }
    return value;
}

int32_t ProcessExitCode(int32_t platformExitCode, bool fatalErrorShown) {
    // Another copy running, or a silent exit, ends quietly; any other error is a failure.
    if (fatalErrorShown) return 1;
    if (platformExitCode == 0 || Afx::IsSilentExitCode(platformExitCode)) return 0;
    return 1;
}

bool HasHarnessRun(int32_t argc, char** argv) {
    bool requested = false;
    for (int32_t i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-runtest") == 0 || std::strcmp(argv[i], "-runsuite") == 0) {
            requested = true;
            ++i;
        }
    }
    return requested;
}

}  // namespace Prelk
