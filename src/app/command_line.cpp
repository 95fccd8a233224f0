// The stand-in options and the usage text.
#include "app/command_line.h"

#include <cctype>
#include <cstring>
#include <utility>
#include <string_view>

#include "app/game_main.h"

namespace Prelk {
namespace {

// Switches of the game and the harness whose next argument is their value.
bool TakesValue(std::string_view argument) {
    return argument == "-runtest" || argument == "-runsuite" ||
           argument == "-testinstructionlimit" || argument == "+connect_lobby";
}

// A scene's name as the console prints it: letters, digits and '_'.
bool IsSceneName(std::string_view name) {
    // The loop below would accept an empty name, so this test is what refuses "+5:x.png", where
    // nothing stands before the plus.
    if (name.empty()) return false;
    // The cast matters because isalnum is undefined for a negative char, which a byte above 127
    // becomes where char is signed.
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// "N:FILE" (frame N of the first battle) or "SCENE+N:FILE" (frame N after SCENE first started).
bool ParseScreenshot(std::string_view text, ScreenshotRequest* shot) {
    // The split is at the first colon, so the path may hold further ones: "Title+5:a:b.png" gives
    // "Title+5" and "a:b.png".
    const size_t colon = text.find(':');
    // The second half refuses a colon with nothing after it, as in "200:", so a request that is
    // accepted has a path.
    if (colon == std::string_view::npos || colon + 1 >= text.size()) return false;
    std::string_view when = text.substr(0, colon);
    // Searching from the end leaves any earlier plus in the scene part, where IsSceneName refuses
    // it: "Title++5" splits into "Title+" and "5".
    const size_t plus = when.rfind('+');
    if (plus != std::string_view::npos) {
        if (!IsSceneName(when.substr(0, plus))) return false;
        shot->scene = std::string(when.substr(0, plus));
        when = when.substr(plus + 1);
    }
    // A string_view need not end in a null character, so the count is copied into a string first.
    // That temporary lives until the call has returned.
    shot->frame = ParseFrameCount(std::string(when).c_str());
    shot->path = std::string(text.substr(colon + 1));
    // A count of zero is the failure answer. By then the scene and path have been filled in, so
    // the caller must drop the request when this returns false.
    return shot->frame != 0;
}

}  // namespace

// One pass from left to right: a branch that takes an argument goes on with the next, while help
// and refusals set the action and leave the loop. The first of these therefore decides the
// outcome: "-h --bogus" is help, "--bogus --help" a refusal. Options read before that point keep
// their values in the result.
StandInOptions ParseStandInOptions(int argc, char** argv) {
    StandInOptions options;
    if (argc > 0 && argv != nullptr) options.gameArgs.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // This test has to come before the option branches. It moves the index past the value, so
        // in "-runtest -h" the "-h" reaches the game and does not ask for help.
        if (TakesValue(argument)) {
            options.gameArgs.push_back(argv[i]);
            // A switch at the end of the line goes to the game without a value; no refusal is made
            // for it here.
            if (i + 1 < argc) options.gameArgs.push_back(argv[++i]);
            continue;
        }
        if (argument == "--help" || argument == "-h") {
            options.action = CommandLineAction::Help;
            break;
        }
        if (argument == "--unthrottled") {
            options.unthrottled = true;
            continue;
        }
        if (argument == "--dev-harness") {
            options.devHarness = true;
            continue;
        }
        if (argument == "--window" || argument == "--headless") {
            const DisplayChoice choice =
                argument == "--window" ? DisplayChoice::Window : DisplayChoice::Headless;
            // Auto means that neither switch has been seen yet. Giving the same switch twice is
            // accepted, and only the opposite one is refused.
            if (options.display != DisplayChoice::Auto && options.display != choice) {
                options.action = CommandLineAction::Refuse;
                options.refusal = "--window and --headless cannot be given together";
                break;
            }
            options.display = choice;
            continue;
        }
        if (argument == "--screenshot") {
            // A missing value is read as an empty string, which ParseScreenshot refuses for want
            // of a colon, so one path handles both a missing and a malformed value.
            const char* value = i + 1 < argc ? argv[i + 1] : "";
            ScreenshotRequest shot;
            if (!ParseScreenshot(value, &shot)) {
                options.action = CommandLineAction::Refuse;
                options.refusal = std::string("--screenshot needs N:FILE.png or SCENE+N:FILE.png, "
                                              "a frame above 0 and a file, not \"") +
                                  value + "\"";
                break;
            }
            options.screenshots.push_back(std::move(shot));
            // Steps over the value just used; otherwise the loop would read it again as an
            // argument of its own and hand it to the game.
            ++i;
            continue;
        }
        if (argument == "--audio-out") {
            const char* value = i + 1 < argc ? argv[i + 1] : "";
            // A value that starts with two dashes is taken for the next option, so "--audio-out
            // --headless" is refused and no file gets that name. Reading value[1] is within
            // bounds, since value[0] is then a dash and at least the terminator follows.
            if (*value == '\0' || (value[0] == '-' && value[1] == '-')) {
                options.action = CommandLineAction::Refuse;
                options.refusal = std::string("--audio-out needs a file name, not \"") + value + "\"";
                break;
            }
            options.audioOut = value;
            ++i;
            continue;
        }
        if (argument == "--frames") {
            const char* value = i + 1 < argc ? argv[i + 1] : "";
            // Zero stands for no limit in the options, so it cannot also be a requested count. It
            // doubles as the parser's sign of an unusable value, and both end in the refusal
            // below.
            options.frames = ParseFrameCount(value);
            if (options.frames == 0) {
                options.action = CommandLineAction::Refuse;
                options.refusal =
                    std::string("--frames needs a whole number of frames above 0, not \"") + value +
                    "\"";
                break;
            }
            ++i;
            continue;
        }
        // A mistyped switch ("-runsuit"), or a stray dash, would leave the attract loop playing
        // and the game ending with 0, a run that passed; "--" alone is no option.
        if (!argument.empty() && argument[0] == '-' && argument != "--") {
            options.action = CommandLineAction::Refuse;
            options.refusal =
                "unknown option " + std::string(argument) + " (--help lists the options)";
            break;
        }
        // Only the pointer is stored, so the strings behind argv must outlive the returned
        // options.
        options.gameArgs.push_back(argv[i]);
    }
    // A screenshot needs frames that are drawn.
    if (options.action == CommandLineAction::Run && !options.screenshots.empty()) {
        // Checked after the loop so that the order of the two options on the line makes no
        // difference. An earlier refusal or a help request skips this and keeps its own result.
        if (options.display == DisplayChoice::Headless) {
            options.action = CommandLineAction::Refuse;
            options.refusal =
                "--screenshot draws the frames it writes, which --headless does not: give one of "
                "the two";
        } else {
            // Turns Auto into Window, so a screenshot run draws even when no display is attached.
            options.display = DisplayChoice::Window;
        }
    }
    // Runs for help and refusals too, so the list ends in a null pointer whatever the action. The
    // number of real arguments is therefore one less than the size of the list.
    options.gameArgs.push_back(nullptr);
    return options;
}

// The seed is written only on success, so a caller can preset it and keep that value on failure.
// An empty reason with a false result tells an unset variable from a bad one.
bool ParseRandomSeedSetting(const char* text, uint32_t* seed, std::string* why) {
    why->clear();
    if (text == nullptr || *text == '\0') return false;
    const std::string value(text);
    // More than two characters are required, so a bare "0x" is read as decimal and refused at its
    // "x".
    const bool hex = value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
    const size_t first = hex ? 2 : 0;
    // Wider than the result, so that the range test can see a value that has just passed 32 bits.
    uint64_t number = 0;
    // Each digit shifts the number by one place of its base: "0x1F" gives 1, then 1 * 16 + 15 =
    // 31. A sign or a space is no digit and is refused.
    for (size_t i = first; i < value.size(); ++i) {
        const char c = value[i];
        uint32_t digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint32_t>(c - '0');
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = static_cast<uint32_t>(c - 'a' + 10);
        } else if (hex && c >= 'A' && c <= 'F') {
            digit = static_cast<uint32_t>(c - 'A' + 10);
        } else {
            *why = "PRELK_RANDOM_SEED \"" + value + "\" is not a 32-bit number";
            return false;
        }
        number = number * (hex ? 16 : 10) + digit;
        // Tested after each digit, not once at the end. The number is at most 32 bits wide before
        // a step, so the 64-bit product cannot wrap however long the text is.
        if (number > 0xFFFFFFFFull) {
            *why = "PRELK_RANDOM_SEED \"" + value + "\" is above 4294967295";
            return false;
        }
    }
    if (first == value.size()) {
        *why = "PRELK_RANDOM_SEED \"" + value + "\" has no digits";
        return false;
    }
    *seed = static_cast<uint32_t>(number);
    return true;
}

