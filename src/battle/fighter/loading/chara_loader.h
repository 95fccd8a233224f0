// The fighter loader: one holder tree per side and fighter (common data, 8 costumes, 96
// colours, 2 voices, 2 demo animations), filled when a fighter is acquired, and the side's
// resource set handed to the units that need the fighter's data. It also loads the knife item
// one fighter throws and, in battles of rule variant 1, a demo animation.
//
// Requests are checked before anything is indexed: a fighter request whose fighter, costume,
// colour, voice, rival number or balance version is out of range loads nothing and reports
// kLoaderErrorBadRequest; a file that fails reports its resource's error code.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/fighter/loading/fighter_files.h"
#include "battle/resource/loader_traverser.h"
#include "sound/sound_resource.h"

namespace Prelk::Game::Battle::Chara {

inline constexpr int32_t kFighterCount = 44;
inline constexpr int32_t kCostumeCount = 8;
inline constexpr int32_t kColorCount = 12;
inline constexpr int32_t kVoiceCount = 2;
inline constexpr int32_t kDemoCount = 2;
inline constexpr int32_t kKnifeFighter = 28;
inline constexpr int32_t kOpponentVariantFighter = 41;
// GetError of a request that names something outside the loader's tables.
inline constexpr int32_t kLoaderErrorBadRequest = -22;

// Handles whose last copy hands the resource to the resource manager.
template <class T>
using Handle = std::shared_ptr<T>;
using SoundHandle = std::shared_ptr<Game::Sound::SoundResource>;

struct ResourceSet {
    Handle<ObjectResource> Model;
    Handle<MaterialResource> Material;
    Handle<TextureResource> ColorTextures;
    Handle<TextureResource> NormalTextures;
    Handle<ObjectResource> ShadowModel;
    Handle<ObjectResource> SkeletonModel;
    Handle<MaterialResource> SkeletonMaterial;
    Handle<AnimationResource> BodyAnimation;
    Handle<AnimationResource> FaceAnimation;
    Handle<AnimationResource> CameraAnimation;
    Handle<AnimationResource> DemoAnimations[2];
    Handle<AnimationResource> UcAnimations[2];
    Handle<FileResource<char>> GlareAnimation;
    Handle<ActionScriptResource> ActionScript;
    Handle<CommandDataResource> CommandData;
    Handle<Game::Chara::SecondaryResource> SecondaryMotion;
    Handle<ObjectResource> ExtraModels[2];
    SoundHandle VoiceCueSheet;
    SoundHandle CostumeCueSheet;
};

struct ItemResources {
    Handle<ObjectResource> Model;
    Handle<MaterialResource> Material;
    Handle<TextureResource> Textures;
};

// One side of a set-up: the first player block and the side index.
struct PlayerRef {
    const BattlePlayerSetup* Players = nullptr;
    int32_t Side = 0;
};

// Whether a fighter request names only what the loader's tables hold.
bool IsValidFighterRequest(const LoadRequest& request);
// The ".jov" form of an animation path ("X.obj.ema" -> "X.obj.jov.ema").
std::string MakeOpponentVariantPath(const std::string& path);
// Whether the fighter's UC animation (0 or 1) has a variant against the opponent-variant fighter.
bool HasOpponentVariantUc(int32_t fighter, int32_t uc);

class Loader final : public ILoader {
public:
    static Loader* GetInstance();

    int32_t Initialize() override;
    void Finalize() override;
    void Acquire(const LoadRequest& request) override;
    void Release(const LoadRequest& request) override;
    void ReleaseAll() override;
    bool IsLoaded(const LoadRequest& request) override;
    int32_t GetError(const LoadRequest& request) override;

    void GetResourceSet(ResourceSet* out, const PlayerRef& player) const;
    void GetItemResources(ItemResources* out) const;
    bool IsStarted() const { return started_; }

    Loader();
    ~Loader() override;

    struct Tree;

private:
    bool started_ = false;
    std::unique_ptr<Tree> tree_;
};

}  // namespace Prelk::Game::Battle::Chara
