// One shown message box.
#include "ui/message_box_window.h"

#include <cstring>
#include <iterator>

#include "input/pad_system.h"
#include "sound/sound_manager.h"
#include "ui/gfx_manager.h"
#include "ui/message_box_resource.h"
#include "ui/movie_functions.h"
#include "ui/pad_queries.h"

namespace Prelk::GameEvents {

namespace {

// The dialog's own button texts, always present in its table when the main table has them.
constexpr const char* kButtonTextIds[] = {"ID_DLG_4000", "ID_DLG_4001", "ID_DLG_4002"};
// Kept apart from the list above because Build adds this text only when the main table has it.
constexpr const char* kCancelTextId = "ID_DLG_CANCEL";
// Buttons of a yes/no window: up, down and both face buttons.
constexpr uint32_t kYesNoInputs = 0xC3;

// MessageBoxCallbackCue picks one of these numbers and PlayCue hands it on unchanged. A negative
// number means silence there, so no cue here may be negative.
constexpr int32_t kCueOpen = 4;
constexpr int32_t kCueOpenInfo = 7;
constexpr int32_t kCueMove = 5;
constexpr int32_t kCueOk = 20;
constexpr int32_t kCueOkAlt = 2;
constexpr int32_t kCueCancel = 22;

// A string view must not be built from null, hence the first test. The search is case-sensitive
// and matches at any place: "Press <img" counts, "<IMG" does not.
bool ContainsImg(const char16_t* text) {
    if (text == nullptr) return false;
    return std::u16string_view(text).find(u"<img") != std::u16string_view::npos;
}

// Takes the callback's name so that the choice of sound stays in MessageBoxCallbackCue, which
// needs no movie and no sound system to answer.
void PlayCue(uint32_t flags, const char* callback) {
    const int32_t cue = MessageBoxCallbackCue(flags, callback);
    if (cue >= 0) Game::Sound::PlayGameSe(cue, 0);
}

}  // namespace

// The tests run in order and the first set bit wins, so moving a line changes what a request with
// several kind bits shows: YesNo together with Ok gives the yes/no movie. An input mask of 0 lets
// no press through to the movie.
MessageBoxKind GetMessageBoxKind(uint32_t flags, uint32_t decideMask) {
    if (flags & MessageBoxFlags::YesNo) return {"msg_box_yesno.gfx", kYesNoInputs};
    if (flags & MessageBoxFlags::Ok) return {"msg_box_ok.gfx", decideMask};
    if (flags & MessageBoxFlags::NoMenu) return {"msg_box_nomenu.gfx", 0};
    if (flags & MessageBoxFlags::NoMenuError) return {"msg_box_nomenu_error.gfx", 0};
    // Tested ahead of the three kinds below: NoWindow with OkInfo shows no window, while NoWindow
    // with Ok still shows the Ok box.
    if (flags & MessageBoxFlags::NoWindow) return {nullptr, 0};
    if (flags & MessageBoxFlags::NoIcon) return {"msg_box_noicon.gfx", 0};
    if (flags & MessageBoxFlags::OkInfo) return {"msg_box_ok_info.gfx", decideMask};
    if (flags & MessageBoxFlags::NoMenuCancel) return {"msg_box_nomenu_cancel.gfx", decideMask};
    return {nullptr, 0};
}

int32_t MessageBoxCallbackCue(uint32_t flags, const char* callback) {
    if (callback == nullptr) return -1;
    const std::string_view name(callback);
    if (name == "onOK") {
        // NoDecideSound is tested first, so it beats AltDecideSound when both are set.
        if (flags & MessageBoxFlags::NoDecideSound) return -1;
        return (flags & MessageBoxFlags::AltDecideSound) ? kCueOkAlt : kCueOk;
    }
    if (name == "onCancel") return (flags & MessageBoxFlags::NoDecideSound) ? -1 : kCueCancel;
    if (name == "onCreated") {
        // The kind can have a null movie, which strcmp must not see; such a request opens with cue
        // 4. With Ok and OkInfo both set the kind is Ok, so the cue is 4 and not 7.
        if (flags & MessageBoxFlags::NoOpenSound) return -1;
        // Only the information box has a sound of its own; every other kind opens with cue 4.
        return GetMessageBoxKind(flags, 0).movie != nullptr &&
                       std::strcmp(GetMessageBoxKind(flags, 0).movie, "msg_box_ok_info.gfx") == 0
                   ? kCueOpenInfo
                   : kCueOpen;
    }
    // No flag silences the cursor sound.
    if (name == "onMoveCursor") return kCueMove;
    return -1;
}

MessageBoxWindow::MessageBoxWindow(int32_t handle) : handle_(handle) {
    // Made once here; each Build passes this same handle when it creates the window movie.
    GFx::LoadOptions::Create(&loadOptions_);
}

MessageBoxWindow::~MessageBoxWindow() {
    // The movies may outlive the window in a queued display: they must not call back into it.
    window_.RemoveCallback(nullptr);
    background_.RemoveCallback(nullptr);
}

void MessageBoxWindow::Create(MessageBoxResource* resource, uint32_t flags,
                              const std::string& textId, int32_t cursor, int32_t player,
                              const MessageBoxTag* tags) {
    // Build reads these members, so they are set before it runs. Clearing the literal text matters
    // on a window used before, because OnCreated prefers it whenever it is not empty.
    flags_ = flags;
    player_ = player;
    textId_ = textId;
    text_.clear();
    cursor_ = cursor;
    Build(resource, tags);
}

void MessageBoxWindow::CreateText(MessageBoxResource* resource, uint32_t flags,
                                  const std::u16string& text, int32_t cursor, int32_t player) {
    flags_ = flags;
    player_ = player;
    // With no id Build looks up no message text; the literal string reaches the movie later,
    // through OnCreated.
    textId_.clear();
    text_ = text;
    cursor_ = cursor;
    Build(resource, nullptr);
}

void MessageBoxWindow::Build(MessageBoxResource* resource, const MessageBoxTag* tags) {
    // -1 stands for no answer. Both are reset so that a window created a second time does not
    // report the answer of its previous box.
    result_ = -1;
    decision_ = -1;
    Pad::ISystem* pads = Game::GetPadQuerySource().GetPadSystem();
    // Without a pad system the decide mask is 0, so an Ok box receives no press; a yes/no box
    // keeps its fixed mask.
    const MessageBoxKind kind = GetMessageBoxKind(flags_, pads != nullptr ? pads->GetDecideMask() : 0);
    inputMask_ = kind.inputMask;
    GFx::FileTableHandle files;
    GFx::TranslationHandle mainTexts;
    GFx::TranslationHandle patchTexts;
    if (resource != nullptr) {
        resource->GetFileTable(&files);
        resource->GetTranslation(&mainTexts);
        resource->GetPatchTranslation(&patchTexts);
    }
    GFx::Manager* ui = GFx::Manager::GetInstance();
    // One condition guards both movies. When it fails on a fresh window the state still starts at
    // Opening, and Hide then finishes the window at once.
    const bool canCreate = resource != nullptr && files && ui->HasUiSystem();
    if (canCreate && kind.movie != nullptr) {
        GFx::MovieCreateParams params;
        params.translation = &mainTexts;
        params.loadOptions = &loadOptions_;
        ui->CreateMovie(&window_, kind.movie, files, &params, kMessageBoxLoaderSlot);
    }
    if (window_.IsValid()) {
        GFx::TranslationHandle table;
        // The window movie gets a small table of its own, holding the button texts and the one
        // message, in place of the main table it was created with.
        GFx::TranslationDesc::Create(&table);
        for (const char* id : kButtonTextIds)
            GFx::TranslationDesc::SetText(table, id, GFx::TranslationDesc::FindText(mainTexts, id),
                                          0);
        if (const char16_t* cancel = GFx::TranslationDesc::FindText(mainTexts, kCancelTextId))
            GFx::TranslationDesc::SetText(table, kCancelTextId, cancel, 0);
        if (!textId_.empty()) {
            // The patch table is asked first, so a text found in both tables is shown in its
            // patched form.
            const char16_t* text = GFx::TranslationDesc::FindText(patchTexts, textId_.c_str());
            if (text == nullptr) text = GFx::TranslationDesc::FindText(mainTexts, textId_.c_str());
            // A text found in neither table is left out: the movie shows the id.
            if (text != nullptr) {
                // The last argument is 1 for a text with an image tag and 0 otherwise. The tags go
                // in afterwards, under the same id, and a list whose first tag is null counts as
                // empty.
                GFx::TranslationDesc::SetText(table, textId_.c_str(), text, ContainsImg(text) ? 1 : 0);
                if (tags != nullptr && tags[0].tag != nullptr)
                    GFx::TranslationDesc::SetTextWithTags(table, textId_.c_str(), tags);
            }
        }
        Game::SetMovieTranslation(&window_, &table);
    }
    // Independent of the window movie: a NoWindow request can still show the background alone.
    if (canCreate && (flags_ & MessageBoxFlags::NoBackground) == 0) {
        GFx::MovieCreateParams params;
        ui->CreateMovie(&background_, kMessageBoxBackgroundMovie, files, &params,
                        kMessageBoxLoaderSlot);
    }
    RegisterCallbacks();
    state_ = MessageBoxWindowState::Opening;
}

void MessageBoxWindow::RegisterCallbacks() {
    // The handlers hold a bare pointer to this window, which is why the destructor removes them.
    // The arguments a movie passes are dropped.
    auto bind = [this](void (MessageBoxWindow::*member)()) {
        return GFx::MovieCallback([this, member](const GFx::ValueArray&) {
            (this->*member)();
            return GFx::Value("");
        });
    };
    // Only one movie drives the state. If both reported their ends, a background that closed first
    // would finish the box while the window was still animating.
    if (!window_.IsValid()) {
        background_.AddCallback("onEndAction", bind(&MessageBoxWindow::OnEndAction));
        return;
    }
    window_.AddCallback("onEndAction", bind(&MessageBoxWindow::OnEndAction));
    window_.AddCallback("onOK", bind(&MessageBoxWindow::OnOk));
    window_.AddCallback("onCancel", bind(&MessageBoxWindow::OnCancel));
    window_.AddCallback("onCreated", bind(&MessageBoxWindow::OnCreated));
    window_.AddCallback("onPostReset", bind(&MessageBoxWindow::OnPostReset));
    window_.AddCallback("onMoveCursor", bind(&MessageBoxWindow::OnMoveCursor));
}

void MessageBoxWindow::Hide() {
    if (!window_.IsValid() && !background_.IsValid()) {
        state_ = MessageBoxWindowState::Finished;
        return;
    }
    // Set before the invokes, so an end reported while they run already finds Decided. A window
    // hidden unanswered keeps decision -1 and ends with result -1; one hidden after OK keeps 0.
    state_ = MessageBoxWindowState::Decided;
    const GFx::ValueArray hide{GFx::Value::Boolean(false)};
    if (window_.IsValid()) window_.Invoke("Show", hide, nullptr);
    if (background_.IsValid()) background_.Invoke("Show", hide, nullptr);
}

void MessageBoxWindow::Update(int32_t inputLayer) {
    // Presses made during the opening or closing animation are not forwarded.
    if (state_ == MessageBoxWindowState::Waiting) {
        // The pad of the other player is read first; player -1 reads player 1's first.
        const int32_t first = ((player_ + 1) % 2 + 2) % 2;
        const uint32_t layer = static_cast<uint32_t>(inputLayer);
        // Player 0 gives first = 1; players 1 and -1 give 0. The other pad is read only for a word
        // in which the first has nothing within the mask.
        Game::SendUiInputEither(&window_, inputMask_, first, layer);
        Game::SendUiInputEither(&background_, inputMask_, first, layer);
    }
    // Runs in every state, because the callbacks that move the state on come out of this advance.
    Game::AdvanceMovie(&window_);
    Game::AdvanceMovie(&background_);
}

void MessageBoxWindow::Draw(int32_t depth) {
    const uint32_t layer = static_cast<uint32_t>(depth);
    Game::DrawMovie(&background_, layer);
    Game::DrawMovie(&window_, layer);
}

void MessageBoxWindow::OnEndAction() {
    // The movie reports the end of opening and of closing by the same callback, so the state tells
    // them apart. While Waiting the report is ignored.
    if (state_ == MessageBoxWindowState::Decided) {
        state_ = MessageBoxWindowState::Finished;
        // The answer is published only here; between the press and this point GetDecision has it
        // and GetResult is still -1.
        result_ = decision_;
    } else if (state_ == MessageBoxWindowState::Opening) {
        state_ = MessageBoxWindowState::Waiting;
    }
}

void MessageBoxWindow::OnOk() {
    // Only a window waiting for its answer takes one: a late press changes nothing.
    if (state_ != MessageBoxWindowState::Waiting) return;
    decision_ = 0;
    state_ = MessageBoxWindowState::Decided;
    PlayCue(flags_, "onOK");
}

void MessageBoxWindow::OnCancel() {
    if (state_ != MessageBoxWindowState::Waiting) return;
    decision_ = 1;
    state_ = MessageBoxWindowState::Decided;
    PlayCue(flags_, "onCancel");
}

void MessageBoxWindow::OnCreated() {
    PlayCue(flags_, "onCreated");
    // An id is sent as it is, and the movie finds its text in the table Build attached.
    if (!text_.empty())
        window_.Invoke("SetText", GFx::ValueArray{GFx::Value::Wide(text_)}, nullptr);
    else
        window_.Invoke("SetText", GFx::ValueArray{GFx::Value(textId_)}, nullptr);
}

void MessageBoxWindow::OnPostReset() {
    window_.Invoke("SetItemIndex", GFx::ValueArray{GFx::Value::Number(cursor_)}, nullptr);
    // Both start at -1, meaning no position was set, and one negative coordinate is enough to skip
    // the call. SetPosition only stores the values, so a later change waits for the next
    // onPostReset.
    if (x_ >= 0 && y_ >= 0)
        window_.Invoke("SetPosition",
                       GFx::ValueArray{GFx::Value::Number(x_), GFx::Value::Number(y_)}, nullptr);
}

void MessageBoxWindow::OnMoveCursor() {
    PlayCue(flags_, "onMoveCursor");
}

}  // namespace Prelk::GameEvents