const char* GetUsageText() {
    // A string literal with static storage: the caller does not free it, and the pointer stays
    // valid for the whole run.
    return "Usage: xkvviird [options]\n"
           "Runs the game in the current folder, which must hold its data (./run.sh runs it in\n"
           "build/sample-data with the build's asset key in PRELK_ASSET_PUBLIC_KEY).\n"
           "\n"
           "Display (a window when DISPLAY or WAYLAND_DISPLAY is set, else headless):\n"
           "  --window                draw in a window even without a display (drawn offscreen)\n"
           "  --headless              no window, nothing drawn: the device only records; no sound\n"
           "                          device either (--audio-out still writes the mix)\n"
           "  --screenshot N:FILE.png write frame N of the first battle as a PNG, counted from\n"
           "                          its first drawn frame (repeatable; implies --window;\n"
           "                          nothing is written when no battle is drawn)\n"
           "  --screenshot SCENE+N:FILE.png\n"
           "                          write the frame drawn N frames after the scene SCENE (as\n"
           "                          the console's \"scene: SCENE\" line names it) first started\n"
           "\n"
           "Stand-in options (headless runs):\n"
           "  --frames N              close the window after N frames\n"
           "  --unthrottled           no frame pacing: each frame runs at once, timers step 1/60 "
           "s\n"
           "  --audio-out FILE.wav    write everything the game's sound mixes to FILE.wav (48 kHz\n"
           "                          16-bit stereo), one 1/60 s chunk per frame\n"
           "  -h, --help              print this text and exit with 0\n"
           "\n"
           "Test harness (scripts in test/config/*.lua, logs in test/):\n"
           "  -runsuite NAME          run the suite NAME, then end the game with its verdict\n"
           "  -runtest NAME           run the test NAME alone, then end the game with its verdict\n"
           "  -testinstructionlimit N Lua instructions a test may run without yielding "
           "(0: no limits)\n"
           "  --dev-harness           give the harness's scripts the test-only table dev\n"
           "                          (dev.screenshot(FILE.png): the next frame drawn, as a PNG)\n"
           "\n"
           "Game:\n"
           "  +connect_lobby ID       join the lobby ID (as the first argument only)\n"
           "\n"
           "Exit codes:\n"
           "  0    the game was closed, or every test of the harness run passed\n"
           "  1    the game ended on an error, a test failed, the suite or test named is not\n"
           "       registered, another copy of the game is running, or --window found no way\n"
           "       to draw\n"
           "  2    the command line was refused (an unknown option, a switch without its value)\n"
           "  3    the working folder holds no game data\n"
           "  N    a test script ended the game with os.exit(N)\n"
           "       (N a whole number from 0 to 254; any other N ends the game with 1)\n";
}

}  // namespace Prelk
