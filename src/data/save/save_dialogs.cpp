// The save data's dialogs.
#include "data/save/save_dialogs.h"

namespace Prelk::Game {

namespace {
SaveDialogs::ServiceSource serviceSource = nullptr;
SaveDialogs::AnswerSource answerSource;
SaveDialogRequest current;
int32_t currentHandle = 0;
}  // namespace

void SaveDialogs::SetServiceSource(ServiceSource source) {
    serviceSource = source;
}

GameEvents::MessageBoxUtil* SaveDialogs::GetService() {
    return serviceSource != nullptr ? serviceSource() : nullptr;
}

void SaveDialogs::SetAnswerSource(AnswerSource source) {
    answerSource = std::move(source);
}

int32_t SaveDialogs::Open(const SaveDialogRequest& dialog) {
    current = dialog;
    GameEvents::MessageBoxUtil* service = GetService();
    const GameEvents::MessageBoxTag tags[2] = {{current.tag.c_str(), current.tagText.c_str()}, {}};
    currentHandle =
        service != nullptr
            ? service->Open(static_cast<uint32_t>(dialog.kind), dialog.textId, dialog.cursor, 0, 1,
                            current.tag.empty() ? nullptr : tags)
            : 0;
    return currentHandle;
}

int32_t SaveDialogs::GetResult(int32_t handle) {
    if (handle != currentHandle || current.kind == kSaveDialogNoButtons) return -1;
    GameEvents::MessageBoxUtil* service = GetService();
    // A dialog that could not be shown (no dialog service) is taken as its cursor's answer, so
    // no request waits for an answer nobody can give.
    if (handle == 0) return service == nullptr ? current.cursor : -1;
    if (service == nullptr) return current.cursor;
    // Still to be made, or on screen (a finished window stays readable until it is dropped).
    const bool there =
        service->GetRequestHandle() == handle || service->GetCurrentHandle() == handle;
    if (!answerSource) {
        const int32_t answer = service->GetResult(handle);
        if (answer >= 0) return answer;
        // Closed from outside without an answer: as if its cursor's button had been taken.
        return there ? -1 : current.cursor;
    }
    if (!there) return current.cursor;
    const int32_t answer = answerSource(current);
    if (answer < 0) return -1;
    service->Close(handle);
    return answer == 0 ? 0 : 1;
}

void SaveDialogs::Close(int32_t handle) {
    if (GameEvents::MessageBoxUtil* service = GetService()) service->Close(handle);
}

bool SaveDialogs::IsAnyShown() {
    GameEvents::MessageBoxUtil* service = GetService();
    return service != nullptr && (service->GetCurrentHandle() != 0 || service->GetRequestHandle() != 0);
}

const std::string& SaveDialogs::GetLastTextId() {
    return current.textId;
}

}  // namespace Prelk::Game
