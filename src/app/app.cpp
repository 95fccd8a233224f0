// Application object.
#include "app/app.h"

#include "engine/em_file_system.h"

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
    return 0;
}

void App::Finalize() {
    root_ = nullptr;
    Eva::EmSetFilePathList(nullptr);
    pathList_.reset();
}

}  // namespace Prelk
