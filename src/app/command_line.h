// The program's command line before the game reads it: the stand-in options ("--frames N",
// "--unthrottled", "--window", "--headless", "--screenshot [SCENE+]N:FILE.png", "--audio-out
// FILE.wav", "--dev-harness"), the usage text of "--help"/"-h", and the refusal of "-" and "--" options that
// nothing takes (a mistyped option would otherwise leave the attract loop running for ever).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Prelk {

enum class CommandLineAction { Run, Help, Refuse };

// Where the frames go: to a real window when a display is there (Auto), always (Window: SDL's
// offscreen video when no display is attached), or nowhere (Headless: the recorder alone).
enum class DisplayChoice { Auto, Window, Headless };

struct ScreenshotRequest {
    // The frame presented with that number, from 1: of the first battle, or after the scene
    // named first started.
    uint64_t frame = 0;
    std::string path;
    std::string scene;  // empty: the first battle
};

struct StandInOptions {
    CommandLineAction action = CommandLineAction::Run;
    uint64_t frames = 0;  // 0: no frame limit
    bool unthrottled = false;
    DisplayChoice display = DisplayChoice::Auto;  // Headless: no real device, no window, no sound
    std::vector<ScreenshotRequest> screenshots;
    std::string audioOut;  // the mix's WAV file, empty for none
    bool devHarness = false;  // the harness registers its test-only `dev` table
    // The program name and the arguments the game reads, in order (the stand-in options taken
    // out), ending with a null pointer.
    std::vector<char*> gameArgs;
    std::string refusal;  // why the line was refused, one line without its end
};

// Walks the arguments after the program name. The value after a switch that takes one (the
// harness's and the lobby's) is never read as an option, so a suite may be named "--x".
StandInOptions ParseStandInOptions(int argc, char** argv);

// PRELK_RANDOM_SEED: a decimal or 0x-hexadecimal 32-bit number that seeds the engine's shared
// generator at start, so that a run's opponents, stages and fights repeat run after run. Unset
// or empty answers false with `why` empty; anything else that is not such a number answers false
// and says why, and the clock seed stays.
bool ParseRandomSeedSetting(const char* text, uint32_t* seed, std::string* why);

// The options the game takes and its exit codes, as "--help" prints them.
const char* GetUsageText();

}  // namespace Prelk
