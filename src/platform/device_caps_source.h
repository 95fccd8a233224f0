// What the configuration and the graphics settings need to know of the graphics device: its
// display modes and which multisampling modes and depth textures it can do. The device installs
// itself as the source once it has probed the adapter; until then a fixed default answers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Prelk::Afx {

struct DisplayModeEntry {
    int32_t width = 0;
    int32_t height = 0;
    float refreshRate = 0.0f;  // Hz
};

// Multisampling modes in the order of the configuration texts NONE, 2x, 4x, 8x, 16x, C8x, C8xQ,
// C16x, C16xQ.
constexpr int32_t kMultisampleModeCount = 9;

class IDeviceCapsSource {
public:
    virtual ~IDeviceCapsSource() = default;
    // The adapter's display modes, sorted by width, then height.
    virtual size_t GetDisplayModeCount() const = 0;
    virtual DisplayModeEntry GetDisplayModeEntry(size_t index) const = 0;
    // Multisampling mode 0..8 available (false outside that range).
    virtual bool IsMultisampleModeAvailable(int32_t mode) const = 0;
    // Depth-stencil textures can be sampled (self shadows depend on it).
    virtual bool HasDepthTextures() const = 0;
};

// The fixed answer used until the device exists: common 16:9, 16:10 and 4:3 modes at 60 Hz
// (1920 x 1080 also at 120 Hz), multisampling NONE, 2x, 4x and 8x, depth textures.
class DefaultDeviceCapsSource final : public IDeviceCapsSource {
public:
    size_t GetDisplayModeCount() const override;
    DisplayModeEntry GetDisplayModeEntry(size_t index) const override;
    bool IsMultisampleModeAvailable(int32_t mode) const override;
    bool HasDepthTextures() const override { return true; }
};

// The current source (the default while none is installed).
const IDeviceCapsSource& GetDeviceCapsSource();
// Installs a source that outlives its use; null goes back to the default.
void SetDeviceCapsSource(const IDeviceCapsSource* source);

}  // namespace Prelk::Afx
