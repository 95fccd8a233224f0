// The video-upload options page.
#include "scenes/menu/option_youtube.h"

#include "data/records/option_data.h"
#include "data/records/option_settings.h"
#include "input/pad_types.h"
#include "scenes/offline/boot/root_services.h"
#include "ui/gfx_manager.h"
#include "ui/message_box_util.h"
#include "ui/movie_functions.h"
#include "video/video_controllers.h"

namespace Prelk::GameEvents {

namespace {

// Runs the page as a small state machine stepped by PostUpdate. CreateMovies or AdoptMovies
// supplies the movies, and Start then registers the callbacks and sends the stored size. Callbacks
// only store a size, switch the guide bar or open the reset question; the question's answer is
// polled on later updates. Leaving takes two stages: the page reports closing while the movie
// finishes, then back to menu once it sleeps.
constexpr uint32_t kResetFlags = 0x8001;  // YesNo | AltDecideSound
constexpr const char* kMovieName = "option_youtube.gfx";

// Looked up at each use instead of being kept, and null when there are no root services or they
// have no message box.
MessageBoxUtil* Dialogs() {
    IRootServices* root = GetRootServices();
    return root != nullptr ? root->GetMessageBox() : nullptr;
}

}  // namespace

OptionUIYoutube::OptionUIYoutube(Game::OptionData* options) : options_(options) {}

// Bars still held when the page is destroyed are unloaded here before their array is freed.
OptionUIYoutube::~OptionUIYoutube() {
    if (bars_ != nullptr)
        for (int i = 0; i < 2; ++i) bars_[i].Unload();
}

// Both movies are created even if the first one fails, and the page counts as ready only when both
// are valid.
bool OptionUIYoutube::CreateMovies(const GFx::FileTableHandle& files,
                                   const GFx::TranslationHandle& texts) {
    GFx::Manager* ui = GFx::Manager::GetInstance();
    ui->CreateMovie(&movie_, kMovieName, files, nullptr, 0);
    Game::SetMovieTranslation(&movie_, &texts);
    ui->CreateMovie(&title_, kOptionTitleMovie, files, nullptr, 0);
    Game::SetMovieTranslation(&title_, &texts);
    return movie_.IsValid() && title_.IsValid();
}

// Stands in for CreateMovies with movies made elsewhere; their translation is not set here.
void OptionUIYoutube::AdoptMovies(GFx::MovieHandle page, GFx::MovieHandle title) {
    movie_ = std::move(page);
    title_ = std::move(title);
}

// Goes to the title movie, not the page movie, and does nothing while there is no valid title.
void OptionUIYoutube::Communicate(const char* what, const char* text) {
    if (title_.IsValid())
        title_.Invoke("Communicate", GFx::ValueArray{GFx::Value(what), GFx::Value(text)},
                      nullptr);
}

void OptionUIYoutube::Start() {
    result_ = kOptionRunning;
    if (movie_.IsValid()) {
        // The callbacks are in place before the first Invoke, so the movie may call back while it
        // handles its parameters. They capture this, so the page must outlive any call the movie
        // makes.
        movie_.AddCallback("YOUTUBE_SETTING",
                           [this](const GFx::ValueArray& args) { return OnSetting(args); });
        movie_.AddCallback("RESET_TOKEN", [this](const GFx::ValueArray&) { return OnReset(); });
        movie_.AddCallback("OPENAVI_ID",
                           [this](const GFx::ValueArray& args) { return OnGuide(args); });
        // The record counts the sizes from 1, so a stored 2 is sent as 1; OnSetting adds the one
        // back. Without a record the movie gets 0.
        const Game::OptionYoutubeSetting* account =
            options_ != nullptr ? options_->GetYoutubeSetting() : nullptr;
        // The movie counts the sizes from 0.
        const int32_t size = account != nullptr ? account->GetState() - 1 : 0;
        movie_.Invoke("SetParameters",
                      GFx::ValueArray{GFx::Value::Number(0), GFx::Value::Number(size)}, nullptr);
    }
    ClearOptionFurtherCursors();
    if (movie_.IsValid())
        movie_.Invoke("SetInitialIndex",
                      GFx::ValueArray{GFx::Value::Number(GetOptionSubCursor())}, nullptr);
    Communicate("SET_TITLE", "ID_MEN_YOUTUBETITLE");
    Communicate("FADEIN", "");
    // The bars are built on the first Start only; a later one reuses them and just resets which is
    // shown.
    if (bars_ == nullptr) {
        bars_.reset(new Navigation[2]);
        for (int i = 0; i < 2; ++i) bars_[i].Load(guideResource_);
        static constexpr OptionGuideItem kBar0[] = {{10, "ID_NAV_0036"}, {14, "ID_NAV_0001"}};
        static constexpr OptionGuideItem kBar1[] = {{13, "ID_NAV_0000"}, {14, "ID_NAV_0001"}};
        BuildOptionGuide(&bars_[0], kBar0, 2);
        BuildOptionGuide(&bars_[1], kBar1, 2);
    }
    // Fade(0) brings a bar in and Fade(1) takes it out. shownBar_ must match what is on screen,
    // since OnGuide fades only when the number differs.
    shownBar_ = 0;
    bars_[0].Fade(0);
    bars_[1].Fade(1);
}

// Gives callers the same handlers the movie callbacks use; an unknown name returns an empty value.
GFx::Value OptionUIYoutube::Dispatch(const std::string& name, const GFx::ValueArray& args) {
    if (name == "YOUTUBE_SETTING") return OnSetting(args);
    if (name == "RESET_TOKEN") return OnReset();
    if (name == "OPENAVI_ID") return OnGuide(args);
    return GFx::Value();
}

// Edits a copy of the account so that its other fields are kept. Movie size 0 is stored as 1 and 1
// as 2, while any other number leaves the size alone.
GFx::Value OptionUIYoutube::OnSetting(const GFx::ValueArray& args) {
    int32_t v = 0;
    if (options_ != nullptr && Game::MovieArgToInt(args, 0, &v)) {
        Game::OptionYoutubeSetting account;
        account.CopyFrom(*options_->GetYoutubeSetting());
        // A size other than the two the recorder makes is refused by the record itself.
        if (v >= 0 && v <= 1) account.SetState(v + 1);
        options_->CopyYoutubeSetting(account);
    }
    return GFx::Value("");
}

GFx::Value OptionUIYoutube::OnReset() {
    // A second press while the question is up asks nothing more.
    if (state_ == kStateReset) return GFx::Value("");
    if (MessageBoxUtil* dialogs = Dialogs())
        dialog_ = dialogs->Open(kResetFlags, "ID_DLG_YT_RESET_TOKEN", 1, 0, 1);
    // The state changes even when no dialog could be opened; ResetStep then takes that as a no and
    // returns to idle.
    state_ = kStateReset;
    return GFx::Value("");
}

// Asking for the bar already shown is answered "OK." without a new fade. Only 0 and 1 are
// accepted, because the number indexes bars_.
GFx::Value OptionUIYoutube::OnGuide(const GFx::ValueArray& args) {
    int32_t bar = 0;
    if (!Game::MovieArgToInt(args, 0, &bar) || (bar != 0 && bar != 1)) return GFx::Value("ERROR");
    if (bar != shownBar_ && bars_ != nullptr) {
        bars_[bar].Fade(0);
        bars_[shownBar_].Fade(1);
    }
    shownBar_ = bar;
    return GFx::Value("OK.");
}

void OptionUIYoutube::PostUpdate() {
    switch (state_) {
        // The first update sends no input, so the movies advance once before IdleStep begins.
        case kStateNew:
            state_ = kStateIdle;
            break;
        case kStateIdle:
            IdleStep();
            break;
        case kStateReset:
            ResetStep();
            break;
        case kStateLeaving:
            // A movie that is no longer valid could never report sleeping, so it ends the wait at
            // once. The exit code is asked for but its value is not used, as this page has one way
            // out.
            if (OptionAnswerString(movie_, "GetState") == "SLEEPING" || !movie_.IsValid()) {
                OptionAnswerString(movie_, "GetExitCode");
                result_ = kOptionBackToMenu;
            }
            break;
        default:
            break;
    }
    // The movies advance after the state step in every state, so fades keep running while the
    // question is open or the page is leaving.
    Game::AdvanceMovie(&movie_);
    Game::AdvanceMovie(&title_);
    if (bars_ != nullptr)
        for (int i = 0; i < 2; ++i) bars_[i].Update();
}

void OptionUIYoutube::IdleStep() {
    Game::SendUiInput(&movie_, kOptionValueInputs, 0, Pad::kInputLayerFree);
    // The input may have asked for the reset: the question's answer is waited for first.
    if (state_ != kStateIdle) return;
    if (OptionAnswerString(movie_, "GetState") != "EXITINGNOW") return;
    state_ = kStateLeaving;
    // Closing is reported first; PostUpdate replaces it with back to menu later. Only the shown
    // bar needs fading, as the other is already out.
    result_ = kOptionClosing;
    if (bars_ != nullptr) bars_[shownBar_].Fade(1);
    Communicate("FADEOUT", "");
}

void OptionUIYoutube::ResetStep() {
    MessageBoxUtil* dialogs = Dialogs();
    // Without a dialog service nobody can answer: the reset is not made.
    const int32_t answer = dialogs != nullptr ? dialogs->GetResult(dialog_) : 1;
    // A negative result means the question is still open, 0 means yes, and anything else means no.
    if (answer < 0) return;
    // Back to idle before the answer is judged, so yes and no alike give the page its input again.
    state_ = kStateIdle;
    if (answer != 0) return;
    // The uploader's tokens are cleared even when there is no option record to update.
    if (Game::YoutubeUploadController* uploader = Game::YoutubeUploadController::GetInstance())
        uploader->ClearTokens();
    if (options_ == nullptr) return;
    Game::OptionYoutubeSetting account;
    account.CopyFrom(*options_->GetYoutubeSetting());
    // Forgetting the account keeps the video size the player chose.
    const int size = account.GetState();
    // The size is read before the account is cleared and set again after it; in another order the
    // clearing could take the size with it.
    account.ClearAccount();
    account.SetState(size);
    options_->CopyYoutubeSetting(account);
}

void OptionUIYoutube::Draw(int32_t layer) {
    DrawOptionPageMovies(&movie_, &title_, bars_.get(), layer);
}

void OptionUIYoutube::UnloadResources() {
    ReleaseOptionPageMovies(&movie_, &title_, &bars_);
    IOptionUI::UnloadResources();
}

// Running and closing both give -1, so the event gets its exit code only after the page has
// finished leaving.
int32_t OptionYoutubeEvent::ExitCodeOf(int32_t result) const {
    return result == kOptionBackToMenu ? 0 : -1;
}

// The caller owns the page, but the page keeps only a raw pointer to the options, which must
// outlive it.
std::unique_ptr<IOptionUI> OptionYoutubeEvent::MakePage(Game::OptionData* options) {
    return std::make_unique<OptionUIYoutube>(options);
}

}  // namespace Prelk::GameEvents
