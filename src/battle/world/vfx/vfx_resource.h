// An effect bank as a battle resource: the bank container (an "#EMB" of object, particle and
// trace containers) and its two texture banks, taken apart into elements named by resource id
// once the loader allows the build. Every model, material set, texture list and animation of
// the bank is made once here; the effects only instantiate them.
//
// A resource id: bits 28-31 the bank kind (0 common, 1 stage, 2 fighter), 24-27 the element
// kind (0 object, 1 particle, 2 trace), 16-23 the group, 8-15 the item in the group, 0-7 the
// sub-item when the item is a list of elements.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/resource/battle_resource.h"
#include "battle/world/vfx/vfx_bvs.h"
#include "render/core/em_bundle.h"

namespace Prelk::Eva {
class EmAnimation;
class EmMaterialSet;
class EmModel;
class EmTextureList;

// The bank's engine objects go back the way each kind is released.
struct EmModelRelease {
    void operator()(EmModel* model) const;
};
struct EmAnimationRelease {
    void operator()(EmAnimation* animation) const;
};
struct EmMaterialSetRelease {
    void operator()(EmMaterialSet* set) const;
};
struct EmTextureListRelease {
    void operator()(EmTextureList* list) const;
};
}

namespace Prelk::Game::Battle {

// A light file must be a bundle whose entries lie inside it.
template <>
struct ResourceFileCheck<Eva::EMB_HEADER> {
    static bool Check(const uint8_t* bytes, std::size_t size, std::string* error) {
        Eva::EmBundleView view;
        if (view.Open(bytes, size) && view.CheckEntries(false)) return true;
        if (error != nullptr) *error = "not a bundle";
        return false;
    }
};

}  // namespace Prelk::Game::Battle

namespace Prelk::Game::Battle::Vfx {

inline constexpr int32_t kBankCommon = 0;
inline constexpr int32_t kBankStage = 1;
inline constexpr int32_t kBankFighter = 2;
inline constexpr int32_t kElementObject = 0;
inline constexpr int32_t kElementParticle = 1;
inline constexpr int32_t kElementTrace = 2;
inline constexpr uint32_t kVfxCommonFileFlags = 0xC000;
inline constexpr uint32_t kVfxFileFlags = 0x4000;

constexpr uint32_t MakeResourceId(uint32_t bank, uint32_t kind, uint32_t group, uint32_t item,
                                  uint32_t sub = 0) {
    return bank << 28 | kind << 24 | group << 16 | item << 8 | sub;
}
constexpr uint32_t GetIdBank(uint32_t id) {
    return id >> 28;
}
constexpr uint32_t GetIdKind(uint32_t id) {
    return (id >> 24) & 0xF;
}
constexpr uint32_t GetIdGroup(uint32_t id) {
    return (id >> 16) & 0xFF;
}

// The names of an object model's root and of the four nodes effects attach to.
inline constexpr char kVfxRootNode[] = "VfxRoot";
inline constexpr const char* kVfxNodeNames[4] = {"VfxNode_0", "VfxNode_1", "VfxNode_2",
                                                 "VfxNode_3"};

// One built object. Released in the order animations, texture list, material set, model.
struct ObjectElement {
    uint32_t ResourceId = 0;
    std::string Name;
    std::unique_ptr<Eva::EmModel, Eva::EmModelRelease> Model;
    std::unique_ptr<Eva::EmMaterialSet, Eva::EmMaterialSetRelease> Materials;  // bound to Model
    std::unique_ptr<Eva::EmTextureList, Eva::EmTextureListRelease> Textures;  // null: none
    // Entry 3 (skeletal) and entry 4 (material); either may be null.
    std::unique_ptr<Eva::EmAnimation, Eva::EmAnimationRelease> Animations[2];
    int32_t RootNode = 0;
    int32_t Nodes[4] = {};  // -1 where the model lacks the node
    // The model's bytes inside the bank.
    const uint8_t* ModelData = nullptr;
    uint32_t ModelSize = 0;
};

struct ParticleElement {
    uint32_t ResourceId = 0;
    std::string Name;
    Eva::EmTextureList* Textures = nullptr;  // the bank's, not owned
    const uint8_t* Template = nullptr;       // "#EME" or "#BTR" data inside the bank
    uint32_t TemplateSize = 0;
    std::unique_ptr<Eva::EmMaterialSet, Eva::EmMaterialSetRelease> Materials;  // null: none
};
using TraceElement = ParticleElement;

template <class Element>
class Holder {
public:
    void Resize(size_t count) {
        Clear();
        elements_.resize(count);
    }
    void Clear() { elements_.clear(); }
    std::vector<Element>& Elements() { return elements_; }
    const std::vector<Element>& Elements() const { return elements_; }

private:
    std::vector<Element> elements_;
};
using ObjectHolder = Holder<ObjectElement>;
using ParticleHolder = Holder<ParticleElement>;
using TraceHolder = Holder<TraceElement>;

class VfxResource final : public FileRequestResource {
public:
    // Requests the bank file and the texture banks that exist, and registers them all with the
    // resource manager.
    static VfxResource* Create(const char* bankPath, const char* particleTexturePath,
                               const char* traceTexturePath, int32_t bankKind);
    ~VfxResource() override;
    void Update() override;
    bool CanProgress() const override;
    // Also while the bank file has arrived but a texture bank it needs still waits for its file.
    bool IsWaitingForFile() const override;
    // Allows the build of the bank and of its texture banks.
    void EnableBuild(int32_t parameter = 0);

