// The system settings and their configuration texts.
#include "app/system_settings.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/device_caps_source.h"

namespace Prelk {

namespace {

constexpr size_t kReadBytes = 255;

bool IsOn(const char* text) {
    return std::strcmp(text, "ON") == 0;
}

}  // namespace

void SystemSpeedHolder::SetSystemSpeed(float speed) {
    if (speed <= 0.0f)
        systemSpeed_ = -1.0f;
    else if (speed < 1.0f)
        systemSpeed_ = 1.0f;
    else
        systemSpeed_ = speed;
}

SystemSpeedHolder& GetBuiltInSystemSpeed() {
    static SystemSpeedHolder holder;
    return holder;
}

SystemSettings& SystemSettings::GetInstance() {
    static SystemSettings instance;
    return instance;
}

// Leaves the speed control and the speeds it holds alone. The values repeat the member
// initialisers in the header, so a changed default must be changed in both places.
void SystemSettings::Reset() {
    fpsDisplay_ = 0;
    renderingThread_ = 1;
    brightness_ = 50;
    refreshRate_ = 60.0f;
    systemRank_ = 'E';
}

void SystemSettings::SetSpeedControl(ISystemSpeed* speed) {
    speed_ = speed;
}

// Chosen anew at each call, so a control installed later takes effect at once, but speeds already
// set on the previous one are not carried over.
ISystemSpeed& SystemSettings::GetSpeedControl() const {
    return speed_ != nullptr ? *speed_ : GetBuiltInSystemSpeed();
}

void SystemSettings::SetBrightness(int32_t value) {
    brightness_ = value < 0 ? 0 : value > 100 ? 100 : value;
}

// A rank out of range keeps the present one rather than falling back to 'E'.
void SystemSettings::SetSystemRank(char rank) {
    if (rank >= 'A' && rank <= 'E') systemRank_ = rank;
}

// Each key is handled by itself, and a key that cannot be read leaves its setting as it was. Call
// Reset first when the defaults should fill the gaps.
void SystemSettings::Load(const Afx::ConfigStore& store) {
    char text[kReadBytes];
    // All reads share one buffer, so each text must be used up before the next read overwrites it.
    auto read = [&](const char* key) { return store.GetValue(key, text, sizeof text); };

    if (read("GAME/FPS") && IsOn(text)) fpsDisplay_ = 1;
    if (read("SYSTEM/RenderingThread")) {
        if (IsOn(text))
            renderingThread_ = 1;
        else if (std::strcmp(text, "OFF") == 0)
            renderingThread_ = 0;
    }
    if (read("SYSTEM/SystemSpeed")) {
        // "inf" and "nan" would reach the frame pacing; they are unknown texts here.
        float speed = static_cast<float>(std::strtod(text, nullptr));
        // A text without a number parses as 0 and is still passed on; the built-in holder turns
        // that into -1.0.
        if (std::isfinite(speed)) GetSpeedControl().SetSystemSpeed(speed);
    }
    // Only the first character counts: "Apple" gives 'A', and an empty text gives the terminator,
    // which is ignored.
    if (read("SYSTEM/SystemRank")) SetSystemRank(text[0]);
    // "SMOOTH" makes no call at all, so the game speed stays as the control has it.
    if (read("DISPLAY/FrameRate") && std::strcmp(text, "SMOOTH") != 0) {
        GetSpeedControl().SetGameSpeed(-1.0f);
    }
    if (read("GRAPHICS/Brightness")) {
        char* end = nullptr;
        // strtol saturates on overflow, and the bound of 1000 either way keeps the cast to 32 bits
        // from wrapping: 5000000000 becomes 1000, then 100 in SetBrightness.
        long v = std::strtol(text, &end, 10);
        // A text without a number keeps the brightness, as any unknown text does.
        if (end != text)
            SetBrightness(v < -1000 ? -1000 : v > 1000 ? 1000 : static_cast<int32_t>(v));
    }
    if (read("DISPLAY/RefreshRate")) {
        char* end = nullptr;
        // Parsing stops at the first non-digit, so "50Hz" gives 50.
        long hz = std::strtol(text, &end, 10);
        if (end != text) {
            const Afx::IDeviceCapsSource& caps = Afx::GetDeviceCapsSource();
            for (size_t i = 0; i < caps.GetDisplayModeCount(); ++i) {
                // The rate is taken only if a display mode has exactly this value; otherwise the
                // earlier rate stays.
                if (caps.GetDisplayModeEntry(i).refreshRate == static_cast<float>(hz)) {
                    refreshRate_ = static_cast<float>(hz);
                    break;
                }
            }
        }
    }
}

bool SystemSettings::Save(Afx::ConfigStore& store) const {
    char text[64];
    store.SetValue("GAME/FPS", fpsDisplay_ != 0 ? "ON" : "OFF");
    store.SetValue("SYSTEM/RenderingThread", renderingThread_ != 0 ? "ON" : "OFF");
    std::snprintf(text, sizeof text, "%.5f",
                  static_cast<double>(GetSpeedControl().GetSystemSpeed()));
    store.SetValue("SYSTEM/SystemSpeed", text);
    std::snprintf(text, sizeof text, "%c", systemRank_);
    store.SetValue("SYSTEM/SystemRank", text);
    std::snprintf(text, sizeof text, "%d", brightness_);
    store.SetValue("GRAPHICS/Brightness", text);
    // The cast drops the fraction: 59.94 is written as "59Hz".
    std::snprintf(text, sizeof text, "%dHz", static_cast<int32_t>(refreshRate_));
    return store.SetValue("DISPLAY/RefreshRate", text);
}

}  // namespace Prelk
