// How cue sheets and wave-data archives request their files: the engine's file loader, unless a
// replacement opener (the battle's resource opener, which tests replace) is installed.
#pragma once

#include <cstdint>

namespace Prelk::Eva {
class IEmFile;
}

namespace Prelk::Game::Sound {

// The flags every cue-sheet request gains.
inline constexpr uint32_t kCueSheetFileFlags = 0x4001;

// Null restores the file loader.
using SheetFileOpener = Eva::IEmFile* (*)(const char* path, uint32_t flags);
void SetSheetFileOpener(SheetFileOpener opener);
// Null when the request cannot be made.
Eva::IEmFile* OpenSheetFile(const char* path, uint32_t flags);

// The file's answer: 1 done, 0 still coming, -1 failed (with its code in *error).
int32_t PollSheetFile(Eva::IEmFile* file, int32_t* error);

}  // namespace Prelk::Game::Sound
