// The option pages' shared loading and the value pages' pattern.
#include "data/menu/option_ui.h"

#include <algorithm>

#include "data/records/option_data.h"
#include "data/records/progress_data.h"
#include "input/pad_types.h"
#include "ui/gfx_manager.h"
#include "ui/movie_functions.h"
#include "ui/pad_queries.h"

namespace Prelk::GameEvents {

// Loads the resources the option pages share, keeps the menu cursors in the progress data, and
// runs a value page from opening to exit. A page goes through LoadResources, CreateMovie and
// Start, then PostUpdate and Draw while it is shown, and UnloadResources at the end. PostUpdate
// drives step_ from a first idle update to running and then closing, guided by the state strings
// the page's movie reports, and result_ tells the owner how far it has come. Two guide bars exist
// side by side, with shownBar_ as the index of the one faded in.
IOptionUI::~IOptionUI() {
    resource_.Unload();
}

bool IOptionUI::LoadResources() {
    resource_.AddLocalizedTextTable(kOptionTextFolder, "option_tu04.m4s");
    resource_.AddLocalizedTextTable(kOptionTextFolder, "option_tu03.m4s");
    return resource_.Load(kOptionMovieArchive, kOptionTextFolder, kOptionPatchTexts,
                          kOptionImageArchive);
}

// Returns 0 until the resource is loaded, so the call can be repeated. A 1 means that CreateMovies
// has run, not that the movies are valid; the page's methods test the handles themselves.
int IOptionUI::CreateMovie() {
    if (!resource_.IsLoaded()) return 0;
    GFx::FileTableHandle files;
    GFx::TranslationHandle texts;
    resource_.GetFileTable(&files);
    resource_.GetTranslation(&texts);
    CreateMovies(files, texts);
    return 1;
}

void IOptionUI::UnloadResources() {
    resource_.Unload();
}

// Rebuilds the bar from nothing. A negative icon stands for a line break and its text is ignored,
// so icons 3, -1, 5 give icon 3, a new line, then icon 5. A null text leaves an icon without a
// label.
void BuildOptionGuide(Navigation* bar, const OptionGuideItem* items, size_t count) {
    if (bar == nullptr) return;
    bar->Clear();
    for (size_t i = 0; i < count; ++i) {
        if (items[i].icon < 0) {
            bar->AddNewLine();
            continue;
        }
        bar->AddIcon(items[i].icon);
        if (items[i].text != nullptr) bar->AddText(items[i].text);
    }
    bar->Apply();
}

namespace {

// Null when there is no progress data; the getters then answer 0 and the setters do nothing.
Game::ProgressData::MenuCursors* Cursors() {
    Game::ProgressData* progress = Game::GetRootProgressData();
    return progress != nullptr ? &progress->GetMenuCursors() : nullptr;
}

// The 28 bytes after the sub-page word: the first seven further words.
constexpr size_t kFurtherWords = 7;

}  // namespace

int32_t GetOptionMenuCursor() {
    const auto* c = Cursors();
    return c != nullptr ? c->topList : 0;
}

// The sub-page index is stored in the versusMenu word.
int32_t GetOptionSubCursor() {
    const auto* c = Cursors();
    return c != nullptr ? c->versusMenu : 0;
}

// The sub-page and further cursors belong to the entry chosen before, so a new top index sets them
// back to 0.
void StoreOptionMenuCursor(int32_t index) {
    auto* c = Cursors();
    if (c == nullptr) return;
    c->topList = index;
    c->versusMenu = 0;
    std::fill(c->further.begin(), c->further.begin() + kFurtherWords, 0);
}

void StoreOptionSubCursor(int32_t index) {
    auto* c = Cursors();
    if (c == nullptr) return;
    c->versusMenu = index;
    std::fill(c->further.begin(), c->further.begin() + kFurtherWords, 0);
}

void ClearOptionFurtherCursors() {
    auto* c = Cursors();
    if (c != nullptr) std::fill(c->further.begin(), c->further.begin() + kFurtherWords, 0);
}

// An invalid movie, a failed call and an answer that is not a string all give an empty string. It
// matches none of the state names the steps compare with, so a page simply stays in its step.
std::string OptionAnswerString(const GFx::MovieHandle& movie, const char* function) {
    if (!movie.IsValid()) return std::string();
    GFx::Value out;
    if (!movie.InvokeNoArgs(function, &out) || out.GetType() != GFx::Value::kString)
        return std::string();
    return out.GetString();
}

OptionValuePage::OptionValuePage(Game::OptionData* options, const char* movieName,
                                 const char* settingCallback, const char* titleId)
    : options_(options),
      movieName_(movieName),
      settingCallback_(settingCallback),
      titleId_(titleId) {}

// The bars are still there only if UnloadResources was not called first, since that resets the
// pointer.
OptionValuePage::~OptionValuePage() {
    if (bars_ != nullptr)
        for (int i = 0; i < 2; ++i) bars_[i].Unload();
}

bool OptionValuePage::CreateMovies(const GFx::FileTableHandle& files,
                                   const GFx::TranslationHandle& texts) {
    GFx::Manager* ui = GFx::Manager::GetInstance();
    ui->CreateMovie(&movie_, movieName_.c_str(), files, nullptr, 0);
    Game::SetMovieTranslation(&movie_, &texts);
    ui->CreateMovie(&title_, kOptionTitleMovie, files, nullptr, 0);
    Game::SetMovieTranslation(&title_, &texts);
    return movie_.IsValid() && title_.IsValid();
}

void OptionValuePage::AdoptMovies(GFx::MovieHandle page, GFx::MovieHandle title) {
    movie_ = std::move(page);
    title_ = std::move(title);
}

// Routes by name to the same handlers that Start registers as movie callbacks. An unknown name
// gives a default value.
GFx::Value OptionValuePage::Dispatch(const std::string& name, const GFx::ValueArray& args) {
    if (name == settingCallback_) return OnSetting(args);
    if (name == "OPENAVI_ID") return OpenGuide(args);
    return GFx::Value();
}

void OptionValuePage::Communicate(const char* what, const char* text) {
    if (title_.IsValid())
        title_.Invoke("Communicate", GFx::ValueArray{GFx::Value(what), GFx::Value(text)},
                      nullptr);
}

void OptionValuePage::Start() {
    result_ = kOptionRunning;
    if (movie_.IsValid()) {
        // The callbacks only record into the working copy: they never touch the movie's life.
        movie_.AddCallback(settingCallback_.c_str(), [this](const GFx::ValueArray& args) {
            return OnSetting(args);
        });
        movie_.AddCallback("OPENAVI_ID",
                           [this](const GFx::ValueArray& args) { return OpenGuide(args); });
    }
    BeforeParameters();
    SendParameters(0);
    if (RemembersCursor()) {
        // Clears only the deeper cursors; the sub-page index read just below survives.
        ClearOptionFurtherCursors();
        GFx::Value shown;
        if (movie_.IsValid() &&
            movie_.Invoke("SetInitialIndex",
                          GFx::ValueArray{GFx::Value::Number(GetOptionSubCursor())}, &shown)) {
            int32_t bar = 0;
            // The answer indexes the two bars, so anything but 0 or 1 is dropped and shownBar_
            // stays as it was.
            if (Game::MovieArgToInt(GFx::ValueArray{shown}, 0, &bar) && (bar == 0 || bar == 1))
                shownBar_ = bar;
        }
    } else {
        shownBar_ = 0;
    }
    Communicate("SET_TITLE", titleId_.c_str());
    Communicate("FADEIN", "");
    // The bars are loaded once and kept, so a later Start only fills them again.
    if (bars_ == nullptr) {
        bars_.reset(new Navigation[2]);
        for (int i = 0; i < 2; ++i) bars_[i].Load(guideResource_);
    }
    BuildBars(&bars_[0], &bars_[1]);
    bars_[shownBar_].Fade(0);
}

// With bar 0 shown, a request for 1 fades bar 1 in and bar 0 out; asking for the shown bar again
// fades nothing. Before Start has made the bars, only the index is recorded, and Start then fades
// in the bar it names.
GFx::Value OptionValuePage::OpenGuide(const GFx::ValueArray& args) {
    int32_t n = -1;
    if (!Game::MovieArgToInt(args, 0, &n) || (n != 0 && n != 1)) return GFx::Value("ERROR");
    if (n != shownBar_ && bars_ != nullptr) {
        bars_[n].Fade(0);
        bars_[shownBar_].Fade(1);
    }
    shownBar_ = n;
    return GFx::Value("OK.");
}

// Step 0 lets the movies advance once before the page sends input or asks for a state. They go on
// advancing in the closing step too, which the page needs to reach its sleeping state.
void OptionValuePage::PostUpdate() {
    switch (step_) {
        case 0:
            step_ = 1;
            break;
        case 1:
            RunningStep();
            break;
        case 2:
            ClosingStep();
            break;
        default:
            break;
    }
    Game::AdvanceMovie(&movie_);
    Game::AdvanceMovie(&title_);
    if (bars_ != nullptr)
        for (int i = 0; i < 2; ++i) bars_[i].Update();
}

void OptionValuePage::RunningStep() {
    Game::SendUiInput(&movie_, kOptionValueInputs, 0, Pad::kInputLayerFree);
    // Only "X" alone resets: with another button newly pressed it is part of something else.
    if (Game::GetPadTrigger(0, Pad::kInputLayerFree) == kOptionButtonX) {
        ResetSetting();
        SendParameters(1);
    }
    if (OptionAnswerString(movie_, "GetState") == "EXITINGNOW") {
        // Leaving step 1 here makes the bar's fade and the title's FADEOUT happen once per exit.
        step_ = 2;
        result_ = kOptionClosing;
        if (bars_ != nullptr) bars_[shownBar_].Fade(1);
        Communicate("FADEOUT", "");
    }
}

// Waits for the movie to sleep, then turns its exit code into a result. A code that maps to
// kOptionRunning is not an answer yet, so the next update asks again.
void OptionValuePage::ClosingStep() {
    if (OptionAnswerString(movie_, "GetState") != "SLEEPING") return;
    bool deeper = false;
    const int32_t result = ResultOfExitCode(OptionAnswerString(movie_, "GetExitCode"), &deeper);
    if (result == kOptionRunning) return;
    if (deeper) {
        GFx::Value index;
        int32_t item = 0;
        if (movie_.InvokeNoArgs("GetDynWndItemIndex", &index))
            Game::MovieArgToInt(GFx::ValueArray{index}, 0, &item);
        // Remembers the item a deeper page was opened from, so that Start can hand it to
        // SetInitialIndex on the way back. It stays 0 when the movie gives no index.
        StoreOptionSubCursor(item);
    }
    result_ = result;
}

// A non-null bars has to point to two bars. They draw ten layers up from the movies: layer 5 puts
// them on 15.
void DrawOptionPageMovies(GFx::MovieHandle* movie, GFx::MovieHandle* title, Navigation* bars,
                          int32_t layer) {
    Game::DrawMovie(movie, static_cast<uint32_t>(layer));
    Game::DrawMovie(title, static_cast<uint32_t>(layer));
    if (bars != nullptr)
        for (int i = 0; i < 2; ++i) bars[i].Render(static_cast<uint32_t>(layer + 10));
}

// Each bar is unloaded while the array still exists. The pointer is null afterwards, so a repeated
// call skips the bars.
void ReleaseOptionPageMovies(GFx::MovieHandle* movie, GFx::MovieHandle* title,
                             std::unique_ptr<Navigation[]>* bars) {
    if (*bars != nullptr) {
        for (int i = 0; i < 2; ++i) (*bars)[i].Unload();
        bars->reset();
    }
    movie->Reset();
    title->Reset();
}

void OptionValuePage::Draw(int32_t layer) {
    DrawOptionPageMovies(&movie_, &title_, bars_.get(), layer);
}

// The movies were created from the resource's file table, so they are let go before the resource
// is unloaded.
void OptionValuePage::UnloadResources() {
    ReleaseOptionPageMovies(&movie_, &title_, &bars_);
    IOptionUI::UnloadResources();
}

}  // namespace Prelk::GameEvents
