// The render view's culling record.
#include "render/core/em_view_culling.h"

#include "render/core/em_render_system.h"

namespace Prelk::Eva {

void EmSetViewCulling(EmRenderView* view, const EmMatrix& viewMatrix, const EmMatrix& projection) {
    if (view == nullptr) return;
    EmFrustum frustum;
    frustum.SetFromProjection(projection);
    view->SetCullingFrustum(frustum);
    view->frustumView = viewMatrix;
    // The bit goes on last, after the frustum and the view matrix are stored, because
    // GetCullingVolume and EmViewTestSphere check it before they use either.
    view->viewFlags |= kEmViewFrustumValid;
}

// Either output may be null when the caller wants just the other. On a 0 return neither is
// written, so the caller's old values stay.
int32_t EmRenderView::GetCullingVolume(Frustum* record, EmMatrix* viewMatrix) const {
    if ((viewFlags & kEmViewFrustumValid) == 0) return 0;
    if (record != nullptr) *record = frustum;
    if (viewMatrix != nullptr) *viewMatrix = frustumView;
    return 1;
}

int32_t EmViewTestSphere(const EmRenderView* view, const EmMatrix& world,
                         const EmBoundingSphere& sphere) {
    if (view == nullptr || (view->viewFlags & kEmViewFrustumValid) == 0) return kEmSphereInside;
    if (const EmFrustum* kept = view->GetCullingFrustum())
        return EmFrustumTestSphere(nullptr, world, view->frustumView, *kept, sphere);
    // With no kept frustum, a temporary one is built from the record's four projection values, and
    // that cost is paid again on each call.
    EmFrustum frustum;
    frustum.Set(view->frustum.fieldOfView, view->frustum.aspect, view->frustum.nearPlane,
                view->frustum.farPlane);
    return EmFrustumTestSphere(nullptr, world, view->frustumView, frustum, sphere);
}

}  // namespace Prelk::Eva
