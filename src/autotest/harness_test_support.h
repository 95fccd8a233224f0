// Shared fixture of the harness tests: a temporary game folder with "test/config/", a test
// system over it with a fixed clock and a recorded exit instead of ending the process.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "autotest/kv71_test_system.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Yorn::Test {

class HarnessTest : public ::testing::Test {
protected:
    HarnessTest() {
        now.tm_year = 2013 - 1900;
        now.tm_mon = 2;
        now.tm_mday = 12;
        now.tm_hour = 9;
        now.tm_min = 5;
        now.tm_sec = 7;
        dir.Write("test/config/.keep", "");
    }

    void Script(const std::string& name, const std::string& text) {
        dir.Write("test/config/" + name, text);
    }

    // A fresh system over the folder, initialised (which loads the scripts).
    void Start() {
        system = std::make_unique<KV71TestSystem>(dir.Path().string() + "/");
        system->SetExitFunction([this](int code) { exits.push_back(code); });
        system->SetConsoleFunction([this](bool error, const std::string& line) {
            console.push_back((error ? "error: " : "") + line);
        });
        system->SetLocalTimeFunction([this] { return now; });
        system->SetInstructionLimit(instructionLimit);
        system->Initialize();
    }

    void CommandLine(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "xkvviird");
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        system->ParseCommandLine(argv.data(), static_cast<int>(argv.size()));
    }

    // Steps frames until the run ends the process; returns the exit code (-1: still running).
    int RunToExit(int maxFrames = 1000) {
        for (int frame = 0; frame < maxFrames && exits.empty(); ++frame) system->Update();
        return exits.empty() ? -1 : exits.back();
    }

    // The messages of a log file under test/, without the line prefix and the "\r\n" ends.
    std::vector<std::string> Messages(const std::string& logName) const {
        std::string text = dir.Read("test/" + logName);
        std::vector<std::string> messages;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find("\r\n", start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            size_t dash = line.find(" - ", 13);
            messages.push_back(dash == std::string::npos ? line : line.substr(dash + 3));
            start = end + 2;
        }
        return messages;
    }

    bool Logged(const std::string& logName, const std::string& message) const {
        for (const std::string& line : Messages(logName)) {
            if (line == message) return true;
        }
        return false;
    }

    Testing::TempDir dir;
    std::tm now{};
    // Lua instructions between two yields, from the script files' loading on.
    uint64_t instructionLimit = TestSystem::kDefaultInstructionLimit;
    std::unique_ptr<KV71TestSystem> system;
    std::vector<int> exits;
    // The console lines, those for standard error marked "error: ".
    std::vector<std::string> console;
};

}  // namespace Prelk::Yorn::Test
