// Effect bank resource.
#include "battle/world/vfx/vfx_resource.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "battle/resource/resource_manager.h"
#include "battle/world/vfx/vfx_trace_format.h"
#include "engine/em_refused_files.h"
#include "render/assets/em_animation.h"
#include "render/assets/em_effect_format.h"
#include "render/assets/em_material_set.h"
#include "render/assets/em_model_instance.h"
#include "render/assets/em_texture_list.h"

namespace Prelk::Eva {

// The header only forward-declares the engine classes, so the deleters are defined here, where
// their full types are included. unique_ptr never calls a deleter with null, so the test matters
// only for direct calls.
void EmModelRelease::operator()(EmModel* model) const {
    if (model != nullptr) model->Release();
}
void EmAnimationRelease::operator()(EmAnimation* animation) const {
    EmAnimation::Destroy(animation);
}
void EmMaterialSetRelease::operator()(EmMaterialSet* set) const {
    // Needs the complete type: deleting through a forward declaration would not run the
    // destructor.
    delete set;
}
void EmTextureListRelease::operator()(EmTextureList* list) const {
    if (list != nullptr) list->Destroy();
}

}  // namespace Prelk::Eva

namespace Prelk::Game::Battle::Vfx {

namespace {

// Values of one 8-bit field of a resource id.
constexpr uint32_t kIdFieldValues = 256;

// Compares exactly four bytes without a terminator, so tag must have at least four characters.
// Null data or fewer than four bytes gives false, which lets callers pass the result of Entry
// straight in and treat a missing entry as a wrong tag.
bool HasTag(const uint8_t* data, uint32_t size, const char* tag) {
    return data != nullptr && size >= 4 && std::memcmp(data, tag, 4) == 0;
}

// The 16-bit version word 0xFFFE at byte 4 that the engine's containers carry.
bool HasVersionWord(const uint8_t* data, uint32_t size) {
    return data != nullptr && size >= 6 && data[4] == 0xFE && data[5] == 0xFF;
}

// Entry `i` of an open view; null (and size 0) when absent.
const uint8_t* Entry(const Eva::EmBundleView& view, uint32_t i, uint32_t* size) {
    const uint8_t* data = nullptr;
    *size = 0;
    if (i >= view.GetCount() || !view.GetEntry(i, &data, size)) return nullptr;
    return data;
}

// Cuts at the last dot only: "a.b.emo" becomes "a.b", and a name without a dot stays whole. A null
// name gives an empty string.
std::string WithoutExtension(const char* name) {
    std::string text = name != nullptr ? name : "";
    const size_t dot = text.rfind('.');
    return dot == std::string::npos ? text : text.substr(0, dot);
}

// Whether the container is itself one element of the kind.
bool IsElement(const Eva::EmBundleView& view, int32_t kind) {
    uint32_t size = 0;
    // An object keeps its textures in entry 0 and its model in entry 1, so its tag is looked for
    // in entry 1. Particles and traces carry theirs in entry 0. A container that fails this test
    // is taken by BuildGroups for a list of elements.
    if (kind == kElementObject) {
        const uint8_t* model = Entry(view, 1, &size);
        return HasTag(model, size, "#EMO");
    }
    const uint8_t* first = Entry(view, 0, &size);
    return HasTag(first, size, kind == kElementParticle ? "#EME" : "#BTR");
}

}  // namespace

VfxResource* VfxResource::Create(const char* bankPath, const char* particleTexturePath,
                                 const char* traceTexturePath, int32_t bankKind) {
    auto* resource = new VfxResource();
    const std::string path = bankPath != nullptr ? bankPath : "";
    // Accepts both separators, so "vfx\cmn/hit.emb" gives the name "hit.emb". A path without a
    // separator is the name itself.
    const size_t slash = path.find_last_of("\\/");
    resource->name_ = slash == std::string::npos ? path : path.substr(slash + 1);
    resource->bankKind_ = bankKind;
    const uint32_t flags = bankKind == kBankCommon ? kVfxCommonFileFlags : kVfxFileFlags;
    // A texture file that does not exist leaves the pointer null instead of failing here. The
    // build then fails only if the bank has a container of the kind that needs those textures.
    if (particleTexturePath != nullptr && ResourceFileExists(particleTexturePath))
        resource->particleTextures_ = TextureResource::Create(particleTexturePath, flags);
    if (traceTexturePath != nullptr && ResourceFileExists(traceTexturePath))
        resource->traceTextures_ = TextureResource::Create(traceTexturePath, flags);
    resource->Request(bankPath, flags);
    ResourceManager* manager = ResourceManager::GetInstance();
    manager->Add(resource);
    manager->Add(resource->particleTextures_);
    manager->Add(resource->traceTextures_);
    return resource;
}

// Particle and trace elements hold plain pointers to texture lists owned by the two texture banks,
// so the elements must go before the banks are released. Left to member destruction, they would
// outlive them.
VfxResource::~VfxResource() {
    objects_.clear();
    particles_.clear();
    traces_.clear();
    if (particleTextures_ != nullptr) particleTextures_->Release();
    if (traceTextures_ != nullptr) traceTextures_->Release();
}

// Update holds the bank in the loaded state until this is called, and then until the texture banks
// are built, so they need permission as well. The parameter goes to the base class alone; the
// texture banks get 0.
void VfxResource::EnableBuild(int32_t parameter) {
    BaseResource::EnableBuild(parameter);
    if (particleTextures_ != nullptr) particleTextures_->EnableBuild(0);
    if (traceTextures_ != nullptr) traceTextures_->EnableBuild(0);
}

bool VfxResource::CanProgress() const {
    const int32_t state = GetState();
    // A loaded bank can go no further until its build is allowed, so it reports progress only from
    // then on.
    if (state == kResourceLoaded) return IsBuildEnabled();
    return BaseResource::CanProgress();
}

bool VfxResource::IsWaitingForFile() const {
    // Before the bank's own file has arrived the base class answers. Afterwards only the texture
    // files can still hold it up, and they count only once the build is allowed.
    if (GetState() != kResourceLoaded) return FileRequestResource::IsWaitingForFile();
    if (!IsBuildEnabled()) return false;
    for (const TextureResource* bank : {particleTextures_, traceTextures_})
        if (bank != nullptr && bank->IsWaitingForFile()) return true;
    return false;
}

void VfxResource::Update() {
    switch (GetState()) {
        case kResourceLoading:
            Poll();
            break;
        case kResourceLoaded: {
            // Tested before the build permission, so a failed texture bank fails this one even if
            // the build was never allowed. Otherwise the wait for built textures below would never
            // end.
            for (TextureResource* bank : {particleTextures_, traceTextures_}) {
                if (bank != nullptr && bank->GetState() == kResourceFailed) {
                    Fail(bank->GetError(), "\"" + GetPath() + "\": its texture bank \"" +
                                               bank->GetPath() + "\" failed");
                    return;
                }
            }
            if (!IsBuildEnabled()) break;
            // Not an error: the state stays loaded and a later Update tries again. Building
            // earlier would take texture lists from banks that are not ready.
            for (TextureResource* bank : {particleTextures_, traceTextures_})
                if (bank != nullptr && bank->GetState() != kResourceBuilt) return;
            std::string why;
            if (!Build(&why)) {
                // A fault can turn up late, for instance in the traces after objects and particles
                // were filled, so everything made so far is dropped.
                objects_.clear();
                particles_.clear();
                traces_.clear();
                Fail(kResourceErrorBadFile, "\"" + GetPath() + "\" is not an effect bank: " + why);
                break;
            }
            // A refused effect leaves the bank usable without it; the refusal is not silent.
            for (const RefusedEffect& r : refused_)
                Eva::EmReportRefusedFile((GetPath() + " " + r.which).c_str(), r.why);
            // Set last, because the Find methods return elements as soon as the state is built.
            SetState(kResourceBuilt);
            break;
        }
        default:
            break;
    }
}

bool VfxResource::Build(std::string* why) {
    // The views take 32-bit sizes, so a larger count is capped. A plain cast would wrap, turning
    // 0x100000010 into 0x10.
    return BuildBank(GetBytes(), std::min<std::size_t>(GetByteSize(), UINT32_MAX), why);
}

bool VfxResource::BuildBank(const uint8_t* data, std::size_t byteSize, std::string* why) {
    Eva::EmBundleView bank;
    const auto size = static_cast<uint32_t>(std::min<std::size_t>(byteSize, UINT32_MAX));
    // Starts the list afresh, so it describes the latest build only.
    refused_.clear();
    if (!bank.Open(data, size) || !bank.HasVersion() || !bank.CheckEntries(false)) {
        *why = "no bank container";
        return false;
    }
    // The kind doubles as the entry index: entry 0 holds the objects, 1 the particles, 2 the
    // traces. An absent entry is allowed and skipped, while a faulty one ends the build with its
    // reason.
    for (int32_t kind = kElementObject; kind <= kElementTrace; ++kind) {
        uint32_t length = 0;
        const uint8_t* container = Entry(bank, static_cast<uint32_t>(kind), &length);
        if (container == nullptr) continue;
        if (!BuildGroups(kind, container, length, why)) return false;
    }
    return true;
}

bool VfxResource::BuildGroups(int32_t kind, const uint8_t* data, uint32_t size, std::string* why) {
    static const char* const kKindNames[] = {"objects", "particles", "traces"};
    Eva::EmBundleView groups;
    if (!groups.Open(data, size) || !groups.HasVersion() || !groups.CheckEntries(false)) {
        *why = std::string("the ") + kKindNames[kind] + " container is faulty";
        return false;
    }
    Eva::EmTextureList* textures = nullptr;
    if (kind != kElementObject) {
        TextureResource* bank = kind == kElementParticle ? particleTextures_ : traceTextures_;
        // The container's presence alone demands the bank, even if no element in it turns out to
        // be usable. Objects bring their own textures and skip this.
        if (bank == nullptr) {
            *why = std::string("the ") + kKindNames[kind] + " have no texture bank";
            return false;
        }
        // Update gets here only after the texture banks are built. The list stays the property of
        // the bank, and the elements share it.
        textures = bank->GetTextureList();
    }
    const uint32_t bankKind = static_cast<uint32_t>(bankKind_) & 0xF;
    // Loads one element from container E; null, or the reason it is malformed.
    auto load = [&](const Eva::EmBundleView& element, uint32_t id, auto& out) -> const char* {
        uint32_t length = 0;
        // Particle and trace elements are the same type, so the compile-time choice can only split
        // objects from the rest. The other branch tells the two apart at run time by kind.
        if constexpr (std::is_same_v<std::decay_t<decltype(out)>, ObjectElement>) {
            // Textures are optional: without entry 0 the pointer stays null. An entry that is
            // present must be a valid bundle.
            if (const uint8_t* images = Entry(element, 0, &length)) {
                if (!Eva::EmIsBundle(images, length) || !HasVersionWord(images, length))
                    return "its textures are no bundle";
                int32_t error = 0;
                out.Textures.reset(Eva::EmTextureList::CreateFromEmb(images, length, 0, &error));
                if (out.Textures == nullptr) return "its textures cannot be made";
            }
            const uint8_t* model = Entry(element, 1, &length);
            if (!HasTag(model, length, "#EMO") || !HasVersionWord(model, length))
                return "it has no model";
            out.Model.reset(Eva::EmModel::Create(model, length));
            if (out.Model == nullptr) return "its model is faulty";
            // Points into the bank file rather than at a copy, so it is valid only while the
            // resource keeps its bytes.
            out.ModelData = model;
            out.ModelSize = length;
            out.RootNode = 0;
            for (int32_t n = 0; n < 4; ++n) out.Nodes[n] = out.Model->FindNode(kVfxNodeNames[n]);
            const uint8_t* materials = Entry(element, 2, &length);
            if (materials == nullptr) return "it has no material set";
            out.Materials.reset(Eva::EmMaterialSet::Load(materials, length));
            if (out.Materials == nullptr) return "its material set is faulty";
            // Binds the materials to the model's meshes, so both must exist by now.
            out.Model->UpdateMeshes(out.Materials.get());
            for (uint32_t slot : {3u, 4u}) {
                // Animations may be left off the end of the container, but a slot within the count
                // must hold a valid one. Three entries mean no animation and four mean only the
                // first; with five, an empty entry 3 is a fault.
                if (slot >= element.GetCount()) break;
                const uint8_t* animation = Entry(element, slot, &length);
                if (!HasTag(animation, length, "#EMA") || !HasVersionWord(animation, length))
                    return "an animation is missing";
                auto& player = out.Animations[slot - 3];
                player.reset(Eva::EmAnimation::Create(slot == 3 ? 0 : 3));
                if (player == nullptr || player->SetData(animation, length) != 0)
                    return "an animation is faulty";
            }
            out.Name = WithoutExtension(element.GetName(1));
        } else {
            const uint8_t* first = Entry(element, 0, &length);
            // A trace template is checked once here; the trace engine then reads it in place.
            if (kind == kElementTrace && !ValidateTraceTemplate(first, length, nullptr))
                return "its trace template is malformed";
            out.Template = first;
            out.TemplateSize = length;
            // An effect block the particle engine would not accept leaves the element without
            // an effect: it keeps its id, nothing starts from it, and the build reports it.
            if (kind == kElementParticle) {
                const Eva::EmeCheck check = Eva::EmeValidate(first, length);
                if (check != Eva::EmeCheck::kOk) {
                    // The build goes on, so FindParticle can return an element whose Template is
                    // null, and callers have to check for that. Its material set is still loaded
                    // below, and a fault there still fails the bank.
                    out.Template = nullptr;
                    out.TemplateSize = 0;
                    char hex[16];
                    std::snprintf(hex, sizeof hex, "0x%08X", id);
                    refused_.push_back({std::string("particle ") + hex,
                                        "the effect block of \"" +
                                            WithoutExtension(element.GetName(0)) +
                                            "\" is refused (" + Eva::EmeCheckName(check) +
                                            "); it starts nothing"});
                }
            }
            out.Textures = textures;
            // Optional as well: no entry 1 leaves Materials null, but a set that is present and
            // cannot be loaded fails the bank.
            if (const uint8_t* materials = Entry(element, 1, &length)) {
                out.Materials.reset(Eva::EmMaterialSet::Load(materials, length));
                if (out.Materials == nullptr) return "its material set is faulty";
            }
            out.Name = WithoutExtension(element.GetName(0));
        }
        out.ResourceId = id;
        return nullptr;
    };
    // Group, item and sub-item each own 8 bits of a resource id: a 257th would take the id of
    // another element, so a container with more entries than ids is refused.
    auto countFits = [&](const Eva::EmBundleView& view, const std::string& what) {
        // 256 entries pass, since their indices 0 to 255 fit in 8 bits.
        if (view.GetCount() <= kIdFieldValues) return true;
        *why = what + " has " + std::to_string(view.GetCount()) + " entries, more than " +
               std::to_string(kIdFieldValues);
        return false;
    };
    if (!countFits(groups, std::string("the ") + kKindNames[kind] + " container")) return false;
    // Holds the elements of one kind's group g.
    auto fill = [&](auto& holders) -> bool {
        holders.clear();
        // Makes one holder per group entry, even for groups that are skipped, so that a holder's
        // index equals the group field of the id. FindIn relies on this.
        holders.resize(groups.GetCount());
        for (uint32_t g = 0; g < groups.GetCount(); ++g) {
            uint32_t length = 0;
            const uint8_t* groupData = Entry(groups, g, &length);
            Eva::EmBundleView group;
            // A group entry that is not a container keeps its holder empty.
            if (!Eva::EmIsBundle(groupData, length) || !HasVersionWord(groupData, length)) continue;
            if (!group.Open(groupData, length) || !group.CheckEntries(false)) {
                *why = "group " + std::to_string(g) + " is faulty";
                return false;
            }
            if (!countFits(group, "group " + std::to_string(g))) return false;
            auto& elements = holders[g].Elements();
            for (uint32_t i = 0; i < group.GetCount(); ++i) {
                const uint8_t* itemData = Entry(group, i, &length);
                // A skipped item still uses up its number, so the ids of later items do not shift.
                // The element list has no gaps, though, so a position in it is not an item number;
                // look elements up by ResourceId.
                if (!Eva::EmIsBundle(itemData, length)) continue;
                Eva::EmBundleView item;
                if (!item.Open(itemData, length) || !item.CheckEntries(false)) {
                    *why = "item " + std::to_string(g) + "." + std::to_string(i) + " is faulty";
                    return false;
                }
                // Bank kind 2, particle kind 1, group 3 and item 5 give 0x21030500. The low 8 bits
                // stay zero for the sub-item.
                const auto id = MakeResourceId(bankKind, static_cast<uint32_t>(kind), g, i);
                if (IsElement(item, kind)) {
                    elements.emplace_back();
                    // The element is filled in place at the end of the list. On a fault it stays
                    // there half made, and Update clears the lists.
                    if (const char* fault = load(item, id, elements.back())) {
                        *why = "element " + std::to_string(g) + "." + std::to_string(i) + ": " +
                               fault;
                        return false;
                    }
                    continue;
                }
                if (!countFits(item, "item " + std::to_string(g) + "." + std::to_string(i)))
                    return false;
                for (uint32_t s = 0; s < item.GetCount(); ++s) {
                    uint32_t subLength = 0;
                    const uint8_t* subData = Entry(item, s, &subLength);
                    Eva::EmBundleView sub;
                    if (!Eva::EmIsBundle(subData, subLength)) continue;
                    if (!sub.Open(subData, subLength) || !sub.CheckEntries(false)) {
                        *why = "element " + std::to_string(g) + "." + std::to_string(i) + "." +
                               std::to_string(s) + " is faulty";
                        return false;
                    }
                    if (!IsElement(sub, kind)) continue;
                    elements.emplace_back();
                    // Since the low byte of id is zero, the OR simply sets the sub-item:
                    // 0x21030500 with s = 7 gives 0x21030507. Sub-item 0 shares the item's own id
                    // without a clash, because an item is either one element or a list.
                    if (const char* fault = load(sub, id | s, elements.back())) {
                        *why = "element " + std::to_string(g) + "." + std::to_string(i) + "." +
                               std::to_string(s) + ": " + fault;
                        return false;
                    }
                }
            }
        }
        return true;
    };
    if (kind == kElementObject) return fill(objects_);
    if (kind == kElementParticle) return fill(particles_);
    return fill(traces_);
}

namespace {

// Goes straight to the group's holder, then compares whole ids one by one. The result points into
// the holder's vector, so it must not be kept beyond the resource or a rebuild.
template <class Element>
const Element* FindIn(const std::vector<Holder<Element>>& holders, uint32_t id, int32_t bankKind,
                      int32_t kind) {
    // Turns away ids of another bank or kind before the group is used as an index.
    if (GetIdBank(id) != static_cast<uint32_t>(bankKind) ||
        GetIdKind(id) != static_cast<uint32_t>(kind))
        return nullptr;
    const uint32_t group = GetIdGroup(id);
    if (group >= holders.size()) return nullptr;
    for (const Element& element : holders[group].Elements())
        if (element.ResourceId == id) return &element;
    return nullptr;
}

}  // namespace

const ObjectElement* VfxResource::FindObject(uint32_t id) const {
    // The lists are filled while the state is still loaded, so this keeps a partly built bank out
    // of sight.
    if (GetState() != kResourceBuilt) return nullptr;
    return FindIn(objects_, id, bankKind_, kElementObject);
}

const ParticleElement* VfxResource::FindParticle(uint32_t id) const {
    if (GetState() != kResourceBuilt) return nullptr;
    return FindIn(particles_, id, bankKind_, kElementParticle);
}

const TraceElement* VfxResource::FindTrace(uint32_t id) const {
    if (GetState() != kResourceBuilt) return nullptr;
    return FindIn(traces_, id, bankKind_, kElementTrace);
}

// Only ever raises the counters, so one set can be carried through several banks; the caller must
// give them starting values. With bones at 40 and models of 32 and 55 bones, it ends at 55. A null
// counter is skipped, and a bank without objects changes nothing.
void VfxResource::GetPoseSizes(int32_t* bones, int32_t* meshes, int32_t* slots) const {
    for (const ObjectHolder& holder : objects_)
        for (const ObjectElement& element : holder.Elements()) {
            if (element.Model == nullptr) continue;
            if (bones != nullptr) *bones = std::max(*bones, element.Model->GetBoneCount());
            if (meshes != nullptr) *meshes = std::max(*meshes, element.Model->GetMeshCount());
            if (slots != nullptr)
                *slots = std::max(*slots, element.Model->GetMaterialSlotCount());
        }
}

}  // namespace Prelk::Game::Battle::Vfx
