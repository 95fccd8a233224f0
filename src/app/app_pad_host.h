// What the pad system reads of the game around it: the platform application's window, cursor
// and frame timer, and the Steam client's callbacks and overlay notice.
#pragma once

#include <functional>
#include <memory>

#include "input/pad_system_host.h"

namespace Prelk {

class AppPadHost : public Pad::ISystemHost {
public:
    AppPadHost();
    ~AppPadHost() override;
    AppPadHost(const AppPadHost&) = delete;
    AppPadHost& operator=(const AppPadHost&) = delete;

    void RunPlatformCallbacks() override;
    bool HasPlatformServices() override;
    bool IsGameInForeground() override;
    bool IsOverlayActive() override;
    float GetFrameDeltaSeconds() override;
    bool IsCursorVisible() override;
    void SetCursorVisible(bool visible) override;
    bool IsLatestEditionOff() override;
    void SetActivePad(int pad) override;
    void SetOverlayHandler(std::function<void(bool active)> handler) override;

    bool HasOverlayHandler() const { return static_cast<bool>(overlayHandler_); }

private:
    class OverlayCallback;

    std::function<void(bool)> overlayHandler_;
    std::unique_ptr<OverlayCallback> overlayCallback_;
};

}  // namespace Prelk
