// Fuzzes the effect banks: an effect resource taken apart from arbitrary bytes as its bank file
// (the bank container, the object, particle and trace containers, their groups, items and
// sub-items), with both texture banks present but empty, since taking a bank apart only hands
// their lists on. The first input byte picks the bank kind. A bank is built or refused; a built
// one names each element by an id whose fields hold the bank, the kind and the element's group,
// so every element is found again by its own id, no two elements of a kind share one, every
// template and model lies inside the bank, and every object has its model made. The same bytes
// are read as a light file too: the light animation an effect record names lies inside it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "battle/resource/battle_resource.h"
#include "battle/world/vfx/vfx_effect.h"
#include "battle/world/vfx/vfx_resource.h"
#include "fuzz_check.h"

namespace Prelk::Game::Battle::Vfx {

// The fuzz target's way into the resource's build, without the file loader.
struct VfxResourceProbe {
    static VfxResource* Make(int32_t bankKind, TextureResource* particles,
                             TextureResource* traces) {
        auto* resource = new VfxResource();
        resource->bankKind_ = bankKind;
        resource->particleTextures_ = particles;
        resource->traceTextures_ = traces;
        return resource;
    }
    static bool Build(VfxResource* resource, const uint8_t* data, std::size_t size,
                      std::string* why) {
        const bool built = resource->BuildBank(data, size, why);
        if (built) resource->SetState(kResourceBuilt);
        return built;
    }
    // The texture banks are the fuzz target's own.
    static void Destroy(VfxResource* resource) {
        resource->particleTextures_ = nullptr;
        resource->traceTextures_ = nullptr;
        delete resource;
    }
};

}  // namespace Prelk::Game::Battle::Vfx

namespace {

using namespace Prelk::Game::Battle;
using namespace Prelk::Game::Battle::Vfx;

using Prelk::Fuzz::Check;

bool Inside(const uint8_t* p, std::size_t n, const uint8_t* data, std::size_t size) {
    return p != nullptr && p >= data && static_cast<std::size_t>(p - data) <= size &&
           n <= size - static_cast<std::size_t>(p - data);
}

TextureResource* particleBank = nullptr;
TextureResource* traceBank = nullptr;

template <class Element, class Find>
void CheckHolders(const std::vector<Holder<Element>>& holders, int32_t bank, int32_t kind,
                  const uint8_t* data, std::size_t size, Find find) {
    std::set<uint32_t> ids;
    for (std::size_t g = 0; g < holders.size(); ++g) {
        Check(g < 256);
        for (const Element& element : holders[g].Elements()) {
            const uint32_t id = element.ResourceId;
            Check(GetIdBank(id) == static_cast<uint32_t>(bank));
            Check(GetIdKind(id) == static_cast<uint32_t>(kind));
            Check(GetIdGroup(id) == g);
            Check(ids.insert(id).second);
            Check(find(id) == &element);
            if constexpr (std::is_same_v<Element, ObjectElement>)
                Check(Inside(element.ModelData, element.ModelSize, data, size) && element.Model != nullptr);
            else if (element.Template != nullptr || kind != kElementParticle)
                Check(Inside(element.Template, element.TemplateSize, data, size));
            else
                Check(element.TemplateSize == 0);  // an effect block the engine refused
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // No file loader runs here: the banks' requests fail at once and they stay empty.
    particleBank = TextureResource::Create("fuzz.vfx.ptex.emz", kVfxFileFlags);
    traceBank = TextureResource::Create("fuzz.vfx.ttex.emz", kVfxFileFlags);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int32_t bank = data[0] % 3;
    // The reader must not touch a byte past the bank: hand it an exact copy.
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto* bankData = reinterpret_cast<const uint8_t*>(bytes.data());
    VfxResource* resource = VfxResourceProbe::Make(bank, particleBank, traceBank);
    std::string why;
    if (VfxResourceProbe::Build(resource, bankData, bytes.size(), &why)) {
        CheckHolders(resource->GetObjectHolders(), bank, kElementObject, bankData, bytes.size(),
                     [&](uint32_t id) { return resource->FindObject(id); });
        CheckHolders(resource->GetParticleHolders(), bank, kElementParticle, bankData,
                     bytes.size(), [&](uint32_t id) { return resource->FindParticle(id); });
        CheckHolders(resource->GetTraceHolders(), bank, kElementTrace, bankData, bytes.size(),
                     [&](uint32_t id) { return resource->FindTrace(id); });
    } else {
        Check(!why.empty());
    }
    VfxResourceProbe::Destroy(resource);
    for (int32_t index : {-1, 0, 1, 7, static_cast<int32_t>(data[0])}) {
        std::size_t length = 0;
        const uint8_t* light = FindLightAnimation(bankData, bytes.size(), index, &length);
        if (light != nullptr) Check(Inside(light, length, bankData, bytes.size()) && length >= 6);
    }
    return 0;
}
