// The system settings: FPS display, rendering thread, system speed and rank, brightness, frame
// rate and refresh rate, between the configuration store and the engine. A function-static
// singleton.
#pragma once

#include <cstdint>

#include "platform/config_store.h"

namespace Prelk {

// The engine's speed globals as the system settings use them. Until the engine's own speed
// functions are installed, a built-in holder keeps the values with the same rules.
class ISystemSpeed {
public:
    virtual ~ISystemSpeed() = default;
    virtual void SetSystemSpeed(float speed) = 0;
    virtual float GetSystemSpeed() const = 0;
    virtual void SetGameSpeed(float speed) = 0;
};

class SystemSettings {
public:
    static SystemSettings& GetInstance();

    void Load(const Afx::ConfigStore& store);
    // Returns the result of the last write (true when the store took it).
    bool Save(Afx::ConfigStore& store) const;

    int32_t GetFpsDisplay() const { return fpsDisplay_; }
    void SetFpsDisplay(int32_t on) { fpsDisplay_ = on; }
    int32_t GetRenderingThread() const { return renderingThread_; }
    void SetRenderingThread(int32_t on) { renderingThread_ = on; }
    int32_t GetBrightness() const { return brightness_; }
    void SetBrightness(int32_t value);  // clamped to 0..100
    float GetRefreshRate() const { return refreshRate_; }
    void SetRefreshRate(float hz) { refreshRate_ = hz; }
    char GetSystemRank() const { return systemRank_; }
    void SetSystemRank(char rank);  // 'A'..'E', others ignored

    // Where the speeds go; null restores the built-in holder. The object must outlive its use.
    void SetSpeedControl(ISystemSpeed* speed);
    ISystemSpeed& GetSpeedControl() const;

    // Back to the built-in defaults (for a fresh start and for tests).
    void Reset();

private:
    SystemSettings() = default;

    int32_t fpsDisplay_ = 0;
    int32_t renderingThread_ = 1;
    int32_t brightness_ = 50;
    float refreshRate_ = 60.0f;
    char systemRank_ = 'E';
    ISystemSpeed* speed_ = nullptr;
};

// The built-in speed holder: system speed -1.0 for values up to 0, 1.0 below 1, else the value;
// the game speed as given.
class SystemSpeedHolder final : public ISystemSpeed {
public:
    void SetSystemSpeed(float speed) override;
    float GetSystemSpeed() const override { return systemSpeed_; }
    void SetGameSpeed(float speed) override { gameSpeed_ = speed; }
    float GetGameSpeed() const { return gameSpeed_; }

private:
    float systemSpeed_ = -1.0f;
    float gameSpeed_ = 0.0f;
};

SystemSpeedHolder& GetBuiltInSystemSpeed();

}  // namespace Prelk
