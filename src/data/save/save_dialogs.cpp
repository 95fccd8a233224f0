// The save data's dialogs.
#include "data/save/save_dialogs.h"

#include <cctype>

#include "ui/message_box_util.h"

namespace Prelk::Game {

namespace {
SaveDialogs::ServiceSource serviceSource = nullptr;
SaveDialogs::AnswerSource answerSource;
SaveDialogRequest current;
int32_t currentHandle = 0;
bool askedOnce = false;

// The dialog service takes numbered texts: the number at the end of the identifier, -1 for an
// identifier that ends in a word.
int32_t TextNumber(const std::string& id) {
    size_t digits = id.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(id[digits - 1])) != 0) --digits;
    if (digits == id.size()) return -1;
    return std::stoi(id.substr(digits));
}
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
    askedOnce = false;
    GameEvents::MessageBoxUtil* service = GetService();
    currentHandle = service != nullptr ? service->Open(TextNumber(dialog.textId)) : 0;
    return currentHandle;
}

int32_t SaveDialogs::GetResult(int32_t handle) {
    if (handle != currentHandle || current.kind == kSaveDialogNoButtons) return -1;
    GameEvents::MessageBoxUtil* service = GetService();
    // A dialog that could not be shown (no dialog service) is taken as its cursor's answer, so
    // no request waits for an answer nobody can give.
    if (handle == 0) return service == nullptr ? current.cursor : -1;
    if (service == nullptr || service->GetCurrentHandle() != handle) return current.cursor;
    int32_t answer = -1;
    if (answerSource) {
        answer = answerSource(current);
    } else if (askedOnce) {
        answer = current.cursor;
    }
    askedOnce = true;
    if (answer < 0) return -1;
    service->Close(handle);
    return answer == 0 ? 0 : 1;
}

void SaveDialogs::Close(int32_t handle) {
    if (GameEvents::MessageBoxUtil* service = GetService()) service->Close(handle);
}

bool SaveDialogs::IsAnyShown() {
    GameEvents::MessageBoxUtil* service = GetService();
    return service != nullptr && service->GetCurrentHandle() != 0;
}

const std::string& SaveDialogs::GetLastTextId() {
    return current.textId;
}

}  // namespace Prelk::Game
