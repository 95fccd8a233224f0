// Which files a fighter's move list is read from: the list movie's archive and the one its images
// come from, and the localised text file with its edition suffix. The edition follows the options
// (latest and previous edition switched on) and, in a trial, the trial set in play.
#pragma once

#include <cstdint>
#include <string>

namespace Prelk::Game::Pause {

inline constexpr const char* kCommandListTextFolder = "ui\\command_list\\localize";

// What the choice depends on.
struct CommandListEdition {
    bool latest = false;     // the latest edition is on
    bool previous = false;   // the previous edition is on
    bool trial = false;      // the battle is a trial
    int32_t trialSet = 0;    // the progress data's trial-set flag (1: the latest edition's set)
};

// "_xkvvii" in a trial of the earlier trial set, else "_vrim" with the latest edition on, else "".
const char* EditionSuffix(const CommandListEdition& edition);
// "command_list_" + the fighter's lower-case code + the suffix + ".m4s"; "" for a fighter outside
// the roster (0 to 43).
std::string CommandListFileName(int32_t fighter, const CommandListEdition& edition);

struct CommandListArchives {
    const char* movie;
    const char* images;  // null: the movie's archive holds its own images
};
CommandListArchives ChooseCommandListArchives(const CommandListEdition& edition);

}  // namespace Prelk::Game::Pause
