// The program's command line before the game reads it: the stand-in options ("--frames N",
// "--unthrottled", "--headless", "--audio-out FILE.wav"), the usage text of "--help"/"-h", and
// the refusal of "-" and "--" options that nothing takes (a mistyped option would otherwise leave
// the attract loop running for ever).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Prelk {

enum class CommandLineAction { Run, Help, Refuse };

struct StandInOptions {
    CommandLineAction action = CommandLineAction::Run;
    uint64_t frames = 0;  // 0: no frame limit
    bool unthrottled = false;
    bool headless = false;  // no real device is looked for (the sound stays silent)
    std::string audioOut;   // the mix's WAV file, empty for none
    // The program name and the arguments the game reads, in order (the stand-in options taken
    // out), ending with a null pointer.
    std::vector<char*> gameArgs;
    std::string refusal;  // why the line was refused, one line without its end
};

// Walks the arguments after the program name. The value after a switch that takes one (the
// harness's and the lobby's) is never read as an option, so a suite may be named "--x".
StandInOptions ParseStandInOptions(int argc, char** argv);

// The options the game takes and its exit codes, as "--help" prints them.
const char* GetUsageText();

}  // namespace Prelk
