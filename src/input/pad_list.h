// One player's view of the pad system, read with an input layer, and the pair of them that
// battles and menus hand around.
#pragma once

#include <cstdint>

#include "input/pad_types.h"

namespace Prelk::Pad {

class ISystem;

class IPad {
public:
    virtual int GetPlayer() = 0;
    virtual int CheckDevice() = 0;
    virtual uint32_t GetHold() = 0;
    virtual uint32_t GetTrigger() = 0;
    virtual uint32_t GetRelease() = 0;
    virtual uint32_t GetRepeat() = 0;
    virtual uint32_t GetRawHold() = 0;
    virtual int GetRightStick() = 0;
    virtual void SetVibration(const uint32_t* values) = 0;
    virtual void StopVibration() = 0;
    virtual ~IPad() = default;
};

// Reads answer 0 while the pad's layer is greater than the system's input layer, and while the
// frame count is below the pad's start frame; the device check and vibration pass whatever the
// layer.
class PadImpl : public IPad {
public:
    // Null system: the process-wide pad system.
    explicit PadImpl(int player = 0, uint32_t layer = kInputLayerFree, ISystem* system = nullptr)
        : player_(player), layer_(layer), system_(system) {}

    int GetPlayer() override { return player_; }
    int CheckDevice() override;
    uint32_t GetHold() override;
    uint32_t GetTrigger() override;
    uint32_t GetRelease() override;
    uint32_t GetRepeat() override;
    uint32_t GetRawHold() override;
    int GetRightStick() override;
    void SetVibration(const uint32_t* values) override;
    void StopVibration() override;

    void SetPlayer(int player) { player_ = player; }
    void SetLayer(uint32_t layer) { layer_ = layer; }
    uint32_t GetLayer() const { return layer_; }
    // The first frame whose buttons pass; -1 (the default, which battles keep) passes them from
    // the start.
    void SetStartFrame(int32_t frame) { startFrame_ = frame; }
    int32_t GetStartFrame() const { return startFrame_; }
    // The pad system keeps no frame count of its own: the pads' owner counts its frames here.
    void CountFrame() { ++frameCount_; }
    int64_t GetFrameCount() const { return frameCount_; }

private:
    ISystem* Sys() const;
    bool Allowed() const;

    int player_;
    uint32_t layer_;
    ISystem* system_;
    int32_t startFrame_ = -1;
    int64_t frameCount_ = 0;
};

class IPadList {
public:
    virtual IPad* GetPad(int i) = 0;
    virtual ~IPadList() = default;
};

// The pads of players 0 and 1.
class PadList : public IPadList {
public:
    explicit PadList(uint32_t layer = kInputLayerFree, ISystem* system = nullptr)
        : pads_{PadImpl(0, layer, system), PadImpl(1, layer, system)} {}
    // Null for an index other than 0 or 1.
    IPad* GetPad(int i) override { return i == 0 || i == 1 ? &pads_[i] : nullptr; }
    PadImpl* GetPadImpl(int i) { return i == 0 || i == 1 ? &pads_[i] : nullptr; }
    // One frame more for both pads' start frames.
    void CountFrame() {
        for (PadImpl& pad : pads_) pad.CountFrame();
    }

private:
    PadImpl pads_[kPlayerCount];
};

}  // namespace Prelk::Pad
