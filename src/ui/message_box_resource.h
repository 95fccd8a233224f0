// The movies of every message box, loaded once and shared by all dialog services: the main
// resource gives the file table and the base texts, the patch resource texts that take
// precedence over them. Both come from "ui\msg_box\msg_box.emz" with the texts of the current
// language.
#pragma once

#include "ui/flash_resource.h"
#include "ui/gfx_file_table.h"
#include "ui/gfx_translation.h"

namespace Prelk::GameEvents {

inline constexpr const char* kMessageBoxArchive = "ui\\msg_box\\msg_box.emz";
inline constexpr const char* kMessageBoxTextFolder = "ui\\msg_box\\localize";
inline constexpr const char* kMessageBoxTexts = "msg_box.m4s";
inline constexpr const char* kMessageBoxPatchTexts = "msg_box_patch.m4s";

class MessageBoxResource {
public:
    void Load();
    // Both movie resources are in.
    bool IsLoaded() const;
    // Loaded, or a resource failed (the game then runs with dialogs that draw nothing).
    bool IsSettled() const;
    void Unload();

    void GetFileTable(GFx::FileTableHandle* out) const;
    void GetTranslation(GFx::TranslationHandle* out) const;
    void GetPatchTranslation(GFx::TranslationHandle* out) const;

    // Tests give the windows tables of their own instead of the loaded ones.
    void UseTables(const GFx::FileTableHandle& files, const GFx::TranslationHandle& main,
                   const GFx::TranslationHandle& patch);

    int GetLoadCount() const { return loadCount_; }
    Game::FlashResource* GetMain() { return &main_; }
    Game::FlashResource* GetPatch() { return &patch_; }

private:
    Game::FlashResource main_;
    Game::FlashResource patch_;
    int loadCount_ = 0;
    bool useTables_ = false;
    GFx::FileTableHandle files_;
    GFx::TranslationHandle mainTexts_;
    GFx::TranslationHandle patchTexts_;
};

}  // namespace Prelk::GameEvents
