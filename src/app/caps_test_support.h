// A scripted device capability source for the tests of this folder, installed for a scope.
#pragma once

#include <vector>

#include "platform/device_caps_source.h"

namespace Prelk::Testing {

// Answers capability queries from public fields that a test can change at any time, since each
// query reads them afresh while the object is installed.
class ScopedCaps final : public Afx::IDeviceCapsSource {
public:
    ScopedCaps() { Afx::SetDeviceCapsSource(this); }
    // Installs null, not the source that was set before, so two of these must not overlap.
    ~ScopedCaps() override { Afx::SetDeviceCapsSource(nullptr); }
    ScopedCaps(const ScopedCaps&) = delete;
    ScopedCaps& operator=(const ScopedCaps&) = delete;

    std::vector<Afx::DisplayModeEntry> modes{{1280, 720, 60.0f}, {1920, 1080, 60.0f}};
    // Indexed by multisample mode: 0 to 3 and 5 are available, 4 and 6 to 8 are not.
    std::vector<bool> msaa{true, true, true, true, false, true, false, false, false};
    bool depthTextures = true;

    size_t GetDisplayModeCount() const override { return modes.size(); }
    // An index past the list throws from at().
    Afx::DisplayModeEntry GetDisplayModeEntry(size_t i) const override { return modes.at(i); }
    bool IsMultisampleModeAvailable(int32_t m) const override {
        return m >= 0 && static_cast<size_t>(m) < msaa.size() && msaa[static_cast<size_t>(m)];
    }
    bool HasDepthTextures() const override { return depthTextures; }
};

}  // namespace Prelk::Testing
