// Where the HUD's sub-units take their packages from. The battle's HUD loader is the source of
// a running game (the HUD unit installs it); tests install packages of their own.
#pragma once

#include <cstdint>
#include <memory>

namespace Prelk::Game::Sprite {
class Factory;
class ITextureResource;
}  // namespace Prelk::Game::Sprite

namespace Prelk::Game::Battle::Hud {

// Package numbers of the HUD loader.
inline constexpr int32_t kPackageCockpit = 0;
inline constexpr int32_t kPackageNotice = 1;
inline constexpr int32_t kPackageAnnounce = 2;
inline constexpr int32_t kPackageCursor = 3;
inline constexpr int32_t kPackageResult = 4;
inline constexpr int32_t kPackageContinue = 5;
inline constexpr int32_t kPackageCockpitText = 6;
inline constexpr int32_t kPackageCursorText = 7;
inline constexpr int32_t kPackageResultText = 8;
inline constexpr int32_t kPackageTraining = 9;
inline constexpr int32_t kPackageAnnounceTu3 = 10;
inline constexpr int32_t kPackageChara = 11;     // 12 for player 2
inline constexpr int32_t kPackageUc = 13;        // 14 for player 2
inline constexpr int32_t kPackageComment = 15;   // 16 for player 2
inline constexpr int32_t kPackageSubtitle = 17;  // 18 for player 2

class IPackageSource {
public:
    virtual ~IPackageSource() = default;
    // A factory over the package, or an empty handle while it is not loaded.
    virtual void CreateFactory(std::shared_ptr<Sprite::Factory>* out, int32_t package) = 0;
    // Whether the package's textures are loaded (the subtitles have no layout).
    virtual bool HasTextures(int32_t package) = 0;
    // The package's textures once they are loaded, else empty: the subtitles draw the pictures
    // themselves.
    virtual std::shared_ptr<Sprite::ITextureResource> GetTextureResource(int32_t /*package*/) {
        return nullptr;
    }
};

// The source in use: the one a test installed, else the default; null when neither is.
IPackageSource* GetPackageSource();
// A test's source; null gives the default back.
void SetPackageSource(IPackageSource* source);
// The running game's source, installed once by the HUD unit.
void SetDefaultPackageSource(IPackageSource* source);

// The factory of a package through the source in use; empty without one.
std::shared_ptr<Sprite::Factory> GetFactory(int32_t package);
// The loaded textures of a package through the source in use; empty without them.
std::shared_ptr<Sprite::ITextureResource> GetTextureResource(int32_t package);

}  // namespace Prelk::Game::Battle::Hud
