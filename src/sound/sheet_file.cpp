// Cue-sheet file requests.
#include "sound/sheet_file.h"

#include <atomic>

#include "engine/em_file.h"
#include "engine/em_file_loader.h"

namespace Prelk::Game::Sound {

namespace {

Eva::IEmFile* OpenWithFileLoader(const char* path, uint32_t flags) {
    return Eva::EmRequestRead(path, flags);
}

// Read by whichever thread steps a sheet; the battle replaces it together with its own.
std::atomic<SheetFileOpener>& Opener() {
    static std::atomic<SheetFileOpener> opener{&OpenWithFileLoader};
    return opener;
}

}  // namespace

void SetSheetFileOpener(SheetFileOpener opener) {
    Opener().store(opener != nullptr ? opener : &OpenWithFileLoader);
}

Eva::IEmFile* OpenSheetFile(const char* path, uint32_t flags) {
    return Opener().load()(path, flags);
}

int32_t PollSheetFile(Eva::IEmFile* file, int32_t* error) {
    const int state = file->GetState();
    const int code = file->GetError();
    if (state == Eva::kEmFileStateFailed || code != 0) {
        *error = code != 0 ? code : -1;
        return -1;
    }
    return state == Eva::kEmFileStateComplete ? 1 : 0;
}

}  // namespace Prelk::Game::Sound
