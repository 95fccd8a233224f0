// The trial task list panel.
#include "battle/hud/pause/trial_task_list.h"

#include <cstring>

#include "battle/hud/pause/command_list.h"
#include "battle/hud/pause/menu_services.h"
#include "data/records/progress_data.h"
#include "input/pad_system.h"
#include "sound/sound_manager.h"
#include "ui/movie_functions.h"
#include "ui/pad_queries.h"
#include "ui/ui_language.h"

namespace Prelk::Game::Pause {

namespace {

constexpr int32_t kMovieSlot = 0;
constexpr int32_t kLatestTrialSet = 1;
constexpr int32_t kOpenSound = 20;
constexpr int32_t kCloseSound = 3;
constexpr uint32_t kListLayer = 3;
constexpr uint32_t kGuideLayer = 5;
constexpr int32_t kGuideCloseButton = 9;

}  // namespace

// Stops at the first NUL or after kTaskFieldBytes, so a field with all 48 bytes in use gives 48
// characters and is not read past its end. A null field gives an empty string.
std::string TrialTaskText(const char* field) {
    if (field == nullptr) return std::string();
    size_t n = 0;
    while (n < ITrialRecord::kTaskFieldBytes && field[n] != '\0') ++n;
    return std::string(field, n);
}

// The callback captures this, and another handle may keep the movie alive longer than the list.
TrialTaskList::~TrialTaskList() {
    if (movie_.IsValid()) movie_.RemoveCallback(nullptr);
}

// Unload comes first because it clears trial_, so the new pointer must be stored after it. A null
// trial leaves the fighter at -1.
void TrialTaskList::Load(const ITrialRecord* trial) {
    Unload();
    trial_ = trial;
    fighter_ = trial != nullptr ? trial->GetFighter() : -1;
    const ProgressData* progress = GetMenuProgressData();
    const bool latest = progress != nullptr && progress->GetTrialSetFlag() == kLatestTrialSet;
    if (latest) resource_.AddLocalizedTextTable(kCommandListTextFolder, kCommandListCommonTexts);
    const std::string texts = CommandList::CommandListFileName(fighter_);
    // An empty file name is passed on as null, not as an empty string.
    resource_.Load(latest ? kLatestTrialTaskArchive : kTrialTaskArchive, kCommandListTextFolder,
                   texts.empty() ? nullptr : texts.c_str(), nullptr);
    icons_.LoadCommandIcons();
    guide_.Load(GetMenuGuides());
}

// Meant to be polled. The icons are registered only once the resource is loaded, and the movie is
// made only after both, since it takes the icons' load options. Later calls stop at the valid
// movie and do not set it up again.
bool TrialTaskList::IsReady() {
    if (!resource_.IsLoaded() || !icons_.RegisterCommandIcons()) return false;
    if (movie_.IsValid()) return true;
    const GFx::MovieHandle made =
        MakeResourceMovie(resource_, kTrialTaskMovie, kMovieSlot, &icons_.GetLoadOptions());
    if (!made.IsValid()) return false;
    AdoptMovie(made);
    return true;
}

// The old movie loses its callback before its handle is replaced, so it can no longer call into
// this list.
void TrialTaskList::AdoptMovie(const GFx::MovieHandle& movie) {
    if (movie_.IsValid()) movie_.RemoveCallback(nullptr);
    movie_ = movie;
    if (movie_.IsValid()) SetUp();
}

void TrialTaskList::SetUp() {
    // A missing or non-string argument becomes an empty action, which OnEndAction answers without
    // changing anything.
    movie_.AddCallback("onEndAction", [this](const GFx::ValueArray& args) {
        const std::string action = !args.empty() && args[0].GetType() == GFx::Value::kString
                                       ? args[0].GetString()
                                       : std::string();
        return GFx::Value(OnEndAction(action));
    });
    const char* language = GetUiLanguageCode();
    movie_.Invoke("SetLanguage", GFx::ValueArray{GFx::Value(language != nullptr ? language : "")},
                  nullptr);
    // Cleared first because SetUp runs for each adopted movie; otherwise the close icon and text
    // would be added again.
    guide_.Clear();
    guide_.AddIcon(kGuideCloseButton);
    guide_.AddText("ID_NAV_0001");
    guide_.Apply();
}

// Without a valid movie the player and observer stay as they were. The observer is a plain pointer
// used when the fade-out ends, so it must live until then.
void TrialTaskList::Open(int32_t player, PauseMenuObserver* observer) {
    if (!movie_.IsValid()) return;
    player_ = player;
    observer_ = observer;
    Fill(true);
}

// Reads the record again, so changed texts or another trial number show up. The guide is faded in
// but not applied again.
void TrialTaskList::Reshow() {
    if (movie_.IsValid()) Fill(false);
}

void TrialTaskList::Fill(bool applyGuide) {
    // Busy before the movie hears it: an end action it sends at once finds the list busy.
    busy_ = 1;
    movie_.Invoke("SetAction", GFx::ValueArray{GFx::Value::Number(0)}, nullptr);
    Sound::PlayGameSe(kOpenSound, 0);
    // A trial number the record does not hold lists nothing.
    int32_t trial = -1;
    int32_t count = 0;
    if (trial_ != nullptr) {
        trial = trial_->GetTrialNumber();
        if (trial >= 0 && trial < trial_->GetTrialCount()) count = trial_->GetTaskCount(trial);
    }
    // Empties the rows of the last filling, which a Reshow would otherwise add to.
    movie_.InvokeNoArgs("ClearAllTask", nullptr);
    for (int32_t i = 0; i < count; ++i) {
        // SetTask takes five arguments: the task's index, then its four texts. A null field still
        // adds an empty string, so the later texts keep their places.
        GFx::ValueArray args{GFx::Value::Number(i)};
        for (int32_t f = 0; f < ITrialRecord::kTaskFields; ++f)
            args.push_back(GFx::Value(TrialTaskText(trial_->GetTaskField(trial, i, f))));
        movie_.Invoke("SetTask", args, nullptr);
    }
    movie_.InvokeNoArgs("UpdateTasks", nullptr);
    if (applyGuide) guide_.Apply();
    guide_.Fade(0);
}

// The movie advances even without input, because busy_ is cleared only by an end action coming
// from the movie. Stopping it during a fade would leave the list busy.
void TrialTaskList::Update(bool hasInput) {
    if (!movie_.IsValid()) return;
    Pad::ISystem* pads = GetPadQuerySource().GetPadSystem();
    if (busy_ == 0 && hasInput && pads != nullptr &&
        (pads->GetTrigger(player_) & kTrialTaskCloseButton) != 0) {
        // Set before the movie is told, as in Fill. It also keeps further presses from starting
        // the fade-out again.
        busy_ = 1;
        movie_.Invoke("SetAction", GFx::ValueArray{GFx::Value::Number(1)}, nullptr);
        guide_.Fade(1);
        Sound::PlayGameSe(kCloseSound, 0);
    }
    guide_.Update();
    AdvanceMovie(&movie_);
}

void TrialTaskList::Draw() {
    DrawMovie(&movie_, kListLayer);
    guide_.Render(kGuideLayer);
}

// The movie goes before the resource and the icons it was made from. This also runs with nothing
// loaded, since Load starts with it.
void TrialTaskList::Unload() {
    if (movie_.IsValid()) movie_.RemoveCallback(nullptr);
    movie_.Reset();
    resource_.Unload();
    icons_.Release();
    trial_ = nullptr;
    guide_.Unload();
}

// Called by the movie when a fade ends. After a fade-out the closing is reported before the
// continue, and busy_ falls only after both, so the observer still finds the list busy. Other
// actions change nothing.
const char* TrialTaskList::OnEndAction(const std::string& action) {
    if (action == "fadein") {
        busy_ = 0;
    } else if (action == "fadeout") {
        if (observer_ != nullptr) {
            observer_->Notify(kNotifyTaskListClosed, 0);
            // The list's end always lets the trial run.
            observer_->Notify(kNotifyContinue, 0);
        }
        busy_ = 0;
    }
    return "end_action";
}

}  // namespace Prelk::Game::Pause
