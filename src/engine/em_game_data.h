// Whether the working folder holds the game's data at all. Without it the first file the game
// opens would fail on the missing asset sign list and blame the key; the start-up asks first so
// it can say what is really wrong.
#pragma once

#include <string>

namespace Prelk::Eva {

// The folder whose presence marks game data beside the sign list.
inline constexpr char kEmGameDataFolder[] = "resource";

// True when the working folder holds the asset sign list or the resource folder (any letter
// case, as the file system resolves paths).
bool EmWorkingFolderHasGameData();
// "no game data in <working folder>: run ./run.sh or start the game in build/sample-data", as
// the wide text of a message box.
std::u16string EmNoGameDataMessage();

}  // namespace Prelk::Eva
