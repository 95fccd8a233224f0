// What the render system tells the owner of device objects around a device loss and reset. The
// render-target pool lives in a folder above the render system and implements this.
#pragma once

namespace Prelk::Eva {

class IEmDeviceObjectListener {
public:
    // The device is lost: every device object goes at once.
    virtual void ReleaseDeviceObjects() = 0;
    // The device is back: the objects are made again.
    virtual void RestoreDeviceObjects() = 0;

protected:
    ~IEmDeviceObjectListener() = default;
};

}  // namespace Prelk::Eva
