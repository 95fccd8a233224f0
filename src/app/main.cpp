// Program entry of xkvviird. Two stand-in options are taken off the command line before the
// game sees it: "--frames N" closes the window after N frames, "--unthrottled" switches frame
// pacing off. The platform's media-runtime check has no counterpart here.
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/game_main.h"
#include "app/shutdown_watchdog.h"
#include "platform/afx_frame_graphics.h"
#include "platform/afx_system.h"

int main(int argc, char** argv) {
    std::vector<char*> gameArgs;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strcmp(argv[i], "--unthrottled") == 0) {
            Prelk::Afx::SetFramePacingEnabled(false);
            continue;
        }
        if (i > 0 && std::strcmp(argv[i], "--frames") == 0) {
            const char* value = i + 1 < argc ? argv[i + 1] : "";
            const uint64_t frames = Prelk::ParseFrameCount(value);
            if (frames == 0) {
                std::fprintf(
                    stderr, "--frames needs a whole number of frames above 0, not \"%s\"\n", value);
                return 2;
            }
            Prelk::Afx::SetHeadlessFrameLimit(frames);
            ++i;
            continue;
        }
        gameArgs.push_back(argv[i]);
    }
    gameArgs.push_back(nullptr);
    const int code = Prelk::GameMain(static_cast<int>(gameArgs.size()) - 1, gameArgs.data());
    // What is left of the shut-down runs in the destructors of statics (the loaders still wait
    // for their builds there): the same bound holds for it.
    Prelk::ArmShutdownWatchdog(code);
    return code;
}
