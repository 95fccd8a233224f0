// The update information service.
#include "ui/update_info.h"

#include "input/em_keyboard_manager.h"
#include "ui/message_box_util.h"

namespace Prelk::GameEvents::UpdateInfo {

namespace {
UpdateInfoHost neutralHost;
UpdateInfoHost* installedHost = nullptr;

bool IsDetailKind(int32_t kind) {
    return kind >= 0 && kind < kDetailKinds;
}
}  // namespace

// Without a keyboard manager no key counts as held.
bool UpdateInfoHost::IsKeyDown(int virtualKey) {
    const Eva::EmKeyboardManager* keys = Eva::EmKeyboardManager::GetInstance();
    return keys != nullptr && keys->IsKeyDown(virtualKey);
}

void SetUpdateInfoHost(UpdateInfoHost* host) {
    installedHost = host;
}

UpdateInfoHost& GetUpdateInfoHost() {
    return installedHost != nullptr ? *installedHost : neutralHost;
}

UpdateInfo::~UpdateInfo() {
    if (window_) window_->Close();
}

bool UpdateInfo::IsSeen(int32_t kind) const {
    // The range check comes first because the kind becomes a shift count. With mask 0b1000, kind 3
    // shifts down to 1 and is seen; the index, kind 11, never is.
    return IsDetailKind(kind) && (GetUpdateInfoHost().GetSeenMask() >> kind & 1u) != 0;
}

void UpdateInfo::Enqueue(int32_t kind) {
    if (!IsDetailKind(kind) || IsSeen(kind)) return;
    queue_.push_back(kind);
}

void UpdateInfo::Show(int32_t kind, int32_t firstTime) {
    if (state_ == kShown) return;
    if (!IsDetailKind(kind) && kind != kIndexKind) return;  // 12, -1 and anything else
    if (IsDetailKind(kind) && firstTime == 1) {
        if (IsSeen(kind)) return;
        UpdateInfoHost& host = GetUpdateInfoHost();
        // The bit is set when the page is requested, not when it appears: mask 0b1000 and kind 4
        // give 0b11000.
        host.SetSeenMask(host.GetSeenMask() | 1u << kind);
    }
    requestedKind_ = kind;
    // A request made while another is opening just replaces the kind. Update sets kOpening itself
    // before a follow-up Show, so Open is skipped and one dialog and one loaded archive serve the
    // whole chain of pages.
    if (state_ != kOpening) Open();
    state_ = kOpening;
}

void UpdateInfo::Open() {
    if (MessageBoxUtil* dialogs = GetUpdateInfoHost().GetDialogService())
        inputDialog_ = dialogs->Open(kInputDialogFlags, "", 0, 0, 1);
    resources_.Load(kArchive, kTextFolder, kTextFile, nullptr);
}

void UpdateInfo::RequestClose() {
    ++closeRequests_;
    // Nothing open has nothing to close: the state word stays 0 for the scenes that read it.
    if (state_ != kIdle) state_ = kCloseRequested;
}

void UpdateInfo::Update() {
    switch (state_) {
        case kOpening: {
            // A failed load ends the service and drops the queue too.
            if (resources_.HasFailed()) {
                CloseAll();
                return;
            }
            if (!resources_.IsLoaded()) return;
            if (window_) window_->Close();
            if (requestedKind_ == kIndexKind) {
                window_ = std::make_shared<UpdateInfoWnd_Index>();
            } else {
                // Direct is false only after the index, which lets a page chosen there be leafed
                // through. lastKind_ must still hold the previous window's kind here, so it is
                // updated below.
                window_ = std::make_shared<UpdateInfoWnd_Detail>(requestedKind_,
                                                                 lastKind_ != kIndexKind, pictures_);
            }
            window_->Create(resources_);
            lastKind_ = requestedKind_;
            state_ = kShown;
            if (requestedKind_ == 10) window_->EnableKeyClose();
            return;
        }
        case kShown: {
            // Nonzero means the window is still running.
            if (window_->Update() != 0) return;
            const int32_t next = window_->GetNextKind();
            // The window's own follow-up goes before the queue; this is how the index leads to a
            // page.
            if (next != kNoMoreKind && (IsDetailKind(next) || next == kIndexKind)) {
                state_ = kOpening;
                Show(next, 0);
                return;
            }
            // The queue goes on; a kind seen since it was queued is passed over.
            while (!queue_.empty()) {
                const int32_t kind = queue_.front();
                queue_.pop_front();
                // Show would return early for a seen kind and leave kOpening with the old request,
                // which would open the previous page again.
                if (IsSeen(kind)) continue;
                state_ = kOpening;
                Show(kind, 1);
                return;
            }
            CloseAll();
            return;
        }
        case kCloseRequested:
            CloseAll();
            return;
        default:
            return;
    }
}

void UpdateInfo::Draw() {
    if (state_ == kShown && window_) window_->Draw();
}

void UpdateInfo::CloseAll() {
    if (window_) {
        window_->Close();
        window_.reset();
    }
    resources_.Unload();
    if (inputDialog_ != 0) {
        // The service is asked for again because the host may have changed or gone since the
        // dialog was opened.
        if (MessageBoxUtil* dialogs = GetUpdateInfoHost().GetDialogService())
            dialogs->Close(inputDialog_);
        inputDialog_ = 0;
    }
    state_ = kIdle;
    // With no last kind, the next page shown counts as direct.
    lastKind_ = kNoKind;
    requestedKind_ = kNoKind;
    queue_.clear();
}

}  // namespace Prelk::GameEvents::UpdateInfo
