// The game's application object: owns the search-folder list and the root event controller.
#pragma once

#include "app/resource_path_list.h"
#include "engine/dtl_pointers.h"

namespace Prelk {

namespace Event {
class IEventController;
}

class App {
public:
    // The singleton, built empty on first use and destroyed at exit.
    static App* GetInstance();

    // Creates the search-folder list and the root event controller "root". Always 0.
    virtual int Initialize();
    // Releases the root controller, unregisters the search-folder list from the file system and
    // lets it go (it lives on while another holder keeps it).
    virtual void Finalize();
    virtual ~App();

    Event::IEventController* GetRootController() const { return root_; }
    ResourcePathList* GetPathList() const { return pathList_.get(); }
    dtl::shared_ptr<ResourcePathList> SharePathList() const { return pathList_; }

private:
    Event::IEventController* root_ = nullptr;
    dtl::shared_ptr<ResourcePathList> pathList_;
};

}  // namespace Prelk
