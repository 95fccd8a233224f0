// Application object.
#include "app/app.h"

#include "data/tables/game_helpers.h"
#include "engine/em_file_system.h"
#include "platform/afx_system.h"
#include "scene/event_controller.h"

namespace Prelk {

namespace {
// The content folders replace the downloadable-content categories: the costume pack's and the
// latest edition's files are then found under them.
constexpr std::uint16_t kReplacedContentCategory = 2;
constexpr std::uint16_t kContentCategory = 7;
constexpr const char* kContentFolders[] = {"dlc\\04_costume", "dlc\\04_rd2"};

void MountContentFolders() {
    ResourcePathList* paths = App::GetInstance()->GetPathList();
    if (paths == nullptr) return;
    paths->RemoveCategory(kReplacedContentCategory);
    paths->RemoveCategory(kContentCategory);
    for (const char* folder : kContentFolders) paths->Add(kContentCategory, folder, 0);
}
}  // namespace

App* App::GetInstance() {
    static App instance;
    return &instance;
}

App::~App() {
    if (root_ != nullptr) {
        // The process is exiting while the game still runs: its scenes and the search paths the
        // file thread may be walking are left to the operating system, since releasing them
        // would call into statics already destroyed.
        new dtl::shared_ptr<ResourcePathList>(std::move(pathList_));
        return;
    }
    Finalize();
}

int App::Initialize() {
    pathList_ = dtl::make_shared<ResourcePathList>();
    Game::SetContentFolderHook(&MountContentFolders);
    Event::EventControllerParam param;
    param.owner = nullptr;
    param.name = "root";
    root_ = Event::EventController::Create(nullptr, -1, &param);
    // With the platform's render thread on, scenes hand their render waits across "SYS_WAIT".
    if (root_ != nullptr)
        root_->SetThreadedRendering(Afx::System::GetInstance()->IsRenderThreadEnabled());
    return 0;
}

void App::Finalize() {
    if (root_ != nullptr) {
        // The render hand-over is this game's: a root made later in the process (another game
        // in one test binary) must not wait for a render thread that has gone.
        root_->ReleaseRenderWait();
        root_->SetThreadedRendering(0);
        root_->Release();
    }
    root_ = nullptr;
    Eva::EmSetFilePathList(nullptr);
    Game::SetContentFolderHook(nullptr);
    pathList_.reset();
}

}  // namespace Prelk
