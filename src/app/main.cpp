// Program entry of xkvviird. The stand-in options are taken off the command line before the
// game sees it ("--frames N" closes the window after N frames, "--unthrottled" switches frame
// pacing off); "--help" prints the options and an unknown "--" option is refused. The
// platform's media-runtime check has no counterpart here.
#include <cstdio>

#include "app/command_line.h"
#include "app/game_main.h"
#include "app/shutdown_watchdog.h"
#include "platform/afx_frame_graphics.h"
#include "platform/afx_system.h"

int main(int argc, char** argv) {
    Prelk::StandInOptions options = Prelk::ParseStandInOptions(argc, argv);
    if (options.action == Prelk::CommandLineAction::Help) {
        std::fputs(Prelk::GetUsageText(), stdout);
        return 0;
    }
    if (options.action == Prelk::CommandLineAction::Refuse) {
        std::fprintf(stderr, "%s\n", options.refusal.c_str());
        return Prelk::kUsageExitCode;
    }
    if (options.unthrottled) Prelk::Afx::SetFramePacingEnabled(false);
    if (options.frames != 0) Prelk::Afx::SetHeadlessFrameLimit(options.frames);
    const int code =
        Prelk::GameMain(static_cast<int>(options.gameArgs.size()) - 1, options.gameArgs.data());
    // What is left of the shut-down runs in the destructors of statics (the loaders still wait
    // for their builds there): the same bound holds for it.
    Prelk::ArmShutdownWatchdog(code);
    return code;
}
