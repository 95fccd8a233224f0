// The render system's memory statistics: what the geometry and texture pools hold. The pools
// live in a folder above the render system and register where the statistics read them.
#pragma once

#include <cstdint>

namespace Prelk::Eva {

struct EmRenderMemoryStatistics {
    uint32_t vertexBuffers = 0;
    uint32_t vertexBytes = 0;
    uint32_t indexBuffers = 0;
    uint32_t indexBytes = 0;
    uint32_t textures = 0;
    uint32_t textureBytes = 0;
};

class IEmRenderPoolStatistics {
public:
    // The used counts and byte totals of the vertex, index and texture pools.
    virtual EmRenderMemoryStatistics GetPoolStatistics() const = 0;

protected:
    ~IEmRenderPoolStatistics() = default;
};

// Where the statistics read the pools (the pools register it when first made); null removes it.
void EmSetRenderPoolStatistics(const IEmRenderPoolStatistics* statistics);
// The pools' used counts and bytes; all 0 before the pools are made.
EmRenderMemoryStatistics EmGetRenderMemoryStatistics();

}  // namespace Prelk::Eva
