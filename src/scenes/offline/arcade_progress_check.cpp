// The arcade progress check, and the arcade mode's entries as its scenes reach them.
#include "scenes/offline/arcade_progress_check.h"

#include "data/records/progress_data.h"
#include "online/session/match_validator.h"
#include "scenes/offline/arcade_mode.h"
#include "scenes/offline/boot/root_services.h"
#include "scenes/offline/mode_helpers.h"
#include "scenes/offline/training_matchmaking.h"
#include "services/cs_sys.h"

namespace Prelk::GameEvents {
namespace {

// Settles a ranked match's points and then picks the scene that follows. Initialize starts the
// validator's load, IsInitialized holds the scene back while it runs, and Start acts on the state
// the load ended in. Start also installs Exit as the step of an update task, and Exit reads the
// first player's run from the arcade mode above to choose the way out.
constexpr uint32_t kUpdatePriority = 0x1000000;

// 1 ranked match, 2 team battle, 3 tournament; 0 without progress data.
int32_t FightRequestMode() {
    const Game::ProgressData* progress = Game::GetRootProgressData();
    return progress != nullptr ? progress->GetFightRequest().Setting0 : 0;
}

NetUtil::MatchValidator* Validator() {
    IRootServices* root = GetRootServices();
    return root != nullptr ? root->GetMatchValidator() : nullptr;
}

}  // namespace

Arcade::PlayerEntry* ArcadeMode::GetPlayerEntry(int32_t side) {
    return side == 0 || side == 1 ? &entries_[side] : nullptr;
}

void ArcadeProgressCheck::Initialize() {
    EventBaseWithEC::Initialize();
    if (FightRequestMode() != kMatchRanked) return;
    // Without a validator nothing is loaded, and IsInitialized then reports ready at once, so the
    // run is not held up.
    if (NetUtil::MatchValidator* validator = Validator()) validator->StartLoad();
}

int ArcadeProgressCheck::IsInitialized() {
    const NetUtil::MatchValidator* validator = Validator();
    return validator == nullptr || !validator->IsBusy() ? 1 : 0;
}

void ArcadeProgressCheck::Start() {
    EventBaseWithEC::Start();
    AnnounceScene(GetName());
    if (Event::IEventController* owner = GetParentController()) {
        // The task carries Exit, so leaving waits for the task's update instead of happening
        // inside Start.
        owner->AddUpdateTask(&updateTask_, kUpdatePriority, 0, 0, "UPDATE");
        InstallStep(&updateTask_, this, &ArcadeProgressCheck::Exit);
    }
    const int32_t mode = FightRequestMode();
    IRootServices* root = GetRootServices();
    NetUtil::MatchValidator* validator = Validator();
    // Only a ranked match has points to bring back.
    if (mode == kMatchRanked && root != nullptr && validator != nullptr) {
        // Loaded points are taken over, a missing or unusable record asks for a sync, and other
        // states change nothing; the scene goes on in each case.
        switch (validator->GetState()) {
            case NetUtil::MatchValidator::kLoaded:
                root->UpdateOnlinePoints();
                break;
            case NetUtil::MatchValidator::kNoRecord:
            case NetUtil::MatchValidator::kNoUsableRecord:
                root->SyncMatchValidator();
                break;
            default:
                break;
        }
    }
    CsSys::SetPresenceState(0, kArcadePresence);
    CsSys::SetPresenceState(1, FightRequestPresence(mode));
}

void ArcadeProgressCheck::Finalize() {
    // Killed before the base is finalized, because the task's step is bound to this scene.
    updateTask_.Kill();
    EventBaseWithEC::Finalize();
}

void ArcadeProgressCheck::Exit(Eva::EmTaskHandle* handle) {
    Event::IEventController* owner = GetParentController();
    // Null when the scene above is not an arcade mode; entry is then null too and the run goes on.
    auto* mode = dynamic_cast<ArcadeMode*>(SceneAbove(this, 1));
    const Arcade::PlayerEntry* entry = mode != nullptr ? mode->GetPlayerEntry(0) : nullptr;
    if (owner != nullptr) {
        if (entry != nullptr && entry->run != nullptr && entry->run->finished != 0) {
            // The ending shows the first player's fighter, handed over as a 64-bit value.
            const int64_t fighter = entry->selection[0];
            // A negative fighter keeps its sign across both halves: -2 gives 0xFFFFFFFE low and
            // 0xFFFFFFFF high, while 17 gives 17 and 0.
            const uint64_t bits = static_cast<uint64_t>(fighter);
            owner->ExitCurrent(kExitEnding, static_cast<intptr_t>(bits & 0xFFFFFFFFu),
                               static_cast<intptr_t>(bits >> 32), 0, 0);
        } else {
            // No run to read counts as a run that goes on.
            owner->ExitCurrent(kExitNextStage, 1, 0, 0, 0);
        }
    }
    // Clears the step so that the exit is asked for once, not again at the next update.
    handle->SetFunctor(nullptr);
}

}  // namespace Prelk::GameEvents
