// Application object.
#include "app/app.h"

#include "engine/em_file_system.h"
#include "scene/event_controller.h"

namespace Prelk {

App* App::GetInstance() {
    static App instance;
    return &instance;
}

App::~App() {
    Finalize();
}

int App::Initialize() {
    pathList_ = dtl::make_shared<ResourcePathList>();
    Event::EventControllerParam param;
    param.owner = nullptr;
    param.name = "root";
    root_ = Event::EventController::Create(nullptr, -1, &param);
    // Drawing on the main thread until the platform application reports its render thread.
    if (root_ != nullptr) root_->SetThreadedRendering(0);
    return 0;
}

void App::Finalize() {
    if (root_ != nullptr) root_->Release();
    root_ = nullptr;
    Eva::EmSetFilePathList(nullptr);
    pathList_.reset();
}

}  // namespace Prelk
