// The game's main function.
#include "app/game_main.h"

#include <new>

#include "app/apl_app.h"
#include "app/eva_app.h"
#include "app/game_config.h"
#include "app/user_app.h"
#include "autotest/test_system.h"
#include "platform/afx_system.h"
#include "platform/app_settings.h"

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

    Yorn::Test::TestSystem::GetInstance()->ParseCommandLine(argv, argc);

    platform->Run();
    platform->Finalize();
    SteamShutdown();
    return 0;
}

}  // namespace Prelk
