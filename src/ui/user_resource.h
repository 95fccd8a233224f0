// The shared provider of user content: player titles, icons, flags and areas as cached
// textures, update-information pictures, and free texts typeset by the user-text movie. The
// root scene builds one and the menus and the battle reach it from there. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/user_text.h"
#include "ui/user_texture.h"

namespace Prelk::Game {

// Update-information pictures of language indices above this are looked for in English.
inline constexpr int32_t kLastLocalizedUpdateLanguage = 6;
// Common update-information pictures exist below this number; later ones show "dummy".
inline constexpr uint32_t kCommonUpdateInfoPictures = 11;
// Longest formatted user text, in bytes, with its terminator.
inline constexpr size_t kUserTextFormatBytes = 256;

class UserResource {
public:
    UserResource();
    ~UserResource();
    UserResource(const UserResource&) = delete;
    UserResource& operator=(const UserResource&) = delete;

    UserTextureHandle* GetTitleTexture(UserTextureHandle* out, int32_t id, bool useDefault);
    UserTextureHandle* GetIconTexture(UserTextureHandle* out, int32_t id, bool useDefault);
    UserTextureHandle* GetFlagTexture(UserTextureHandle* out, int32_t id);
    UserTextureHandle* GetAreaTexture(UserTextureHandle* out, int32_t id);
    UserTextureHandle* GetUpdateInfoTexture(UserTextureHandle* out, int32_t number);
    // The format is the caller's own constant: names and other outside text go in as "%s"
    // arguments (or through FormatWideUserText). Results longer than 255 bytes are cut.
    UserTextHandle* FormatUserText(UserTextHandle* out, bool html, const char* alignment,
                                   const char* format, ...) __attribute__((format(printf, 5, 6)));
    UserTextHandle* FormatWideUserText(UserTextHandle* out, bool html, const char* alignment,
                                       const char16_t* text);
    void SetUserTextStyle(uint32_t size, float spacing, float leading, uint32_t width,
                          float outline, uint32_t color);
    void ClearTextureCaches();
    // The user-text movie's container has arrived.
    bool IsUserTextReady();
    void EnableUserTextDrawing();

    UserTextRenderer* GetTextRenderer() const { return textRenderer_.get(); }
    UserTextureCache* GetCache(UserTextureCache::Kind kind) const;
    // The path an update-information picture is read from.
    static std::string UpdateInfoPath(int32_t number);

private:
    // Holds the update-information archive mounted while it lives.
    struct UpdateInfoHolder {
        UpdateInfoHolder();
        ~UpdateInfoHolder();
    };

    // Built in this order and destroyed in the reverse order.
    std::unique_ptr<UserTextureCache> titles_;
    std::unique_ptr<UserTextureCache> icons_;
    std::unique_ptr<UserTextureCache> flags_;
    std::unique_ptr<UserTextureCache> areas_;
    std::unique_ptr<UserTextRenderer> textRenderer_;
    std::unique_ptr<UpdateInfoHolder> updateInfo_;
};

}  // namespace Prelk::Game
