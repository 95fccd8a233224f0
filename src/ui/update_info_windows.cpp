// The update information's detail page and index.
#include "ui/update_info_windows.h"

#include <cmath>
#include <string>

#include "input/pad_system.h"
#include "render/assets/em_texture.h"
#include "render/assets/em_texture_list.h"
#include "sound/sound_manager.h"
#include "ui/movie_functions.h"
#include "ui/pad_queries.h"
#include "ui/update_info.h"
#include "ui/user_resource.h"

namespace Prelk::GameEvents::UpdateInfo {

// Indexed by kind, so the order of the rows matters. The picture number equals the kind except for
// kind 9, which uses the "text" layout and -1.
const DetailPage kDetailPages[kDetailKinds] = {
    {"ss_text", 0, "ID_TU3_UPI_0100", "ID_TU3_UPI_0200"},
    {"ss_text", 1, "ID_TU3_UPI_0101", "ID_TU3_UPI_0201"},
    {"ss_text", 2, "ID_TU3_UPI_0102", "ID_TU3_UPI_0202"},
    {"ss_text", 3, "ID_TU3_UPI_0103", "ID_TU3_UPI_0203"},
    {"ss_text", 4, "ID_TU3_UPI_0104", "ID_TU3_UPI_0204"},
    {"ss_text", 5, "ID_TU3_UPI_0105", "ID_TU3_UPI_0205"},
    {"ss_text", 6, "ID_TU3_UPI_0106", "ID_TU3_UPI_0206"},
    {"ss_text", 7, "ID_TU3_UPI_0107", "ID_TU3_UPI_0207"},
    {"ss_text", 8, "ID_TU3_UPI_0108", "ID_TU3_UPI_0208"},
    {"text", -1, "ID_TU3_UPI_0109", "ID_TU3_UPI_0220"},
    {"ss_text", 10, "ID_TU3_UPI_0110", "ID_TU3_UPI_0221"},
};

namespace {

constexpr const char* kDetailMovie = "update_detail.gfx";
constexpr const char* kIndexMovie = "index_wnd.gfx";
constexpr const char* kPictureSlot = "update_ss";
constexpr uint32_t kLeft = 0x4;
constexpr uint32_t kRight = 0x8;
constexpr uint32_t kIndexInputMask = 195;
constexpr int kVkF1 = 0x70;
constexpr int kVkEscape = 0x1B;
constexpr int32_t kPageSound = 7;
constexpr int32_t kCloseSound = 20;
constexpr int32_t kBackSound = 3;

GFx::MovieHandle MakeMovie(const Game::FlashResource& resource, const char* name) {
    return Game::MakeResourceMovie(resource, name, 0);
}

void Call(const GFx::MovieHandle& movie, const char* name, const GFx::ValueArray& args = {}) {
    GFx::Value ignored;
    movie.Invoke(name, args, &ignored);
}

std::string State(const GFx::MovieHandle& movie) {
    GFx::Value v;
    movie.InvokeNoArgs("GetState", &v);
    return v.GetString();
}

// A missing handle, list or texture gives null instead of a failure.
D3D9::Texture* PictureTexture(const Game::UserTextureHandle& picture) {
    Eva::EmTextureList* list = picture ? picture->GetTextureList() : nullptr;
    Eva::EmTexture* texture = list != nullptr ? list->GetTexture(0) : nullptr;
    return texture != nullptr ? texture->GetDeviceTexture() : nullptr;
}

// Asked for at every use, so a changed button assignment counts at once; 0x40 stands in when there
// is no pad system.
uint32_t DecideMask() {
    Pad::ISystem* pads = Game::GetPadQuerySource().GetPadSystem();
    return pads != nullptr ? pads->GetDecideMask() : 0x40;
}
uint32_t CancelMask() {
    Pad::ISystem* pads = Game::GetPadQuerySource().GetPadSystem();
    return pads != nullptr ? pads->GetCancelMask() : 0x80;
}

bool FunctionKeyDown() {
    UpdateInfoHost& host = GetUpdateInfoHost();
    return host.IsKeyDown(kVkF1) || host.IsKeyDown(kVkEscape);
}

}  // namespace

int32_t ChosenPage(const GFx::Value& answer) {
    // Only a page the table has: anything else from the movie counts as cancelled.
    const double n = answer.GetNumber();
    // The type is tested as well as the value, so a string is refused even if it reads as a
    // number. 2.0 gives page 2; 2.5, 11 and infinity give kNoMoreKind. The range is checked before
    // the cast to an integer.
    const bool page = answer.GetType() == GFx::Value::kNumber && std::isfinite(n) && n >= 0 &&
                      n < kDetailKinds && n == std::floor(n);
    return page ? static_cast<int32_t>(n) : kNoMoreKind;
}

// The handle stays empty without user content, which PictureStep treats as a failed picture.
Game::UserTextureHandle LoadUpdateInfoPicture(int32_t number) {
    Game::UserTextureHandle picture;
    if (Game::UserResource* users = GetUpdateInfoHost().GetUserResource())
        users->GetUpdateInfoTexture(&picture, number);
    return picture;
}

// ---- the detail page ----

UpdateInfoWnd_Detail::UpdateInfoWnd_Detail(int32_t kind, bool direct, PictureSource pictures)
    : kind_(kind), direct_(direct), source_(pictures != nullptr ? pictures : &LoadUpdateInfoPicture) {}

bool UpdateInfoWnd_Detail::Create(const Game::FlashResource& resource) {
    movie_ = MakeMovie(resource, kDetailMovie);
    if (!movie_.IsValid()) return false;
    // The kind is used as an index without a check, so it must be 0..10; UpdateInfo::Show lets no
    // other detail kind through.
    const DetailPage& page = kDetailPages[kind_];
    Call(movie_, "MainType", {page.mainType});
    if (direct_) {
        Call(movie_, "PageSelectOff");
        input_ = Input::kDirect;
        Game::Sound::PlayGameSe(kPageSound, 0);
    } else {
        Call(movie_, "PageSelectOn");
        input_ = Input::kPaging;
    }
    // The movie counts pages from 1: kind 4 is page 5 of 11.
    Call(movie_, "Initialize",
         {page.titleId, GFx::Value::Number(kind_ + 1), GFx::Value::Number(kDetailKinds), page.bodyId});
    Call(movie_, "FadeIn");
    RequestPicture();
    main_ = Main::kPicture;
    drawn_ = true;
    // A key held as the page opens is not a press on it.
    keyWasDown_ = FunctionKeyDown();
    return true;
}

void UpdateInfoWnd_Detail::RequestPicture() {
    // Of the two slots, front_ is the picture on show and the other is the one being loaded, so
    // the old picture lasts until the new one is ready.
    Game::UserTextureHandle& back = pictures_[1 - front_];
    back = source_(kDetailPages[kind_].picture);
}

int32_t UpdateInfoWnd_Detail::Update() {
    if (!movie_.IsValid()) return 0;
    switch (input_) {
        case Input::kDirect:
            DirectInput();
            break;
        case Input::kPaging:
            PagingInput();
            break;
        case Input::kNone:
            break;
    }
    // Sampled after the input step, so that step compares this frame's key with the previous
    // frame's.
    keyWasDown_ = FunctionKeyDown();
    switch (main_) {
        case Main::kPicture:
            return PictureStep();
        case Main::kEnd:
            return EndStep();
        case Main::kNone:
            return 1;
    }
    return 1;
}

int32_t UpdateInfoWnd_Detail::PictureStep() {
    Game::UserTextureHandle& back = pictures_[1 - front_];
    // No picture at all (no user content) fails like a picture that does not load.
    if (!back || back->HasFailed()) return 0;
    if (back->IsReady()) {
        movie_.ReplaceImageTexture(kPictureSlot, PictureTexture(back));
        // The loaded picture becomes the front one, and the other slot is free for the next page.
        front_ = 1 - front_;
        main_ = Main::kEnd;
        Game::AdvanceMovie(&movie_);
    } else if (pictures_[front_] && pictures_[front_]->IsReady()) {
        // After a page change the previous picture stays bound and the movie runs on while the new
        // one loads. On the first page there is no front picture yet, so the movie stands still
        // until its picture arrives.
        movie_.ReplaceImageTexture(kPictureSlot, PictureTexture(pictures_[front_]));
        Game::AdvanceMovie(&movie_);
    }
    return 1;
}

int32_t UpdateInfoWnd_Detail::EndStep() {
    // The movie reports END once it has finished; until then each update moves it one step.
    if (State(movie_) == "END") {
        nextKind_ = kNoMoreKind;
        main_ = Main::kNone;
        drawn_ = false;
        return 0;
    }
    Game::AdvanceMovie(&movie_);
    return 1;
}

void UpdateInfoWnd_Detail::FadeOut(int32_t sound) {
    Call(movie_, "FadeOut");
    Game::Sound::PlayGameSe(sound, 0);
    // With input off, another press cannot start a second fade or sound. The window lives on until
    // EndStep sees END.
    input_ = Input::kNone;
}

void UpdateInfoWnd_Detail::DirectInput() {
    // Needs the key down now and up in the last frame, and EnableKeyClose beforehand.
    if (keyClose_ && FunctionKeyDown() && !keyWasDown_) {
        FadeOut(kCloseSound);
    } else if ((Game::GetPadTrigger(0, kDialogInputLayer) & DecideMask()) != 0) {
        FadeOut(kCloseSound);
    }
}

void UpdateInfoWnd_Detail::PagingInput() {
    const uint32_t repeat = Game::GetPadRepeat(0, kDialogInputLayer);
    // One action per frame: left goes before right, and paging before cancel.
    if (repeat & kLeft) {
        Page(-1);
    } else if (repeat & kRight) {
        Page(1);
    } else if ((Game::GetPadTrigger(0, kDialogInputLayer) & CancelMask()) != 0) {
        FadeOut(kBackSound);
    }
}

void UpdateInfoWnd_Detail::Page(int32_t step) {
    // Adding the page count keeps the dividend from going negative: from 0, step -1 gives 10 % 11
    // = 10, and from 10, step 1 gives 22 % 11 = 0.
    kind_ = (kind_ + step + kDetailKinds) % kDetailKinds;
    Game::Sound::PlayGameSe(kPageSound, 0);
    const DetailPage& page = kDetailPages[kind_];
    Call(movie_, "MainType", {page.mainType});
    Call(movie_, step < 0 ? "ChgLeft" : "ChgRight",
         {page.titleId, GFx::Value::Number(kind_ + 1), page.bodyId});
    // Lets go of a picture still loading for the page just left; the one on show is kept.
    pictures_[1 - front_].reset();
    RequestPicture();
    // Back to waiting for a picture, even if the previous page had already reached kEnd.
    main_ = Main::kPicture;
}

void UpdateInfoWnd_Detail::Draw() {
    if (drawn_ && movie_.IsValid()) Game::DrawMovie(&movie_, kWindowLayer);
}

// Can be called again without effect. Afterwards Update returns 0 and Draw does nothing, as the
// movie is no longer valid.
void UpdateInfoWnd_Detail::Close() {
    movie_.Reset();
    input_ = Input::kNone;
    main_ = Main::kNone;
    drawn_ = false;
    pictures_[0].reset();
    pictures_[1].reset();
}

// ---- the index ----

bool UpdateInfoWnd_Index::Create(const Game::FlashResource& resource) {
    movie_ = MakeMovie(resource, kIndexMovie);
    // 1 while the index runs, 2 once it has ended by itself and 0 after Close; Update and Draw
    // work only at 1.
    open_ = 1;
    chosen_ = kNoKind;
    return movie_.IsValid();
}

int32_t UpdateInfoWnd_Index::Update() {
    if (open_ != 1) return 0;
    // A movie that could not be made counts as cancelled, so the service moves on to its queue or
    // closes.
    if (!movie_.IsValid()) {
        chosen_ = kNoMoreKind;
        open_ = 2;
        return 0;
    }
    // Input stops once an answer is taken, while the movie plays on to its end.
    if (chosen_ == kNoKind) Game::SendUiInput(&movie_, kIndexInputMask, 0, kDialogInputLayer);
    const std::string state = State(movie_);
    // The movie may report DECIDE for several frames; testing chosen_ makes the first answer
    // final.
    if (state == "DECIDE" && chosen_ == kNoKind) {
        GFx::Value index;
        movie_.InvokeNoArgs("GetIndex", &index);
        chosen_ = ChosenPage(index);
    } else if (state == "CANCEL" && chosen_ == kNoKind) {
        chosen_ = kNoMoreKind;
    } else if (state == "END") {
        // A movie that ends without reporting a choice counts as cancelled.
        if (chosen_ == kNoKind) chosen_ = kNoMoreKind;
        open_ = 2;
        return 0;
    }
    Game::AdvanceMovie(&movie_);
    return 1;
}

void UpdateInfoWnd_Index::Draw() {
    if (open_ == 1 && movie_.IsValid()) Game::DrawMovie(&movie_, kWindowLayer);
}

void UpdateInfoWnd_Index::Close() {
    movie_.Reset();
    open_ = 0;
}

}  // namespace Prelk::GameEvents::UpdateInfo
