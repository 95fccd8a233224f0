// The update information: full-screen notice pages about features that updates added, eleven
// detail pages (kinds 0-10) and their index (kind 11), one window at a time. A page shown as a
// first-time page is marked in the save data's seen mask and is not shown that way again; pages
// queued behind it follow when it closes. The root scene owns the service, updates it after
// the dialog services, draws it, asks it to close when the running scene stops, and installs
// the host through which it reaches the seen mask and the root's dialog service.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "ui/flash_resource.h"
#include "ui/update_info_windows.h"

namespace Prelk::GameEvents {
class MessageBoxUtil;
}
namespace Prelk::Game {
class UserResource;
}

namespace Prelk::GameEvents::UpdateInfo {

inline constexpr const char* kArchive = "ui\\update_info\\update_info.emz";
inline constexpr const char* kTextFolder = "ui\\update_info\\localize";
inline constexpr const char* kTextFile = "update_info.m4s";
// The windowless dialog that keeps the scene below from the pads: NoWindow | NoDecideSound.
inline constexpr uint32_t kInputDialogFlags = 0x2010;

// What the service reaches outside the UI. Without a host nothing is seen and no dialog holds
// the input.
class UpdateInfoHost {
public:
    virtual ~UpdateInfoHost() = default;
    virtual uint32_t GetSeenMask() { return 0; }
    // Stores the mask and marks the save data modified.
    virtual void SetSeenMask(uint32_t mask) { (void)mask; }
    virtual MessageBoxUtil* GetDialogService() { return nullptr; }
    // Where the pages' pictures come from.
    virtual Game::UserResource* GetUserResource() { return nullptr; }
    // Whether a keyboard holds the key down (the engine's keyboards by default).
    virtual bool IsKeyDown(int virtualKey);
};
// Not owned; null goes back to the neutral host.
void SetUpdateInfoHost(UpdateInfoHost* host);
UpdateInfoHost& GetUpdateInfoHost();

class UpdateInfo {
public:
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kOpening = 2;
    static constexpr int32_t kShown = 3;
    static constexpr int32_t kCloseRequested = 4;

    explicit UpdateInfo(PictureSource pictures = nullptr) : pictures_(pictures) {}
    ~UpdateInfo();
    UpdateInfo(const UpdateInfo&) = delete;
    UpdateInfo& operator=(const UpdateInfo&) = delete;

    // Queues a detail kind not seen yet; a seen one (or a kind outside 0-10) changes nothing.
    void Enqueue(int32_t kind);
    void Show(int32_t kind, int32_t firstTime);
    void RequestClose();
    void Update();
    void Draw();

    // The state word scenes read: 0 while nothing is shown or opening.
    int32_t GetWindowState() const { return state_; }
    int32_t GetLastKind() const { return lastKind_; }
    int32_t GetRequestedKind() const { return requestedKind_; }
    const std::deque<int32_t>& GetQueue() const { return queue_; }
    UpdateInfoWnd* GetWindow() const { return window_.get(); }
    int32_t GetInputDialog() const { return inputDialog_; }
    // Close requests so far (the root scene's tests).
    int32_t GetCloseRequestCount() const { return closeRequests_; }

private:
    bool IsSeen(int32_t kind) const;
    void Open();
    void CloseAll();

    int32_t state_ = kIdle;
    Game::FlashResource resources_;
    int32_t lastKind_ = kNoKind;
    int32_t requestedKind_ = kNoKind;
    int32_t inputDialog_ = 0;
    std::shared_ptr<UpdateInfoWnd> window_;
    std::deque<int32_t> queue_;
    PictureSource pictures_;
    int32_t closeRequests_ = 0;
};

}  // namespace Prelk::GameEvents::UpdateInfo
