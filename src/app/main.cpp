// Program entry of xkvviird. The stand-in options are taken off the command line before the
// game sees it ("--frames N" closes the window after N frames, "--unthrottled" switches frame
// pacing off, "--window", "--headless" and "--screenshot" choose where the frames go,
// "--audio-out FILE.wav" writes the sound's mix); "--help" prints the options and an unknown
// "--" option is refused. The platform's media-runtime check has no counterpart here.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/command_line.h"
#include "app/game_main.h"
#include "app/shutdown_watchdog.h"
#include "autotest/dev_table.h"
#include "engine/em_random.h"
#include "platform/afx_frame_graphics.h"
#include "platform/afx_system.h"
#include "shim/audio/audio_kit.h"
#include "shim/gl/gl_display.h"
#include "shim/gl/gl_input.h"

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
    if (options.display != Prelk::DisplayChoice::Headless) {
        // With a display attached the game shows its frames; without one it draws only when
        // asked to, into memory.
        const bool attached =
            std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
        if (attached || options.display == Prelk::DisplayChoice::Window) {
            Prelk::Gl::DisplayOptions display;
            display.offscreen = !attached;
            for (const auto& shot : options.screenshots)
                display.screenshots.push_back({shot.frame, shot.path, shot.scene});
            std::string why;
            if (!Prelk::Gl::InstallDisplay(display, &why)) {
                std::fprintf(stderr, "no window: %s\n", why.c_str());
                // Asked for in so many words, drawing is not given up quietly.
                if (options.display == Prelk::DisplayChoice::Window) return 1;
            } else if (!Prelk::Gl::InstallInput(&why)) {
                // A person at the window plays with its keyboard and pads.
                std::fprintf(stderr, "no keyboard or pads: %s\n", why.c_str());
            }
        }
    }
    if (options.unthrottled) Prelk::Afx::SetFramePacingEnabled(false);
    {
        uint32_t seed = 0;
        std::string why;
        if (Prelk::ParseRandomSeedSetting(std::getenv("PRELK_RANDOM_SEED"), &seed, &why)) {
            Prelk::Eva::EmRandom& shared = Prelk::Eva::EmRandom::GetInstance();
            shared.SetSeed(seed);
            // The draws then follow the run's events only, not how long its loads took.
            shared.SetFrameStepping(false);
        } else if (!why.empty()) {
            std::fprintf(stderr, "%s: the clock seeds the game\n", why.c_str());
        }
    }
    Prelk::Yorn::Test::SetDevHarnessEnabled(options.devHarness);
    if (options.frames != 0) Prelk::Afx::SetHeadlessFrameLimit(options.frames);
    if (!options.audioOut.empty()) {
        std::string error;
        if (!Prelk::AudioKit::StartMixRecording(options.audioOut, &error)) {
            std::fprintf(stderr, "--audio-out: cannot write %s: %s\n", options.audioOut.c_str(),
                         error.c_str());
            return Prelk::kUsageExitCode;
        }
    }
    Prelk::AudioKit::UseSystemAudioDevice(options.display != Prelk::DisplayChoice::Headless);
    const int code =
        Prelk::GameMain(static_cast<int>(options.gameArgs.size()) - 1, options.gameArgs.data());
    Prelk::AudioKit::EndMixRecording();
    // What is left of the shut-down runs in the destructors of statics (the loaders still wait
    // for their builds there): the same bound holds for it.
    Prelk::ArmShutdownWatchdog(code);
    return code;
}
