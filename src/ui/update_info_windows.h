// The two windows of the update information: a detail page (title, body and picture of one
// kind; shown directly it only closes, opened from the index it pages through every kind) and
// the index of every page. Both are movies of the service's resource, drawn at UI layer 256.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/flash_resource.h"
#include "ui/gfx_movie.h"
#include "ui/user_texture.h"

namespace Prelk::GameEvents::UpdateInfo {

inline constexpr int32_t kDetailKinds = 11;
inline constexpr int32_t kIndexKind = 11;
inline constexpr int32_t kNoMoreKind = 12;
inline constexpr int32_t kNoKind = -1;
inline constexpr uint32_t kWindowLayer = 256;
// Pads reach the pages at the dialog layer, which the service's windowless dialog holds.
inline constexpr uint32_t kDialogInputLayer = static_cast<uint32_t>(-16);

struct DetailPage {
    const char* mainType;
    int32_t picture;
    const char* titleId;
    const char* bodyId;
};
extern const DetailPage kDetailPages[kDetailKinds];

// The page an index's "GetIndex" answer chooses: a whole number 0-10, anything else the cancel
// (kNoMoreKind).
int32_t ChosenPage(const GFx::Value& answer);

// The picture of a page: the user-content picture of that number (tests install their own).
using PictureSource = Game::UserTextureHandle (*)(int32_t number);
Game::UserTextureHandle LoadUpdateInfoPicture(int32_t number);

class UpdateInfoWnd {
public:
    virtual ~UpdateInfoWnd() = default;
    virtual bool Create(const Game::FlashResource& resource) = 0;
    // Non-zero while the window runs, 0 once it has finished.
    virtual int32_t Update() = 0;
    virtual void Draw() = 0;
    virtual void Close() = 0;
    virtual int32_t GetNextKind() const = 0;
    virtual void EnableKeyClose() {}
};

class UpdateInfoWnd_Detail final : public UpdateInfoWnd {
public:
    UpdateInfoWnd_Detail(int32_t kind, bool direct, PictureSource pictures = nullptr);
    ~UpdateInfoWnd_Detail() override { Close(); }

    bool Create(const Game::FlashResource& resource) override;
    int32_t Update() override;
    void Draw() override;
    void Close() override;
    int32_t GetNextKind() const override { return nextKind_; }
    // F1 and Escape close the page too (pressed after it opened: a key held then does not).
    void EnableKeyClose() override { keyClose_ = true; }

    int32_t GetKind() const { return kind_; }
    bool IsDirect() const { return direct_; }
    const GFx::MovieHandle& GetMovie() const { return movie_; }

private:
    enum class Input { kNone, kDirect, kPaging };
    enum class Main { kNone, kPicture, kEnd };

    void DirectInput();
    void PagingInput();
    void Page(int32_t step);
    void RequestPicture();
    int32_t PictureStep();
    int32_t EndStep();
    void FadeOut(int32_t sound);

    GFx::MovieHandle movie_;
    int32_t kind_;
    int32_t nextKind_ = kNoKind;
    bool direct_;
    Game::UserTextureHandle pictures_[2];
    int32_t front_ = 0;
    Input input_ = Input::kNone;
    Main main_ = Main::kNone;
    bool drawn_ = false;
    bool keyClose_ = false;
    bool keyWasDown_ = true;
    PictureSource source_;
};

class UpdateInfoWnd_Index final : public UpdateInfoWnd {
public:
    ~UpdateInfoWnd_Index() override { Close(); }
    bool Create(const Game::FlashResource& resource) override;
    int32_t Update() override;
    void Draw() override;
    void Close() override;
    int32_t GetNextKind() const override { return chosen_; }

    const GFx::MovieHandle& GetMovie() const { return movie_; }

private:
    GFx::MovieHandle movie_;
    int32_t chosen_ = kNoKind;
    int32_t open_ = 0;  // 0 closed, 1 open, 2 finished
};

}  // namespace Prelk::GameEvents::UpdateInfo
