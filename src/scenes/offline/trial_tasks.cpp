// The trial battle's step list.
#include "scenes/offline/trial_tasks.h"

#include "battle/hud/pause/command_list.h"
#include "scenes/offline/trial_file.h"
#include "ui/movie_functions.h"

namespace Prelk::Game {

namespace {

constexpr int32_t kMovieSlot = 0;
constexpr uint32_t kListLayer = 16;
constexpr const char* kTextFolder = "ui\\command_list\\localize";

// A null text becomes an empty string, since constructing a std::string from a null pointer is
// undefined behaviour.
std::string TextOrEmpty(const char* text) {
    return text != nullptr ? text : std::string();
}

}  // namespace

TrialTasks::~TrialTasks() {
    Unload();
}

void TrialTasks::Load(int32_t fighter, bool latestSet) {
    // Dropping the old state first also clears a pending cursor or reload, so a step reported for
    // the previous trial does not reach the new movie.
    Unload();
    if (latestSet) resource_.AddLocalizedTextTable(kTextFolder, Pause::kCommandListCommonTexts);
    const std::string texts = Pause::CommandList::CommandListFileName(fighter);
    // A fighter without a text file gives an empty name, which is passed on as null. The pointer
    // comes from the local string and is valid only until Load returns.
    resource_.Load(kTrialTasksArchive, kTextFolder, texts.empty() ? nullptr : texts.c_str(),
                   nullptr);
    icons_.LoadCommandIcons();
    fighter_ = fighter;
}

bool TrialTasks::IsResourceReady() {
    // A movie maker replaces the archive, so neither the archive nor the icons are waited for.
    if (maker_) return true;
    // The icons are registered only once the archive is loaded, because the left test
    // short-circuits.
    return resource_.IsLoaded() && icons_.RegisterCommandIcons();
}

// The result movie uses the icons' load options, so callers go through IsResourceReady first.
bool TrialTasks::MakeMovie() {
    movie_ = maker_ ? maker_()
                    : MakeResourceMovie(resource_, kTrialTasksMovie, kMovieSlot,
                                        &icons_.GetLoadOptions());
    return movie_.IsValid();
}

bool TrialTasks::CreateIfLoaded() {
    if (!IsResourceReady()) return false;
    // An existing movie is kept, so this can be polled each frame without making a second one.
    if (movie_.IsValid()) return true;
    return MakeMovie();
}

void TrialTasks::SetTask(int32_t index, const std::string& text0, const std::string& text1,
                         const std::string& text2, const std::string& text3) {
    // Without a movie the call is dropped, not queued: steps have to be listed after
    // CreateIfLoaded has returned true.
    if (!movie_.IsValid()) return;
    movie_.Invoke("SetTask",
                  GFx::ValueArray{GFx::Value::Number(index), GFx::Value(text0), GFx::Value(text1),
                                  GFx::Value(text2), GFx::Value(text3)},
                  nullptr);
}

void TrialTasks::ClearAll() {
    if (movie_.IsValid()) movie_.InvokeNoArgs("ClearAllTask", nullptr);
}

void TrialTasks::SetPosition(float x, float y) {
    if (!movie_.IsValid()) return;
    movie_.Invoke("SetPosition", GFx::ValueArray{GFx::Value::Number(x), GFx::Value::Number(y)},
                  nullptr);
}

void TrialTasks::OnStep(int32_t index) {
    cursorPending_ = true;
    pendingIndex_ = index;
}

// The pending step is dropped before the movie check, so it is forgotten even when there is no
// movie, and a later Update cannot move the cursor away from 0. The movie is told at once instead
// of at the next Update.
void TrialTasks::ResetCursor() {
    pendingIndex_ = 0;
    cursorPending_ = false;
    if (!movie_.IsValid()) return;
    movie_.Invoke("SetTaskCursor", GFx::ValueArray{GFx::Value::Number(0)}, nullptr);
    movie_.Advance(0.0f);
}

// Unlike a reload this makes the movie within the call and leaves the rebuilt flag alone, so the
// caller has to list the steps itself. If the resources are not ready, the list is left without a
// movie.
void TrialTasks::Rebuild() {
    movie_.Reset();
    if (!IsResourceReady() || !MakeMovie()) return;
    movie_.Advance(0.0f);
    SetPosition(kTrialTasksX, kTrialTasksY);
}

void TrialTasks::Update(float seconds) {
    // Only the movie is dropped; the archive and the icons stay loaded. When they are ready, the
    // steps below make the new movie in this same call.
    if (reloadRequested_) {
        movie_.Reset();
        reloadRequested_ = false;
        createPending_ = true;
    }
    if (createPending_ && IsResourceReady()) canCreate_ = true;
    if (canCreate_ && createPending_ && !movie_.IsValid()) {
        // Both flags fall before the attempt, so a movie that fails to be made is not tried again
        // until another reload is requested.
        canCreate_ = false;
        createPending_ = false;
        if (MakeMovie()) {
            movie_.Advance(0.0f);
            rebuilt_ = true;
        }
    }
    if (!movie_.IsValid()) return;
    // This comes after the remaking, so a step reported before a reload reaches the new movie.
    // While there is no movie, the return above keeps the step pending.
    if (cursorPending_) {
        movie_.Invoke("SetTaskCursor", GFx::ValueArray{GFx::Value::Number(pendingIndex_)}, nullptr);
        cursorPending_ = false;
    }
    movie_.Advance(seconds);
}

void TrialTasks::Draw() {
    DrawMovie(&movie_, kListLayer);
}

void TrialTasks::Advance() {
    if (movie_.IsValid()) movie_.Advance(0.0f);
}

void TrialTasks::Unload() {
    movie_.Reset();
    resource_.Unload();
    icons_.Release();
    canCreate_ = createPending_ = rebuilt_ = reloadRequested_ = cursorPending_ = false;
    pendingIndex_ = 0;
}

void ListTrialSteps(TrialTasks* tasks, const TrialFile& file, int32_t level) {
    // Clearing first keeps steps of a longer earlier level from staying below a shorter one.
    tasks->ClearAll();
    const int32_t count = file.GetStepCount(level);
    for (int32_t step = 0; step < count; ++step) {
        // Each text is copied before the next call replaces it.
        const std::string text0 = TextOrEmpty(file.GetStepText(0, 0, level, step));
        const std::string text1 = TextOrEmpty(file.GetStepText(0, 1, level, step));
        const std::string text2 = TextOrEmpty(file.GetStepText(0, 2, level, step));
        tasks->SetTask(step, text0, text1, text2, std::string());
    }
}

}  // namespace Prelk::Game
