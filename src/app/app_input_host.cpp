// The platform as the input devices see it.
#include "app/app_input_host.h"

#include "platform/config_store.h"

namespace Prelk {

bool AppInputHost::HasInputFocus() {
    Afx::System* platform = Afx::System::GetInstance();
    // Both conditions must hold, so a foreground window that reports no focus still counts as
    // having no input.
    return platform->IsWindowForeground() && platform->HasFocus() != 0;
}

bool AppInputHost::GetConfigValue(std::string_view key, std::string* value) {
    Afx::ConfigStore* store = Afx::System::GetInstance()->GetConfig();
    if (store == nullptr || value == nullptr) return false;
    char buffer[256] = {};
    // The key is copied into a std::string because a string_view need not end in a null character,
    // which c_str() guarantees. A failed lookup returns before the assignment below, so the
    // caller's string keeps its old content.
    if (!store->GetValue(std::string(key).c_str(), buffer, sizeof(buffer))) return false;
    *value = buffer;
    return true;
}

void AppInputHost::OnRawKeyEvent(const Afx::RawKeyboardMessage& event) {
    Afx::RawKeyEvent record;
    record.makeCode = event.makeCode;
    record.flags = event.flags;
    record.reserved = event.reserved;
    record.virtualKey = event.virtualKey;
    record.message = event.message;
    record.extraInformation = event.extraInformation;
    record.device = event.device;
    input_.OnRawKeyEvent(record);
}

void AppInputHost::Install() {
    Eva::EmSetInputHost(this);
    Afx::System::GetInstance()->SetRawKeyboardSink(this);
}

void AppInputHost::Remove() {
    // The host is cleared only while it is still this object, so another one installed since then
    // stays in place.
    if (Eva::EmGetInputHost() == this) Eva::EmSetInputHost(nullptr);
    Afx::System::GetInstance()->SetRawKeyboardSink(nullptr);
}

}  // namespace Prelk
