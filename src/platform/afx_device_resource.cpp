// Resource tracker of the graphics device.
#include "platform/afx_device_resource.h"

#include <algorithm>

namespace Prelk::Afx {

void ResourceTracker::Add(Resource* resource) {
    if (!resource) return;
    std::lock_guard<std::mutex> hold(lock_);
    resources_.push_back(resource);
}

void ResourceTracker::OnDeviceLost() {
    std::lock_guard<std::mutex> hold(lock_);
    for (Resource* r : resources_) r->OnDeviceLost();
}

int ResourceTracker::OnDeviceReset() {
    std::lock_guard<std::mutex> hold(lock_);
    int first = 0;
    for (Resource* r : resources_) {
        const int result = r->OnDeviceReset();
        if (result != 0 && first == 0) first = result;
    }
    return first;
}

void ResourceTracker::Collect() {
    std::lock_guard<std::mutex> hold(lock_);
    auto keep = std::stable_partition(resources_.begin(), resources_.end(),
                                      [](Resource* r) { return r->GetRefCount() != 0; });
    for (auto it = keep; it != resources_.end(); ++it) {
        (*it)->ReleaseD3DObject();
        delete *it;
    }
    resources_.erase(keep, resources_.end());
}

void ResourceTracker::Term() {
    std::lock_guard<std::mutex> hold(lock_);
    for (Resource* r : resources_) {
        r->ReleaseD3DObject();
        delete r;
    }
    resources_.clear();
    resources_.shrink_to_fit();
}

size_t ResourceTracker::GetCount() {
    std::lock_guard<std::mutex> hold(lock_);
    return resources_.size();
}

}  // namespace Prelk::Afx
