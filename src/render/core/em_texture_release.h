// What the render state's texture release queue needs of a texture it holds: the release of its
// device texture at the render thread's safe point. The textures live in a folder above the
// render state and implement this; the queue never owns or destroys them.
#pragma once

namespace Prelk::Eva {

class IEmTextureRelease {
public:
    virtual void ReleaseDeviceTexture() = 0;

protected:
    IEmTextureRelease() = default;
    IEmTextureRelease(const IEmTextureRelease&) = default;
    IEmTextureRelease& operator=(const IEmTextureRelease&) = default;
    ~IEmTextureRelease() = default;
};

}  // namespace Prelk::Eva
