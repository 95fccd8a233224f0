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
#include "app/user_app.h"
#include "autotest/crash_handler.h"
#include "autotest/test_system.h"
#include "platform/afx_system.h"
#include "platform/app_settings.h"
#include "platform/fatal_error.h"

namespace Prelk {

void SteamShutdown();

namespace {
// The caption buffer stays alive as long as the window can show it.
char16_t windowTitle[64] = {};
}  // namespace

int32_t GameMain(int32_t argc, char** argv) {
    InstallCrashHandler();
    if (!InitializeSteamApi()) return 1;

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

    platform->Run();
    platform->Finalize();
    SteamShutdown();
    // The game is gone; a later exit request has nowhere to go.
    harness->SetExitFunction([](int code) { std::exit(code); });

    if (harnessResult.has_value()) return *harnessResult;
    if (harnessRequested) {
        // The window closed (or the frame limit came) before the harness finished its run.
        std::fputs("The test run did not finish before the game ended.\n", stderr);
        return 1;
    }
    return ProcessExitCode(platform->GetExitCode(), platform->GetFatalError().IsSet());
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
