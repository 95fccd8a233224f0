// The render view's culling record: the frustum of the camera the frame is drawn from, and the
// sphere test drawing code uses to leave out what lies wholly outside it.
#pragma once

#include <cstdint>

#include "engine/em_math.h"
#include "render/core/em_camera.h"

namespace Prelk::Eva {

class EmRenderView;

// viewFlags bit 3: the view's culling record is valid.
inline constexpr uint32_t kEmViewFrustumValid = 0x8;

// The record from a camera's view and projection matrices, marked valid.
void EmSetViewCulling(EmRenderView* view, const EmMatrix& viewMatrix, const EmMatrix& projection);
// EmFrustumTestSphere against the view's record; kEmSphereInside while the record is not valid
// (nothing is left out then).
int32_t EmViewTestSphere(const EmRenderView* view, const EmMatrix& world,
                         const EmBoundingSphere& sphere);

}  // namespace Prelk::Eva
