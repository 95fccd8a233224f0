// The outermost application layer: platform glue around the engine layer. Every operation it
// does not handle itself goes to the next layer unchanged.
#pragma once

#include "platform/afx_chained_event.h"

namespace Prelk {

class AplApp : public Afx::ChainedEvent {
public:
    // Owns next (may be null when its allocation failed).
    explicit AplApp(Afx::IEvent* next) : ChainedEvent(next) {}

    void OnFrameEnd() override;
    int32_t OnConfigure(Afx::AppSettings& settings) override;
    int32_t OnInitialize(Afx::AppSettings& settings) override;
    void OnTerminate() override;
    void OnPostTerminate() override;
    int32_t OnDeviceReset() override;
    int32_t OnWindowMessage(Afx::WindowHandle window, uint32_t message, uintptr_t wParam,
                            intptr_t lParam) override;
};

}  // namespace Prelk
