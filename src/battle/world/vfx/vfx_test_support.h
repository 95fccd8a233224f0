// Colour-fade blocks for the visual-effects tests: a block and its keys in one aligned buffer,
// as a signal-table file holds them; a small particle effect and a container that starts it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "battle/world/vfx/vfx_bvs.h"
#include "battle/world/vfx/vfx_particle.h"
#include "render/assets/eme_compiler.h"

namespace Prelk::Game::Battle::Vfx::Testing {

// One key of `duration` frames whose three colours are (base + 4c, base + 4c + 1, ...) for
// colour c, with the key flags given.
inline ColorFadeKey CountingKey(float duration, float base, uint32_t flags) {
    ColorFadeKey key{};
    key.Duration = duration;
    key.Intensity = 1.0f;
    for (int32_t c = 0; c < 3; ++c)
        for (int32_t i = 0; i < 4; ++i) key.Colors[c][i] = base + static_cast<float>(4 * c + i);
    key.Flags = flags;
    return key;
}

class FadeBlock {
public:
    FadeBlock(int16_t id, uint16_t priority, uint32_t flags, const std::vector<ColorFadeKey>& keys)
        : words_((sizeof(ColorFadeBlock) + keys.size() * sizeof(ColorFadeKey)) / 4 + 1) {
        ColorFadeBlock block{};
        block.FadeId = id;
        block.Priority = priority;
        block.Flags = flags;
        block.Group = kFadeNoGroup;
        block.KeyCount = static_cast<int16_t>(keys.size());
        block.KeyOffset = keys.empty() ? 0 : static_cast<int32_t>(sizeof(ColorFadeBlock));
        auto* bytes = reinterpret_cast<uint8_t*>(words_.data());
        std::memcpy(bytes, &block, sizeof(block));
        if (!keys.empty())
            std::memcpy(bytes + sizeof(block), keys.data(), keys.size() * sizeof(ColorFadeKey));
    }
    const ColorFadeBlock* Get() const {
        return reinterpret_cast<const ColorFadeBlock*>(words_.data());
    }

private:
    std::vector<uint32_t> words_;
};

// A fade held on its one key until released: the colours count up from `base`, both output
// flags set.
inline FadeBlock HeldFade(float base) {
    return FadeBlock(1, 1, 0,
                     {CountingKey(10.0f, base, kFadeKeyHold | kFadeKeyOutputA | kFadeKeyOutputB)});
}

// A small particle effect block: a sphere emitter of short-lived billboard sparks.
inline std::string SparkBlock() {
    std::string block;
    std::string error;
    Eva::EmeCompile(R"(effect
node sphere
  lifetime 8
  rate 4
  maximum 40
  size 0.05 0.1
  speed 4 3
  node billboard
    flags blend
    lifetime 12
    width 0.08 0.02
    height 0.08 0.02
    color 0xC0FFD080 0x00FF6000
    blend 162
  end
end
)",
                    &block, &error);
    return block;
}

// `element` made the "spark" element of `id` over `block` (which must outlive it), and the
// container's element source answering it for that id alone.
inline void UseSparkElement(ParticleContainer* container, ParticleElement* element, uint32_t id,
                            const std::string& block) {
    element->ResourceId = id;
    element->Name = "spark";
    element->Template = reinterpret_cast<const uint8_t*>(block.data());
    element->TemplateSize = static_cast<uint32_t>(block.size());
    container->SetElementLookup([element, id](uint32_t asked, int32_t) -> const ParticleElement* {
        return asked == id ? element : nullptr;
    });
}

}  // namespace Prelk::Game::Battle::Vfx::Testing
