// The user resource: texture getters, update-information pictures and formatted user texts.
#include "ui/user_resource.h"

#include <cstdarg>
#include <cstdio>
#include <new>

#include "engine/em_file.h"
#include "services/utf_text.h"
#include "ui/user_archives.h"
#include "ui/ui_language.h"

namespace Prelk::Game {

// Fills caller-supplied handles with textures and texts, and returns the same pointer so that
// calls can be chained. Title, icon, flag and area requests are first brought to a usable id and
// then answered by the cache of their kind. Update-information pictures bypass the caches: each
// call builds a new texture from the path UpdateInfoPath picks. Texts go through the one text
// renderer, so a style must be set before the text that needs it is created.
UserResource::UpdateInfoHolder::UpdateInfoHolder() {
    AcquireUpdateInfoArchive();
}
UserResource::UpdateInfoHolder::~UpdateInfoHolder() {
    ReleaseUpdateInfoArchive();
}

UserResource::UserResource()
    : titles_(new UserTextureCache(UserTextureCache::kTitle)),
      icons_(new UserTextureCache(UserTextureCache::kIcon)),
      flags_(new UserTextureCache(UserTextureCache::kFlag)),
      areas_(new UserTextureCache(UserTextureCache::kArea)),
      textRenderer_(new UserTextRenderer),
      updateInfo_(new UpdateInfoHolder) {}

// Spells out the order that member destruction would give anyway; keep it in step with the
// declarations.
UserResource::~UserResource() {
    updateInfo_.reset();
    textRenderer_.reset();
    areas_.reset();
    flags_.reset();
    icons_.reset();
    titles_.reset();
}

// The pointer is borrowed: the resource still owns the cache. A value outside the four kinds gives
// null.
UserTextureCache* UserResource::GetCache(UserTextureCache::Kind kind) const {
    switch (kind) {
        case UserTextureCache::kTitle:
            return titles_.get();
        case UserTextureCache::kIcon:
            return icons_.get();
        case UserTextureCache::kFlag:
            return flags_.get();
        case UserTextureCache::kArea:
            return areas_.get();
    }
    return nullptr;
}

// A null out skips the lookup altogether and comes back as null; the other three cached getters do
// the same.
UserTextureHandle* UserResource::GetTitleTexture(UserTextureHandle* out, int32_t id,
                                                 bool useDefault) {
    if (out != nullptr) *out = titles_->GetTitle(useDefault ? kDefaultTitleId : id);
    return out;
}

UserTextureHandle* UserResource::GetIconTexture(UserTextureHandle* out, int32_t id,
                                                bool useDefault) {
    if (out != nullptr) *out = icons_->GetIcon(useDefault ? kDefaultIconId : id);
    return out;
}

UserTextureHandle* UserResource::GetFlagTexture(UserTextureHandle* out, int32_t id) {
    // As unsigned, -1 becomes 4294967295, so one comparison rejects negative ids as well as those
    // that are too large.
    const bool known = static_cast<uint32_t>(id) < kFlagCount;
    if (out != nullptr) *out = flags_->GetFlag(known ? id : kFallbackFlagId);
    return out;
}

UserTextureHandle* UserResource::GetAreaTexture(UserTextureHandle* out, int32_t id) {
    // Every id out of range gives the last area, negative ones included: -1 turns into a huge
    // unsigned number and ends at the top, not at 0.
    const uint32_t area = static_cast<uint32_t>(id) > kLastAreaId ? kLastAreaId : static_cast<uint32_t>(id);
    if (out != nullptr) *out = areas_->GetArea(static_cast<int32_t>(area));
    return out;
}

std::string UserResource::UpdateInfoPath(int32_t number) {
    char digits[16];
    // Pads to at least four digits, so 5 becomes "0005"; sixteen bytes hold any int32_t with its
    // sign and terminator.
    std::snprintf(digits, sizeof digits, "%04d", number);
    const char* folder =
        GetUiLanguageIndex() <= kLastLocalizedUpdateLanguage ? GetUiLanguageCode() : "ENG";
    const std::string localized =
        std::string("ui\\update_info\\") + folder + "\\" + digits + ".tex.emz";
    // This test comes before the limit on common pictures, so a localized file is used whatever
    // its number. The common path below is returned without looking for the file.
    if (Eva::EmFileExists(localized.c_str())) return localized;
    if (static_cast<uint32_t>(number) < kCommonUpdateInfoPictures)
        return std::string("ui\\update_info\\CMN\\") + digits + ".tex.emz";
    return "ui\\update_info\\CMN\\dummy.tex.emz";
}

UserTextureHandle* UserResource::GetUpdateInfoTexture(UserTextureHandle* out, int32_t number) {
    if (out == nullptr) return nullptr;
    // A failed allocation of the texture gives null here, which leaves out empty.
    UserTexture* texture = new (std::nothrow) UserTexture(UpdateInfoPath(number));
    out->reset(texture);
    return out;
}

UserTextHandle* UserResource::FormatUserText(UserTextHandle* out, bool html, const char* alignment,
                                             const char* format, ...) {
    if (out == nullptr) return nullptr;
    // Zeroed so that a null format yields an empty text.
    char buffer[kUserTextFormatBytes] = {};
    if (format != nullptr) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
    }
    buffer[sizeof buffer - 1] = '\0';
    *out = textRenderer_->CreateText(buffer, html, alignment);
    return out;
}

UserTextHandle* UserResource::FormatWideUserText(UserTextHandle* out, bool html,
                                                 const char* alignment, const char16_t* text) {
    if (out == nullptr) return nullptr;
    // This way has no 255-byte limit, as the text does not pass through the format buffer.
    const std::string utf8 = text != nullptr ? CsSys::WideToUtf8(text) : std::string();
    *out = textRenderer_->CreateText(utf8.c_str(), html, alignment);
    return out;
}

void UserResource::SetUserTextStyle(uint32_t size, float spacing, float leading, uint32_t width,
                                    float outline, uint32_t color) {
    // The values are matched to the fields by position, so their order must follow UserTextStyle.
    textRenderer_->SetStyle(UserTextStyle{size, spacing, leading, width, outline, color});
}

void UserResource::ClearTextureCaches() {
    titles_->Clear();
    icons_->Clear();
    flags_->Clear();
    areas_->Clear();
}

bool UserResource::IsUserTextReady() {
    return textRenderer_->IsLoaded();
}

void UserResource::EnableUserTextDrawing() {
    textRenderer_->EnableDrawing();
}

}  // namespace Prelk::Game
