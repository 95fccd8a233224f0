// The message boxes' shared movies.
#include "ui/message_box_resource.h"

namespace Prelk::GameEvents {

// Both resources use the same archive and folder and differ only in the text file.
void MessageBoxResource::Load() {
    ++loadCount_;
    main_.Load(kMessageBoxArchive, kMessageBoxTextFolder, kMessageBoxTexts, nullptr);
    patch_.Load(kMessageBoxArchive, kMessageBoxTextFolder, kMessageBoxPatchTexts, nullptr);
}

// Tables given through UseTables count as loaded, whatever the two resources report.
bool MessageBoxResource::IsLoaded() const {
    return useTables_ || (main_.IsLoaded() && patch_.IsLoaded());
}

// Each resource is settled once loaded, failed or without a util. With main failed and patch
// loaded, this is true while IsLoaded stays false.
bool MessageBoxResource::IsSettled() const {
    const bool mainSettled = main_.IsLoaded() || main_.HasFailed() || main_.GetUtil() == nullptr;
    const bool patchSettled =
        patch_.IsLoaded() || patch_.HasFailed() || patch_.GetUtil() == nullptr;
    return IsLoaded() || (mainSettled && patchSettled);
}

// Given tables are kept, so IsLoaded remains true after this when they are in use.
void MessageBoxResource::Unload() {
    main_.Unload();
    patch_.Unload();
}

// Files come from the main resource only. Until it is loaded the caller's handle is reset, so it
// keeps no earlier table.
void MessageBoxResource::GetFileTable(GFx::FileTableHandle* out) const {
    if (out == nullptr) return;
    if (useTables_)
        *out = files_;
    else if (main_.IsLoaded())
        main_.GetFileTable(out);
    else
        out->reset();
}

void MessageBoxResource::GetTranslation(GFx::TranslationHandle* out) const {
    if (out == nullptr) return;
    if (useTables_)
        *out = mainTexts_;
    else
        main_.GetTranslation(out);
}

void MessageBoxResource::GetPatchTranslation(GFx::TranslationHandle* out) const {
    if (out == nullptr) return;
    if (useTables_)
        *out = patchTexts_;
    else
        patch_.GetTranslation(out);
}

// Once set, the flag makes all three getters ignore the loaded resources.
void MessageBoxResource::UseTables(const GFx::FileTableHandle& files,
                                   const GFx::TranslationHandle& main,
                                   const GFx::TranslationHandle& patch) {
    useTables_ = true;
    files_ = files;
    mainTexts_ = main;
    patchTexts_ = patch;
}

}  // namespace Prelk::GameEvents
