// The least of the platform's tracked GPU objects that the device and the render commands need:
// the reference-counted resource base and the tracker the device owns, which frees resources
// nobody references at each present and releases and restores them around a device reset.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/critical_section.h"

namespace Prelk::Afx {

class Resource {
public:
    enum Kind : int32_t {
        kTexture = 2,
        kSurface = 4,
        kVertexDeclaration = 5,
        kVertexBuffer = 6,
        kIndexBuffer = 7,
        kVertexShader = 8,
        kPixelShader = 9,
    };

    explicit Resource(int32_t kind) : kind_(kind) {}
    virtual ~Resource() = default;
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    // The platform object behind the resource (surface, buffer, shader, declaration or texture).
    virtual void* GetD3DObject() { return nullptr; }
    virtual uint32_t GetSizeInBytes() { return 0; }
    virtual void ReleaseD3DObject() {}
    virtual void OnDeviceLost() {}
    virtual int OnDeviceReset() { return 0; }

    int32_t GetKind() const { return kind_; }
    // Counts change from any thread: producers add references while the renderer drops them.
    int32_t AddRef() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    // Never deletes: a resource at 0 is freed by the tracker at the next present.
    int32_t Release() { return refs_.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    int32_t GetRefCount() const { return refs_.load(std::memory_order_acquire); }

private:
    int32_t kind_;
    std::atomic<int32_t> refs_{1};
};

class ResourceTracker {
public:
    ~ResourceTracker() { Term(); }

    int Init() { return 0; }
    void Add(Resource* resource);
    void OnDeviceLost();
    // Restores every resource; the first error is returned, but one resource that cannot be
    // restored does not leave the ones registered after it without their objects.
    int OnDeviceReset();
    // Frees every resource whose reference count has reached 0, keeping the others in order.
    void Collect();
    void Term();
    size_t GetCount();

private:
    CriticalSection lock_;  // not the device lock: a reset holds that one and takes this inside
    std::vector<Resource*> resources_;
};

}  // namespace Prelk::Afx
