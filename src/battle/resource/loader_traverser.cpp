// Load requests and the loader traversal.
#include "battle/resource/loader_traverser.h"

#include <utility>


namespace Prelk::Game::Battle {

namespace {
// A function-local static is built on first use, so it is ready even for a call made during
// program start-up. It is kept apart from list_, so replacing the loaders does not disturb a
// traversal that is already started.
std::vector<ILoader*>& ConfiguredLoaders() {
    static std::vector<ILoader*> loaders;
    return loaders;
}
// Constant-initialised: the battle system registers it while the program starts up.
LoaderTraverser::GameLoaderSource gameLoaderSource = nullptr;
}  // namespace

LoadRequest MakeLoadRequest(int32_t kind, const BattleSetup& setup, int32_t side) {
    LoadRequest request;
    request.Kind = kind;
    request.Rule = setup.Block.Rule;
    switch (kind) {
        case kLoadFighter: {
            // The mask keeps the index at 0 or 1: side 2 reads player 0. OpponentFighter is left
            // at -1 here for the requester to fill in.
            const BattlePlayerSetup& p = setup.Players[side & 1];
            request.Target = side & 1;
            request.Fighter = p.Fighter;
            request.Costume = p.Costume;
            request.Color = p.Color;
            request.VoiceFlag = p.VoiceFlag;
            request.FinishSelect = p.FinishSelect;
            request.Regulation = p.Regulation;
            break;
        }
        case kLoadStage:
            request.Target = setup.Block.Stage;
            break;
        case kLoadAll:
            // Only the address is kept, so the set-up must outlive the request.
            request.Setup = &setup;
            break;
        default:
            break;
    }
    return request;
}

// Two players give five records, with the stage at index 3; one player gives four, with the stage
// at index 2. Readers should therefore go by Kind and count, not by a fixed index.
LoadRequestSet MakeLoadPhaseRequests(const BattleSetup& setup) {
    LoadRequestSet set;
    set.requests[set.count++] = MakeLoadRequest(kLoadCommon, setup);
    // The kSideCount bound keeps a larger PlayerCount from reading past the players or overfilling
    // the set.
    for (int32_t side = 0; side < kSideCount && side < setup.Block.PlayerCount; ++side)
        set.requests[set.count++] = MakeLoadRequest(kLoadFighter, setup, side);
    set.requests[set.count++] = MakeLoadRequest(kLoadStage, setup);
    set.requests[set.count++] = MakeLoadRequest(kLoadAll, setup);
    return set;
}

LoaderTraverser* LoaderTraverser::GetInstance() {
    static LoaderTraverser instance;
    return &instance;
}

void LoaderTraverser::SetLoaders(std::vector<ILoader*> loaders) {
    ConfiguredLoaders() = std::move(loaders);
}

void LoaderTraverser::SetGameLoaderSource(GameLoaderSource source) {
    gameLoaderSource = source;
}

// The source is called now, but its loaders are used only from the next Initialize.
void LoaderTraverser::UseGameLoaders() {
    SetLoaders(gameLoaderSource != nullptr ? gameLoaderSource() : std::vector<ILoader*>{});
}

int32_t LoaderTraverser::Initialize() {
    // Drops the list of an earlier start, so loaders are not appended twice. Null entries are
    // skipped below, which lets the walks call each loader without a check.
    ClearList();
    for (ILoader* loader : ConfiguredLoaders())
        if (loader != nullptr) list_.push_back(loader);
    for (ILoader* loader : list_) {
        const int32_t result = loader->Initialize();
        // The loaders after a failing one are not initialised; the traverser stays stopped and
        // keeps no list, so nothing later reaches a loader it never started.
        if (result < 0) {
            ClearList();
            return result;
        }
    }
    started_ = true;
    return 0;
}

void LoaderTraverser::Finalize() {
    if (!started_) return;
    // Loaders are finalized before ClearList calls Delete on them, since a loader may override
    // Delete to free itself.
    for (ILoader* loader : list_) loader->Finalize();
    ClearList();
    started_ = false;
}

void LoaderTraverser::ClearList() {
    for (ILoader* loader : list_) loader->Delete();
    list_.clear();
}

void LoaderTraverser::LoadResident() {
    if (started_)
        for (ILoader* loader : list_) loader->LoadResident();
}

void LoaderTraverser::UnloadResident() {
    if (started_)
        for (ILoader* loader : list_) loader->UnloadResident();
}

void LoaderTraverser::Acquire(const LoadRequest& request) {
    if (started_)
        for (ILoader* loader : list_) loader->Acquire(request);
}

void LoaderTraverser::Release(const LoadRequest& request) {
    if (started_)
        for (ILoader* loader : list_) loader->Release(request);
}

void LoaderTraverser::ReleaseAll() {
    if (started_)
        for (ILoader* loader : list_) loader->ReleaseAll();
}

void LoaderTraverser::Prepare(const LoadRequest& request) {
    if (started_)
        for (ILoader* loader : list_) loader->Prepare(request);
}

// Stops at the first refusal, so later loaders may not be asked at all and must not count on being
// polled. With an empty list the answer is true.
bool LoaderTraverser::CanLoad(const LoadRequest& request) {
    if (!started_) return false;
    for (ILoader* loader : list_)
        if (!loader->CanLoad(request)) return false;
    return true;
}

// Before the start the answer is false, so a caller that polls keeps waiting instead of going on
// without its files.
bool LoaderTraverser::IsLoaded(const LoadRequest& request) {
    if (!started_) return false;
    for (ILoader* loader : list_)
        if (!loader->IsLoaded(request)) return false;
    return true;
}

// The first error in list order wins: loaders answering 0, 7 and -5 give 7. Before the start there
// is no error, although IsLoaded is false too.
int32_t LoaderTraverser::GetError(const LoadRequest& request) {
    if (!started_) return 0;
    for (ILoader* loader : list_)
        if (const int32_t error = loader->GetError(request); error != 0) return error;
    return 0;
}

}  // namespace Prelk::Game::Battle
