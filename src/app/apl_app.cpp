// Platform glue of the outermost layer.
#include "app/apl_app.h"

#include <new>

#include "input/pad_system.h"
#include "platform/afx_immediate_draw.h"
#include "platform/afx_system.h"
#include "platform/error_codes.h"
#include "platform/service_registry.h"

namespace Prelk {

void AplApp::OnFrameEnd() {
    Afx::UpdateServices();
    ChainedEvent::OnFrameEnd();
}

int32_t AplApp::OnConfigure(Afx::AppSettings& settings) {
    Afx::InitializeServices(0);
    return ChainedEvent::OnConfigure(settings);
}

int32_t AplApp::OnInitialize(Afx::AppSettings& settings) {
    Afx::SetServiceWindow(Afx::System::GetInstance()->GetWindowHandle());
    // The debug primitives and the platform's full-screen passes draw with its shader sets.
    Afx::ShaderLibrary* library = new (std::nothrow) Afx::ShaderLibrary();
    if (library == nullptr) return Afx::kErrOutOfMemory;
    Afx::SetShaderLibrary(library);
    return ChainedEvent::OnInitialize(settings);
}

void AplApp::OnTerminate() {
    ChainedEvent::OnTerminate();
    Afx::DestroyShaderLibrary();
}

void AplApp::OnPostTerminate() {
    ChainedEvent::OnPostTerminate();
    Afx::ReleaseServices();
}

int32_t AplApp::OnDeviceReset() {
    // The device reset may have come with plugged or unplugged devices: list them again.
    Afx::System::GetInstance()->NotifyInputDevicesChanged();
    // Nothing held before the reset stays held, in the players' masks or the devices' states.
    Pad::System::GetInstance()->ResetInput(0, 0, 0, 0, 1);
    return ChainedEvent::OnDeviceReset();
}

int32_t AplApp::OnWindowMessage(Afx::WindowHandle window, uint32_t message, uintptr_t wParam,
                                intptr_t lParam) {
    if (Afx::ServicesWindowMessage(window, message, wParam, lParam) != 0) return 0;
    return ChainedEvent::OnWindowMessage(window, message, wParam, lParam);
}

}  // namespace Prelk
