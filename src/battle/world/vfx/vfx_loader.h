// The visual-effects loader: the common effect set (resident), one set per stage and one per
// fighter, each counted by the requests that want it. A set is an effect bank resource plus an
// optional behaviour file and an optional light file. The effect units look sets and elements
// up through it.
//
// Unlike a silent wait, a set whose bank, texture bank, behaviour or light file fails is
// reported: GetError answers the failed resource's error code for the request (the common
// request for the resident common set).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "battle/resource/battle_resource.h"
#include "battle/resource/loader_traverser.h"
#include "battle/world/vfx/vfx_resource.h"

namespace Prelk::Game::Battle::Vfx {

inline constexpr int32_t kVfxStageCount = 30;
inline constexpr int32_t kVfxFighterCount = 44;
// The effect set each stage uses, by stage index (stages without effects of their own use TRN).
inline constexpr std::array<const char*, kVfxStageCount> kStageEffectCodes = {
    "TRN", "TRN", "TRN", "RUS", "BRA", "TRN", "VIE", "EUR", "RVR", "VCN",
    "SCO", "TRN", "TRN", "TRN", "TRN", "BLD", "TRN", "BRX", "VNX", "TRN",
    "AFX", "TRN", "GAS", "BLD", "DET", "ELV", "HFP", "TRN", "TRN", "JUR",
};

using BehaviourResource = FileResource<BVS_HEADER>;
using LightResource = FileResource<Eva::EMB_HEADER>;

// The five files of a set: bank, particle textures, trace textures, behaviour, light.
struct SetPaths {
    std::string Files[5];
};
SetPaths MakeCommonPaths();
// Empty paths for an index outside the tables.
SetPaths MakeStagePaths(int32_t stage);
SetPaths MakeFighterPaths(int32_t fighter);

struct Set {
    VfxResource* Resource = nullptr;
    BehaviourResource* Behaviour = nullptr;
    LightResource* Light = nullptr;
    int32_t UseCount = 0;
};

class Loader final : public ILoader {
public:
    static Loader* GetInstance();

    int32_t Initialize() override;
    void Finalize() override;
    void LoadResident() override;
    void UnloadResident() override;
    void Acquire(const LoadRequest& request) override;
    void Release(const LoadRequest& request) override;
    void ReleaseAll() override;
    void Prepare(const LoadRequest& request) override;
    bool IsLoaded(const LoadRequest& request) override;
    int32_t GetError(const LoadRequest& request) override;

    // The effect units' lookups; group 0 common, 1 stage, 2 fighter.
    VfxResource* GetVfxResource(int32_t group, int32_t index) const;
    const uint8_t* GetVfxData(int32_t group, int32_t index, std::size_t* size = nullptr) const;
    // The element of that kind in the set the id's top bits name (index picks the stage or
    // fighter set); null when the id's kind bits differ, the top bits name no group or the set
    // is empty.
    const ObjectElement* FindEntryType0(uint32_t id, int32_t index) const;
    const ParticleElement* FindEntryType1(uint32_t id, int32_t index) const;
    const TraceElement* FindEntryType2(uint32_t id, int32_t index) const;
    const uint8_t* GetBehaviourData(int32_t group, int32_t index,
                                    std::size_t* size = nullptr) const;
    const uint8_t* GetLightData(int32_t group, int32_t index, std::size_t* size = nullptr) const;
    void GetMaxima(int32_t* a, int32_t* b, int32_t* c) const;

    bool IsEnabled() const { return enabled_; }
    const Set* GetSet(int32_t group, int32_t index) const;

private:
    Loader() = default;
    ~Loader() override = default;
    Set* FindSet(int32_t group, int32_t index);
    // The set a fighter or stage request names; null for other requests or out of bounds.
    Set* SetFor(const LoadRequest& request);
    // The set whose state a request's load waits for: SetFor's, and the common set for the
    // common request.
    const Set* SetAnswering(const LoadRequest& request);
    void Load(Set& set, const SetPaths& paths, int32_t kind);
    void Free(Set& set);
    static void AllowBuild(Set& set);
    static bool IsSetLoaded(const Set& set);
    static int32_t GetSetError(const Set& set);

    bool enabled_ = false;
    Set common_;
    Set stages_[kVfxStageCount];
    Set fighters_[kVfxFighterCount];
};

}  // namespace Prelk::Game::Battle::Vfx
