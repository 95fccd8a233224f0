// The installed device capability source and the fixed default.
#include "platform/device_caps_source.h"

#include <atomic>
#include <iterator>

namespace Prelk::Afx {

namespace {

// Kept sorted by width, then height, as the interface promises; a new mode has to go in at its
// place.
constexpr DisplayModeEntry kDefaultModes[] = {
    {640, 480, 60.0f},   {800, 600, 60.0f},   {1024, 768, 60.0f},   {1280, 720, 60.0f},
    {1280, 800, 60.0f},  {1280, 1024, 60.0f}, {1366, 768, 60.0f},   {1600, 900, 60.0f},
    {1680, 1050, 60.0f}, {1920, 1080, 60.0f}, {1920, 1080, 120.0f}, {1920, 1200, 60.0f},
};

constexpr bool kDefaultMultisample[kMultisampleModeCount] = {true,  true,  true,  true, false,
                                                             false, false, false, false};

const DefaultDeviceCapsSource g_default;
std::atomic<const IDeviceCapsSource*> g_source{nullptr};

}  // namespace

size_t DefaultDeviceCapsSource::GetDisplayModeCount() const {
    return std::size(kDefaultModes);
}

DisplayModeEntry DefaultDeviceCapsSource::GetDisplayModeEntry(size_t index) const {
    // A bad index gives a mode of 0 x 0 at 0 Hz.
    return index < std::size(kDefaultModes) ? kDefaultModes[index] : DisplayModeEntry{};
}

bool DefaultDeviceCapsSource::IsMultisampleModeAvailable(int32_t mode) const {
    // The range tests must come first, as they guard the array access.
    return mode >= 0 && mode < kMultisampleModeCount && kDefaultMultisample[mode];
}

const IDeviceCapsSource& GetDeviceCapsSource() {
    // Loaded once, so a change to null after the test cannot be dereferenced. Acquire pairs with
    // the release in SetDeviceCapsSource: a thread that sees the pointer also sees what was
    // written to the source before it was installed.
    const IDeviceCapsSource* s = g_source.load(std::memory_order_acquire);
    return s != nullptr ? *s : g_default;
}

void SetDeviceCapsSource(const IDeviceCapsSource* source) {
    g_source.store(source, std::memory_order_release);
}

}  // namespace Prelk::Afx
