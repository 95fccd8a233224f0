// The battle loader of the HUD's 2D data: 19 packages, each a sprite layout and a texture list.
// Some rows load once for the life of the program (resident), the others per battle; the
// fighter packages ("chara", "uc", "comment", "subtitle") take their textures per side from the
// side's fighter folder, and most textures come from the folder of the selected language. The
// HUD units take a package, or a sprite factory made from it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "battle/resource/loader_traverser.h"
#include "ui/sprite_factory.h"

namespace Prelk::Game::Battle::Hud {

inline constexpr int32_t kPackageCount = 19;
inline constexpr int32_t kPartLayout = 0;
inline constexpr int32_t kPartTexture = 1;
// File flags of resident and of per-battle rows.
inline constexpr uint32_t kHudResidentFileFlags = 0xC00B;
inline constexpr uint32_t kHudBattleFileFlags = 0x400B;

// One row of the package table.
struct PackageRow {
    const char* name = "";
    bool localised = false;
    bool resident = false;
};
// The row of a package's part; an empty row (empty name, flags clear) outside the table.
PackageRow GetPackageRow(int32_t package, int32_t part);
// The comment texture's name of a comment id: a fighter's code below 44, "RND_nn" for 44..54,
// "SPC_nn" for 55..58, else empty.
std::string GetCommentName(int32_t comment);

struct Package {
    std::shared_ptr<Sprite::ISpriteResource> Sprites;
    std::shared_ptr<Sprite::ITextureResource> Textures;
    // Keeps the comment archive mounted; the last copy unmounts it.
    std::shared_ptr<void> Archive;
    int32_t Fighter = 0;
    int32_t Comment = 0;
};

class Loader final : public ILoader {
public:
    static Loader* GetInstance();

    // Where the language code comes from (the game's selected language); null: "ENG".
    static void SetLanguageCodeSource(const char* (*source)());
    // How archives are mounted and unmounted (tests record them); null restores the file
    // loader's.
    using ArchiveHook = void (*)(const char* path);
    static void SetArchiveHooks(ArchiveHook mount, ArchiveHook unmount);

    int32_t Initialize() override { return 0; }
    void Finalize() override { ReleaseAll(); }
    void LoadResident() override;
    void UnloadResident() override;
    void Acquire(const LoadRequest& request) override;
    void Release(const LoadRequest& request) override;
    void ReleaseAll() override;
    bool IsLoaded(const LoadRequest& request) override;
    // 1 while any package's layout or texture has failed.
    int32_t GetError(const LoadRequest& request) override;

    // The package of that index; an empty one outside 0..18.
    const Package& GetPackage(int32_t index) const;
    // A factory over the package's layout and textures, or empty when it lacks either.
    void CreateFactory(std::shared_ptr<Sprite::Factory>* out, int32_t index) const;

    Loader() = default;

private:
    void LoadRow(int32_t package, int32_t part, int32_t fighter, int32_t comment, bool resident);
    void ReleaseRow(int32_t package, int32_t part);

    Package packages_[kPackageCount];
};

}  // namespace Prelk::Game::Battle::Hud