    const std::string& GetName() const { return name_; }
    int32_t GetBankKind() const { return bankKind_; }
    // The bank file's bytes (null before the file arrives).
    const uint8_t* GetData() const { return GetBytes(); }
    std::size_t GetSize() const { return GetByteSize(); }
    TextureResource* GetParticleTextures() const { return particleTextures_; }
    TextureResource* GetTraceTextures() const { return traceTextures_; }

    // Null unless built and the id names an element of this bank of that kind.
    const ObjectElement* FindObject(uint32_t id) const;
    const ParticleElement* FindParticle(uint32_t id) const;
    const TraceElement* FindTrace(uint32_t id) const;
    // Raises each counter to the largest pose size (bones, meshes, material slots) of the
    // objects' models.
    void GetPoseSizes(int32_t* bones, int32_t* meshes, int32_t* slots) const;

    const std::vector<ObjectHolder>& GetObjectHolders() const { return objects_; }
    const std::vector<ParticleHolder>& GetParticleHolders() const { return particles_; }
    const std::vector<TraceHolder>& GetTraceHolders() const { return traces_; }
    // The particle elements of the last build whose effect block the particle engine refused:
    // which (its id) and why (its name and the check's finding); the build reports them.
    struct RefusedEffect {
        std::string which;
        std::string why;
    };
    const std::vector<RefusedEffect>& GetRefusedEffects() const { return refused_; }

private:
    // Fuzz targets and tests build banks from bytes through it, without the file loader.
    friend struct VfxResourceProbe;

    VfxResource() = default;
    // False with the reason when the bank is malformed. Build takes the loaded file's bytes.
    bool Build(std::string* why);
    bool BuildBank(const uint8_t* data, std::size_t size, std::string* why);
    bool BuildGroups(int32_t kind, const uint8_t* data, uint32_t size, std::string* why);

    std::string name_;
    int32_t bankKind_ = 0;
    TextureResource* particleTextures_ = nullptr;
    TextureResource* traceTextures_ = nullptr;
    std::vector<ObjectHolder> objects_;
    std::vector<ParticleHolder> particles_;
    std::vector<RefusedEffect> refused_;
    std::vector<TraceHolder> traces_;
};

}  // namespace Prelk::Game::Battle::Vfx
