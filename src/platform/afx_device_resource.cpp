// Resource tracker of the graphics device.
#include "platform/afx_device_resource.h"

#include <algorithm>

namespace Prelk::Afx {

namespace {
struct Hold {
    // Entering in the constructor and leaving in the destructor gives up the lock on every way out
    // of a method, GetCount's return included.
    explicit Hold(CriticalSection& cs) : cs(cs) { cs.Enter(); }
    ~Hold() { cs.Leave(); }
    CriticalSection& cs;
};
}  // namespace

void ResourceTracker::Add(Resource* resource) {
    if (!resource) return;
    Hold hold(lock_);
    resources_.push_back(resource);
}

void ResourceTracker::OnDeviceLost() {
    Hold hold(lock_);
    for (Resource* r : resources_) r->OnDeviceLost();
}

int ResourceTracker::OnDeviceReset() {
    Hold hold(lock_);
    int first = 0;
    for (Resource* r : resources_) {
        const int result = r->OnDeviceReset();
        // The first nonzero result is kept while the loop goes on: results 0, -6, -3 return -6.
        if (result != 0 && first == 0) first = result;
    }
    return first;
}

void ResourceTracker::Collect() {
    Hold hold(lock_);
    // Counts 1, 0, 2, 0 end up as 1, 2, 0, 0 with keep at the first zero; the tail is deleted
    // before its pointers are erased.
    auto keep = std::stable_partition(resources_.begin(), resources_.end(),
                                      [](Resource* r) { return r->GetRefCount() != 0; });
    for (auto it = keep; it != resources_.end(); ++it) {
        (*it)->ReleaseD3DObject();
        delete *it;
    }
    resources_.erase(keep, resources_.end());
}

void ResourceTracker::Term() {
    Hold hold(lock_);
    // Counts are not consulted here, so no pointer to a tracked resource may be used after Term.
    for (Resource* r : resources_) {
        r->ReleaseD3DObject();
        delete r;
    }
    resources_.clear();
    resources_.shrink_to_fit();
}

size_t ResourceTracker::GetCount() {
    Hold hold(lock_);
    return resources_.size();
}

}  // namespace Prelk::Afx
