// Small user-content pictures (player titles, icons, flags, areas, update information), one
// ".tex.emz" texture bundle each, and the two-entry caches that keep the latest ones.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

namespace Prelk::Eva {
class IEmFile;
class EmTextureList;
}  // namespace Prelk::Eva

namespace Prelk::Game {

class IUserTexture {
public:
    virtual ~IUserTexture() = default;
    virtual Eva::EmTextureList* GetTextureList() = 0;
    virtual Eva::EmTextureList* GetTextureListForDraw() = 0;
    virtual bool IsReady() = 0;
    virtual bool HasFailed() = 0;
};
using UserTextureHandle = std::shared_ptr<IUserTexture>;

// Defaults a missing title or icon falls back to.
inline constexpr int32_t kDefaultTitleId = 645;
inline constexpr int32_t kDefaultIconId = 300;
// Flags 0..59 exist; other ids show this one. Areas above 48 show 48.
inline constexpr uint32_t kFlagCount = 60;
inline constexpr int32_t kFallbackFlagId = 56;
inline constexpr uint32_t kLastAreaId = 48;
// Files of this kind are read with these flags (detect compression, shared).
inline constexpr uint32_t kUserTextureFileFlags = 0x4001;

// One picture: requested at construction. The file thread only completes the request; the
// texture list is made from it on the main thread, by the first IsReady after it has arrived.
class UserTexture final : public IUserTexture {
public:
    explicit UserTexture(const std::string& path);
    ~UserTexture() override;
    UserTexture(const UserTexture&) = delete;
    UserTexture& operator=(const UserTexture&) = delete;

    Eva::EmTextureList* GetTextureList() override { return textures_; }
    Eva::EmTextureList* GetTextureListForDraw() override { return textures_; }
    bool IsReady() override;
    // The request failed, or the picture it brought is no texture bundle.
    bool HasFailed() override;
    const std::string& GetPath() const { return path_; }

    std::string path_;
    Eva::IEmFile* file_ = nullptr;
    Eva::EmTextureList* textures_ = nullptr;
    bool badBundle_ = false;
};

// The latest two textures of one kind, by id. A handle given out stays usable after its
// texture left the cache: the texture lives while any holder keeps it. The cache holds its
// kind's archives mounted while it lives.
class UserTextureCache {
public:
    enum Kind : int32_t { kTitle, kIcon, kFlag, kArea };
    static constexpr size_t kCapacity = 2;

    explicit UserTextureCache(Kind kind);
    ~UserTextureCache();
    UserTextureCache(const UserTextureCache&) = delete;
    UserTextureCache& operator=(const UserTextureCache&) = delete;

    // The id as the resource adjusted it; an empty handle when no texture can be made.
    UserTextureHandle GetTitle(int32_t id) { return Get(id); }
    UserTextureHandle GetIcon(int32_t id) { return Get(id); }
    UserTextureHandle GetFlag(int32_t id) { return Get(id); }
    UserTextureHandle GetArea(int32_t id) { return Get(id); }
    void Clear();

    Kind GetKind() const { return kind_; }
    bool Contains(int32_t id) const { return textures_.count(id) != 0; }
    // The picture path of an id.
    std::string PathOf(int32_t id) const;

    UserTextureHandle Get(int32_t id);

    Kind kind_;
    std::map<int32_t, UserTextureHandle> textures_;
    std::deque<int32_t> recent_;  // newest first
};

}  // namespace Prelk::Game
